// The application framework subset the unit's programs are written against. This is the only
// header a caller includes.
//
// Values, collections, files and exceptions; windows, dialogs, message maps, controls and the
// drawing wrappers. A program links ozafx_main too, for its entry.
#pragma once

#include "oz/afx/archive.h"
#include "oz/afx/arrays.h"
#include "oz/afx/control_defs.h"
#include "oz/afx/controls.h"
#include "oz/afx/dc.h"
#include "oz/afx/debug.h"
#include "oz/afx/dialog.h"
#include "oz/afx/exceptions.h"
#include "oz/afx/file.h"
#include "oz/afx/gdi_objects.h"
#include "oz/afx/geometry.h"
#include "oz/afx/lists.h"
#include "oz/afx/mem_file.h"
#include "oz/afx/msgmap.h"
#include "oz/afx/object.h"
#include "oz/afx/string.h"
#include "oz/afx/times.h"
#include "oz/afx/winapp.h"
#include "oz/afx/wnd.h"
#include "ozbase.h"
#include "ozgdi.h"
#include "ozkernel.h"
#include "ozuser.h"
