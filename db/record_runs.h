// Visiting many records of a table in record order, a view's run at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "db/table.h"

// Calls visit(i, record) for the rows i of found (record numbers, rising)
// that want(i) takes, in that order; the records are had a view's run at a
// time where they lie side by side in the file.  Stops, returning false,
// when visit does.
template <class Want, class Visit>
bool EachRecord(TableImpl &t, const std::vector<uint32_t> &found, Want want, Visit visit) {
  const size_t rl = t.layout.recordLength;
  const uint8_t *run = nullptr;
  uint32_t runFirst = 0, runCount = 0;
  for (size_t i = 0; i < found.size(); ++i) {
    if (!want(i)) continue;
    const uint32_t n = found[i];
    const uint8_t *r;
    if (run && n >= runFirst && n - runFirst < runCount) {
      r = run + size_t(n - runFirst) * rl;
    } else {
      uint32_t k = n <= t.count ? t.count - n + 1 : 1;
      run = t.StoredRun(n, &k);
      if (run) {
        runFirst = n;
        runCount = k;
        r = run;
      } else {
        runCount = 0;
        r = t.Record(n);
      }
    }
    if (!visit(i, r)) return false;
  }
  return true;
}
