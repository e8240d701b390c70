// The version of Quipworks, in one place: the About box, the version
// resources of the program and its libraries, the tools' --version and the
// setup program (installer/make-package reads it from here) all take it from
// these lines.  Plain macros, so resource scripts include this file as well.
#pragma once

#define QW_VERSION_TEXT "1.10"
// The four numbers of a version resource, and the same as dotted text.
#define QW_VERSION_NUMBERS 1, 10, 0, 0
#define QW_VERSION_DOTTED "1.10.0.0"
#define QW_PUBLISHER "Quipworks"
#define QW_COPYRIGHT "Copyright (C) Quipworks"
