// ozlayout: lays the build's files into a unit root (see layout.h), keeping the user's own.
//
//     ozlayout --manifest FILE --root DIR
//
// Exit status 0 when the root holds the build's files (bar those a user changed, which are
// named), 1 when a source is missing or the root cannot be written, 2 for a bad command line.
#include <cstdio>
#include <exception>
#include <string>

#include "layout.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: ozlayout --manifest FILE --root DIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string manifest;
    std::string root;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--manifest" && i + 1 < argc)
            manifest = argv[++i];
        else if (arg == "--root" && i + 1 < argc)
            root = argv[++i];
        else
            return Usage();
    }
    if (manifest.empty() || root.empty()) return Usage();
    try {
        const oz::layout::Report report = oz::layout::LayOut(oz::layout::ReadManifest(manifest), root);
        for (const std::string& dest : report.kept)
            std::fprintf(stderr, "ozlayout: kept \"%s\": it is not what the build laid there\n", dest.c_str());
        std::printf("ozlayout: %s: %zu files laid, %zu removed, %zu kept\n", root.c_str(), report.copied.size(),
                    report.removed.size(), report.kept.size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ozlayout: %s\n", e.what());
        return 1;
    }
    return 0;
}
