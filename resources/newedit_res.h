/* Resource numbers of the joke editor and the joke display (module
   newedit): control ids of "JOKE_DLG" and "JOKEDISP" and the texts of the
   string table in strings_newedit.rc.  Plain C preprocessor text, included
   by resource scripts and C++ alike.  The commands of their menus are the
   program's command numbers (qwdesk_res.h). */
#ifndef NEWEDIT_RES_H
#define NEWEDIT_RES_H

#include "output_res.h"

/* "JOKE_DLG" */
#define IDC_JOKE_NUMBER 140
#define IDC_TYPE_LABEL 141
#define IDC_JOKE_TYPE 142
#define IDC_NUMBER_LABEL 143
#define IDC_TITLE_LABEL 145
#define IDC_JOKE_TITLE 146
#define IDC_TEXT_LABEL 147
#define IDC_JOKE_TEXT 148
#define IDC_MEMO_LABEL 149
#define IDC_JOKE_MEMO 150
#define IDC_DELETE_JOKE 170

/* "JOKEDISP" */
#define IDC_DISPLAY_TEXT 139
#define IDC_DISPLAY_TITLE 155

/* Texts of the string table. */
#define IDS_UPDATING_JOKE 13
/* IDS_ENTER_TYPE (26), which the export of output/ asks with too, is
   defined in output_res.h. */
#define IDS_NO_JOKE_TO_DISPLAY 27
/* Texts of this program's own beyond the numbered ones. */
#define IDS_JOKE_NOT_SAVED 420
#define IDS_JOKE_NOT_DELETED 421
#define IDS_MEMO_NOT_COMPACTED 422
#define IDS_LOSE_JOKE_CHANGES 423
#define IDS_JOKE_TOO_LONG 424
#define IDS_TITLE_TOO_LONG 425
#define IDS_MEMOS_UNREADABLE 426
#define IDS_JOKE_NOT_FOUND 427
#define IDS_JOKE_NOT_SHOWN_WHOLE 430
#define IDS_TEXT_NOT_IN_CODE_PAGE 431
#define IDS_READ_ONLY_CAPTION 432

#endif
