// The process's flusher: a thread that sends what was drawn into the windows' surfaces at least
// every 50 ms, so that drawing shows while the thread that draws stays busy (or keeps its DC).
#pragma once

namespace oz::user {

// Starts the flusher once the process has a surface; later calls do nothing.
void StartFlusher();

}  // namespace oz::user
