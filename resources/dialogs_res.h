/* Control and text numbers of the search dialog, the option dialogs, the
   About box and the import explanation.  Plain C preprocessor text:
   included by resource scripts and C++ alike. */
#ifndef DIALOGS_RES_H
#define DIALOGS_RES_H

/* Joke Search ("JOKE_SRCH"): row i has the field choice 200 + i and the
   text 210 + i; the type filters are 220 and 221. */
#define IDC_SEARCH_FIELD0 200
#define IDC_SEARCH_TEXT0 210
#define IDC_SEARCH_TYPE0 220
#define IDC_SEARCH_TYPE1 221
#define IDC_SEARCH_CLEAR 133

/* Output Options ("OUTPUT"). */
#define IDC_OUTPUT_WIDTH 138
#define IDC_OUTPUT_SPIN 152

/* Startup Options ("STARTUP"). */
#define IDC_STARTUP_DATABASE 128
#define IDC_STARTUP_BROWSE 129
#define IDC_STARTUP_TELLONE 132
#define IDC_STARTUP_TELLEVERY 151
#define IDC_STARTUP_MINUTES 153
#define IDC_STARTUP_SPIN 154

/* Type Name Maintenance ("TYPES"). */
#define IDC_TYPES_LIST 158
#define IDC_TYPES_NAME 159
#define IDC_TYPES_ADD 161
#define IDC_TYPES_RENAME 162

/* About box: the button that shows the licences folder. */
#define IDC_ABOUT_LICENCES 170

/* Texts of the string table. */
#define IDS_SELECT_SEARCH_FIELD 29
/* Texts of this program's own beyond the numbered ones. */
#define IDS_MISFORMED_NUMBER 540
#define IDS_NO_STARTUP_DATABASE 541
#define IDS_DUPLICATE_TYPE 542
#define IDS_TYPE_TABLE_FULL 543
#define IDS_BLANK_TYPE_NAME 544
#define IDS_STARTUP_PATH_TOO_LONG 545
#define IDS_MISFORMED_MINUTES 546
#define IDS_CANT_WRITE_SETTINGS 547
#define IDS_WIDTH_TOO_LARGE 548
#define IDS_CANT_SHOW_LICENCES 549

#endif
