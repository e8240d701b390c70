#include "tests/dialogs/dialogtest.h"

#include <gtest/gtest.h>

// ---- Files -----------------------------------------------------------------

JokeRecord Joke(int32_t numb, int16_t type, const std::string &title, const std::string &text) {
  JokeRecord j;
  j.numb = numb;
  j.type = type;
  j.subj = 0;
  j.titl = title;
  j.text = text;
  j.memo = "";
  return j;
}

// ---- Playing a script on a modal dialog ---------------------------------------

namespace {

std::function<void(HWND)> pendingScript;
HHOOK hook = nullptr;
const UINT_PTR kWatchdog = 0x5157;

void CALLBACK Watchdog(HWND dlg, UINT, UINT_PTR id, DWORD) {
  KillTimer(dlg, id);
  ADD_FAILURE() << "the script left the dialog open";
  EndDialog(dlg, -2);
}

LRESULT CALLBACK AfterMessage(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && pendingScript) {
    const CWPRETSTRUCT *m = reinterpret_cast<const CWPRETSTRUCT *>(lParam);
    if (m->message == WM_INITDIALOG) {
      std::function<void(HWND)> script = std::move(pendingScript);
      pendingScript = nullptr;
      // Only fires when the modal loop runs, that is when the script did
      // not end the dialog.
      SetTimer(m->hwnd, kWatchdog, 3000, Watchdog);
      script(m->hwnd);
    }
  }
  return CallNextHookEx(hook, code, wParam, lParam);
}

}  // namespace

INT_PTR PlayDialog(const std::function<INT_PTR()> &show, const std::function<void(HWND)> &script) {
  pendingScript = script;
  hook = SetWindowsHookExA(WH_CALLWNDPROCRET, AfterMessage, nullptr, GetCurrentThreadId());
  EXPECT_NE(hook, nullptr);
  INT_PTR result = show();
  UnhookWindowsHookEx(hook);
  hook = nullptr;
  EXPECT_FALSE(pendingScript) << "the dialog did not open";
  pendingScript = nullptr;
  return result;
}

bool Ended(HWND dlg) {
  HWND owner = GetWindow(dlg, GW_OWNER);
  return owner && IsWindowEnabled(owner);
}

// ---- The user's actions ---------------------------------------------------------

void Click(HWND dlg, int id) {
  HWND button = GetDlgItem(dlg, id);
  ASSERT_NE(button, nullptr) << id;
  ASSERT_TRUE(IsWindowEnabled(button)) << "button " << id << " is disabled";
  SendMessageA(button, BM_CLICK, 0, 0);
}

void Type(HWND dlg, int id, const std::string &s) {
  HWND edit = GetDlgItem(dlg, id);
  ASSERT_NE(edit, nullptr) << id;
  SetFocus(edit);
  SendMessageA(edit, EM_SETSEL, 0, -1);
  SendMessageA(edit, WM_CHAR, VK_BACK, 0);
  for (char c : s) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 0);
}

void PressKey(HWND dlg, UINT vk) {
  HWND focus = GetFocus();
  if (!focus || (focus != dlg && !IsChild(dlg, focus))) focus = dlg;
  MSG msg = {};
  msg.hwnd = focus;
  msg.message = WM_KEYDOWN;
  msg.wParam = vk;
  msg.lParam = 1;
  if (!IsDialogMessageA(dlg, &msg)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void ChooseItem(HWND dlg, int id, const std::string &text) {
  HWND combo = GetDlgItem(dlg, id);
  ASSERT_NE(combo, nullptr) << id;
  LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char item[300] = "";
    SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
    if (text == item) {
      SendMessageA(combo, CB_SETCURSEL, i, 0);
      SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
      return;
    }
  }
  ADD_FAILURE() << "no item " << text << " in " << id;
}

void ClickListItem(HWND dlg, int id, int index) {
  HWND list = GetDlgItem(dlg, id);
  ASSERT_NE(list, nullptr) << id;
  RECT r;
  ASSERT_NE(SendMessageA(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)), LB_ERR);
  LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(list, WM_LBUTTONUP, 0, at);
}

std::string Text(HWND dlg, int id) {
  char text[1024] = "";
  GetDlgItemTextA(dlg, id, text, sizeof text);
  return text;
}

std::string ComboSelection(HWND dlg, int id) {
  HWND combo = GetDlgItem(dlg, id);
  LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (sel == CB_ERR) return "";
  char item[300] = "";
  SendMessageA(combo, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(item));
  return item;
}

std::vector<std::string> Items(HWND dlg, int id) {
  HWND box = GetDlgItem(dlg, id);
  char cls[32] = "";
  GetClassNameA(box, cls, sizeof cls);
  bool combo = lstrcmpiA(cls, "ComboBox") == 0;
  std::vector<std::string> items;
  LRESULT count = SendMessageA(box, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char item[300] = "";
    SendMessageA(box, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(item));
    items.push_back(item);
  }
  return items;
}
