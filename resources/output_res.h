/* Resource and string numbers of output/: the abort dialog, the IMPORT
   dialog and the texts of output to file, printing, export, append and
   import.  Plain C preprocessor text: included by resource scripts and C++
   alike. */
#ifndef OUTPUT_RES_H
#define OUTPUT_RES_H

/* Controls of the abort dialog "ABRTDLG" (Cancel is IDCANCEL, 2). */
#define IDC_ABORT_TEXT 100

/* Controls of the IMPORT dialog (OK 1, Cancel 2). */
#define IDC_IMPORT_NOTE 100

/* Numbered texts. */
#define IDS_EXPORT_TITLE 2    /* "Export to Database" */
#define IDS_FILE_NOT_FOUND 4  /* "File does not exist." */
#define IDS_OUTPUT_TITLE 5    /* "Output to File" */
#define IDS_OVERWRITE_FILE 7  /* "File already exists.  Overwrite it?" */
#define IDS_WARNING_CAPTION 8 /* "Warning" */
#define IDS_IMPORT_TITLE 14   /* "Import from Text File" */
#define IDS_IMPORT_EARLY_END 15
#define IDS_IMPORT_FORMAT 16
#define IDS_APPEND_TITLE 17 /* "Append from Database" */
#define IDS_ENTER_TYPE 26   /* "Please enter a type for this joke.", the editor's too (strings_newedit.rc) */
#define IDS_PRINT_HEADER_WEB 32
#define IDS_PRINT_HEADER_PHONE 33

/* Texts of this program's own beyond the numbered ones. */
#define IDS_OUT_CANT_CREATE 400
#define IDS_OUT_CANT_WRITE 401
#define IDS_PRINT_BUSY 402
#define IDS_NOT_FIVE_FIELDS 403
#define IDS_EXPORT_FAILED 404
#define IDS_APPEND_FAILED 405
#define IDS_APPEND_WORKING_COPY 406
#define IDS_IMPORT_TOO_LONG 407
#define IDS_IMPORT_FAILED 408
#define IDS_IMPORT_CREATE_TITLE 409
#define IDS_OUT_TOO_LONG 410
#define IDS_NO_MEMORY 411
#define IDS_APPEND_NOT_IN_CODE_PAGE 412
#define IDS_EXPORT_WORKING_COPY 413
#define IDS_EXPORTED 414
#define IDS_NOT_A_DATABASE 415
#define IDS_CANT_OPEN_DATABASE 416

#endif
