// The reader of "air.txt" (the form is described in data/air/README.md). Every fault is refused
// with the line it is on; the air is built aside and handed out only once the whole file is read.
#include <algorithm>
#include <charconv>
#include <iterator>
#include <map>
#include <set>
#include <system_error>

#include "oz/air/air.h"
#include "oz/base/codepage.h"
#include "oz/base/utf.h"

namespace oz::air {

namespace {

namespace fs = std::filesystem;

// Read checks this limit too, so text handed straight to ParseAir is held to the same 1 MiB as a
// file read by LoadAir.
constexpr size_t kMaxDescriptionBytes = 1 << 20;
constexpr uint32_t kMaxScanTimeMs = 60000;
constexpr uint32_t kMaxBitRate = 1152;        // kbit/s: a whole ensemble's capacity
constexpr uint32_t kMaxPacketAddress = 1023;  // 10 bits; 0 is padding
constexpr uint32_t kMaxSubchannel = 63;

struct Refusal {
    size_t line;
    std::string message;
};

// A Refusal is thrown from any depth of the Reader and is caught only in ParseAir, which turns its
// line into "file:line".
[[noreturn]] void Refuse(size_t line, std::string message) { throw Refusal{line, std::move(message)}; }

std::string_view Trim(std::string_view s)
{
    // Only spaces and tabs count as blanks; Read strips a trailing '\r' before trimming.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// A text may be quoted to keep blanks at its ends.
std::string_view Unquote(std::string_view s)
{
    // Both quotes are needed, so a single '"' is kept as it is. For example, `" Jazz "` gives `
    // Jazz ` with its blanks.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

// The first blank-separated word of S, which loses it and the blanks after it.
std::string_view Word(std::string_view& s)
{
    // With no blank, npos is capped to the size: the whole string is the word and S becomes empty.
    // An empty S yields an empty word, which Number refuses.
    const size_t end = std::min(s.find_first_of(" \t"), s.size());
    const std::string_view word = s.substr(0, end);
    s = Trim(s.substr(end));
    return word;
}

uint32_t Number(std::string_view text, size_t line, std::string_view what, uint64_t min, uint64_t max)
{
    int base = 10;
    // "0x" alone is not taken as hex; it stays decimal and is refused at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Trailing characters, as in "12ms", or a minus sign make the text no number. Every caller's
    // maximum fits 32 bits, so the cast below keeps the value.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        Refuse(line, std::string(what) + " is not a number");
    if (value < min || value > max)
        Refuse(line, std::string(what) + " must be " + std::to_string(min) + " to " + std::to_string(max));
    return static_cast<uint32_t>(value);
}

std::string Cp949(std::string_view utf8, size_t line, std::string_view what)
{
    bool lost = false;
    // Characters the code page lacks are replaced by "?" and flagged. Such text is refused rather
    // than carried with question marks in it.
    std::string bytes = Utf16ToCp949(ToUtf16(utf8), "?", &lost);
    if (lost) Refuse(line, std::string(what) + " has a character code page 949 cannot carry");
    return bytes;
}

std::string Label(std::string_view value, size_t line)
{
    std::string bytes = Cp949(Unquote(value), line, "the label");
    // This catches a quoted empty text such as `""`.
    if (bytes.empty()) Refuse(line, "the label is empty");
    if (bytes.size() > kLabelBytes)
        Refuse(line, "the label takes " + std::to_string(bytes.size()) + " bytes in code page 949, at most " +
                         std::to_string(kLabelBytes));
    return bytes;
}

std::string Ucs2Be(std::string_view utf8, size_t line)
{
    std::string bytes;
    for (char16_t unit : ToUtf16(utf8)) {
        // Characters beyond the 16-bit range arrive as surrogate pairs, which UCS-2 has no room
        // for. Each unit is written high byte first: 'A' gives 0x00 0x41.
        if (unit >= 0xD800 && unit <= 0xDFFF) Refuse(line, "the text has a character UCS-2 cannot carry");
        bytes += static_cast<char>(unit >> 8);
        bytes += static_cast<char>(unit & 0xFF);
    }
    return bytes;
}

class Reader {
public:
    explicit Reader(const fs::path& folder)
    {
        std::error_code ec;
        // If the folder cannot be made absolute, the path is kept as given.
        air_.folder = fs::absolute(folder, ec);
        if (ec) air_.folder = folder;
    }

    Air Read(std::string_view text)
    {
        if (text.size() > kMaxDescriptionBytes) Refuse(1, "the description is larger than 1 MiB");
        // A leading UTF-8 byte order mark is skipped.
        if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        size_t line = 0;
        while (!text.empty()) {
            // Lines are counted before blank and comment lines are skipped, so the line numbers in
            // refusals match the file.
            ++line;
            const size_t end = std::min(text.find('\n'), text.size());
            std::string_view s = text.substr(0, end);
            // The last line may lack a newline; the min keeps remove_prefix within the text.
            text.remove_prefix(std::min(end + 1, text.size()));
            if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
            // A line whose bytes do not survive a round trip through UTF-16 unchanged is refused.
            if (ToUtf8(ToUtf16(s)) != s) Refuse(line, "the line is not UTF-8");
            s = Trim(s);
            if (s.empty() || s.front() == '#' || s.front() == ';') continue;
            if (s.front() == '[') {
                // A line of just "[" fails here, since its last character is the '['.
                if (s.back() != ']') Refuse(line, "a section header ends with ']'");
                Section(Trim(s.substr(1, s.size() - 2)), line);
                continue;
            }
            const size_t eq = s.find('=');
            if (eq == std::string_view::npos) Refuse(line, "expected 'key = value'");
            Key(Trim(s.substr(0, eq)), Trim(s.substr(eq + 1)), line);
        }
        // This closes the final section so that its required keys are checked too.
        EndSection();
        // Lines count from 1, so 0 means no [air] section was seen.
        if (!airLine_) Refuse(1, "the description has no [air] section");
        return std::move(air_);
    }

private:
    enum class In { Nothing, Air, Ensemble, Service };

    void Section(std::string_view header, size_t line)
    {
        // The previous section is closed before seen_ is cleared, because its checks read seen_.
        EndSection();
        std::string_view rest = header;
        const std::string_view name = Word(rest);
        seen_.clear();
        sectionLine_ = line;
        // [air] and [service] take no argument; something like "[air x]" falls through to the
        // unknown-section refusal.
        if (name == "air" && rest.empty()) {
            if (airLine_) Refuse(line, "a second [air] section");
            airLine_ = line;
            in_ = In::Air;
        } else if (name == "ensemble") {
            const std::optional<int> block = BlockIndexOfName(rest);
            if (!block) Refuse(line, "unknown block '" + std::string(rest) + "' (7A to 13C)");
            if (air_.AtBlock(*block)) Refuse(line, "a second ensemble on block " + std::string(rest));
            air_.ensembles.push_back(Ensemble{});
            air_.ensembles.back().block = *block;
            in_ = In::Ensemble;
        } else if (name == "service" && rest.empty()) {
            if (air_.ensembles.empty()) Refuse(line, "a service before any [ensemble BLOCK]");
            Ensemble& e = air_.ensembles.back();
            // The check comes before the push, so the tenth service is accepted and the eleventh
            // refused.
            if (e.services.size() == kMaxServices)
                Refuse(line, "more than " + std::to_string(kMaxServices) + " services in the ensemble");
            e.services.push_back(Service{});
            in_ = In::Service;
        } else {
            Refuse(line, "unknown section [" + std::string(header) + "]");
        }
    }

    void Key(std::string_view key, std::string_view value, size_t line)
    {
        static const std::set<std::string_view> repeatable = {"component", "dls", "slide"};
        // Only component, dls and slide may repeat. Every other key is refused the second time it
        // appears within one section.
        if (!repeatable.contains(key) && seen_.contains(std::string(key)))
            Refuse(line, "'" + std::string(key) + "' given twice");
        // This keeps the line of the latest occurrence, which later refusals point to.
        seen_[std::string(key)] = line;
        switch (in_) {
        // Refuse throws, so this case never falls through to the next one.
        case In::Nothing: Refuse(line, "a key before any section");
        case In::Air: return AirKey(key, value, line);
        case In::Ensemble: return EnsembleKey(key, value, line);
        case In::Service: return ServiceKey(key, value, line);
        }
    }

    void AirKey(std::string_view key, std::string_view value, size_t line)
    {
        if (key == "scan-time")
            air_.scanTimeMs = Number(value, line, "the scan time", 0, kMaxScanTimeMs);
        else if (key == "init-status")
            air_.initStatus = Number(value, line, "the INIT status", 0, UINT32_MAX);
        else
            Unknown(key, line);
    }

    void EnsembleKey(std::string_view key, std::string_view value, size_t line)
    {
        Ensemble& e = air_.ensembles.back();
        if (key == "label") {
            e.label = Label(value, line);
        } else if (key == "level") {
            e.level = static_cast<int>(Number(value, line, "the level", 0, 100));
        } else if (key == "raw-report") {
            e.rawReport = File(value, line);
            std::error_code ec;
            // A size that cannot be read does not match 11872, so it is refused as well.
            if (fs::file_size(e.rawReport, ec) != kFicReportBytes)
                Refuse(line, "a raw report is " + std::to_string(kFicReportBytes) + " bytes");
        } else {
            Unknown(key, line);
        }
    }

    void ServiceKey(std::string_view key, std::string_view value, size_t line)
    {
        Service& s = air_.ensembles.back().services.back();
        if (key == "label") {
            s.label = Label(value, line);
        } else if (key == "kind") {
            if (value == "tv")
                s.kind = ServiceKind::Tv;
            else if (value == "radio")
                s.kind = ServiceKind::Radio;
            else if (value == "packet")
                s.kind = ServiceKind::Packet;
            else
                Refuse(line, "the kind is tv, radio or packet");
        } else if (key == "id") {
            s.id = Number(value, line, "the service id", 0, UINT32_MAX);
        } else if (key == "subchannel") {
            s.subchannel = static_cast<uint8_t>(Number(value, line, "the subchannel", 0, kMaxSubchannel));
        } else if (key == "bitrate") {
            s.bitRate = Number(value, line, "the bit rate", 1, kMaxBitRate);
        } else if (key == "component") {
            if (s.components.size() == kMaxComponents)
                Refuse(line, "more than " + std::to_string(kMaxComponents) + " components in the service");
            std::string_view rest = value;
            Component c;
            // The four words are read in order. A missing word is empty and refused as no number,
            // and any words left over are refused below.
            c.tmId = static_cast<uint8_t>(Number(Word(rest), line, "TMId", 0, 3));
            c.ascTy = static_cast<uint8_t>(Number(Word(rest), line, "ASCTy", 0, 63));
            c.subChId = static_cast<uint8_t>(Number(Word(rest), line, "SubChId", 0, kMaxSubchannel));
            c.dscTy = static_cast<uint8_t>(Number(Word(rest), line, "DSCTy", 0, 63));
            if (!rest.empty()) Refuse(line, "a component is TMId ASCTy SubChId DSCTy");
            s.components.push_back(c);
        } else if (key == "media") {
            s.media = File(value, line);
        } else if (key == "loop") {
            if (value != "yes" && value != "no") Refuse(line, "loop is yes or no");
            s.loops = value == "yes";
        } else if (key == "dls") {
            std::string_view rest = value;
            DynamicLabel label;
            // The form is time, charset, then the rest of the line as text, which may hold blanks
            // and be quoted, for example `5000 4 "Hello"`.
            label.atMs = Number(Word(rest), line, "the label's time", 0, UINT32_MAX);
            label.charset = Number(Word(rest), line, "the charset", 0, 4);
            // Charsets 1 to 3 pass the range check but are refused here.
            if (label.charset != 0 && label.charset != 4) Refuse(line, "the charset is 4 (UCS-2) or 0 (CP949)");
            rest = Unquote(rest);
            label.bytes = label.charset == 4 ? Ucs2Be(rest, line) : Cp949(rest, line, "the text");
            if (label.bytes.size() > kDlsTextBytes)
                Refuse(line, "the text takes " + std::to_string(label.bytes.size()) + " bytes, at most " +
                                 std::to_string(kDlsTextBytes));
            // Equal times are allowed; only a time earlier than the previous label's is refused.
            if (!s.labels.empty() && s.labels.back().atMs > label.atMs) Refuse(line, "labels go by time");
            s.labels.push_back(std::move(label));
        } else if (key == "slide") {
            std::string_view rest = value;
            Slide slide;
            slide.atMs = Number(Word(rest), line, "the slide's time", 0, UINT32_MAX);
            // Everything after the time is the file name, blanks included; File refuses an empty
            // name.
            slide.jpeg = File(rest, line);
            if (!s.slides.empty() && s.slides.back().atMs > slide.atMs) Refuse(line, "slides go by time");
            s.slides.push_back(std::move(slide));
        } else if (key == "address") {
            s.packetAddress = Number(value, line, "the packet address", 1, kMaxPacketAddress);
        } else if (key == "wait-index") {
            s.waitIndex = Number(value, line, "the wait index", 0, UINT32_MAX);
        } else {
            Unknown(key, line);
        }
    }

    [[noreturn]] void Unknown(std::string_view key, size_t line)
    {
        Refuse(line, "unknown key '" + std::string(key) + "' here");
    }

    fs::path File(std::string_view name, size_t line)
    {
        if (name.empty()) Refuse(line, "no file named");
        // The name's bytes are taken as UTF-8 and joined to the air's folder.
        const fs::path path = air_.folder / fs::path(std::u8string(name.begin(), name.end()));
        std::error_code ec;
        // The error code is not read: a path that cannot be examined counts as missing.
        if (!fs::is_regular_file(path, ec)) Refuse(line, "missing file " + path.string());
        if (fs::file_size(path, ec) > kMaxMediaBytes)
            Refuse(line, "the file " + path.string() + " is larger than 64 MiB");
        return path;
    }

    void Require(std::initializer_list<std::string_view> keys)
    {
        for (std::string_view key : keys)
            if (!seen_.contains(std::string(key)))
                Refuse(sectionLine_, "the section has no '" + std::string(key) + "'");
    }

    // Keys that only some kinds of service carry.
    void OnlyFor(ServiceKind kind, ServiceKind wanted, std::string_view key, std::string_view what)
    {
        const auto at = seen_.find(std::string(key));
        // The refusal points to the line of the key's last occurrence.
        if (at != seen_.end() && kind != wanted)
            Refuse(at->second, "'" + std::string(key) + "' belongs to a " + std::string(what) + " service");
    }

    void EndSection()
    {
        switch (in_) {
        case In::Nothing: break;
        // Required keys must be written out, so a default of zero is never taken silently.
        case In::Air: Require({"scan-time", "init-status"}); break;
        case In::Ensemble: Require({"label", "level"}); break;
        case In::Service: EndService(); break;
        }
        in_ = In::Nothing;
    }

    void EndService()
    {
        Require({"label", "kind", "id", "subchannel", "bitrate", "media"});
        Ensemble& e = air_.ensembles.back();
        const Service& s = e.services.back();
        OnlyFor(s.kind, ServiceKind::Radio, "dls", "radio");
        OnlyFor(s.kind, ServiceKind::Radio, "slide", "radio");
        OnlyFor(s.kind, ServiceKind::Packet, "address", "packet");
        OnlyFor(s.kind, ServiceKind::Packet, "wait-index", "packet");
        // Address 0 is padding and the range starts at 1, so a packet service must name its
        // address.
        if (s.kind == ServiceKind::Packet) Require({"address"});
        // Only the service just closed is compared with the ones before it, which skips itself.
        // Since every service is checked as it closes, every pair in the ensemble gets compared.
        for (size_t i = 0; i + 1 < e.services.size(); ++i) {
            const Service& other = e.services[i];
            if (other.id == s.id) Refuse(seen_["id"], "a second service of id " + std::to_string(s.id));
            if (other.subchannel == s.subchannel)
                Refuse(seen_["subchannel"], "subchannel " + std::to_string(s.subchannel) + " is taken");
        }
    }

    // The air is built here and moved out only when Read finishes. On a refusal the Reader is
    // dropped with everything it built.
    Air air_;
    In in_ = In::Nothing;
    size_t airLine_ = 0;
    size_t sectionLine_ = 0;
    // Cleared at each section header.
    std::map<std::string, size_t> seen_;  // keys of the section, with the line of the last one
};

}  // namespace

std::variant<Air, LoadError> ParseAir(std::string_view text, const std::filesystem::path& folder)
{
    try {
        return Reader(folder).Read(text);
    } catch (const Refusal& r) {
        // The location is FOLDER/air.txt with the line, even for text that was not read from that
        // file.
        return LoadError{(folder / kDescriptionName).string() + ":" + std::to_string(r.line), r.message};
    }
}

std::variant<Air, LoadError> LoadAir(const std::filesystem::path& folder)
{
    const fs::path file = folder / kDescriptionName;
    std::string error;
    const auto bytes = ReadRegularFile(file, kMaxDescriptionBytes, error);
    if (!bytes) return LoadError{file.string() + ":0", "cannot read the description: " + error};
    // The bytes are only viewed as characters for the parse. The Air keeps its own strings, so the
    // buffer may go once ParseAir returns.
    return ParseAir(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), folder);
}

}  // namespace oz::air
