// The status bar along the bottom of a window, and the hook on its parent's
// window procedure that keeps it there.
//
// A bar is a child window of class "StatusBar" (STATUSBARWNDPROC) with up to
// ten sunken panes side by side. Every operation takes the PARENT window, not
// the bar: the parent's "StatusBar" property names its bar.
//
// The hook replaces the parent's window procedure with SUBCLASSPARENTWNDPROC
// and keeps the previous one in two window properties on the parent, named by
// the global atoms of "StatusBarHook" (high word of the previous procedure)
// and of its reversed text "kooHrabsutatS" (low word).
#pragma once

#include <windows.h>

#define STATUSBAR_CLASS "StatusBar"
#define STATUSBAR_PROP "StatusBar"
#define STATUSBAR_HOOKNAME "StatusBarHook"
#define STATUSBAR_MAXPANES 10

// Pane text alignments (only the low two bits of an alignment are kept).
#define STATUSBAR_ALIGNLEFT 0
#define STATUSBAR_ALIGNCENTER 1
#define STATUSBAR_ALIGNRIGHT 2

// ---- Bar operations -------------------------------------------------------

// Makes the bar of hParent (registering the class on first use) with one pane
// holding firstText when that is neither null nor empty. Returns the bar, the
// existing bar when hParent already has one, or 0 when hParent is not a
// window, the class cannot be registered or the window cannot be created.
HWND StatusBarCreate(HINSTANCE hInstance, HWND hParent, const char *firstText);

// The bar of hParent, 0 when hParent is null or not a window or has no bar.
HWND StatusBarFind(HWND hParent);

// Adds a pane of width pixels at position (-1 or past the end: at the end).
// A width of -1 sizes the pane to its text. Returns 1 added, 0 when there is
// no bar, ten panes exist, or the width is -1 and there is no text.
int StatusBarAddPane(HWND hParent, const char *text, int width, int position);

// Removes pane index; later panes move left. 1 removed, 0 bad index or no bar.
int StatusBarRemovePane(HWND hParent, int index);

// Replaces the text of pane index (null or "" = no text). 1 set, 0 bad index
// or no bar.
int StatusBarSetPaneText(HWND hParent, const char *text, int index);

// Copies at most maxChars characters of pane index's text into buffer and
// ends it with a zero, so buffer must hold maxChars + 1 bytes. Returns the
// characters copied; 0 (with buffer[0] = 0) when there is no text, a bad
// index or no bar.
int StatusBarGetPaneText(HWND hParent, int index, char *buffer, int maxChars);

// Sets the alignment of pane index (STATUSBAR_ALIGN...). Returns the previous
// alignment, -1 bad index or no bar.
int StatusBarSetPaneAlign(HWND hParent, int index, int alignment);

// Alignment of pane index, -1 bad index or no bar.
int StatusBarGetPaneAlign(HWND hParent, int index);

// Number of panes, -1 no bar.
int StatusBarPaneCount(HWND hParent);

// Height of the bar in pixels, -1 no bar.
int StatusBarHeight(HWND hParent);

// Shows text alone across the whole bar instead of the panes ("" shows a
// blank bar); null shows the panes again. 1 done, 0 no bar.
int StatusBarSetSimpleText(HWND hParent, const char *text);

// The frame rectangle of pane index in bar coordinates: left, top, right and
// bottom are the frame's edges, all inclusive. 1 done, 0 bad index or no bar.
int StatusBarGetPaneRect(HWND hParent, int index, RECT *rect);

// The bar's font: Desktop section of WIN.INI, "StatusBarFaceHeight" points
// (default 8) of "StatusBarFaceName" (default "MS Sans Serif"). The caller
// owns the font.
HFONT StatusBarMakeFont(void);

// ---- Parent hook ------------------------------------------------------------

// The atoms naming the hook's two properties; both 0 means none.
struct HookAtomPair {
  ATOM reversed;  // atom of the reversed name: low word of the previous procedure
  ATOM name;      // atom of the name: high word of the previous procedure
};

inline bool HookAtomsValid(HookAtomPair pair) {
  return pair.reversed != 0 && pair.name != 0;
}

// GlobalAddAtom of the reversed name and of the name (1 ... 40 characters);
// both 0 for a name out of that range or when an atom cannot be made.
HookAtomPair HookAtoms(const char *name);

// Replaces the window procedure of hwnd by newProc and keeps the previous one
// in the two properties. Returns the pair, or both 0 (deleting the two new
// atoms again) when either property already exists on hwnd.
HookAtomPair HookParent(HWND hwnd, WNDPROC newProc, const char *name);

// When either property exists on hwnd: restores the previous procedure,
// removes both properties and deletes both atoms. Otherwise does nothing.
void UnhookParent(HWND hwnd, HookAtomPair pair);

// Passes a message to the previous procedure kept in the properties
// (DefWindowProc when neither exists). WM_DESTROY unhooks first.
LRESULT CallHookedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, HookAtomPair pair);

// The pair of the bar's own hook, kept for the whole program (one parent at a
// time carries a bar); both 0 before the first bar.
HookAtomPair StatusBarHookAtoms(void);

// ---- Window procedures ------------------------------------------------------

LRESULT CALLBACK STATUSBARWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Keeps the bar at the bottom of its parent when the parent is resized.
LRESULT CALLBACK SUBCLASSPARENTWNDPROC(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
