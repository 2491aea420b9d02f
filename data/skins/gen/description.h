// A program's skin description as read from its text file (the format is documented in
// main.cpp): colours, button styles, parts, pictures with their drawing steps, and templates.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "canvas.h"

namespace oz::skins {

// Every problem of a description: the message names the file and line.
class DescriptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Where {
    std::string file;
    int line = 0;
};

[[noreturn]] void Fail(const Where& where, const std::string& message);

struct Token {
    std::string key;   // the name before '=', empty for a plain word
    std::string text;  // the word, or the value after '='
    bool quoted = false;
};

struct Statement {
    Where where;
    std::string keyword;
    std::vector<Token> tokens;
};

struct Style {
    Where where;
    std::map<std::string, std::string> values;
};

struct PartDef {
    Where where;
    std::vector<Statement> steps;
};

struct PictureDef {
    Where where;
    std::string name;  // relative to the program folder, with '\' between folders
    int width = 0;
    int height = 0;
    bool keyed = false;
    bool jpeg = false;  // written as JPEG (the name ends in .jpg), else as .bmp
    std::vector<Statement> steps;
};

struct TemplateDef {
    Where where;
    std::string name;
    std::vector<Statement> lines;
};

struct Description {
    std::string source;
    Where folderWhere;
    std::string folder;  // the program's folder under "\NAND Flash\skin\"
    std::map<std::string, Rgb> colours;
    std::map<std::string, Style> styles;
    std::map<std::string, PartDef> parts;
    std::vector<PictureDef> pictures;
    std::vector<TemplateDef> templates;
};

// Splits one line into tokens; throws DescriptionError for an unterminated quote.
std::vector<Token> Tokenize(std::string_view line, const Where& where);

// Reads "#RRGGBB", "key", or a name defined before.
Rgb ParseColour(const std::string& text, const std::map<std::string, Rgb>& colours, const Where& where);

// A decimal number ("12", "-3.5", "0.25") in sixteenths of a pixel, rounded to the nearest.
int64_t ParseFixed(const std::string& text, const Where& where);
int ParseInt(const std::string& text, const Where& where);

Description ParseDescriptionFile(const std::filesystem::path& file);
// `name` is used in messages; includes are looked for in `includeFolder`.
Description ParseDescriptionText(std::string_view text, const std::string& name,
                                 const std::filesystem::path& includeFolder);

}  // namespace oz::skins
