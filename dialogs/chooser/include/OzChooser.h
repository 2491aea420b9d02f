// The chooser library: the file and folder chooser, the caption, and the path rules they share.
// This is the only header a caller includes.
#pragma once

#include "CaptionCtrl.h"
#include "ChooserRules.h"
#include "DirSelectDlg.h"
