// The first run: the sample database beside the program is copied into the
// user's own folder, Documents\Quipworks, and that copy becomes the default
// database, so Save never writes into the program's folder (which a standard
// user cannot write to).  And the check of the default database at start-up.
#pragma once

#include <string>

// The folder the user's own copy of the sample goes into: "Quipworks" in the
// user's Documents folder (CSIDL_PERSONAL), or in the folder the environment
// variable QWDESK_DOCUMENTS names (the tests use it, so they never touch the
// user's real folders).  False when neither can be had or the path is too
// long.
bool UserDatabaseFolder(std::string *out);

enum class FirstRun {
  NotFirst,  // the settings already name the user's own choice
  NoSample,  // no sample beside the program: nothing to offer
  Copied,    // the sample was copied into the user's folder and named
  Reused,    // a copy already in the user's folder was named
  Failed,    // the user's folder could not take a copy (told in a box)
};

// On a first run, that is with no settings file yet, or with settings that
// still name the sample in the program's folder (an earlier version did),
// puts the sample's copy in place and names it as the default database
// ("OptDefDB").  The copy is made under names of its own and renamed into
// place without replacing anything: a file already there is never written
// over.  When both files of a copy (jokes.dbf and jokes.dbt) are already
// there, they are used as they are; when only one is, it is left alone and
// the copy goes to jokes2 (and so on).  A failure shows one box naming the
// folder and leaves the settings as they were.
FirstRun CopySampleOnFirstRun();
// The same with the sample's .dbf named, and the path of the database named
// as the default into `database` (when given).
FirstRun CopySampleOnFirstRun(const std::string &sampleDbf, std::string *database);

// Before the start-up opens the default database: true when both files the
// open would copy (the path with "dbf" and with "dbt" as its last three
// characters) exist.  Otherwise an error box names the missing file
// and says where to choose another, and false.
bool DefaultDatabaseIsThere(const std::string &path);
