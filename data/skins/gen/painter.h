// Carries out a picture's drawing steps on its canvas.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "canvas.h"
#include "description.h"

namespace oz::skins {

class Painter {
public:
    // Holds references only: the description and the canvas must outlive the painter.
    Painter(const Description& description, Canvas& canvas) : m_d(description), m_canvas(canvas) {}

    // Throws DescriptionError naming the step's line.
    void Run(const std::vector<Statement>& steps);

private:
    // The state that `use` hands down: the offset in fixed units, colour names rebound, and the
    // nesting depth. Each use copies it, so changes apply only inside that part.
    struct Scope {
        int64_t dx = 0;
        int64_t dy = 0;
        std::map<std::string, Rgb> bindings;
        int depth = 0;
    };

    void Step(const Statement& s, const Scope& scope);
    void Use(const Statement& s, const Scope& scope);
    void Button(const Statement& s, const Scope& scope);
    void Spinner(const Statement& s, const Scope& scope);
    void Text(const Statement& s, const Scope& scope);
    void DrawLabel(const Where& where, int x, int y, int w, int h, Rgb colour, const std::string& utf8,
                   const std::map<std::string, std::string>& look);

    // Looks in the scope's bindings before the description's colours.
    Rgb Colour(const Token& t, const Scope& scope, const Where& where) const;

    const Description& m_d;
    Canvas& m_canvas;
};

}  // namespace oz::skins
