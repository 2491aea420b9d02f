// Where a skin's controls go when the skin is deleted while its host window still lives: the
// skin's hidden child window keeps them, and frees them when the host destroys it with its other
// children. Internal to the library.
#pragma once

#include <vector>

#include "ozafx.h"

namespace velvix {

// Controls that skins made and that are not freed yet, in this process.
int LiveSkinControls();

// Counts a control that a skin's factory made.
void CountSkinControl();

// Frees controls that no skin holds any more.
void FreeSkinControls(const std::vector<CObject*>& controls);

// Gives the controls to the hidden window, which no object holds any more; they are freed when
// it is destroyed.
void KeepUntilDestroyed(HWND hidden, std::vector<CObject*> controls);

}  // namespace velvix
