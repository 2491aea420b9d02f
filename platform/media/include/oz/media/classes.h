// Makes the filter graph and the board's filters creatable by class id in every process that
// includes the media header (the registration runs from a static initialiser).
#pragma once

namespace oz::media {

bool RegisterMediaClasses();
inline const bool g_mediaClassesRegistered = RegisterMediaClasses();

}  // namespace oz::media
