// The skin template: what the lines of a template file say, held in plain structures.
//
// A line is "head:body"; only a line that splits into exactly two parts at ':' can be taken.
// The head, trimmed, must be one of the lower-case keywords. A control body loses one final ';',
// the paper body its last character whatever it is; the body is cut into fields at ','. Lines
// that nothing takes (comments, blanks, damaged lines) are skipped without a word.
//
// Nothing here touches a window, a file or a picture, so every reader can be tested and fuzzed
// on its own.
#pragma once

#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "oz/afx/geometry.h"
#include "oz/afx/string.h"

// Where a paper line gives no skin folder.
inline constexpr const TCHAR* SKIN_DEFAULT_FOLDER = u"\\NAND Flash\\skin\\";

// A colour of three components of which only the low bytes count: R + 256·G + 65536·B.
COLORREF SkinColour(unsigned long red, unsigned long green, unsigned long blue);

struct PaperLine {
    UINT nWidth = 0;
    UINT nHeight = 0;
    int nRed = 0;
    int nGreen = 0;
    int nBlue = 0;
    CString strBackName;
    int bRegion = 0;
    CString strFolder = SKIN_DEFAULT_FOLDER;
    CString strPressedName;

    COLORREF Colour() const;
};

// The seven fields that every control line starts with.
struct ControlFields {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    CString strTitle;  // escapes replaced
    CString strText2;  // escapes replaced; read and written back, never shown
    int nReserved = 0;
    unsigned long nID = 0;

    // The coordinates with their fractions dropped, held inside the int range.
    CRect Rect() const;
};

struct ButtonLine : ControlFields {
    unsigned long nRed = 0;
    unsigned long nGreen = 0;
    unsigned long nBlue = 0;
    CString strNormal;
    CString strPushed;
    CString strDisabled;
    unsigned long nLucid = 0;
    CString strMove;

    COLORREF TitleColour() const { return SkinColour(nRed, nGreen, nBlue); }
};

struct ListBoxLine : ControlFields {
    int nTextRed = 0, nTextGreen = 0, nTextBlue = 0;
    int nBackRed = 0, nBackGreen = 0, nBackBlue = 0;
    int nSelTextRed = 0, nSelTextGreen = 0, nSelTextBlue = 0;
    int nSelBackRed = 0, nSelBackGreen = 0, nSelBackBlue = 0;
    CString strFontFace;
    int nFontHeight = 0;
    CString strNormal;
    CString strSelected;
};

struct SliderLine : ControlFields {
    CString strTrack;
    CString strThumb;
    int bVertical = 0;
    int nThumb = 0;
};

struct CustomLine : ControlFields {
    unsigned long nType = 0;
};

using SkinControlLine = std::variant<ButtonLine, ListBoxLine, SliderLine, CustomLine>;

enum class SkinLineKind { None, Paper, Button, ListBox, Slider, Custom };

// Splits "head:body"; with exactly two parts the line becomes the trimmed body and the trimmed
// head is returned, otherwise the line stays and the result is empty.
CString SplitSkinHead(CString& line);

// The escapes of a control's title and second text, replaced in the order "\colon",
// "\semicolon", "\comma", "\newline" (CR LF); encoding goes the same order the other way.
CString DecodeSkinText(CString text);
CString EncodeSkinText(CString text);

// Each gives the line's contents, or nothing when the line is not of its kind or has too few
// fields (6 for the paper, 7 for a control).
std::optional<PaperLine> ParsePaperLine(const CString& line);
std::optional<ButtonLine> ParseButtonLine(const CString& line);
std::optional<ListBoxLine> ParseListBoxLine(const CString& line);
std::optional<SliderLine> ParseSliderLine(const CString& line);
std::optional<CustomLine> ParseCustomLine(const CString& line);

// A button line in the form the writer gives it: six decimals for every coordinate, integers
// in decimal, the texts encoded, a final ';' and no line end.
CString FormatButtonLine(const ButtonLine& button);

// Where the button with that id stands now, or nothing when no loaded button has the id.
using SkinButtonRectLookup = std::function<std::optional<CRect>(unsigned long id)>;

// A line after the first of a template that is written back: a button line takes the current
// rectangle of its button, other two-part lines are trimmed around head and body, anything else
// (and a button line with too few fields) stays as it was. No line end is added.
CString RewriteSkinLine(const CString& line, const SkinButtonRectLookup& currentRect);

// A whole template: the paper (the last paper line read) and the controls in template order,
// index 0 first, which is the top of the z-order.
struct SkinTemplate {
    std::optional<PaperLine> paper;
    std::vector<SkinControlLine> controls;

    // Offers the line to the paper and then to the control kinds; says which took it.
    SkinLineKind AddLine(const CString& line);
};
