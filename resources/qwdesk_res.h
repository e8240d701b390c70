/* Resource and command numbers of qwdesk.exe.  Commands are numbered once
   for the whole program and shared by menus, accelerators and buttons.
   Plain C preprocessor text: included by resource scripts and C++ alike. */
#ifndef QWDESK_RES_H
#define QWDESK_RES_H

#define CMD_NEW_JOKE 101
#define CMD_NEW_DATABASE 102
#define CMD_OPEN_DATABASE 103
#define CMD_SAVE_DATABASE 104
#define CMD_SAVE_AS 105
#define CMD_PRINT_SETUP 106
#define CMD_PRINT 107
#define CMD_SEARCH 108
#define CMD_SORT_NUMBER 109
#define CMD_SORT_TYPE 110
#define CMD_SORT_TITLE 111
#define CMD_IMPORT 112
#define CMD_HELP_INDEX 113
#define CMD_ABOUT 115
#define CMD_FULL_DATABASE 116
#define CMD_EXPORT 119
#define CMD_EXIT 120
#define CMD_COPY 121
#define CMD_CUT 122
#define CMD_PASTE 123
#define CMD_TELL_JOKE 124
#define CMD_APPEND 125
#define CMD_STARTUP_OPTIONS 126
#define CMD_SELECT_ALL 131
#define CMD_OUTPUT_TO_FILE 134
#define CMD_CHECK_SPELLING 135
#define CMD_SPELLING_SETUP 136
#define CMD_OUTPUT_OPTIONS 137
#define CMD_TYPE_NAMES 144
#define ID_JOKES_LIST 160
#define CMD_PREVIOUS_JOKE 163
#define CMD_NEXT_JOKE 164
#define CMD_EDIT_JOKE 165
#define CMD_PRINT_JOKES 166

/* Texts of the string table used by the main window and its commands. */
#define IDS_SELECT_JOKE_TO_EDIT 25
#define IDS_DBF_ONLY 30
/* Texts of this program's own beyond the numbered ones. */
#define IDS_CANT_CREATE_DATABASE 300
#define IDS_CANT_SHOW_HELP 310
#define IDS_DEFAULT_DB_MISSING 311
#define IDS_CANT_COPY_SAMPLE 312

#endif
