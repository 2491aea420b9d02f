// Fuzz target: air descriptions through the reader. The media names the seeds use exist in a
// folder made once, so inputs reach past the file checks to the radio and packet keys.
#include <stdlib.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "oz/air/air.h"

namespace {

namespace fs = std::filesystem;

class MediaFolder {
public:
    MediaFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "oz-fuzz-air-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) abort();
        path = pattern;
        for (const char* name : {"tv.ts", "song.mp3", "a.jpg", "tpeg.pkt"}) std::ofstream(path / name) << name;
        std::ofstream(path / "report.bin", std::ios::binary) << std::string(oz::air::kFicReportBytes, '\0');
    }
    ~MediaFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const MediaFolder folder;
    const auto result = oz::air::ParseAir(std::string_view(reinterpret_cast<const char*>(data), size), folder.path);
    if (const auto* air = std::get_if<oz::air::Air>(&result)) {
        // What the reader accepted holds within the limits the tuner and the sources rely on.
        for (const oz::air::Ensemble& e : air->ensembles) {
            if (e.label.size() > oz::air::kLabelBytes || e.services.size() > oz::air::kMaxServices) abort();
            for (const oz::air::Service& s : e.services) {
                if (s.label.size() > oz::air::kLabelBytes || s.components.size() > oz::air::kMaxComponents ||
                    s.subchannel > 63)
                    abort();
                for (const oz::air::DynamicLabel& l : s.labels)
                    if (l.bytes.size() > oz::air::kDlsTextBytes) abort();
            }
            oz::air::FicReport(&e, oz::air::BlockFrequency(e.block), e.level);
        }
    }
    return 0;
}
