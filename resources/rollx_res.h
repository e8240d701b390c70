/* Resource numbers of rollx.dll: the styles dialog's ids live in the
 * client header, which the dialog editor reads (DLGINCLUDE). */
#ifndef ROLLX_RES_H
#define ROLLX_RES_H

#include "../rollx/dlgrollx.h"

#define IDS_ROLLX 1

#endif
