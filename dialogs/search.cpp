// Module "search": the search dialog.
#include "dialogs/search.h"

#include <cstring>
#include <string>

#include "common/appstate.h"
#include "common/common.h"
#include "common/win.h"
#include "jokedb/jokequery.h"
#include "jokedb/typenames.h"
#include "dialogs/searchlogic.h"
#include "resources/dialogs_res.h"

namespace {

// The criteria while the dialog is open; they become the program's criteria
// only when Search completes.
SearchCriteria editing;

HWND Item(HWND dlg, int id) {
  return GetDlgItem(dlg, id);
}

// The text of a combo box's selected item, "" when none is selected.
std::string ComboChoice(HWND combo) {
  LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (sel == CB_ERR) return "";
  LRESULT len = SendMessageA(combo, CB_GETLBTEXTLEN, sel, 0);
  if (len == CB_ERR || len < 0) return "";
  std::string text(static_cast<size_t>(len) + 1, '\0');
  LRESULT n = SendMessageA(combo, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(&text[0]));
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

void FillFieldChoices(HWND combo) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const char *choice : kSearchFieldChoices) {
    LRESULT rc = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice));
    QW_ASSERT(rc != CB_ERR, "search");
    QW_ASSERT(rc != CB_ERRSPACE, "search");
  }
}

// Every named type but the "Reserved" placeholders, in type-number order;
// each item carries its type number, so two types of the same name stay
// apart.
void FillTypeChoices(HWND combo) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < nTypes; ++i) {
    const char *name = TypeNameTable[i];
    if (!name || std::strcmp(name, "Reserved") == 0) continue;
    LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    if (at >= 0) SendMessageA(combo, CB_SETITEMDATA, at, i);
  }
}

void SelectType(HWND combo, int type) {
  LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (type >= 0 && SendMessageA(combo, CB_GETITEMDATA, i, 0) == type) {
      SendMessageA(combo, CB_SETCURSEL, i, 0);
      return;
    }
  }
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// The type number of the selected item, -1 when none is selected.
int ChosenType(HWND combo) {
  LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (sel == CB_ERR) return -1;
  return static_cast<int>(SendMessageA(combo, CB_GETITEMDATA, sel, 0));
}

BOOL OnInitDialog(HWND dlg) {
  editing = searchCriteria;
  for (int i = 0; i < SearchRowCount; ++i) FillFieldChoices(Item(dlg, IDC_SEARCH_FIELD0 + i));
  for (int j = 0; j < SearchTypeCount; ++j) FillTypeChoices(Item(dlg, IDC_SEARCH_TYPE0 + j));
  for (int i = 0; i < SearchRowCount; ++i) {
    SendDlgItemMessageA(dlg, IDC_SEARCH_TEXT0 + i, EM_LIMITTEXT, kSearchTextMax, 0);
    const SearchRow &row = editing.rows[i];
    if (row.text.empty()) continue;
    // The combo box is sorted, but the three choices sort into the order
    // of the criteria, so a choice is also its item's position.
    SendDlgItemMessageA(dlg, IDC_SEARCH_FIELD0 + i, CB_SETCURSEL, static_cast<WPARAM>(row.field), 0);
    SetDlgItemTextA(dlg, IDC_SEARCH_TEXT0 + i, row.text.c_str());
  }
  for (int j = 0; j < SearchTypeCount; ++j)
    SelectType(Item(dlg, IDC_SEARCH_TYPE0 + j), editing.SearchTypes[j]);
  return TRUE;  // the focus goes to the first control
}

void OnSearch(HWND dlg) {
  SearchRowInput rows[SearchRowCount];
  for (int i = 0; i < SearchRowCount; ++i) {
    rows[i].text = ItemText(dlg, IDC_SEARCH_TEXT0 + i, static_cast<int>(kSearchTextMax));
    rows[i].field = ComboChoice(Item(dlg, IDC_SEARCH_FIELD0 + i));
  }
  int incomplete = ApplySearchRows(editing, rows);
  if (incomplete >= 0) {
    WarningBox(LoadText(IDS_SELECT_SEARCH_FIELD));
    SetFocus(Item(dlg, IDC_SEARCH_FIELD0 + incomplete));
    return;
  }
  for (int j = 0; j < SearchTypeCount; ++j) {
    int type = ChosenType(Item(dlg, IDC_SEARCH_TYPE0 + j));
    if (type >= 0) editing.SearchTypes[j] = type;
  }
  // Esc during a long search stops it: the list stays as it was and the
  // dialog stays up with what was typed, to be changed or searched again.
  if (!SearchNow(editing)) return;
  // The main window writes the count pane when it paints; the closing
  // dialog need not leave it anything to paint (the screen may keep what
  // was under the dialog), so it is asked to.
  if (hMainWnd) InvalidateRect(hMainWnd, nullptr, FALSE);
  EndDialog(dlg, 1);
}

void OnClear(HWND dlg) {
  ClearSearchRows(editing);
  ClearSearchTypes(editing);
  for (int i = 0; i < SearchRowCount; ++i) {
    SendDlgItemMessageA(dlg, IDC_SEARCH_FIELD0 + i, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetDlgItemTextA(dlg, IDC_SEARCH_TEXT0 + i, "");
  }
  for (int j = 0; j < SearchTypeCount; ++j)
    SendDlgItemMessageA(dlg, IDC_SEARCH_TYPE0 + j, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

BOOL OnCommand(HWND dlg, int id) {
  switch (id) {
    case IDOK: OnSearch(dlg); return TRUE;
    case IDC_SEARCH_CLEAR: OnClear(dlg); return TRUE;
    case IDCANCEL: EndDialog(dlg, 0); return TRUE;
    default: return FALSE;
  }
}

}  // namespace

INT_PTR CALLBACK SEARCHDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  BoxOwnerScope boxes(dlg);
  switch (msg) {
    case WM_INITDIALOG: return OnInitDialog(dlg);
    case WM_COMMAND: return OnCommand(dlg, LOWORD(wParam));
    default: return FALSE;
  }
}

INT_PTR RunSearchDialog(HWND owner) {
  return DialogBoxParamA(Instance(), "JOKE_SRCH", owner, SEARCHDLGPROC, 0);
}
