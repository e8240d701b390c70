// Dialogs and controls of spelledt.dll.
#pragma once

#define IDD_SPELLCHECK 100
#define IDD_SPELLSETUP 101

// Control numbers run from 1001 and from 1101 in two separate ranges, so none is used twice here.
#define IDC_SP_WORD 1001
#define IDC_SP_CHANGE 1002
#define IDC_SP_SUGGEST 1003
#define IDC_SP_REPLACE 1004
#define IDC_SP_IGNORE 1005
#define IDC_SP_IGNOREALL 1006
#define IDC_SP_ADD 1007

#define IDC_SS_DICT 1101
#define IDC_SS_WORDS 1102
#define IDC_SS_REMOVE 1103
