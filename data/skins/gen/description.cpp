/*
 * Reads a skin description text line by line into one Description. Each non-blank line not
 * starting with '#' is tokenized into a leading keyword and its tokens. The keywords include,
 * folder, colour, style, part, picture and template are handled at top level. Any other keyword is
 * stored in the block currently open: part and picture open a list of drawing steps, and template
 * opens a list of template lines. Included files are parsed recursively into the same Description,
 * guarded by a nesting depth and the set of files on the current include chain. Every error throws
 * a DescriptionError whose message names the file and line.
 */
#include "description.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "shapes.h"

namespace oz::skins {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Non-empty and made only of ASCII letters, digits, '_' and '.'. This is the rule for colour,
// style and part names.
bool IsIdentifier(const std::string& text)
{
    if (text.empty()) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    });
}

// Lowers ASCII letters only; other bytes pass through unchanged.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool EndsWithNoCase(const std::string& text, const std::string& end)
{
    // Only `text` is lowered, so `end` must be given in lower case. For example, "A.JPG" ends with
    // ".jpg".
    return text.size() >= end.size() && Lower(text.substr(text.size() - end.size())) == end;
}

// A path below the program folder that the device can hold: folders joined by '\', none empty.
void CheckRelativeName(const std::string& name, const Where& where, const char* what)
{
    if (name.empty()) Fail(where, std::string(what) + " name is empty");
    if (name.find_first_of("/:,;\"") != std::string::npos)
        Fail(where, std::string(what) + " name \"" + name + "\" holds '/', ':', ',', ';' or '\"'");
    std::size_t start = 0;
    // Splits the name at each '\' and checks every piece. A leading, trailing or doubled backslash
    // yields an empty piece and fails, as does any "." or ".." piece.
    while (true) {
        const std::size_t end = name.find('\\', start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..")
            Fail(where, std::string(what) + " name \"" + name + "\" has an empty, \".\" or \"..\" folder");
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

// Keeps two pointers to the open block: m_steps for a part or picture, m_lines for a template.
// CloseBlock clears both before either is set, so at most one is non-null.
class Parser {
public:
    explicit Parser(Description& d) : m_d(d) {}

    void ParseText(std::string_view text, const std::string& name, const std::filesystem::path& folder)
    {
        if (m_depth > 8) Fail({name, 0}, "includes nest deeper than 8");
        ++m_depth;
        int lineNo = 0;
        std::size_t pos = 0;
        // Using `<=` lets the text after the last '\n' be read as a final line. For "a\nb" the
        // lines are "a" and "b"; for "a\n" the trailing empty line is skipped.
        while (pos <= text.size()) {
            std::size_t end = text.find('\n', pos);
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(pos, end - pos);
            pos = end + 1;
            ++lineNo;
            // Drops the CR of a CRLF ending before blanks are trimmed.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
            while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
            if (line.empty() || line.front() == '#') continue;
            const Where where{name, lineNo};
            std::vector<Token> tokens = Tokenize(line, where);
            // The trimmed line starts with a non-blank character, so Tokenize returns at least one
            // token. That first token must be a bare, unquoted keyword.
            if (tokens.front().quoted || !tokens.front().key.empty()) Fail(where, "a line must start with a keyword");
            Statement s{where, tokens.front().text, {tokens.begin() + 1, tokens.end()}};
            Handle(s, folder);
        }
        --m_depth;
        // A block never continues into the file that included this one.
        m_steps = nullptr;
        m_lines = nullptr;
    }

private:
    void Handle(const Statement& s, const std::filesystem::path& folder)
    {
        const std::string& k = s.keyword;
        // Top-level keywords are matched first, so "part" or "picture" met inside an open block
        // starts a new block rather than becoming a step.
        if (k == "include") return Include(s, folder);
        if (k == "folder") return Folder(s);
        if (k == "colour") return Colour(s);
        if (k == "style") return StyleLine(s);
        if (k == "part") return Part(s);
        if (k == "picture") return Picture(s);
        if (k == "template") return Template(s);
        if (m_steps != nullptr) {
            // Drawing steps are stored with any keyword, unchecked at this point. Template lines
            // are limited to the five kinds below.
            m_steps->push_back(s);
        } else if (m_lines != nullptr) {
            static const std::set<std::string> kinds = {"paper", "button", "listbox", "slider", "custom"};
            if (!kinds.count(k))
                Fail(s.where, "\"" + k + "\" is no template line (paper, button, listbox, slider, custom)");
            m_lines->push_back(s);
        } else {
            Fail(s.where, "\"" + k + "\" outside a picture, part or template");
        }
    }

    void CloseBlock()
    {
        m_steps = nullptr;
        m_lines = nullptr;
    }

    // Counts every token, then rejects any name=value token. It serves keywords that take no
    // options.
    static void Arity(const Statement& s, std::size_t low, std::size_t high)
    {
        if (s.tokens.size() < low || s.tokens.size() > high)
            Fail(s.where,
                 "\"" + s.keyword + "\" takes " +
                     (low == high ? std::to_string(low) : std::to_string(low) + " to " + std::to_string(high)) +
                     " values, not " + std::to_string(s.tokens.size()));
        for (const Token& t : s.tokens)
            if (!t.key.empty()) Fail(s.where, "\"" + s.keyword + "\" takes no option \"" + t.key + "\"");
    }

    void Include(const Statement& s, const std::filesystem::path& folder)
    {
        CloseBlock();
        Arity(s, 1, 1);
        // The include is looked up relative to the folder of the file containing the include line.
        const std::filesystem::path file = folder / s.tokens[0].text;
        std::error_code ec;
        // Normalises the path so that different spellings of one file compare equal. If that
        // fails, the joined path is used as given.
        const std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ec);
        const std::string id = ec ? file.string() : canonical.string();
        // m_including holds only the files on the current include chain. Including a file twice in
        // sequence is allowed, but a cycle such as A including B including A fails.
        if (m_including.count(id)) Fail(s.where, "\"" + s.tokens[0].text + "\" includes itself");
        std::ifstream in(file, std::ios::binary);
        if (!in) Fail(s.where, "cannot read \"" + file.string() + "\"");
        std::stringstream text;
        text << in.rdbuf();
        m_including.insert(id);
        ParseText(text.str(), file.string(), file.parent_path());
        m_including.erase(id);
    }

    void Folder(const Statement& s)
    {
        CloseBlock();
        Arity(s, 1, 1);
        // One folder per description, counting all included files.
        if (!m_d.folder.empty())
            Fail(s.where, "a second folder (the first at line " + std::to_string(m_d.folderWhere.line) + ")");
        const std::string& name = s.tokens[0].text;
        // Unlike picture names, the folder may contain no '\' at all.
        if (name.empty() || name.find_first_of("\\/:,;\"") != std::string::npos || name == "." || name == "..")
            Fail(s.where, "folder \"" + name + "\" must be one plain folder name");
        m_d.folder = name;
        m_d.folderWhere = s.where;
    }

    void Colour(const Statement& s)
    {
        CloseBlock();
        Arity(s, 2, 2);
        const std::string& name = s.tokens[0].text;
        // "key" is reserved because ParseColour reads it as the key colour before looking up
        // names.
        if (!IsIdentifier(name) || name == "key") Fail(s.where, "\"" + name + "\" cannot name a colour");
        if (m_d.colours.count(name)) Fail(s.where, "colour \"" + name + "\" is defined twice");
        // The value may name only colours defined on earlier lines, because the lookup sees the
        // map as it stands now.
        m_d.colours[name] = ParseColour(s.tokens[1].text, m_d.colours, s.where);
    }

    void StyleLine(const Statement& s)
    {
        CloseBlock();
        // The first token must be an unkeyed identifier. Every following token must be name=value,
        // and values are kept as raw text.
        if (s.tokens.empty() || !s.tokens[0].key.empty() || !IsIdentifier(s.tokens[0].text))
            Fail(s.where, "\"style\" takes a name and then name=value settings");
        const std::string& name = s.tokens[0].text;
        if (m_d.styles.count(name)) Fail(s.where, "style \"" + name + "\" is defined twice");
        Style style{s.where, {}};
        for (std::size_t i = 1; i < s.tokens.size(); ++i) {
            const Token& t = s.tokens[i];
            if (t.key.empty()) Fail(s.where, "style setting \"" + t.text + "\" lacks a name=");
            if (!style.values.emplace(t.key, t.text).second)
                Fail(s.where, "style setting \"" + t.key + "\" given twice");
        }
        m_d.styles[name] = std::move(style);
    }

    void Part(const Statement& s)
    {
        CloseBlock();
        Arity(s, 1, 1);
        const std::string& name = s.tokens[0].text;
        if (!IsIdentifier(name)) Fail(s.where, "\"" + name + "\" cannot name a part");
        if (m_d.parts.count(name)) Fail(s.where, "part \"" + name + "\" is defined twice");
        // operator[] creates the entry. Map nodes do not move when other parts are added, so
        // m_steps stays valid while this block is open.
        PartDef& part = m_d.parts[name];
        part.where = s.where;
        m_steps = &part.steps;
    }

    void Picture(const Statement& s)
    {
        CloseBlock();
        std::vector<Token> tokens = s.tokens;
        bool keyed = false;
        // A last token that is the bare, unquoted word "keyed" marks the picture and is removed
        // before counting. The line is therefore name width height, optionally followed by keyed,
        // and a quoted "keyed" counts as a value.
        if (!tokens.empty() && tokens.back().key.empty() && !tokens.back().quoted && tokens.back().text == "keyed") {
            keyed = true;
            tokens.pop_back();
        }
        Statement plain{s.where, s.keyword, tokens};
        Arity(plain, 3, 3);
        PictureDef p;
        p.where = s.where;
        p.name = tokens[0].text;
        CheckRelativeName(p.name, s.where, "picture");
        p.jpeg = EndsWithNoCase(p.name, ".jpg");
        if (!p.jpeg && !EndsWithNoCase(p.name, ".bmp"))
            Fail(s.where, "picture \"" + p.name + "\" must end with .bmp or .jpg");
        // JPEG's error smears the key colour into its neighbours, so a keyed copy would show a
        // magenta fringe.
        if (p.jpeg && keyed) Fail(s.where, "JPEG picture \"" + p.name + "\" cannot be keyed");
        p.width = ParseInt(tokens[1].text, s.where);
        p.height = ParseInt(tokens[2].text, s.where);
        if (p.width < 1 || p.height < 1 || p.width > 800 || p.height > 480)
            Fail(s.where, "picture size " + tokens[1].text + " x " + tokens[2].text + " is outside 1..800 x 1..480");
        p.keyed = keyed;
        // Names are compared case-insensitively, so "A.bmp" and "a.BMP" clash. The message gives
        // only the earlier line number, not its file.
        for (const PictureDef& other : m_d.pictures)
            if (Lower(other.name) == Lower(p.name))
                Fail(s.where, "picture \"" + p.name + "\" is made twice (also at line " +
                                  std::to_string(other.where.line) + ")");
        m_d.pictures.push_back(std::move(p));
        // Points into the vector's last element. The next push_back happens in Picture or Template
        // only after CloseBlock, and ParseText clears the pointer on return, so it is replaced
        // before the vector can move.
        m_steps = &m_d.pictures.back().steps;
    }

    void Template(const Statement& s)
    {
        CloseBlock();
        Arity(s, 1, 1);
        TemplateDef t;
        t.where = s.where;
        t.name = s.tokens[0].text;
        CheckRelativeName(t.name, s.where, "template");
        // Templates must lie directly in the program folder; unlike pictures, they take no
        // subfolder.
        if (t.name.find('\\') != std::string::npos)
            Fail(s.where, "template \"" + t.name + "\" must lie in the program folder");
        if (!EndsWithNoCase(t.name, ".tpl")) Fail(s.where, "template \"" + t.name + "\" must end with .tpl or .TPL");
        for (const TemplateDef& other : m_d.templates)
            if (Lower(other.name) == Lower(t.name))
                Fail(s.where, "template \"" + t.name + "\" is made twice (also at line " +
                                  std::to_string(other.where.line) + ")");
        m_d.templates.push_back(std::move(t));
        m_lines = &m_d.templates.back().lines;
    }

    Description& m_d;
    std::vector<Statement>* m_steps = nullptr;
    std::vector<Statement>* m_lines = nullptr;
    int m_depth = 0;
    std::set<std::string> m_including;
};

}  // namespace

// Messages take the form "file:line: message", for example "skin.txt:12: unknown colour \"x\"".
void Fail(const Where& where, const std::string& message)
{
    throw DescriptionError(where.file + ":" + std::to_string(where.line) + ": " + message);
}

// Splits the line on blanks outside quotes. Within one token, the first '=' after a non-empty,
// unquoted prefix turns that prefix into the key. So "width=3" gives key width and text 3, "=3"
// gives text "=3", and "a=b=c" gives key a and text "b=c".
std::vector<Token> Tokenize(std::string_view line, const Where& where)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        if (IsBlank(line[i])) {
            ++i;
            continue;
        }
        Token t;
        std::string current;
        while (i < line.size() && !IsBlank(line[i])) {
            const char c = line[i];
            // Quotes may open anywhere inside a token and mark the whole token quoted; blanks
            // inside them do not split it. A doubled quote yields one '"', so "say ""hi""" becomes
            // say "hi".
            if (c == '"') {
                t.quoted = true;
                ++i;
                bool closed = false;
                while (i < line.size()) {
                    if (line[i] == '"') {
                        if (i + 1 < line.size() && line[i + 1] == '"') {
                            current += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    current += line[i++];
                }
                if (!closed) Fail(where, "a quoted text is not closed");
            } else if (c == '=' && t.key.empty() && !t.quoted && !current.empty()) {
                t.key = current;
                current.clear();
                ++i;
            } else {
                current += c;
                ++i;
            }
        }
        t.text = current;
        tokens.push_back(std::move(t));
    }
    return tokens;
}

Rgb ParseColour(const std::string& text, const std::map<std::string, Rgb>& colours, const Where& where)
{
    // "key" is checked before anything else, which is why Colour forbids defining a colour by that
    // name.
    if (text == "key") return kKey;
    if (!text.empty() && text[0] == '#') {
        if (text.size() != 7) Fail(where, "colour \"" + text + "\" is not #RRGGBB");
        Rgb value = 0;
        for (std::size_t i = 1; i < 7; ++i) {
            const char c = text[i];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                Fail(where, "colour \"" + text + "\" is not #RRGGBB");
            // Each hex digit shifts the value by four bits, so "#1A2B3C" gives 0x1A2B3C.
            value = value * 16 + static_cast<Rgb>(digit);
        }
        return value;
    }
    const auto found = colours.find(text);
    // Only colours defined on earlier lines are found.
    if (found == colours.end()) Fail(where, "unknown colour \"" + text + "\"");
    return found->second;
}

// Accepts an optional sign, up to six whole digits and up to six decimals. "5." and ".5" are
// accepted. "", "-" and "." fail because they contain no digits.
int64_t ParseFixed(const std::string& text, const Where& where)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t whole = 0;
    int wholeDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        whole = whole * 10 + (text[i++] - '0');
        if (++wholeDigits > 6) Fail(where, "number \"" + text + "\" is too large");
    }
    int64_t fraction = 0, scale = 1;
    int fractionDigits = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            if (++fractionDigits > 6) Fail(where, "number \"" + text + "\" has more than 6 decimals");
            fraction = fraction * 10 + (text[i++] - '0');
            scale *= 10;
        }
    }
    if (i != text.size() || wholeDigits + fractionDigits == 0) Fail(where, "\"" + text + "\" is no number");
    // Rounds fraction·kSub/scale to the nearest value, halves going up. The sign is applied
    // afterwards, so -x is exactly the negation of x. With sixteenths, "0.25" gives
    // (25·32+100)/200 = 4.
    const int64_t value = whole * kSub + (fraction * kSub * 2 + scale) / (2 * scale);
    return negative ? -value : value;
}

int ParseInt(const std::string& text, const Where& where)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size()) Fail(where, "\"" + text + "\" is no whole number");
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') Fail(where, "\"" + text + "\" is no whole number");
        value = value * 10 + (text[i] - '0');
        // The check runs after each digit, so the value stays far inside int64 and anything beyond
        // ±2000000000 fails before the cast to int.
        if (value > 2000000000) Fail(where, "number \"" + text + "\" is too large");
    }
    return static_cast<int>(negative ? -value : value);
}

Description ParseDescriptionText(std::string_view text, const std::string& name,
                                 const std::filesystem::path& includeFolder)
{
    Description d;
    d.source = name;
    Parser parser(d);
    parser.ParseText(text, name, includeFolder);
    if (d.folder.empty()) Fail({name, 0}, "the description names no folder");
    return d;
}

Description ParseDescriptionFile(const std::filesystem::path& file)
{
    // Binary mode keeps CR bytes; ParseText strips them line by line.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw DescriptionError(file.string() + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    return ParseDescriptionText(text.str(), file.string(), file.parent_path());
}

}  // namespace oz::skins
