/*
 * Writes button lines back in template syntax, so a template can be saved with its buttons where
 * they now are. RewriteSkinLine keeps lines it cannot split as they are, respaces other keyword
 * lines, and rebuilds button lines through ParseButtonLine and FormatButtonLine.
 */
#include "velvix/SkinTemplate.h"

#include "velvix/SkinTokenizer.h"

// Fields come out in the order ParseButtonLine reads them, coordinates with six decimals; only the
// title and second text are escaped.
CString FormatButtonLine(const ButtonLine& b)
{
    // The unit's integers are 32 bits wide: an id above 0x7FFFFFFF is written negative and
    // reads back as the same 32-bit value.
    auto asInt = [](unsigned long value) { return static_cast<int>(static_cast<DWORD>(value)); };
    CString text;
    text.Format(u"%s:%f,%f,%f,%f,%s,%s,%i", u"button", b.left, b.top, b.right, b.bottom, EncodeSkinText(b.strTitle),
                EncodeSkinText(b.strText2), b.nReserved);
    text.AppendFormat(u",%d,%d,%d,%d,%s,%s,%s,%d,%s", asInt(b.nID), asInt(b.nRed), asInt(b.nGreen), asInt(b.nBlue),
                      b.strNormal, b.strPushed, b.strDisabled, asInt(b.nLucid), b.strMove);
    text += u';';
    return text;
}

CString RewriteSkinLine(const CString& line, const SkinButtonRectLookup& currentRect)
{
    CString body = line;
    const CString head = SplitSkinHead(body);
    // Checked on the whole line, because a line such as ":x" also gives an empty head yet does
    // split in two.
    if (CSkinTokenizer(line, u":").GetCount() != 2) return line;
    if (head != u"button") return head + u":" + body;

    std::optional<ButtonLine> button = ParseButtonLine(line);
    if (!button) return line;
    if (currentRect) {
        if (const std::optional<CRect> rect = currentRect(button->nID)) {
            button->left = rect->left;
            button->top = rect->top;
            button->right = rect->right;
            button->bottom = rect->bottom;
        }
    }
    return FormatButtonLine(*button);
}
