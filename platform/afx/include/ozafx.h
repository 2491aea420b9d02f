// The application framework subset the unit's programs are written against. This is the only
// header a caller includes.
//
// This part holds the values, collections, files and exceptions; the windows, dialogs, message
// maps, controls and drawing wrappers join it here as they are built.
#pragma once

#include "ozbase.h"
#include "ozkernel.h"
#include "oz/afx/object.h"
#include "oz/afx/string.h"
#include "oz/afx/exceptions.h"
#include "oz/afx/geometry.h"
#include "oz/afx/times.h"
#include "oz/afx/arrays.h"
#include "oz/afx/lists.h"
#include "oz/afx/file.h"
#include "oz/afx/mem_file.h"
#include "oz/afx/archive.h"
