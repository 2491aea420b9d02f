// ozskingen: makes the unit's skins — templates, pictures and region files — from readable
// descriptions, each writing into one program folder, and writes them below a folder that stands
// for "\NAND Flash\skin\" on the unit. Several descriptions may write into one folder; a file
// that two of them make must come out the same from both.
//
//     ozskingen --out DIR DESCRIPTION.skin...
//
// Exit status 0 when every file was written, 1 for a fault in a description (the message names
// the file and line; nothing is written), 2 for a bad command line, 3 when writing failed.
//
// The description format
// ----------------------
// UTF-8 text, one statement a line. A line whose first non-blank character is '#' is a comment;
// blank lines are ignored. A statement is a keyword followed by values separated by blanks.
// A value is a word, or "quoted text" (a quote inside is written ""), or name=value where the
// value may be quoted. Numbers are decimal; geometry may have decimals (kept to 1/16 pixel).
// Colours are #RRGGBB, a name defined by `colour`, or `key`: the magenta (#FF00FF) that every
// keyed copy leaves out.
//
// Top-level statements (each also ends the picture, part or template before it):
//   include FILE            reads FILE (relative to this file) as if it stood here
//   folder NAME             the program folder, "\NAND Flash\skin\NAME\"; once per description
//   colour NAME VALUE       names a colour
//   style NAME k=v...       a button look, for the `button` step: top= bottom= (fill, a vertical
//                           gradient) ink= (label colour) and optionally radius= edge= edgewidth=
//                           size= (label cell height) weight=bold|regular face= shift= (label
//                           moved down, for a pressed look)
//   part NAME               drawing steps to reuse with `use`
//   picture NAME W H [keyed]
//                           a W × H picture at NAME (below the program folder, '\' between
//                           folders, ending in .bmp or .jpg), drawn by the steps that follow. It
//                           starts all magenta; a picture that keeps any magenta must say
//                           `keyed`. A .jpg is written as JPEG at a fixed quality and is never
//                           keyed
//   template NAME           a skin template (NAME ends in .tpl or .TPL) made of the lines that
//                           follow
//
// Drawing steps (in pictures and parts; x y w h give a box, cx cy a centre, r a radius):
//   fill C                  the whole picture
//   matte C | matte none    what shapes drawn over magenta are blended with at their edges:
//                           the colour the picture will be drawn on. Without a matte such edges
//                           are hard, so no mix of magenta and a colour ever appears
//   rect X Y W H C          vgrad X Y W H TOP BOTTOM
//   round X Y W H R C       roundgrad X Y W H R TOP BOTTOM
//   frame X Y W H R WIDTH C          a rounded border WIDTH thick, inside the box
//   disc CX CY R C          ring CX CY R WIDTH C
//   arc CX CY R WIDTH DIR C          the quarter of a ring facing DIR (right, left, up, down),
//                                    or its half with DIR-half (right-half, ...)
//   line X1 Y1 X2 Y2 WIDTH C         a stroke with round ends
//   poly C X1 Y1 X2 Y2 X3 Y3 ...     a filled polygon
//   text X Y W H C "TEXT" [size=N] [weight=bold|regular] [align=left|center|right] [face=F]
//                           one line centred vertically in the box (default 20 px, bold,
//                           centred, face 굴림); text wider than its box is an error
//   use PART [DX DY] [NAME=C...]     the part's steps, moved, with colour names rebound
//   button STYLE "LABEL"    the whole picture as a button of that style
//   spinner CX CY R DOT FRAME HEAD TAIL
//                           nine dots on a circle, the one at FRAME (0..8, clockwise from the
//                           top) in HEAD, the ones behind it fading towards TAIL
// Everything is anti-aliased on an integer grid, so the pictures are the same on every machine.
//
// Template lines (in the order they appear; the paper line first):
//   paper W H C [region] [back=PICTURE] [pressed=PICTURE]
//                           C is the colour where no background is; `region` writes
//                           "<back>.rgn", the background's pixels that are not magenta
//   button ID X Y W H [normal=P] [pushed=P] [gray=P] [move=P] [lucid=N] [title="T"]
//                     [text="T"] [colour=C]     lucid 1 (keyed on the background) by default
//   custom ID X Y W H [type=N]
//   slider ID X Y W H [vertical] [track=P] [thumb=P] [thumblength=N] [title="T"]
//   listbox ID X Y W H [ink=C] [back=C] [selink=C] [selback=C] [face=F] [height=N]
//                      [normal=P] [selected=P] [title="T"]
// Pictures named in a template must be made by the same description, in the control's size
// (the paper's for backgrounds); "\n" in a title is a line break. Templates are written as the
// unit reads them: UTF-16LE without a byte-order mark, CR LF after every line, whole numbers,
// and ':', ';', ',' and line breaks in titles as \colon, \semicolon, \comma and \newline.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "generator.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: ozskingen --out DIR DESCRIPTION.skin...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string out;
    std::vector<std::string> descriptions;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (!arg.empty() && arg[0] == '-')
            return Usage();
        else
            descriptions.push_back(arg);
    }
    if (out.empty() || descriptions.empty()) return Usage();

    oz::skins::MergedFiles files;
    try {
        for (const std::string& file : descriptions)
            oz::skins::Merge(files, oz::skins::BuildSkin(oz::skins::ParseDescriptionFile(file)), file);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ozskingen: %s\n", e.what());
        return 1;
    }
    try {
        oz::skins::WriteFiles(files.files, out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ozskingen: %s\n", e.what());
        return 3;
    }
    return 0;
}
