// The query over the working table and the lookup of a joke by number.
// Fatal checks here name the module "qwdesk", to which the queries belong.
#include "jokedb/jokequery.h"

#include "common/common.h"
#include "jokedb/busy.h"
#include "jokedb/dbstate.h"
#include "jokedb/tabletext.h"

SearchCriteria searchCriteria;

namespace {

bool queryFiltered = false;  // the last built query has a search term

}  // namespace

bool QueryIsFiltered() {
  return queryFiltered;
}

void DiscardQuery() {
  if (!relation) return;
  int rc = QueryRelease(relation);
  QW_ASSERT(rc == 0, "qwdesk");
  rc = QueryFree(relation, 0);
  QW_ASSERT(rc == 0, "qwdesk");
  relation = nullptr;
  ++relationGeneration;
}

namespace {

// A query over the working table for searchCriteria and SortCmd; the
// failures are the fatal checks of BuildQuery.
QueryHandle *MakeQuery(bool *anyTerm) {
  QueryHandle *relation = QueryCreate(WorkingTable);
  QW_ASSERT(relation != NULL, "qwdesk");
  if (!relation) return nullptr;
  std::string filter = BuildFilterExpression(searchCriteria, anyTerm, WorkingText.Search());
  int rc = QuerySetFilter(relation, filter.c_str());
  QW_ASSERT(rc == 0, "qwdesk");
  QW_ASSERT(relation->code_base->error_code >= 0, "qwdesk");
  rc = QuerySetSort(relation, SortExpression(SortCmd));
  QW_ASSERT(rc == 0, "qwdesk");
  return relation;
}

}  // namespace

void BuildQuery() {
  if (!WorkingTable) return;
  DiscardQuery();
  bool anyTerm = false;
  relation = MakeQuery(&anyTerm);
  ++relationGeneration;
  queryFiltered = anyTerm;
}

bool SearchNow(const SearchCriteria &wanted) {
  const SearchCriteria before = searchCriteria;
  searchCriteria = wanted;
  if (!WorkingTable) return true;
  bool anyTerm = false;
  QueryHandle *q = MakeQuery(&anyTerm);
  if (!q) return true;
  bool stopped;
  {
    BusyScope busy("Searching\x85", BusyScope::kWhenSlow, true);
    QueryCount(q);  // the rows are found here, where Esc can stop it
    stopped = busy.Stopped();
  }
  if (stopped) {
    EngineContext *ctx = q->code_base;
    QueryRelease(q);
    QueryFree(q, 0);
    if (ctx && ctx->error_code < 0) ctx->error_code = 0;  // stopped on purpose, not failed
    searchCriteria = before;
    return false;
  }
  DiscardQuery();
  relation = q;
  ++relationGeneration;
  queryFiltered = anyTerm;
  return true;
}

bool GetJokeByNum(TableHandle *table, int32_t number) {
  // A short-lived query of its own; the local name keeps the check's text
  // the same as BuildQuery's.  The global `relation` is not touched.
  QueryHandle *relation = QueryCreate(table);
  QW_ASSERT(relation != NULL, "qwdesk");
  if (!relation) return false;
  QuerySetFilter(relation, NumberFilter(number).c_str());
  int rc = QueryFirst(relation);
  QueryRelease(relation);
  QueryFree(relation, 0);
  if (table && table->code_base && table->code_base->error_code < 0)
    EngineClearError(table->code_base);  // "not found" is no engine failure
  return rc == 0;
}

void ClearSearchRows() {
  ClearSearchRows(searchCriteria);
}
void ClearSearchTypes() {
  ClearSearchTypes(searchCriteria);
}
