/*
 * Turns one template description into the unit's template lines. MakeTemplate builds a Maker,
 * whose Make requires the paper statement first and then hands each later statement to Button,
 * Custom, Slider or ListBox. Paper has to run first because it sets m_width and m_height, which
 * Place checks every control against, and m_regionNames, which ControlPicture uses to refuse
 * region backgrounds. Each handler checks its arguments, reports problems through Fail, and
 * appends one ';'-terminated line of comma-separated fields to m_out. Titles go through
 * EscapeTitle and must survive a round trip through UnescapeTitle.
 */
#include "skin_template.h"

#include <set>

#include "args.h"
#include "oz/base/utf.h"

namespace oz::skins {
namespace {

// Folds only ASCII A to Z and leaves every other byte alone, so UTF-8 sequences pass through
// unchanged. Picture lookups and region names use this form, matching the lower-case keys of
// PictureIndex.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Scans left to right and resumes just after each replacement, so inserted text is never
// rescanned. For example, "a:b:" with ":" replaced by "\colon" gives "a\colonb\colon".
std::u16string ReplaceAll(const std::u16string& text, std::u16string_view from, std::u16string_view to)
{
    std::u16string out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t found = text.find(from, pos);
        if (found == std::u16string::npos) break;
        out.append(text, pos, found - pos);
        out.append(to);
        pos = found + from.size();
    }
    out.append(text, pos, std::u16string::npos);
    return out;
}

std::u16string Num(long long value) { return ToUtf16(std::to_string(value)); }

// Splits 0xRRGGBB into decimal "r,g,b", so 0x102030 gives "16,32,48". Each colour therefore takes
// three fields in a line.
std::u16string Components(Rgb c) { return Num((c >> 16) & 0xFF) + u"," + Num((c >> 8) & 0xFF) + u"," + Num(c & 0xFF); }

struct Rect {
    int x, y, w, h;
};

class Maker {
public:
    // Holds only references, so the description, the definition and the index must outlive the
    // Maker. MakeTemplate keeps it to one expression.
    Maker(const Description& d, const TemplateDef& def, const PictureIndex& pictures)
        : m_d(d), m_def(def), m_pictures(pictures)
    {}

    TemplateText Make()
    {
        if (m_def.lines.empty() || m_def.lines.front().keyword != "paper")
            Fail(m_def.where, "template \"" + m_def.name + "\" must start with its paper line");
        Paper(m_def.lines.front());
        for (std::size_t i = 1; i < m_def.lines.size(); ++i) {
            const Statement& s = m_def.lines[i];
            if (s.keyword == "paper") Fail(s.where, "a template has one paper line");
            if (s.keyword == "button")
                Button(s);
            else if (s.keyword == "custom")
                Custom(s);
            else if (s.keyword == "slider")
                Slider(s);
            else if (s.keyword == "listbox")
                ListBox(s);
            else
                Fail(s.where, "\"" + s.keyword + "\" is no template line");
        }
        // Moves the result out and leaves m_out moved-from, so each Maker yields one template.
        return std::move(m_out);
    }

private:
    // Looks the name up lower-cased, so a description may spell a picture's case differently from
    // how it was made.
    const MadePicture& Picture(const std::string& name, const Where& where) const
    {
        const auto found = m_pictures.find(Lower(name));
        if (found == m_pictures.end()) Fail(where, "picture \"" + name + "\" is not made by this description");
        return found->second;
    }

    // A control picture must not be a paper background with a region: the button would take
    // the ".rgn" beside it for its own and look for the picture under the name plus ".bmp".
    std::u16string ControlPicture(const Args& a, const char* key, int w, int h, bool mayBeKeyed) const
    {
        // An absent key gives an empty field, which the line then carries as an empty picture
        // name.
        if (!a.Has(key)) return {};
        const std::string& name = a.Option(key);
        const MadePicture& p = Picture(name, a.where());
        if (m_regionNames.count(Lower(name)))
            Fail(a.where(), "picture \"" + name + "\" has a region file and cannot be a control picture");
        // A positive w asks for an exact size match. Callers pass 0 to skip the check for pictures
        // of free size, such as the slider thumb and the list pictures.
        if (w > 0 && (p.def->width != w || p.def->height != h))
            Fail(a.where(), "picture \"" + name + "\" is " + std::to_string(p.def->width) + " x " +
                                std::to_string(p.def->height) + ", the control " + std::to_string(w) + " x " +
                                std::to_string(h));
        if (!mayBeKeyed && p.def->keyed)
            Fail(a.where(), "picture \"" + name + "\" is keyed but drawn opaque here: its magenta would show");
        return ToUtf16(name);
    }

    // Reads x, y, w and h from four arguments starting at first. The ±800 bound is checked before
    // the sums, so r.x + r.w cannot overflow on wild input. For example, x 10 and w 30 on a
    // 40-wide paper pass, because 40 ≤ 40.
    Rect Place(const Args& a, std::size_t first) const
    {
        const Rect r{a.Int(first), a.Int(first + 1), a.Int(first + 2), a.Int(first + 3)};
        const auto within = [](int v) { return v >= -800 && v <= 800; };
        if (!within(r.x) || !within(r.y) || !within(r.w) || !within(r.h) || r.w < 1 || r.h < 1 || r.x < 0 || r.y < 0 ||
            r.x + r.w > m_width || r.y + r.h > m_height)
            Fail(a.where(), "control " + std::to_string(r.x) + "," + std::to_string(r.y) + " size " +
                                std::to_string(r.w) + " x " + std::to_string(r.h) + " is not inside the " +
                                std::to_string(m_width) + " x " + std::to_string(m_height) + " paper");
        return r;
    }

    // Converts x, y, w, h into left, top, right, bottom with exclusive right and bottom, so
    // {10,20,30,40} gives "10,20,40,60".
    static std::u16string Corners(const Rect& r)
    {
        return Num(r.x) + u"," + Num(r.y) + u"," + Num(r.x + r.w) + u"," + Num(r.y + r.h);
    }

    // Argument 0 is the id. Uniqueness is kept per kind through m_ids, so a button and a slider
    // may share a number. With zeroIsAuto, id 0 may repeat; sliders and list boxes use this.
    unsigned Id(const Args& a, const std::string& kind, bool zeroIsAuto)
    {
        const int id = a.Int(0);
        if (id < 0 || id > 65535) Fail(a.where(), "control id " + std::to_string(id) + " is outside 0..65535");
        if (!(zeroIsAuto && id == 0) && !m_ids[kind].insert(id).second)
            Fail(a.where(), kind + " id " + std::to_string(id) + " is used twice in this template");
        return static_cast<unsigned>(id);
    }

    std::u16string Title(const Args& a, const char* key) const
    {
        if (!a.Has(key)) return {};
        // A literal backslash-n in the description becomes CR LF, which EscapeTitle then writes as
        // "\newline".
        const std::u16string text = ReplaceAll(ToUtf16(a.Option(key)), u"\\n", u"\r\n");
        const std::u16string escaped = EscapeTitle(text);
        // Rejects text that already holds an escape word. For example, "\comma" escapes to itself
        // but unescapes to ",", so it would not read back as written.
        if (UnescapeTitle(escaped) != text)
            Fail(a.where(), "text \"" + a.Option(key) + "\" would not read back as written (it holds an escape)");
        return escaped;
    }

    Rgb Colour(const Args& a, const char* key, Rgb fallback) const
    {
        return a.Has(key) ? ParseColour(a.Option(key), m_d.colours, a.where()) : fallback;
    }

    void Paper(const Statement& s)
    {
        // Positional arguments are width, height, colour and an optional fourth word; back and
        // pressed are named options.
        Args a(s, {"back", "pressed"});
        a.Expect(3, 4);
        m_width = a.Int(0);
        m_height = a.Int(1);
        if (m_width < 1 || m_height < 1 || m_width > 800 || m_height > 480)
            Fail(s.where, "paper size is outside 1..800 x 1..480");
        const Rgb colour = ParseColour(a.At(2).text, m_d.colours, s.where);
        const bool region = a.Word(3, "region");
        // The region is made from the back picture, whose name goes into regionPictures, so region
        // without back has nothing to shape.
        if (region && !a.Has("back")) Fail(s.where, "a paper region comes from its background picture");
        std::u16string back, pressed;
        for (const char* key : {"back", "pressed"}) {
            if (!a.Has(key)) continue;
            const std::string& name = a.Option(key);
            const MadePicture& p = Picture(name, s.where);
            // Both backgrounds must be exactly the paper's size.
            if (p.def->width != m_width || p.def->height != m_height)
                Fail(s.where, "picture \"" + name + "\" is " + std::to_string(p.def->width) + " x " +
                                  std::to_string(p.def->height) + ", the paper " + std::to_string(m_width) + " x " +
                                  std::to_string(m_height));
            (std::string(key) == "back" ? back : pressed) = ToUtf16(name);
        }
        if (region) {
            m_out.regionPictures.push_back(a.Option("back"));
            // Stored lower-cased so that ControlPicture's lookup matches regardless of case.
            m_regionNames.insert(Lower(a.Option("back")));
        }
        const std::u16string folder = u"\\NAND Flash\\skin\\" + ToUtf16(m_d.folder) + u"\\";
        // Nine fields: width, height, r, g, b, back, region flag, folder, pressed.
        m_out.lines.push_back(u"paper:" + Num(m_width) + u"," + Num(m_height) + u"," + Components(colour) + u"," +
                              back + u"," + Num(region ? 1 : 0) + u"," + folder + u"," + pressed + u";");
    }

    void Button(const Statement& s)
    {
        Args a(s, {"normal", "pushed", "gray", "move", "lucid", "title", "text", "colour"});
        a.Expect(5, 5);
        const unsigned id = Id(a, "button", false);
        const Rect r = Place(a, 1);
        // Lucid defaults to 1 and must be 0 to 4. Only a nonzero lucid lets the four pictures be
        // keyed.
        const int lucid = ParseInt(a.Option("lucid", "1"), s.where);
        if (lucid < 0 || lucid > 4) Fail(s.where, "lucid is 0 to 4");
        const bool keyedOk = lucid != 0;
        const std::u16string normal = ControlPicture(a, "normal", r.w, r.h, keyedOk);
        const std::u16string pushed = ControlPicture(a, "pushed", r.w, r.h, keyedOk);
        const std::u16string gray = ControlPicture(a, "gray", r.w, r.h, keyedOk);
        const std::u16string move = ControlPicture(a, "move", r.w, r.h, keyedOk);
        // Sixteen fields: four corners, title, text, 0, id, r, g, b, normal, pushed, gray, lucid,
        // move.
        m_out.lines.push_back(u"button:" + Corners(r) + u"," + Title(a, "title") + u"," + Title(a, "text") + u",0," +
                              Num(id) + u"," + Components(Colour(a, "colour", 0xFFFFFF)) + u"," + normal + u"," +
                              pushed + u"," + gray + u"," + Num(lucid) + u"," + move + u";");
    }

    // Writes nine fields: corners, an empty title and text, 0, id and type. Type defaults to 0.
    void Custom(const Statement& s)
    {
        Args a(s, {"type"});
        a.Expect(5, 5);
        const unsigned id = Id(a, "custom", false);
        const Rect r = Place(a, 1);
        const int type = ParseInt(a.Option("type", "0"), s.where);
        if (type < 0) Fail(s.where, "a custom type is not negative");
        m_out.lines.push_back(u"custom:" + Corners(r) + u",,,0," + Num(id) + u"," + Num(type) + u";");
    }

    void Slider(const Statement& s)
    {
        Args a(s, {"track", "thumb", "thumblength", "title"});
        // A sixth argument may be the word vertical. The track must fill the control and be
        // opaque, while the thumb may be any size and may be keyed.
        a.Expect(5, 6);
        const unsigned id = Id(a, "slider", true);
        const Rect r = Place(a, 1);
        const bool vertical = a.Word(5, "vertical");
        const int length = ParseInt(a.Option("thumblength", "0"), s.where);
        if (length < 0) Fail(s.where, "a thumb length is not negative");
        const std::u16string track = ControlPicture(a, "track", r.w, r.h, false);
        const std::u16string thumb = ControlPicture(a, "thumb", 0, 0, true);
        m_out.lines.push_back(u"slider:" + Corners(r) + u"," + Title(a, "title") + u",,0," + Num(id) + u"," + track +
                              u"," + thumb + u"," + Num(vertical ? 1 : 0) + u"," + Num(length) + u";");
    }

    void ListBox(const Statement& s)
    {
        Args a(s, {"ink", "back", "selink", "selback", "face", "height", "normal", "selected", "title"});
        a.Expect(5, 5);
        const unsigned id = Id(a, "listbox", true);
        const Rect r = Place(a, 1);
        // The face is written unescaped into the line, so it must not hold a field or line
        // separator. Its length is counted in UTF-16 units, and the separators are searched for in
        // the UTF-8 bytes, where they are plain ASCII.
        const std::string face = a.Option("face", "굴림");
        const std::u16string face16 = ToUtf16(face);
        if (face16.empty() || face16.size() > 31 || face.find_first_of(",:;") != std::string::npos)
            Fail(s.where, "font face \"" + face + "\" must be 1 to 31 characters without ',', ':' or ';'");
        const int height = ParseInt(a.Option("height", "20"), s.where);
        if (height < 1) Fail(s.where, "a list font height is at least 1");
        const std::u16string normal = ControlPicture(a, "normal", 0, 0, false);
        const std::u16string selected = ControlPicture(a, "selected", 0, 0, false);
        // Twenty-four fields: corners, title, an empty field, 0, id, four colours of three fields
        // each, face, height, normal and selected.
        m_out.lines.push_back(u"listbox:" + Corners(r) + u"," + Title(a, "title") + u",,0," + Num(id) + u"," +
                              Components(Colour(a, "ink", 0xFFFFFF)) + u"," + Components(Colour(a, "back", 0)) + u"," +
                              Components(Colour(a, "selink", 0xFFFFFF)) + u"," +
                              Components(Colour(a, "selback", 0x404040)) + u"," + face16 + u"," + Num(height) + u"," +
                              normal + u"," + selected + u";");
    }

    const Description& m_d;
    const TemplateDef& m_def;
    const PictureIndex& m_pictures;
    int m_width = 0;
    int m_height = 0;
    std::set<std::string> m_regionNames;
    // Ids already used, one set per control kind.
    std::map<std::string, std::set<int>> m_ids;
    TemplateText m_out;
};

}  // namespace

// Replaces ':' first; the escape words inserted contain none of the later targets, so no later
// pass alters them. For example, "a,b" gives "a\commab".
std::u16string EscapeTitle(const std::u16string& text)
{
    std::u16string out = ReplaceAll(text, u":", u"\\colon");
    out = ReplaceAll(out, u";", u"\\semicolon");
    out = ReplaceAll(out, u",", u"\\comma");
    return ReplaceAll(out, u"\r\n", u"\\newline");
}

// Reverses EscapeTitle word by word, so "a\commab" gives "a,b". Text that already held an escape
// word comes back changed, which Title checks for.
std::u16string UnescapeTitle(const std::u16string& text)
{
    std::u16string out = ReplaceAll(text, u"\\colon", u":");
    out = ReplaceAll(out, u"\\semicolon", u";");
    out = ReplaceAll(out, u"\\comma", u",");
    return ReplaceAll(out, u"\\newline", u"\r\n");
}

// Uses a fresh Maker for each call, so ids and region names never carry over between templates.
TemplateText MakeTemplate(const Description& d, const TemplateDef& def, const PictureIndex& pictures)
{
    return Maker(d, def, pictures).Make();
}

}  // namespace oz::skins
