// The WAV reader of sndPlaySound: the PCM it takes, 8-bit samples widened, and files it refuses
// whole rather than reading past their end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound_wav.h"

namespace {

using oz::kernel::detail::ParseWav;

// Checks ParseWav against files assembled in memory: Wav writes a RIFF/WAVE header, an optional
// LIST chunk, a 16-byte fmt chunk and a data chunk, with U32 and U16 appending little-endian
// fields. Accepted files come back with their rate, channel count and 16-bit PCM; each refused
// case alters one thing.
void U32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void U16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

std::vector<uint8_t> Wav(uint16_t format, uint16_t channels, uint16_t bits, const std::vector<uint8_t>& data,
                         bool extraChunk = false)
{
    // The RIFF size field is left as zero bytes.
    std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    if (extraChunk) {
        wav.insert(wav.end(), {'L', 'I', 'S', 'T'});
        U32(wav, 3);
        // A LIST chunk of size 3 followed by a pad byte, so the parser must round odd chunk sizes
        // up to skip it.
        wav.insert(wav.end(), {1, 2, 3, 0});  // odd size, padded
    }
    wav.insert(wav.end(), {'f', 'm', 't', ' '});
    U32(wav, 16);
    U16(wav, format);
    U16(wav, channels);
    U32(wav, 8000);
    // Byte rate and block align: for 2 channels of 16 bits, 32000 and 4.
    U32(wav, 8000u * channels * bits / 8);
    U16(wav, static_cast<uint16_t>(channels * bits / 8));
    U16(wav, bits);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    U32(wav, static_cast<uint32_t>(data.size()));
    wav.insert(wav.end(), data.begin(), data.end());
    return wav;
}

TEST(SoundWav, SixteenAndEightBitPcmComeOutAsSixteenBits)
{
    const auto sixteen = ParseWav(Wav(1, 2, 16, {0x34, 0x12, 0xFF, 0xFF}, true));
    ASSERT_TRUE(sixteen);
    EXPECT_EQ(sixteen->sampleRate, 8000u);
    EXPECT_EQ(sixteen->channels, 2u);
    EXPECT_EQ(sixteen->pcm, (std::vector<uint8_t>{0x34, 0x12, 0xFF, 0xFF}));

    const auto eight = ParseWav(Wav(1, 1, 8, {128, 255, 0}));
    ASSERT_TRUE(eight);
    // Unsigned 8-bit samples are recentred and shifted up: 128 becomes 0x0000, 255 becomes 0x7F00
    // and 0 becomes 0x8000, each stored low byte first.
    EXPECT_EQ(eight->pcm, (std::vector<uint8_t>{0, 0, 0x00, 0x7F, 0x00, 0x80}));
}

TEST(SoundWav, AnythingButPlainPcmIsRefused)
{
    auto truncated = Wav(1, 1, 16, {1, 2, 3, 4});
    // The data chunk says 4 bytes, but only 3 remain.
    truncated.resize(truncated.size() - 1);
    auto lying = Wav(1, 1, 16, {1, 2});
    // Six bytes from the end is the low byte of the data size field, so the chunk claims 255 bytes
    // where 2 follow.
    lying[lying.size() - 6] = 0xFF;  // the data chunk claims more than the file holds
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
        {"empty", {}},
        {"not RIFF", std::vector<uint8_t>(64, 'x')},
        {"compressed", Wav(2, 1, 16, {1, 2})},
        {"three channels", Wav(1, 3, 16, {1, 2, 3, 4, 5, 6})},
        {"24 bits", Wav(1, 1, 24, {1, 2, 3})},
        {"truncated data", truncated},
        {"chunk past the end", lying},
    };
    for (const auto& [name, file] : cases) EXPECT_FALSE(ParseWav(file)) << name;
}

}  // namespace
