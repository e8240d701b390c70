// The entries by which a Windows 3.x style dialog editor offers the Rollx
// control: class information, the styles dialog and the style text.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "rollx/vlbinst.h"
#include "rollx/vlbcore.h"
#include "rollx/ctlinfo.h"

#define STYLE_PROP MAKEINTATOM(1)

extern "C" HGLOBAL WINAPI ROLLXINFO(void) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(RXCTLINFO));
  if (!h) return nullptr;
  auto *info = static_cast<RXCTLINFO *>(GlobalLock(h));
  if (!info) {
    GlobalFree(h);
    return nullptr;
  }
  info->wVersion = 100;
  info->wCtlTypes = 1;
  lstrcpynA(info->szClass, ROLLX_CLASSNAME, CTLCLASS);
  lstrcpynA(info->szTitle, "Virtual List Box", CTLTITLE);
  info->Type[0].wType = 0;
  info->Type[0].wWidth = 50;
  info->Type[0].wHeight = 50;
  info->Type[0].dwStyle = WS_CHILD | WS_BORDER | VLBS_NOINTEGRALHEIGHT;
  lstrcpynA(info->Type[0].szDescr, "Virtual List Box", CTLDESCR);
  GlobalUnlock(h);
  return h;
}

extern "C" WORD WINAPI ROLLXFLAGS(WORD style, LPSTR buffer, WORD size) {
  return (WORD)rollx::StyleText(style, buffer, size);
}

// Top-level windows whose parent or owner is the editor's window are
// disabled while the dialog runs, and enabled again afterwards.  Only the
// windows this call disabled are enabled again, so a window the editor had
// disabled itself stays so; without an editor window nothing is touched,
// since every unowned top-level window of the desktop would match.
static std::vector<HWND> DisableOwnedWindows(HWND owner) {
  std::vector<HWND> disabled;
  if (!owner) return disabled;
  for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if ((GetParent(w) == owner || GetWindow(w, GW_OWNER) == owner) && IsWindowEnabled(w)) {
      EnableWindow(w, FALSE);
      disabled.push_back(w);
    }
  }
  return disabled;
}

extern "C" INT_PTR WINAPI ROLLXSTYLE(HWND hwndParent, HGLOBAL hCtlStyle, RXSTRTOID, RXIDTOSTR) {
  std::vector<HWND> disabled = DisableOwnedWindows(hwndParent);
  INT_PTR code = DialogBoxParamA(g_hinstLibrary, MAKEINTRESOURCEA(IDD_VLBSTYLES), hwndParent, STYLESDLGPROC,
                                 (LPARAM)hCtlStyle);
  for (HWND w : disabled)
    if (IsWindow(w)) EnableWindow(w, TRUE);
  // DialogBoxParam answers 0 for an owner that is no window: not shown.
  return code == 0 ? -1 : code;
}

static void CentreDialog(HWND dlg) {
  RECT d, o;
  GetWindowRect(dlg, &d);
  HWND owner = GetWindow(dlg, GW_OWNER);
  GetWindowRect(owner ? owner : GetDesktopWindow(), &o);
  int x, y;
  rollx::CentreOn({d.left, d.top, d.right, d.bottom}, {o.left, o.top, o.right, o.bottom},
                  GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), &x, &y);
  SetWindowPos(dlg, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

static void EnableHasStrings(HWND dlg) {
  HWND box = GetDlgItem(dlg, IDC_VLB_HASSTRINGS);
  if (IsDlgButtonChecked(dlg, IDC_VLB_OWNERDRAWFIXED) == BST_CHECKED) {
    EnableWindow(box, TRUE);
  } else {
    CheckDlgButton(dlg, IDC_VLB_HASSTRINGS, BST_UNCHECKED);
    EnableWindow(box, FALSE);
  }
}

static void ChecksFromStyle(HWND dlg, DWORD style) {
  for (const rollx::StyleEntry *t : {rollx::ControlStyles, rollx::BasicStyles})
    for (const rollx::StyleEntry *e = t; e->mask != 0; ++e)
      CheckDlgButton(dlg, e->checkBoxId, (style & e->mask) ? BST_CHECKED : BST_UNCHECKED);
}

static DWORD StyleFromChecks(HWND dlg, DWORD style) {
  for (const rollx::StyleEntry *t : {rollx::ControlStyles, rollx::BasicStyles})
    for (const rollx::StyleEntry *e = t; e->mask != 0; ++e) {
      if (IsDlgButtonChecked(dlg, e->checkBoxId) == BST_CHECKED)
        style |= e->mask;
      else
        style &= ~e->mask;
    }
  return style;
}

static INT_PTR OnInitStyles(HWND dlg, HGLOBAL h) {
  SetPropA(dlg, STYLE_PROP, h);
  auto *cs = static_cast<RXCTLSTYLE *>(h ? GlobalLock(h) : nullptr);
  if (cs) {
    ChecksFromStyle(dlg, cs->dwStyle);
    GlobalUnlock(h);
  }
  EnableHasStrings(dlg);
  CentreDialog(dlg);
  return TRUE;
}

static INT_PTR OnStylesOk(HWND dlg) {
  HGLOBAL h = (HGLOBAL)GetPropA(dlg, STYLE_PROP);
  auto *cs = static_cast<RXCTLSTYLE *>(h ? GlobalLock(h) : nullptr);
  if (cs) {
    cs->dwStyle = StyleFromChecks(dlg, cs->dwStyle);
    GlobalUnlock(h);
  }
  RemovePropA(dlg, STYLE_PROP);
  EndDialog(dlg, IDOK);
  return TRUE;
}

static INT_PTR OnStylesCommand(HWND dlg, WORD id) {
  switch (id) {
    case IDOK: return OnStylesOk(dlg);
    case IDCANCEL:
      RemovePropA(dlg, STYLE_PROP);
      EndDialog(dlg, IDCANCEL);
      return FALSE;
    case IDC_VLB_VSCROLL:
      CheckDlgButton(dlg, IDC_VLB_HSCROLL, IsDlgButtonChecked(dlg, IDC_VLB_VSCROLL));
      return FALSE;
    case IDC_VLB_HSCROLL:
      CheckDlgButton(dlg, IDC_VLB_VSCROLL, IsDlgButtonChecked(dlg, IDC_VLB_HSCROLL));
      return FALSE;
    case IDC_VLB_OWNERDRAWFIXED: EnableHasStrings(dlg); return FALSE;
  }
  return FALSE;
}

extern "C" INT_PTR CALLBACK STYLESDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: return OnInitStyles(dlg, (HGLOBAL)lParam);
    case WM_COMMAND: return OnStylesCommand(dlg, LOWORD(wParam));
  }
  return FALSE;
}
