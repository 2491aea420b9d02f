/*
 * Carries out a picture's drawing statements on its canvas. Run starts each top-level step with an
 * empty scope. Step handles the plain shapes itself: it builds a shape in fixed-point units, kSub
 * to a pixel, and fills it through FillShape with a function that gives the colour of each pixel.
 * Use, button, spinner and text go to their own methods. Use calls Step again with a copied scope
 * that adds an offset and colour rebindings, so parts may nest. Text and button labels both end in
 * DrawLabel, which blends a rendered coverage mask into the canvas.
 */
#include "painter.h"

#include <algorithm>
#include <array>
#include <set>

#include "args.h"
#include "oz/base/utf.h"
#include "shapes.h"
#include "text.h"

namespace oz::skins {
namespace {

ColourAt Solid(Rgb colour)
{
    // The same colour for every pixel; the coordinates are ignored.
    return [colour](int, int) { return colour; };
}

// A vertical gradient over the pixel rows that the span [top, top + height) touches.
ColourAt Vertical(int64_t top, int64_t height, Rgb from, Rgb to)
{
    // first is the floor of top / kSub, and last is the last row that the span reaches into. A
    // span from 2.5 to 6.5 pixels gives first 2, last 6 and span 4.
    const int64_t first = top >= 0 ? top / kSub : -((-top + kSub - 1) / kSub);
    const int64_t last = (top + height + kSub - 1) / kSub - 1;
    const int64_t span = last > first ? last - first : 0;
    return [=](int, int y) {
        // A span within a single row has span 0 and is drawn in `from`, which also avoids dividing
        // by zero.
        if (span == 0) return from;
        // Rows outside the span are clamped to the end colours.
        const int64_t k = std::clamp<int64_t>(y - first, 0, span);
        Rgb out = 0;
        for (int shift : {16, 8, 0}) {
            const int64_t a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
            // Each channel is interpolated linearly with rounding: from 0, to 255, span 4 and k =
            // 1 give (255 + 2) / 4 = 64.
            out |= static_cast<Rgb>((a * (span - k) + b * k + span / 2) / span) << shift;
        }
        return out;
    };
}

Facing ParseFacing(const std::string& text, bool& half, const Where& where)
{
    static const std::map<std::string, Facing> kFacings = {
        {"right", Facing::Right}, {"left", Facing::Left}, {"up", Facing::Up}, {"down", Facing::Down}};
    std::string name = text;
    // half is cleared first, so it is defined even when the name fails.
    half = false;
    // The size test keeps a bare "-half" from being stripped to nothing; it fails as an unknown
    // direction instead.
    if (name.size() > 5 && name.compare(name.size() - 5, 5, "-half") == 0) {
        half = true;
        name.resize(name.size() - 5);
    }
    const auto found = kFacings.find(name);
    if (found == kFacings.end())
        Fail(where, "\"" + text + "\" is no direction (right, left, up, down, each with -half)");
    return found->second;
}

// Converts whole pixels to fixed-point units.
int64_t Whole(int value) { return static_cast<int64_t>(value) * kSub; }

// sin and cos × 4096 of 0°, 40°, ... 320°: the nine positions of the wait animation, from the
// top clockwise. A table keeps the dots on the same pixels whatever the maths library.
constexpr std::array<std::array<int64_t, 2>, 9> kNinths = {{{0, 4096},
                                                            {2633, 3138},
                                                            {4034, 711},
                                                            {3547, -2048},
                                                            {1401, -3849},
                                                            {-1401, -3849},
                                                            {-3547, -2048},
                                                            {-4034, 711},
                                                            {-2633, 3138}}};

}  // namespace

void Painter::Run(const std::vector<Statement>& steps)
{
    // Top-level steps have no offset, no rebound colours and depth 0.
    const Scope top;
    for (const Statement& s : steps) Step(s, top);
}

Rgb Painter::Colour(const Token& t, const Scope& scope, const Where& where) const
{
    // Names bound by an enclosing `use` take precedence over the description's colours and over
    // literal values.
    const auto bound = scope.bindings.find(t.text);
    if (bound != scope.bindings.end()) return bound->second;
    return ParseColour(t.text, m_d.colours, where);
}

void Painter::Step(const Statement& s, const Scope& scope)
{
    const std::string& k = s.keyword;
    const Where& w = s.where;
    // The offsets from enclosing uses are in fixed units. They move positions only; sizes and
    // radii are never offset.
    const int64_t dx = scope.dx, dy = scope.dy;
    // These four parse their arguments themselves (name=value tokens, a style or option names), so
    // they return before the Args below is built with an empty option list.
    if (k == "use") return Use(s, scope);
    if (k == "button") return Button(s, scope);
    if (k == "spinner") return Spinner(s, scope);
    if (k == "text") return Text(s, scope);

    Args a(s, {});
    if (k == "fill") {
        a.Expect(1, 1);
        const Rgb c = Colour(a.At(0), scope, w);
        // Fill writes every pixel with Set instead of blending through Cover. It ignores the
        // offset and the matte, and it may overwrite the magenta background.
        for (int y = 0; y < m_canvas.Height(); ++y)
            for (int x = 0; x < m_canvas.Width(); ++x) m_canvas.Set(x, y, c);
    } else if (k == "matte") {
        a.Expect(1, 1);
        if (a.At(0).text == "none")
            m_canvas.SetMatte(std::nullopt);
        else {
            const Rgb c = Colour(a.At(0), scope, w);
            // A key matte would blend edges with the very colour that is left out.
            if (c == kKey) Fail(w, "the matte is what keyed pixels are blended with: it cannot be the key");
            m_canvas.SetMatte(c);
        }
    } else if (k == "rect") {
        a.Expect(5, 5);
        // A rectangle is a rounded rectangle of radius 0.
        FillShape(m_canvas, RoundRect(a.Fixed(0) + dx, a.Fixed(1) + dy, a.Fixed(2), a.Fixed(3), 0),
                  Solid(Colour(a.At(4), scope, w)));
    } else if (k == "vgrad") {
        a.Expect(6, 6);
        // The gradient runs over the box's own rows from its offset top, so it moves with the
        // shape.
        FillShape(m_canvas, RoundRect(a.Fixed(0) + dx, a.Fixed(1) + dy, a.Fixed(2), a.Fixed(3), 0),
                  Vertical(a.Fixed(1) + dy, a.Fixed(3), Colour(a.At(4), scope, w), Colour(a.At(5), scope, w)));
    } else if (k == "round") {
        a.Expect(6, 6);
        FillShape(m_canvas, RoundRect(a.Fixed(0) + dx, a.Fixed(1) + dy, a.Fixed(2), a.Fixed(3), a.Fixed(4)),
                  Solid(Colour(a.At(5), scope, w)));
    } else if (k == "roundgrad") {
        a.Expect(7, 7);
        FillShape(m_canvas, RoundRect(a.Fixed(0) + dx, a.Fixed(1) + dy, a.Fixed(2), a.Fixed(3), a.Fixed(4)),
                  Vertical(a.Fixed(1) + dy, a.Fixed(3), Colour(a.At(5), scope, w), Colour(a.At(6), scope, w)));
    } else if (k == "frame") {
        a.Expect(7, 7);
        FillShape(m_canvas,
                  RoundFrame(a.Fixed(0) + dx, a.Fixed(1) + dy, a.Fixed(2), a.Fixed(3), a.Fixed(4), a.Fixed(5)),
                  Solid(Colour(a.At(6), scope, w)));
    } else if (k == "disc") {
        a.Expect(4, 4);
        FillShape(m_canvas, Annulus({a.Fixed(0) + dx, a.Fixed(1) + dy}, a.Fixed(2), 0),
                  Solid(Colour(a.At(3), scope, w)));
    } else if (k == "ring") {
        a.Expect(5, 5);
        const int64_t r = a.Fixed(2);
        // The inner radius is r minus the width. A width greater than r is clamped by Annulus to
        // an inner radius of 0, which gives a full disc.
        FillShape(m_canvas, Annulus({a.Fixed(0) + dx, a.Fixed(1) + dy}, r, r - a.Fixed(3)),
                  Solid(Colour(a.At(4), scope, w)));
    } else if (k == "arc") {
        a.Expect(6, 6);
        bool half = false;
        const Facing facing = ParseFacing(a.At(4).text, half, w);
        const int64_t r = a.Fixed(2);
        FillShape(m_canvas, Annulus({a.Fixed(0) + dx, a.Fixed(1) + dy}, r, r - a.Fixed(3), facing, half),
                  Solid(Colour(a.At(5), scope, w)));
    } else if (k == "poly") {
        // The colour plus x y pairs makes an odd count, and three corners need at least 7 values.
        if (a.Count() < 7 || a.Count() % 2 == 0) Fail(w, "\"poly\" takes a colour and at least three x y corners");
        std::vector<Point> points;
        for (std::size_t i = 1; i + 1 < a.Count(); i += 2) points.push_back({a.Fixed(i) + dx, a.Fixed(i + 1) + dy});
        FillShape(m_canvas, Polygon(std::move(points)), Solid(Colour(a.At(0), scope, w)));
    } else if (k == "line") {
        a.Expect(6, 6);
        // WIDTH is the full stroke width; Capsule keeps half of it.
        FillShape(m_canvas, Capsule({a.Fixed(0) + dx, a.Fixed(1) + dy}, {a.Fixed(2) + dx, a.Fixed(3) + dy}, a.Fixed(4)),
                  Solid(Colour(a.At(5), scope, w)));
    } else {
        Fail(w, "\"" + k + "\" is no drawing step");
    }
}

void Painter::Use(const Statement& s, const Scope& scope)
{
    const Where& w = s.where;
    Scope inner = scope;
    // Bindings are resolved in the caller's scope, so fg=bg takes bg as the enclosing use bound
    // it.
    for (const Token& t : s.tokens)
        if (!t.key.empty()) inner.bindings[t.key] = Colour(t, scope, w);
    std::vector<const Token*> positional;
    for (const Token& t : s.tokens)
        if (t.key.empty()) positional.push_back(&t);
    // Name=colour tokens are excluded above, so only the part name and an optional x y are left.
    if (positional.size() != 1 && positional.size() != 3) Fail(w, "\"use\" takes a part and, if moved, x y");
    const auto part = m_d.parts.find(positional[0]->text);
    if (part == m_d.parts.end()) Fail(w, "unknown part \"" + positional[0]->text + "\"");
    // Offsets add to the caller's, so nested parts move together.
    if (positional.size() == 3) {
        inner.dx += ParseFixed(positional[1]->text, w);
        inner.dy += ParseFixed(positional[2]->text, w);
    }
    // The depth counts nested uses, and the 17th level fails. A part that uses itself stops here
    // instead of recursing without end.
    if (++inner.depth > 16) Fail(w, "parts use each other more than 16 deep (a part that uses itself?)");
    for (const Statement& step : part->second.steps) Step(step, inner);
}

void Painter::Button(const Statement& s, const Scope& scope)
{
    Args a(s, {});
    a.Expect(2, 2);
    const Where& w = s.where;
    const auto style = m_d.styles.find(a.At(0).text);
    if (style == m_d.styles.end()) Fail(w, "unknown style \"" + a.At(0).text + "\"");
    static const std::set<std::string> kKeys = {"radius", "top",  "bottom", "edge",  "edgewidth",
                                                "ink",    "size", "weight", "shift", "face"};
    std::map<std::string, std::string> v = style->second.values;
    // The style is validated each time a button uses it, against the only settings read below.
    for (const auto& [key, value] : v)
        if (!kKeys.count(key)) Fail(style->second.where, "a button style has no setting \"" + key + "\"");
    for (const char* required : {"top", "bottom", "ink"})
        if (!v.count(required)) Fail(style->second.where, std::string("a button style needs \"") + required + "\"");
    auto number = [&](const char* key, const char* fallback) {
        const auto found = v.find(key);
        return ParseFixed(found == v.end() ? fallback : found->second, style->second.where);
    };
    // Style values go through Colour as tokens, so `use` bindings can rebind a button's colours
    // too.
    auto colour = [&](const std::string& key) {
        return Colour(Token{"", v.at(key), false}, scope, style->second.where);
    };

    const int64_t x = scope.dx, y = scope.dy;
    // The button fills the whole canvas, shifted only by the scope's offset.
    const int64_t width = Whole(m_canvas.Width()), height = Whole(m_canvas.Height());
    const int64_t radius = number("radius", "0");
    FillShape(m_canvas, RoundRect(x, y, width, height, radius), Vertical(y, height, colour("top"), colour("bottom")));
    const int64_t edge = number("edgewidth", "0");
    if (edge > 0) {
        if (!v.count("edge")) Fail(style->second.where, "a button style with an edge width needs \"edge\"");
        FillShape(m_canvas, RoundFrame(x, y, width, height, radius, edge), Solid(colour("edge")));
    }
    std::map<std::string, std::string> look;
    // Only size, weight and face are passed on; a style has no align, so labels keep the default
    // alignment.
    for (const char* key : {"size", "weight", "face"})
        if (v.count(key)) look[key] = v.at(key);
    const int shift = ParseInt(v.count("shift") ? v.at("shift") : "0", style->second.where);
    if (shift < -100 || shift > 100) Fail(style->second.where, "a label shift lies within -100..100");
    // DrawLabel places text on whole pixels. These checks keep the int conversion and the added
    // shift in range.
    if (x % kSub != 0 || y % kSub != 0) Fail(w, "a button label must lie on whole pixels");
    if (x / kSub < -4000 || x / kSub > 4000 || y / kSub < -4000 || y / kSub > 4000) Fail(w, "button moved too far");
    DrawLabel(w, static_cast<int>(x / kSub), static_cast<int>(y / kSub) + shift, m_canvas.Width(), m_canvas.Height(),
              colour("ink"), a.At(1).text, look);
}

void Painter::Spinner(const Statement& s, const Scope& scope)
{
    Args a(s, {});
    a.Expect(7, 7);
    const Where& w = s.where;
    const int64_t cx = a.Fixed(0) + scope.dx, cy = a.Fixed(1) + scope.dy, r = a.Fixed(2), dot = a.Fixed(3);
    const int frame = a.Int(4);
    if (frame < 0 || frame > 8) Fail(w, "a wait frame is 0 to 8");
    const Rgb head = Colour(a.At(5), scope, w), tail = Colour(a.At(6), scope, w);
    for (int k = 0; k < 9; ++k) {
        // Dots behind the head fade towards the tail colour and shrink a little.
        const int behind = (frame - k + 9) % 9;
        // The weight runs from 0 for the head to 255 for the dot 8 behind; 4 behind gives 127.
        const Rgb colour = Blend(tail, head, behind * 255 / 8);
        // The size shrinks by behind/24 of the dot: a dot of 48 units is 32 at 8 behind.
        const int64_t size = dot - dot * behind / 24;
        // y is subtracted because the table's cosine points up, while canvas rows grow downward;
        // entry 0 lands straight above the centre.
        const Point centre{cx + r * kNinths[static_cast<std::size_t>(k)][0] / 4096,
                           cy - r * kNinths[static_cast<std::size_t>(k)][1] / 4096};
        FillShape(m_canvas, Annulus(centre, size, 0), Solid(colour));
    }
}

void Painter::Text(const Statement& s, const Scope& scope)
{
    Args a(s, {"size", "weight", "align", "face"});
    a.Expect(6, 6);
    const Where& w = s.where;
    // Labels are drawn on whole pixels, so an offset with a fraction is refused rather than
    // rounded.
    if (scope.dx % kSub != 0 || scope.dy % kSub != 0) Fail(w, "text must be moved by whole pixels");
    for (std::size_t i = 0; i < 4; ++i)
        if (a.Int(i) < -4000 || a.Int(i) > 4000) Fail(w, "a text box lies within -4000..4000");
    if (scope.dx / kSub < -4000 || scope.dx / kSub > 4000 || scope.dy / kSub < -4000 || scope.dy / kSub > 4000)
        Fail(w, "text moved too far");
    const int x = a.Int(0) + static_cast<int>(scope.dx / kSub), y = a.Int(1) + static_cast<int>(scope.dy / kSub);
    // Options given on the step (size, weight, align, face) become the label's look.
    DrawLabel(w, x, y, a.Int(2), a.Int(3), Colour(a.At(4), scope, w), a.At(5).text, a.Options());
}

void Painter::DrawLabel(const Where& where, int x, int y, int w, int h, Rgb colour, const std::string& utf8,
                        const std::map<std::string, std::string>& look)
{
    // Starts from TextLook's defaults; only the keys given override them.
    TextLook l;
    for (const auto& [key, value] : look) {
        if (key == "size")
            l.size = ParseInt(value, where);
        else if (key == "weight") {
            if (value != "bold" && value != "regular") Fail(where, "weight is bold or regular");
            l.bold = value == "bold";
        } else if (key == "align") {
            if (value == "left")
                l.align = Align::Left;
            else if (value == "center")
                l.align = Align::Center;
            else if (value == "right")
                l.align = Align::Right;
            else
                Fail(where, "align is left, center or right");
        } else if (key == "face") {
            l.face = ToUtf16(value);
        }
    }
    // Key-coloured text would turn transparent on the unit.
    if (colour == kKey) Fail(where, "text cannot be drawn in the key colour");
    TextMask mask;
    try {
        mask = RenderText(ToUtf16(utf8), w, h, l);
    } catch (const std::runtime_error& e) {
        // Rendering errors, such as text too wide for its box, are reported at the step's line.
        Fail(where, e.what());
    }
    // Each mask value is the coverage of one pixel, stored in rows of mask.width, and is blended
    // at the box's top-left offset.
    for (int row = 0; row < mask.height; ++row)
        for (int col = 0; col < mask.width; ++col)
            m_canvas.Cover(x + col, y + row, colour,
                           mask.coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(mask.width) +
                                         static_cast<std::size_t>(col)]);
}

}  // namespace oz::skins
