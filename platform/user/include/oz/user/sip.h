// The software keyboard: a window of class "SipWndClass" that SipShowIM shows and hides. A tap on
// one of its keys types that key into whichever window has the focus, as a hardware key would.
#pragma once

#include "oz/base/types.h"

// Creates the keyboard (hidden, topmost, never activated) along the bottom of the screen for the
// calling thread, which must pump its messages. NULL when it cannot be made.
HWND CreateSipWindow();
