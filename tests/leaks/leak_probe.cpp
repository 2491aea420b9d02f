// Loads a library that keeps a block from its load; "lose" also loses a block of its own.
#include <cstdlib>
#include <cstring>

extern "C" int OzLeakProbeLibraryLoaded();

namespace {
void* volatile g_block = nullptr;
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "lose") == 0) {
        g_block = std::malloc(512);
        g_block = nullptr;
    }
    return OzLeakProbeLibraryLoaded() == 1 ? 0 : 1;
}
