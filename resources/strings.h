// Numbers of the string-table texts of the joke database and the shared
// helpers.  Included by strings.rc and by the code.
#pragma once

#define IDS_CANT_CREATE_TEMP 19  // "Unable to create the temporary file!"
#define IDS_UNSAVED_CHANGES 20
#define IDS_OLD_WORKING_COPIES 22
#define IDS_CANT_OPEN_FILE 28
#define IDS_CANT_LOAD_ROLLX 31

// Texts of this program's own beyond the numbered ones above.
#define IDS_TEMP_TOO_LONG 200
#define IDS_PATH_TOO_LONG 201
#define IDS_CANT_WRITE_FILE 202
#define IDS_NO_COPY_MEMORY 203
#define IDS_NOT_JOKE_DATABASE 204
#define IDS_CANT_REPLACE_FILE 205
#define IDS_CANT_READ_FILE 206
#define IDS_SAVE_REOPEN_FAILED 207
#define IDS_SAVE_OVER_WORKING 208
#define IDS_CHANGED_ELSEWHERE 209
#define IDS_CANT_RECOVER 210
#define IDS_SAVE_UNFINISHED 211
#define IDS_NOT_A_FILE 212  // "%s is %s, not a file. ..."
#define IDS_DATABASE_TOO_LARGE 230
#define IDS_COPY_NOT_MADE 231
#define IDS_SAVE_AS_WORKING_NAME 232
