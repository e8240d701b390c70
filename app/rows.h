// The rows of the jokes list.  The list holds no data of its own: it asks
// the main window for its total and for each row it shows, and the main
// window answers by walking `relation` in INDEX keying (a row's key is its
// 0-based position in the query).
#pragma once

#include <windows.h>
#include <cstdint>

#include "common/scoped.h"
#include "db/engine.h"
#include "rollx/dlgrollx.h"

// Produces the row at list position `index` into request->lpszRowText (the
// text lives in the main window's row buffer until the next row).  While no
// database is open the list has the two guidance rows.  False when there is
// no such row.
bool FillRow(HWND hwnd, VLBREQUEST *request, int32_t index);

// Number of rows the list shows: the rows the query yields with a database
// open, 2 without.
int32_t ListTotal();

// Answers one request of the list (VLQ_FIRSTROW ... VLQ_TOTAL).  Returns
// false for a message that is not one of these requests.
bool AnswerListRequest(HWND hwnd, UINT msg, VLBREQUEST *request);

// The joke number of the selected row.  False when the list has no
// selection or the selected row cannot be produced.
bool SelectedJokeNumber(HWND hwnd, HWND list, int32_t *number);

// The lowest and highest joke number of the open table's records (deleted
// ones left out), in one pass over the table.  False when no table is open
// or it holds no joke.  Moves the table's current record.
bool JokeNumberRange(int32_t *lowest, int32_t *highest);

// The next row is positioned from the query's first row (after the query
// was rebuilt or the table replaced).
void ResetRowPosition();

// Frees the row buffer (at destruction).
void FreeRowBuffer();

// The moves the rows make through `relation`: the engine's QueryFirst and
// QuerySkip, or those of a replacement installed in their place (tests
// watch through one how the rows are positioned).
struct QueryMoves {
  virtual ~QueryMoves() = default;
  virtual int First(QueryHandle *query) { return QueryFirst(query); }
  virtual int Skip(QueryHandle *query, int32_t n) { return QuerySkip(query, n); }
};

// Null: the engine's own moves.  Returns the previous replacement.
QueryMoves *SetQueryMoves(QueryMoves *moves);

// Installs a replacement for the lifetime of the object.
using ScopedQueryMoves = ScopedInstall<QueryMoves, SetQueryMoves>;
