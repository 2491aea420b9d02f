// Writes the seed corpus of fuzz_unitd_requests: a few valid conversations with unitd.
//   make_unitd_requests_corpus DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "oz/unit/protocol.h"
#include "oz/unit/setting_layout.h"

namespace {

using namespace oz::unit;

class Input {
public:
    explicit Input(bool greet) { m_bytes.push_back(greet ? 1 : 0); }
    template <class M>
    Input& Add(const M& message)
    {
        static uint32_t id = 1;
        const auto packet = Encode(message, ++id);
        m_bytes.push_back(static_cast<uint8_t>(packet.size()));
        m_bytes.push_back(static_cast<uint8_t>(packet.size() >> 8));
        m_bytes.insert(m_bytes.end(), packet.begin(), packet.end());
        return *this;
    }
    void Save(const std::filesystem::path& file) const
    {
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(m_bytes.data()),
                                                    static_cast<std::streamsize>(m_bytes.size()));
    }

private:
    std::vector<uint8_t> m_bytes;
};

DeviceRequest Setting(uint32_t code, uint32_t type, uint32_t number, std::u16string_view text, uint32_t outputSize)
{
    return {settings::kDevice, code, *settings::BuildRecord(u"OzSetup", u"Volume", type, number, text), outputSize};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_unitd_requests_corpus DIR\n", stderr);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    Input(false).Add(Hello{kProtocolVersion, 100, 1}).Add(Ping{}).Save(dir / "hello-ping");
    Input(true).Add(DeviceOpen{"TBT0:"}).Add(DeviceOpen{"XYZ9:"}).Save(dir / "device-open");
    Input(true)
        .Add(Setting(settings::kWriteCode, 4, 7, {}, 4))
        .Add(Setting(settings::kReadCode, 4, 0, {}, settings::kReplySize))
        .Save(dir / "setting-number");
    Input(true)
        .Add(Setting(settings::kWriteCode, 1, 0, u"0;3;", 4))
        .Add(Setting(settings::kReadCode, 1, 0, {}, settings::kReplySize))
        .Save(dir / "setting-string");
    Input(true)
        .Add(FailInject{"TBT0:", settings::kReadCode, 1})
        .Add(Setting(settings::kReadCode, 4, 0, {}, settings::kReplySize))
        .Add(LogRead{"TBT0:", 0})
        .Save(dir / "fail-and-log");
    Input(true).Add(DeviceRequest{"TBT0:", 0xE2002428, {45, 0, 0, 0}, 0}).Add(Shutdown{}).Save(dir / "other-code-shutdown");
    Input(true).Add(Pong{}).Save(dir / "reply-from-client");
    return 0;
}
