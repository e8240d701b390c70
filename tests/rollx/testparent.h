// A parent window for the Rollx list control whose row model can be of any
// length, up to 2^31 - 1 rows.  It answers every request of the control and
// records every request and notification it receives.
#ifndef TESTS_ROLLX_TESTPARENT_H
#define TESTS_ROLLX_TESTPARENT_H

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rollx/dlgrollx.h"
#include "tests/support/pixels.h"

// rollx.dll, loaded once for the whole test program.
HMODULE RollxLibrary();

// The visible top-level window that holds the test parents.
HWND Host();

struct Event {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  VLBREQUEST req;  // the request as the control sent it (requests only)
  bool answered;   // the parent supplied what was asked (requests only)
};

class TestParent {
 public:
  // Row i has the data value 2i + 1 and the text "Row i".
  static DWORD DataOf(int64_t i) { return (DWORD)(i * 2 + 1); }
  static std::string TextOf(int64_t i) { return "Row " + std::to_string(i); }
  int64_t IndexOfData(DWORD d) const;

  explicit TestParent(int64_t total);
  ~TestParent();
  TestParent(const TestParent &) = delete;
  TestParent &operator=(const TestParent &) = delete;

  // Creates the control with the given control styles (WS_CHILD, WS_VISIBLE
  // and WS_BORDER are added) and a client area of rows * row height
  // (or clientHeight pixels when given).
  HWND CreateControl(DWORD style, int rows, int clientHeight = 0, int clientWidth = 200);
  void Start();  // VLM_START
  LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return SendMessageA(control, msg, w, l); }
  HWND List() const { return GetDlgItem(control, 100); }
  static int SystemRowHeight();

  // Row model.
  int64_t total;
  bool refuseTotal = false;      // VLQ_TOTAL is not answered
  bool lieTotal = false;         // VLQ_TOTAL is answered with toldTotal instead of the row count
  LONG toldTotal = 0;
  bool refuseFirst = false;      // VLQ_FIRSTROW is not answered
  bool byValue = false;          // neighbours are found from dwRowData
  LRESULT vkeyAnswer = -1;       // answer to WM_VKEYTOITEM
  UINT measureHeight = 0;        // written into WM_MEASUREITEM
  int64_t refuseAfterOnce = -1;  // VLQ_ROWAFTER from this row is refused once
  int refusePercent = 0;         // a fickle parent: this share of row requests is refused at random
  uint32_t fickleSeed = 1;       // the random sequence of those refusals

  // A hostile parent: when it has handled a message with this number, it
  // destroys the control and at once takes memory the size of the control's
  // record, filled with a pattern, so that a control still writing into its
  // freed record spoils the pattern (FreedMemoryIntact).
  UINT destroyOn = 0;
  int destroyOnCode = -1;      // WM_COMMAND: only with this notification code (-1: any)
  bool destroyItself = false;  // the parent destroys itself, and the control with it
  bool destroyed = false;
  size_t eventsAtDestruction = 0;  // events received until DestroyWindow returned
  bool FreedMemoryIntact() const;

  // A re-entering parent: called with each message from the control once
  // the parent has handled it (not after the control is destroyed), so that
  // it may send the control messages from inside its own requests and
  // notifications.  reentryDepth counts the calls running.
  std::function<void(TestParent &, UINT msg)> reenter;
  int reentryDepth = 0;

  // Owner-drawn rows drawn where the device context lets them paint (their
  // rectangle meets its clipping box, the part being repainted).
  int rowsDrawnInClip = 0;

  HWND hwnd = nullptr;
  HWND control = nullptr;
  std::vector<Event> events;

  size_t Mark() const { return events.size(); }
  // Requests that ask for a row (first, last, before, after, at, at percent).
  int RowRequests(size_t from = 0) const;
  int AnsweredRowRequests(size_t from = 0) const;
  int Count(UINT msg, size_t from = 0) const;
  std::vector<LONG> Dropped(size_t from = 0) const;  // keys of VLN_ROWDROPPED

  // Convenience reads of the control.
  LONG Top() const { return (LONG)Send(VLM_GETFIRSTVISIBLE); }
  LONG Selection() const { return (LONG)Send(VLM_GETSELECTION); }
  int RowCount() const { return (int)SendMessageA(List(), LB_GETCOUNT, 0, 0); }
  int ListSelection() const { return (int)SendMessageA(List(), LB_GETCURSEL, 0, 0); }
  std::string RowText(int pos) const;
  int Thumb() const { return GetScrollPos(List(), SB_VERT); }
  bool VScrollShown() const { return (GetWindowLongA(List(), GWL_STYLE) & WS_VSCROLL) != 0; }
  void Scroll(int code, int pos = 0) const { Send(WM_VSCROLL, MAKEWPARAM(code, pos), 0); }
  void Key(UINT vk) const { SendMessageA(List(), WM_KEYDOWN, vk, 0); }

 private:
  static LRESULT CALLBACK WndProc(HWND, UINT, WPARAM, LPARAM);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnRequest(UINT msg, VLBREQUEST *req);
  int64_t KeyIndex(const VLBREQUEST *req) const;
  void Supply(VLBREQUEST *req, int64_t i);
  void DestroyControlAndReuseItsMemory();
  std::string text_;
  std::vector<std::vector<unsigned char> *> decoys_;
};

// Saves the window as it is on screen, frame included, as NAME.bmp in the
// folder "screenshots" of the test's working folder (the build tree).
void SaveScreenshot(HWND hwnd, const std::string &name);

// Runs the message loop for about ms milliseconds.
void PumpMessages(int ms);

#endif
