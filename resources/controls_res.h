// Resource names of the main program's own controls.
#pragma once

// The spin button's arrow picture (a named BITMAP resource).
#define SPINBUTTON_BITMAP_NAME "SpinButton"
