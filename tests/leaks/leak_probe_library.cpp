// A library that, like many system libraries, allocates a block while it loads and drops the
// pointer to it (the block lives as long as the process).
#include <cstdlib>

namespace {
void* volatile g_lastBlock = nullptr;

__attribute__((constructor)) void AllocateAtLoad()
{
    g_lastBlock = std::malloc(4096);
    g_lastBlock = nullptr;
}
}  // namespace

extern "C" int OzLeakProbeLibraryLoaded() { return 1; }
