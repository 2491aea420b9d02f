// What the progress dialog reads of the application stack: the top AppId of the stored
// AppStateString ("0;5;9;": AppIds from bottom to top, each followed by ';') and the window
// name it expects of its parent for each AppId. No window or drawing header: tested alone.
#pragma once

#include <string_view>

namespace ozutil {

// The last number of the list: the digits between the second-to-last ';' (or the start) and the
// last ';'. -1 when the text has no ';', or that entry is empty, holds anything but digits or
// is too long to be an AppId.
int TopAppId(std::u16string_view stack);

// The parent's window name for an AppId: 0 "OzMain" ... 12 "OzRun"; 4 is the video window
// "VUDARU", whose progress dialogs show while the video player is on top. Empty outside 0-12.
std::u16string_view ProgressParentName(int appId);

}  // namespace ozutil
