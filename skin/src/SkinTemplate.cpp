/*
 * Turns the text lines of a skin template into typed records. Each line is a keyword, a colon and
 * a body of comma-separated fields. SplitSkinHead separates the keyword from the body, and each
 * per-kind parser checks the keyword and reads fields by position through CSkinTokenizer. Text
 * fields pass through DecodeSkinText, so colons, semicolons, commas and line breaks can appear
 * inside them. SkinTemplate::AddLine offers a line to each parser in turn, keeps the last paper
 * line and appends every control line in file order; missing trailing fields read as zero or empty
 * rather than failing the line.
 */
#include "velvix/SkinTemplate.h"

#include <climits>

#include "velvix/SkinTokenizer.h"

namespace {

// Separates the keyword from the body; a second colon anywhere makes the line split into three
// parts and be refused, which is why text fields carry ':' only as an escape.
const CString kColon = u":";
const CString kComma = u",";

// The body of a control line of that keyword, split into fields; nothing when the line is not
// of that kind or has fewer than seven fields.
std::optional<CSkinTokenizer> ControlBody(const CString& line, const TCHAR* keyword)
{
    // A copy, because SplitSkinHead replaces its argument with the body.
    CString body = line;
    if (SplitSkinHead(body) != keyword) return std::nullopt;
    // Unlike the paper line, only a real trailing ';' is dropped, so a body that lacks it keeps
    // its last field whole.
    if (!body.IsEmpty() && body.GetAt(body.GetLength() - 1) == u';') body = body.Left(body.GetLength() - 1);
    CSkinTokenizer fields(body, kComma);
    // Fields 0 to 6 are the shared control fields; the id at 7 and everything after may be absent
    // and then read as 0 or empty.
    if (fields.GetCount() < 7) return std::nullopt;
    return fields;
}

// Fills the fields every control kind shares: rectangle at 0 to 3 as doubles, two text fields at 4
// and 5, a reserved int at 6 and the id at 7.
void ReadControlFields(const CSkinTokenizer& fields, ControlFields& out)
{
    fields.GetDouble(0, out.left);
    fields.GetDouble(1, out.top);
    fields.GetDouble(2, out.right);
    fields.GetDouble(3, out.bottom);
    fields.GetString(4, out.strTitle);
    fields.GetString(5, out.strText2);
    fields.GetInt(6, out.nReserved);
    // Decoding only after the split lets an escaped comma stay inside its own field.
    out.strTitle = DecodeSkinText(out.strTitle);
    out.strText2 = DecodeSkinText(out.strText2);
    fields.GetULong(7, out.nID);
}

// Turns a template coordinate into a pixel value by truncating toward zero and clamping to the int
// range: 12.7 gives 12, -3.5 gives -3 and 1e10 gives INT_MAX. A NaN fails the first test and gives
// INT_MIN.
int Coordinate(double value)
{
    // Dropping the fraction of a number outside the int range would be undefined.
    if (!(value > static_cast<double>(INT_MIN))) return INT_MIN;
    if (!(value < static_cast<double>(INT_MAX))) return INT_MAX;
    return static_cast<int>(value);
}

}  // namespace

// Each channel keeps only its low eight bits, so 300 becomes 44 and a -1 passed through the
// unsigned cast becomes 255.
COLORREF SkinColour(unsigned long red, unsigned long green, unsigned long blue)
{
    return RGB(static_cast<BYTE>(red & 0xFF), static_cast<BYTE>(green & 0xFF), static_cast<BYTE>(blue & 0xFF));
}

COLORREF PaperLine::Colour() const
{
    return SkinColour(static_cast<unsigned long>(nRed), static_cast<unsigned long>(nGreen),
                      static_cast<unsigned long>(nBlue));
}

CRect ControlFields::Rect() const
{
    return CRect(Coordinate(left), Coordinate(top), Coordinate(right), Coordinate(bottom));
}

// Splits a "head:body" line at its only colon: the line is replaced by the trimmed body and the
// trimmed head is returned. With no colon or more than one, the head is empty and the line is left
// as it was.
CString SplitSkinHead(CString& line)
{
    CSkinTokenizer parts(line, kColon);
    if (parts.GetCount() != 2) return CString();
    CString head, body;
    parts.GetString(0, head);
    parts.GetString(1, body);
    head.Trim();
    body.Trim();
    line = body;
    return head;
}

// Turns the escapes written by EncodeSkinText back into the characters the line syntax reserves.
CString DecodeSkinText(CString text)
{
    text.Replace(u"\\colon", u":");
    text.Replace(u"\\semicolon", u";");
    text.Replace(u"\\comma", u",");
    text.Replace(u"\\newline", u"\r\n");
    return text;
}

// Escapes the characters that would otherwise split the line, so "a:b" is written as "a\colonb".
CString EncodeSkinText(CString text)
{
    text.Replace(u":", u"\\colon");
    text.Replace(u";", u"\\semicolon");
    text.Replace(u",", u"\\comma");
    text.Replace(u"\r\n", u"\\newline");
    return text;
}

// Width, height, background red, green, blue and picture name are required (six fields); region
// flag, folder and pressed picture name may be left off.
std::optional<PaperLine> ParsePaperLine(const CString& line)
{
    CString body = line;
    if (SplitSkinHead(body) != u"paper") return std::nullopt;
    // The paper body loses its last character whatever it is: the ';' that should end it.
    if (!body.IsEmpty()) body = body.Left(body.GetLength() - 1);
    CSkinTokenizer fields(body, kComma);
    if (fields.GetCount() < 6) return std::nullopt;

    PaperLine paper;
    unsigned long value = 0;
    // Read as unsigned and narrowed, so a "-1" width arrives as 0xFFFFFFFF rather than as a
    // negative number.
    fields.GetULong(0, value);
    paper.nWidth = static_cast<UINT>(value);
    fields.GetULong(1, value);
    paper.nHeight = static_cast<UINT>(value);
    fields.GetInt(2, paper.nRed);
    fields.GetInt(3, paper.nGreen);
    fields.GetInt(4, paper.nBlue);
    fields.GetString(5, paper.strBackName);
    fields.GetInt(6, paper.bRegion);
    fields.GetString(7, paper.strFolder);
    // A paper line that names no folder takes the default one, so paths are always joined to some
    // folder.
    if (paper.strFolder.IsEmpty()) paper.strFolder = SKIN_DEFAULT_FOLDER;
    fields.GetString(8, paper.strPressedName);
    return paper;
}

// After the shared fields: colour at 8 to 10, normal, pushed and disabled picture names at 11 to
// 13, the lucid value at 14 and a move picture at 15.
std::optional<ButtonLine> ParseButtonLine(const CString& line)
{
    const auto fields = ControlBody(line, u"button");
    if (!fields) return std::nullopt;
    ButtonLine button;
    ReadControlFields(*fields, button);
    fields->GetULong(8, button.nRed);
    fields->GetULong(9, button.nGreen);
    fields->GetULong(10, button.nBlue);
    fields->GetString(11, button.strNormal);
    fields->GetString(12, button.strPushed);
    fields->GetString(13, button.strDisabled);
    fields->GetULong(14, button.nLucid);
    fields->GetString(15, button.strMove);
    return button;
}

std::optional<ListBoxLine> ParseListBoxLine(const CString& line)
{
    const auto fields = ControlBody(line, u"listbox");
    if (!fields) return std::nullopt;
    ListBoxLine list;
    ReadControlFields(*fields, list);
    // The twelve channels sit in fields 8 to 19 in this order: text, background, selected text,
    // selected background, each as red, green, blue.
    int* const colours[] = {&list.nTextRed,     &list.nTextGreen,  &list.nTextBlue,     &list.nBackRed,
                            &list.nBackGreen,   &list.nBackBlue,   &list.nSelTextRed,   &list.nSelTextGreen,
                            &list.nSelTextBlue, &list.nSelBackRed, &list.nSelBackGreen, &list.nSelBackBlue};
    int index = 8;
    for (int* colour : colours) fields->GetInt(index++, *colour);
    fields->GetString(20, list.strFontFace);
    fields->GetInt(21, list.nFontHeight);
    fields->GetString(22, list.strNormal);
    fields->GetString(23, list.strSelected);
    return list;
}

std::optional<SliderLine> ParseSliderLine(const CString& line)
{
    const auto fields = ControlBody(line, u"slider");
    if (!fields) return std::nullopt;
    SliderLine slider;
    ReadControlFields(*fields, slider);
    fields->GetString(8, slider.strTrack);
    fields->GetString(9, slider.strThumb);
    fields->GetInt(10, slider.bVertical);
    fields->GetInt(11, slider.nThumb);
    return slider;
}

std::optional<CustomLine> ParseCustomLine(const CString& line)
{
    const auto fields = ControlBody(line, u"custom");
    if (!fields) return std::nullopt;
    CustomLine custom;
    ReadControlFields(*fields, custom);
    fields->GetULong(8, custom.nType);
    return custom;
}

// The keyword check inside each parser lets at most one of them accept a line. A later paper line
// replaces the earlier one, controls keep file order, and any line no parser accepts yields None
// without changing anything.
SkinLineKind SkinTemplate::AddLine(const CString& line)
{
    if (auto p = ParsePaperLine(line)) {
        paper = std::move(*p);
        return SkinLineKind::Paper;
    }
    if (auto b = ParseButtonLine(line)) {
        controls.emplace_back(std::move(*b));
        return SkinLineKind::Button;
    }
    if (auto l = ParseListBoxLine(line)) {
        controls.emplace_back(std::move(*l));
        return SkinLineKind::ListBox;
    }
    if (auto s = ParseSliderLine(line)) {
        controls.emplace_back(std::move(*s));
        return SkinLineKind::Slider;
    }
    if (auto c = ParseCustomLine(line)) {
        controls.emplace_back(std::move(*c));
        return SkinLineKind::Custom;
    }
    return SkinLineKind::None;
}
