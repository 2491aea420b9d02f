// Writes the unit's nine touch click sounds, ClickSound1.wav .. ClickSound9.wav, into the
// folder given: short decaying tones, each of its own pitch and length, 16-bit mono PCM.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

std::vector<uint8_t> Click(int n)
{
    // Higher and shorter as the number grows, so that each is told apart by ear and by size.
    const double pitch = 500.0 + 220.0 * n;
    const uint32_t frames = kRate * static_cast<uint32_t>(70 - 4 * n) / 1000;
    std::vector<uint8_t> pcm;
    for (uint32_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double envelope = std::exp(-t * 60.0);
        const auto sample = static_cast<int16_t>(std::lround(20000.0 * envelope * std::sin(2 * kPi * pitch * t)));
        PutU16(pcm, static_cast<uint16_t>(sample));
    }
    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F'};
    PutU32(wav, static_cast<uint32_t>(36 + pcm.size()));
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(wav, 16);
    PutU16(wav, 1);  // PCM
    PutU16(wav, 1);  // mono
    PutU32(wav, kRate);
    PutU32(wav, kRate * 2);
    PutU16(wav, 2);
    PutU16(wav, 16);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    PutU32(wav, static_cast<uint32_t>(pcm.size()));
    wav.insert(wav.end(), pcm.begin(), pcm.end());
    return wav;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_click_sounds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (int n = 1; n <= 9; ++n) {
        const auto path = folder / ("ClickSound" + std::to_string(n) + ".wav");
        const auto wav = Click(n);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        if (!out) {
            std::fprintf(stderr, "make_click_sounds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
