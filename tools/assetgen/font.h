// The game's pixel font: one 5x7 glyph set, drawn at 5x7 for the small
// labels and stretched to 10x10 (and larger) for messages, digits and menus.
#pragma once

#include <string>

#include "tools/assetgen/canvas.h"

namespace assetgen {

// The 5x7 glyph of a character, row-major, '#' set; nullptr when the font
// has no glyph for it (lower case is drawn as upper case).
const char* Glyph(char ch);

// How glyph rows and columns grow when the font is drawn larger: a row of
// the 5x7 grid becomes rowHeights[r] pixel rows, a column colWidths[c]
// pixel columns.
struct FontScale {
  int colWidths[5];
  int rowHeights[7];
  int CellWidth() const;
  int CellHeight() const;
};
extern const FontScale kSmall;   // 5x7
extern const FontScale kMedium;  // 10x10: the message and digit size
extern const FontScale kLarge;   // 10x14: the menu size

// The fill of a glyph pixel at (x, y) of the cell, with the cell's size.
struct TextPaint {
  Rgb top, bottom;  // vertical gradient over the cell
};

// Draws text with its cell's top-left at (x, y); spacing pixels between
// cells, spaceWidth for a blank. Returns the width drawn.
int DrawText(Canvas& c, int x, int y, const std::string& text, const FontScale& scale, int spacing,
             int spaceWidth, const TextPaint& paint);
int TextWidth(const std::string& text, const FontScale& scale, int spacing, int spaceWidth);

// Draws text centred in a box of the canvas, narrowing the gaps (spaces
// first, then letter spacing) until it fits.
void DrawTextFitted(Canvas& c, int boxX, int boxY, int boxW, const std::string& text,
                    const FontScale& scale, int spacing, int spaceWidth, const TextPaint& paint);

}  // namespace assetgen
