// A template file as the skin library reads it: UTF-16LE lines through the framework's archive,
// every line offered to the paper and control readers, and every line after the first written
// back the way the template writer does.
#include <cstddef>
#include <cstdint>

#include "Velvix.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    CMemFile file;
    file.Write(data, static_cast<UINT>(size));
    file.SeekToBegin();
    CArchive archive(&file, CArchive::load, 4096);
    SkinTemplate skin;
    // Every button stands somewhere else now, so the writer's rewrite path is taken.
    const SkinButtonRectLookup moved = [](unsigned long id) -> std::optional<CRect> {
        const int v = static_cast<int>(id % 1000);
        return CRect(v, v + 1, v + 2, v + 3);
    };
    CString line;
    while (archive.ReadString(line)) {
        skin.AddLine(line);
        const CString written = RewriteSkinLine(line, moved);
        // What the writer gives a button line must read back as a button line.
        if (ParseButtonLine(line) && !ParseButtonLine(written)) __builtin_trap();
        for (const SkinControlLine& control : skin.controls)
            std::visit([](const ControlFields& c) { (void)c.Rect(); }, control);
    }
    return 0;
}
