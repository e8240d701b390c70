/* dlgrollx.h - client interface of the Rollx virtual list box (rollx.dll).
 *
 * A client loads rollx.dll, creates a child window of class "Rollx" and talks
 * to it only through the messages below.  The control asks its parent for
 * every row it shows with the request messages (VLQ_*), passing a pointer to
 * its own VLBREQUEST in lParam, and tells it when rows leave the window (VLN_*).
 *
 * This header carries numbers and the request record only, so a client never
 * needs to link against the library.
 */
#ifndef DLGROLLX_H
#define DLGROLLX_H

#include <windows.h>

/* Class name of the control. */
#define ROLLX_CLASSNAME "Rollx"

/* Control styles (low word of the window style). */
#define VLBS_NOTIFY 0x0001L
#define VLBS_NOREDRAW 0x0004L
#define VLBS_OWNERDRAWFIXED 0x0010L
#define VLBS_HASSTRINGS 0x0040L
#define VLBS_USETABSTOPS 0x0080L
#define VLBS_NOINTEGRALHEIGHT 0x0100L
#define VLBS_WANTKEYBOARDINPUT 0x0400L
#define VLBS_DISABLENOSCROLL 0x1000L
#define VLBS_SUNKEN 0x4000L
#define VLBS_BYVALUE 0x8000L

/* Control messages, sent by a client to the control (WM_USER + 500 ...). */
#define VLM_RELOAD (WM_USER + 500)           /* 1524 */
#define VLM_SELECTROW (WM_USER + 501)        /* 1525 */
#define VLM_GETSELECTION (WM_USER + 502)     /* 1526 */
#define VLM_GETROWTEXT (WM_USER + 503)       /* 1527 */
#define VLM_GETROWTEXTLENGTH (WM_USER + 504) /* 1528 */
#define VLM_GETTOTAL (WM_USER + 505)         /* 1529 */
#define VLM_FINDANDSELECT (WM_USER + 506)    /* 1530 */
#define VLM_FINDROW (WM_USER + 507)          /* 1531 */
#define VLM_GETROWRECT (WM_USER + 508)       /* 1532 */
#define VLM_GETROWDATA (WM_USER + 509)       /* 1533 */
#define VLM_SETROWDATA (WM_USER + 510)       /* 1534 */
#define VLM_SETROWHEIGHT (WM_USER + 511)     /* 1535 */
#define VLM_GETROWHEIGHT (WM_USER + 512)     /* 1536 */
#define VLM_FINDROWEXACT (WM_USER + 513)     /* 1537 */
#define VLM_START (WM_USER + 514)            /* 1538 */
#define VLM_SETTABS (WM_USER + 515)          /* 1539, lParam: INT array as LB_SETTABSTOPS */
#define VLM_GETFIRSTVISIBLE (WM_USER + 516)  /* 1540 */
#define VLM_SCROLLTOROW (WM_USER + 517)      /* 1541 */
#define VLM_GETSCROLLWIDTH (WM_USER + 518)   /* 1542 */
#define VLM_SETSCROLLWIDTH (WM_USER + 519)   /* 1543 */
#define VLM_REFRESH (WM_USER + 520)          /* 1544 */
#define VLM_GETVISIBLEROWS (WM_USER + 521)   /* 1545 */
#define VLM_SCROLLFORWARD (WM_USER + 522)    /* 1546 */
#define VLM_SCROLLBACK (WM_USER + 523)       /* 1547 */

/* Requests, sent by the control to its parent with wParam 0 and
 * lParam = (LPARAM)(VLBREQUEST *).  The parent sets wAnswer in every answer:
 * 0 = answered, anything else = no such row / cannot tell. */
#define VLQ_FINDMATCH (WM_USER + 600)     /* 1624 */
#define VLQ_FINDEXACT (WM_USER + 601)     /* 1625 */
#define VLQ_ROWDATA (WM_USER + 603)       /* 1627 */
#define VLQ_ROWTEXT (WM_USER + 604)       /* 1628 */
#define VLQ_ROWTEXTLENGTH (WM_USER + 605) /* 1629, length is the result */
#define VLQ_FIRSTROW (WM_USER + 606)      /* 1630 */
#define VLQ_ROWBEFORE (WM_USER + 607)     /* 1631 */
#define VLQ_ROWAFTER (WM_USER + 608)      /* 1632 */
#define VLQ_LASTROW (WM_USER + 609)       /* 1633 */
#define VLQ_ROWAT (WM_USER + 610)         /* 1634 */
#define VLQ_TOTAL (WM_USER + 611)         /* 1635 */
#define VLQ_ROWATPERCENT (WM_USER + 612)  /* 1636 */

/* Notifications, sent by the control to its parent: wParam = control id,
 * lParam = key of the row that left the window (VLN_ROWDROPPED) or 0. */
#define VLN_ROWDROPPED (WM_USER + 700) /* 1724 */
#define VLN_ALLDROPPED (WM_USER + 701) /* 1725 */

/* The library's styles dialog, for a dialog editor. */
#define IDD_VLBSTYLES 100
#define IDC_VLB_BORDER 109
#define IDC_VLB_NOTIFY 1010
#define IDC_VLB_VSCROLL 111
#define IDC_VLB_HSCROLL 112
#define IDC_VLB_USETABSTOPS 1005
#define IDC_VLB_NOREDRAW 1002
#define IDC_VLB_DISABLENOSCROLL 1008
#define IDC_VLB_NOINTEGRALHEIGHT 1006
#define IDC_VLB_WANTKEYBOARDINPUT 1007
#define IDC_VLB_OWNERDRAWFIXED 1003
#define IDC_VLB_HASSTRINGS 1004
#define IDC_VLB_VISIBLE 103
#define IDC_VLB_DISABLED 104
#define IDC_VLB_GROUP 115
#define IDC_VLB_TABSTOP 116

/* The request record exchanged between the control and its parent (and
 * passed by a client to the keyed VLM_* messages).  20 bytes, little-endian:
 * 32-bit binaries only. */
#pragma pack(push, 1)
typedef struct tagVLBREQUEST {
  WORD wCtlId;       /*  0: id of the asking control */
  WORD wAnswer;      /*  2: 0 = answered, else refused */
  DWORD dwRowData;   /*  4: the row's data value (the key in VALUE keying) */
  LONG lIndex;       /*  8: the row's index (the key in INDEX keying); the total for VLQ_TOTAL */
  LPSTR lpszRowText; /* 12: the row's text, owned by the parent; a client's buffer or RECT * */
  DWORD lpSearchArg; /* 16: search argument, passed through to the parent */
} VLBREQUEST, *PVLBREQUEST, FAR *LPVLBREQUEST;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(VLBREQUEST) == 20, "VLBREQUEST must be 20 bytes (build for 32-bit Windows)");
#else
typedef char VLBREQUEST_must_be_20_bytes[(sizeof(VLBREQUEST) == 20) ? 1 : -1];
#endif

#endif /* DLGROLLX_H */
