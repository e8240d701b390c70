// The query `relation` over the working table, built from the search
// criteria and the sort command, and the lookup of a joke by its number.
#pragma once

#include <cstdint>

#include "db/engine.h"
#include "jokedb/filterexpr.h"

extern SearchCriteria searchCriteria;  // kept across databases

// Discards `relation` and builds it anew from searchCriteria and SortCmd;
// does nothing while no working table is open.  Query failures are fatal
// consistency checks (module "qwdesk").
void BuildQuery();

// The search dialog's Search: searchCriteria := wanted and `relation` built
// for it, with the rows found at once.  When that takes a while the wait
// cursor and "Searching…" with the share done show; Esc stops it, and then
// `relation`, searchCriteria and so the list stay as they were.  False when
// stopped.
bool SearchNow(const SearchCriteria &wanted);

// True when the last query built restricts the jokes by a search term (the
// main window then offers Full Database).
bool QueryIsFiltered();

// QueryRelease then QueryFree (table stays open); relation := null.
void DiscardQuery();

// Positions `table` on the first record (natural order) whose NUMB equals
// `number`; true when found.  `relation` is not touched.
bool GetJokeByNum(TableHandle *table, int32_t number);

// The criteria's rows emptied (field 0, no text) / both type filters -1.
void ClearSearchRows();
void ClearSearchTypes();
