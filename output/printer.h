// Module "printer": the one print job of the program.  PrintText folds a
// text into lines and lays them out on pages under a one-line header; a job
// may span several calls (Print Jokes makes one a joke) and only the call
// with `last` set ends it, so the texts flow on in one document.  While a
// job runs a modeless abort dialog is shown and its abort procedure keeps
// every window of the program responsive.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Prints `text` folded at `fold` (>= 1) under `header` on every page.  The
// first call of a job makes the printer DC from PrinterSetup, shows the
// abort dialog and starts the document; `last` non-zero ends the page and
// the document and closes the job.
//
// False when nothing more can be printed in this job: there is no printer,
// or a spooler call failed (reported) and the job was abandoned, reset in
// full (DC deleted, dialog closed, next call starts a new job).  A caller
// with more texts for the job must stop then.
bool PrintText(const char *text, uint16_t fold, int last, const char *header);

// True while a job runs (between its first and its last call, or inside a
// call): a second print or Print Setup would share the job and is refused.
bool PrintJobRunning();

// Command 107 of the joke editor and display: prints `text` (the dialog's
// joke text) as a job of its own, folded at the output width, with header
// text 32 when its length is odd and 33 when even.  While another job runs
// it is refused with a message.  False when refused or abandoned.
bool PrintText(HWND owner, const char *text);

// Print Setup (command 106 in all three windows): the print set-up dialog
// for PrinterSetup; the handles it returns are kept whatever the user
// answered.  Refused with a message while a job runs (false).
bool RunPrintSetup(HWND owner);

// Gives the text of row `row` of the jokes list ("%ld\t%s\t%s"); false when
// the list has no such row.
typedef bool (*JokeRowText)(void *context, int32_t row, std::string *text);

// Command 166 (Print Jokes): prints every joke the list shows, in its order,
// each in its framed block, as one document.  Stops at once when the job is
// abandoned; Cancel in the abort dialog ends the document after the current
// line.  Refused with a message while another job runs.
void PrintJokeList(JokeRowText rows, void *context);

// Creates a DC for the printer the set-up handles describe; null when there
// are no device names or the DC cannot be made.
HDC CreatePrinterDC(HGLOBAL devNames, HGLOBAL devMode);

// Reports a negative spooler result of `call` ("%s returned %i (%s).", stop
// icon) and returns 1; 0 for a result that is no error.
int CheckPrintResult(const char *call, int result);

// The abort dialog's procedure and the abort procedure of the printer DC.
INT_PTR CALLBACK ABRTDLGP(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK ABRTPROC(HDC dc, int code);

// The abort dialog of the running job, or null (tests press its Cancel).
HWND PrintAbortDialog();

// Tests: the spooler call named `call` ("StartDoc", "StartPage", "EndPage",
// "EndDoc") answers SP_ERROR from now on, as a failing spooler would.  Null
// turns the fault off.
void SetPrintCallFault(const char *call);
