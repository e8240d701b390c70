// Records of the Windows 3.x custom-control interface that a dialog editor
// exchanges with ROLLXINFO and ROLLXSTYLE, with their 16-bit layout.
#ifndef ROLLX_CTLINFO_H
#define ROLLX_CTLINFO_H

#include <windows.h>

#define CTLTYPES 12
#define CTLDESCR 22
#define CTLCLASS 20
#define CTLTITLE 94

#pragma pack(push, 1)
typedef struct tagRXCTLTYPE {
  WORD wType;
  WORD wWidth;
  WORD wHeight;
  DWORD dwStyle;
  char szDescr[CTLDESCR];
} RXCTLTYPE;

typedef struct tagRXCTLINFO {
  WORD wVersion;
  WORD wCtlTypes;
  char szClass[CTLCLASS];
  char szTitle[CTLTITLE];
  char szReserved[10];
  RXCTLTYPE Type[CTLTYPES];
} RXCTLINFO;

typedef struct tagRXCTLSTYLE {
  WORD wX;
  WORD wY;
  WORD wCx;
  WORD wCy;
  WORD wId;
  DWORD dwStyle;
  char szClass[CTLCLASS];
  char szTitle[CTLTITLE];
} RXCTLSTYLE;
#pragma pack(pop)

static_assert(sizeof(RXCTLTYPE) == 32, "CTLTYPE is 32 bytes");
static_assert(sizeof(RXCTLINFO) == 512, "CTLINFO is 512 bytes");

// Conversion callbacks an editor hands to ROLLXSTYLE (not used).
typedef DWORD(CALLBACK *RXSTRTOID)(LPSTR);
typedef WORD(CALLBACK *RXIDTOSTR)(WORD, LPSTR, WORD);

extern "C" {
HGLOBAL WINAPI ROLLXINFO(void);
INT_PTR WINAPI ROLLXSTYLE(HWND hwndParent, HGLOBAL hCtlStyle, RXSTRTOID strToId, RXIDTOSTR idToStr);
WORD WINAPI ROLLXFLAGS(WORD style, LPSTR buffer, WORD size);
INT_PTR CALLBACK STYLESDLGPROC(HWND, UINT, WPARAM, LPARAM);
int WINAPI WEP(int exitType);
}

#endif
