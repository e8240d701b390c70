#include "app/rows.h"

#include <cstring>
#include <memory>
#include <string>

#include "app/rowtext.h"
#include "jokedb/dbstate.h"
#include "jokedb/jokequery.h"
#include "jokedb/tabletext.h"
#include "jokedb/typenames.h"
#include "resources/qwdesk_res.h"

namespace {

// Index of the row last produced from `relation`; -2 when the next row must
// be positioned from the query's first row.
int32_t LastRowIndex = -2;

QueryMoves engineMoves;
QueryMoves *moves = &engineMoves;

// Holds the text of the last row produced; allocated zero-filled on first
// use and kept across databases until destruction.
std::unique_ptr<char[]> rowBuffer;

// The query and table the last row came from; a different query or table is
// positioned from its first row.
unsigned lastGeneration = 0;  // relationGeneration of the row last produced
const TableHandle *lastTable = nullptr;

// The main window's own request record, for the selected row's text.
VLBREQUEST vlbTempStruct;

char *RowBuffer() {
  if (!rowBuffer) rowBuffer.reset(new char[kRowBufferSize]());
  return rowBuffer.get();
}

int MoveFirst() {
  return moves->First(relation);
}

int MoveSkip(int32_t n) {
  return moves->Skip(relation, n);
}

// Positions `relation` on row `index`: one step on from the row last
// produced, otherwise from the first row.
int PositionRelation(int32_t index) {
  if (relationGeneration != lastGeneration || WorkingTable != lastTable) LastRowIndex = -2;
  int rc;
  if (LastRowIndex >= 0 && index == LastRowIndex + 1) {
    rc = MoveSkip(1);
  } else {
    rc = MoveFirst();
    if (rc == 0 && index != 0) rc = MoveSkip(index);
  }
  lastGeneration = relationGeneration;
  lastTable = WorkingTable;
  // After a failed move the query's position is not known, so the next row
  // starts again from the first one.
  LastRowIndex = rc == 0 ? index : -2;
  return rc;
}

void GrayFullDatabase(HWND hwnd) {
  HMENU menu = GetMenu(hwnd);
  if (menu) EnableMenuItem(menu, CMD_FULL_DATABASE, MF_BYCOMMAND | MF_GRAYED);
}

// Row requests answer "no row" with a non-zero wAnswer.
constexpr WORD kNoRow = static_cast<WORD>(-1);

void Answer(VLBREQUEST *r, bool produced) {
  r->wAnswer = produced ? 0 : kNoRow;
}

}  // namespace

QueryMoves *SetQueryMoves(QueryMoves *m) {
  QueryMoves *previous = moves == &engineMoves ? nullptr : moves;
  moves = m ? m : &engineMoves;
  return previous;
}

void ResetRowPosition() {
  LastRowIndex = -2;
  lastGeneration = relationGeneration - 1;
  lastTable = nullptr;
}

void FreeRowBuffer() {
  rowBuffer.reset();
}

bool FillRow(HWND hwnd, VLBREQUEST *request, int32_t index) {
  if (!WorkingTable) {
    GrayFullDatabase(hwnd);
    if (index == 0) {
      request->lpszRowText = const_cast<char *>(kNoDatabaseRow0);
      return true;
    }
    if (index == 1) {
      request->lpszRowText = const_cast<char *>(kNoDatabaseRow1);
      return true;
    }
    return false;
  }
  if (!relation) BuildQuery();
  if (!relation) return false;
  if (PositionRelation(index) != 0) return false;

  int32_t number = FieldLong(Jokes.numb);
  std::string title = FieldString(Jokes.titl);  // copied at once: the next read reuses it
  if (WorkingText.Converts()) title = WorkingText.Shown(title);
  int type = FieldInt(Jokes.type);
  char *buffer = RowBuffer();
  FormatListRow(buffer, kRowBufferSize, number, TypeName(type), title.c_str());
  request->lpszRowText = buffer;
  return true;
}

int32_t ListTotal() {
  if (!WorkingTable) return 2;
  if (!relation) BuildQuery();
  if (!relation) return 0;
  // The rows the query yields, not the table's record count: with a search
  // active the list must not believe in rows that do not exist.
  return QueryCount(relation);
}

bool AnswerListRequest(HWND hwnd, UINT msg, VLBREQUEST *r) {
  bool open = WorkingTable != nullptr;
  switch (msg) {
    case VLQ_FIRSTROW:
      r->lIndex = 0;
      Answer(r, FillRow(hwnd, r, 0));
      return true;
    case VLQ_ROWBEFORE:
      if (open && r->lIndex <= 0) {
        r->wAnswer = kNoRow;
      } else {
        r->lIndex = r->lIndex - 1;
        Answer(r, FillRow(hwnd, r, r->lIndex));
      }
      return true;
    case VLQ_ROWAFTER:
      if (open && r->lIndex >= ListTotal() - 1) {
        r->wAnswer = kNoRow;
      } else {
        r->lIndex = r->lIndex + 1;
        Answer(r, FillRow(hwnd, r, r->lIndex));
      }
      return true;
    case VLQ_LASTROW:
      r->lIndex = ListTotal() - 1;
      Answer(r, FillRow(hwnd, r, r->lIndex));
      return true;
    case VLQ_ROWAT:
      r->lIndex = static_cast<LONG>(r->dwRowData);
      Answer(r, FillRow(hwnd, r, r->lIndex));
      return true;
    case VLQ_TOTAL:
      r->lIndex = ListTotal();
      r->wAnswer = 0;
      return true;
    default: return false;
  }
}

bool JokeNumberRange(int32_t *lowest, int32_t *highest) {
  if (!WorkingTable || !Jokes.numb) return false;
  // From the table's index of the numbers, which lookups by number keep:
  // no pass over a million records each time the count changes.
  const bool any = TableNumberRange(WorkingTable, Jokes.numb, lowest, highest) != 0;
  EngineClearError(&CodeBase);
  return any;
}

bool SelectedJokeNumber(HWND hwnd, HWND list, int32_t *number) {
  if (!list) return false;
  LRESULT selection = SendMessageA(list, VLM_GETSELECTION, 0, 0);
  if (static_cast<LONG>(selection) == -1) return false;
  std::memset(&vlbTempStruct, 0, sizeof vlbTempStruct);
  if (!FillRow(hwnd, &vlbTempStruct, static_cast<int32_t>(selection))) return false;
  *number = JokeNumberOfRow(vlbTempStruct.lpszRowText);
  return true;
}
