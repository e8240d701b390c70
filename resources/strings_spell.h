// Texts of the spell-checker interface.
#pragma once

#define IDS_SPELL_CAPTION 9
#define IDS_SPELL_NO_LIBRARY 10
#define IDS_SPELL_NO_CHECKEDIT 11
#define IDS_SPELL_NO_SETUPBOX 12
/* Said when Check Spelling is through. */
#define IDS_SPELL_COMPLETE 417
