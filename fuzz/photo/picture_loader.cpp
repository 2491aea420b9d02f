// Fuzz target: a file of any bytes through CImageLoader as the photo viewer loads it: the page's
// 205 × 140 thumbnail, the full view's 10 × 10 probe and its whole picture. The loader must turn
// a bad or oversized file into a refusal, never a crash.
//
// Input: one byte for the file's name (bits 0-1: .jpg, .bmp, .png, .gif), then the file.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common.h"

namespace {

// A private unit root holding the one file, made once.
const std::filesystem::path& Root()
{
    static const std::filesystem::path root = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/oz-fuzz-photo-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        ::setenv("OZ_UNIT_ROOT", pattern.c_str(), 1);
        std::filesystem::create_directories(std::filesystem::path(pattern) / "NAND Flash");
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        return std::filesystem::path(pattern);
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static const char* const kNames[] = {"p.jpg", "p.bmp", "p.png", "p.gif"};
    const char* name = kNames[data[0] & 3];
    const std::filesystem::path host = Root() / "NAND Flash" / name;
    {
        std::ofstream out(host, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    const std::u16string path = u"\\NAND Flash\\" + std::u16string(name, name + 5);
    CImageLoader loader;
    if (!loader.Init(nullptr)) return 0;
    if (loader.LoadFileScaled(path.c_str(), 205, 140, TRUE)) loader.GetImageInfo();
    if (loader.LoadFileScaled(path.c_str(), 10, 10, TRUE)) loader.GetImageInfo();
    if (loader.LoadFile(path.c_str())) loader.GetImageInfo();
    return 0;
}
