// Helpers of the controls' Windows tests: one host window, message pumping
// and pictures of a window drawn into memory.
#pragma once

#include <windows.h>

#include <cstring>

// One visible top-level window for the whole run; the test windows are its
// children. (Under Wine without a window manager, hiding or destroying a
// visible top-level window waits two seconds for the X server.) It is shown
// without being activated, so test programs running side by side do not take
// the foreground, and with it the mouse capture, from each other.
inline HWND Host() {
  static HWND host = nullptr;
  if (!host) {
    WNDCLASSA wc;
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "QwTestHost";
    RegisterClassA(&wc);
    host = CreateWindowExA(WS_EX_NOACTIVATE, "QwTestHost", "controls test", WS_POPUP | WS_CLIPCHILDREN, 0, 0,
                           1000, 800, nullptr, nullptr, wc.hInstance, nullptr);
    ShowWindow(host, SW_SHOWNOACTIVATE);
  }
  return host;
}

inline void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Dispatches messages for ms milliseconds. Mouse moves meant for
// stillWindow are dropped: the pointer of the shared X display is wherever it
// is, and a move over a window under capture would report that position.
inline void PumpFor(DWORD ms, HWND stillWindow = nullptr) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (stillWindow && msg.hwnd == stillWindow && msg.message == WM_MOUSEMOVE) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(5);
  }
}

// A window's client area as it draws itself into a memory DC (WM_PRINTCLIENT),
// on a magenta ground so pixels it leaves alone show. Unlike the screen, the
// picture cannot be clipped by other windows.
const COLORREF kUnpainted = RGB(255, 0, 255);

class Picture {
 public:
  explicit Picture(HWND hwnd, LPARAM flags = PRF_CLIENT | PRF_ERASEBKGND) {
    RECT client;
    GetClientRect(hwnd, &client);
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(dc_, bitmap_);
    HBRUSH ground = CreateSolidBrush(kUnpainted);
    FillRect(dc_, &client, ground);
    DeleteObject(ground);
    SendMessageA(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc_), flags);
  }
  ~Picture() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Picture(const Picture &) = delete;
  Picture &operator=(const Picture &) = delete;
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y) & 0xFFFFFF; }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

inline COLORREF Sys(int index) {
  return GetSysColor(index) & 0xFFFFFF;
}
