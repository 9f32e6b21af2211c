/*
 * Draws text from one hand-drawn 5x7 glyph table. Glyph finds a character's 35-cell pattern, a
 * FontScale stretches each grid row and column into a set number of pixels, and DrawText paints
 * the set cells with a top-to-bottom gradient over the whole cell. TextWidth walks the text with
 * the same advance rule as DrawText, which lets DrawTextFitted measure the text, narrow its gaps
 * and centre it before drawing.
 */
#include "tools/assetgen/font.h"

#include <cctype>

namespace assetgen {

namespace {

// rows holds 35 characters, the 7 rows of 5 run together; the cell at row r, column c is rows[r *
// 5 + c].
struct GlyphEntry {
  char ch;
  const char* rows;  // 7 rows of 5
};

// Drawn by hand for this game: square, heavy-footed capitals that stay
// readable at 5x7 and double cleanly.
constexpr GlyphEntry kGlyphs[] = {
    {'A', ".###." "#...#" "#...#" "#####" "#...#" "#...#" "#...#"},
    {'B', "####." "#...#" "#...#" "####." "#...#" "#...#" "####."},
    {'C', ".###." "#...#" "#...." "#...." "#...." "#...#" ".###."},
    {'D', "####." "#...#" "#...#" "#...#" "#...#" "#...#" "####."},
    {'E', "#####" "#...." "#...." "####." "#...." "#...." "#####"},
    {'F', "#####" "#...." "#...." "####." "#...." "#...." "#...."},
    {'G', ".###." "#...#" "#...." "#.###" "#...#" "#...#" ".####"},
    {'H', "#...#" "#...#" "#...#" "#####" "#...#" "#...#" "#...#"},
    {'I', ".###." "..#.." "..#.." "..#.." "..#.." "..#.." ".###."},
    {'J', "..###" "...#." "...#." "...#." "#..#." "#..#." ".##.."},
    {'K', "#...#" "#..#." "#.#.." "##..." "#.#.." "#..#." "#...#"},
    {'L', "#...." "#...." "#...." "#...." "#...." "#...." "#####"},
    {'M', "#...#" "##.##" "#.#.#" "#.#.#" "#...#" "#...#" "#...#"},
    {'N', "#...#" "##..#" "#.#.#" "#..##" "#...#" "#...#" "#...#"},
    {'O', ".###." "#...#" "#...#" "#...#" "#...#" "#...#" ".###."},
    {'P', "####." "#...#" "#...#" "####." "#...." "#...." "#...."},
    {'Q', ".###." "#...#" "#...#" "#...#" "#.#.#" "#..#." ".##.#"},
    {'R', "####." "#...#" "#...#" "####." "#.#.." "#..#." "#...#"},
    {'S', ".####" "#...." "#...." ".###." "....#" "....#" "####."},
    {'T', "#####" "..#.." "..#.." "..#.." "..#.." "..#.." "..#.."},
    {'U', "#...#" "#...#" "#...#" "#...#" "#...#" "#...#" ".###."},
    {'V', "#...#" "#...#" "#...#" "#...#" "#...#" ".#.#." "..#.."},
    {'W', "#...#" "#...#" "#...#" "#.#.#" "#.#.#" "##.##" "#...#"},
    {'X', "#...#" "#...#" ".#.#." "..#.." ".#.#." "#...#" "#...#"},
    {'Y', "#...#" "#...#" ".#.#." "..#.." "..#.." "..#.." "..#.."},
    {'Z', "#####" "....#" "...#." "..#.." ".#..." "#...." "#####"},
    {'0', ".###." "#...#" "#..##" "#.#.#" "##..#" "#...#" ".###."},
    {'1', "..#.." ".##.." "..#.." "..#.." "..#.." "..#.." ".###."},
    {'2', ".###." "#...#" "....#" "...#." "..#.." ".#..." "#####"},
    {'3', "####." "....#" "....#" ".###." "....#" "....#" "####."},
    {'4', "...#." "..##." ".#.#." "#..#." "#####" "...#." "...#."},
    {'5', "#####" "#...." "####." "....#" "....#" "#...#" ".###."},
    {'6', ".###." "#...." "#...." "####." "#...#" "#...#" ".###."},
    {'7', "#####" "....#" "...#." "..#.." ".#..." ".#..." ".#..."},
    {'8', ".###." "#...#" "#...#" ".###." "#...#" "#...#" ".###."},
    {'9', ".###." "#...#" "#...#" ".####" "....#" "....#" ".###."},
    {':', "....." "..#.." "..#.." "....." "..#.." "..#.." "....."},
    {'.', "....." "....." "....." "....." "....." ".##.." ".##.."},
    {'-', "....." "....." "....." "#####" "....." "....." "....."},
    {'=', "....." "....." "#####" "....." "#####" "....." "....."},
    {'*', "....." "#...#" ".#.#." "..#.." ".#.#." "#...#" "....."},  // the times sign
    {'!', "..#.." "..#.." "..#.." "..#.." "..#.." "....." "..#.."},
    {'/', "....#" "....#" "...#." "..#.." ".#..." "#...." "#...."},
    {'<', "...#." "..##." ".###." "####." ".###." "..##." "...#."},
    {'>', ".#..." ".##.." ".###." ".####" ".###." ".##.." ".#..."},
    {'\'', "..#.." "..#.." ".#..." "....." "....." "....." "....."},
};

}  // namespace

// The cast to unsigned char keeps toupper defined for negative chars, and the scan is linear, so
// 'q' finds the 'Q' entry and a character not in the table, such as '?', gives nullptr.
const char* Glyph(char ch) {
  char up = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (const GlyphEntry& g : kGlyphs)
    if (g.ch == up) return g.rows;
  return nullptr;
}

// The sum of the column widths: 5 for kSmall, 10 for kMedium and kLarge.
int FontScale::CellWidth() const {
  int w = 0;
  for (int v : colWidths) w += v;
  return w;
}
// The sum of the row heights: 7 for kSmall, 2+1+1+2+1+1+2 = 10 for kMedium, 14 for kLarge.
int FontScale::CellHeight() const {
  int h = 0;
  for (int v : rowHeights) h += v;
  return h;
}

// The medium size doubles the columns and the three rows that carry the
// horizontal bars (top, middle, bottom), so every stroke is two pixels
// thick in a 10x10 cell.
const FontScale kSmall{{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1}};
const FontScale kMedium{{2, 2, 2, 2, 2}, {2, 1, 1, 2, 1, 1, 2}};
const FontScale kLarge{{2, 2, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2}};

// A blank counts spaceWidth and every other character, with or without a glyph, a full cell, with
// spacing only between characters; "A B" at kSmall, spacing 1, spaceWidth 3 gives 5+1+3+1+5 = 15,
// and empty text gives 0.
int TextWidth(const std::string& text, const FontScale& scale, int spacing, int spaceWidth) {
  int w = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    w += text[i] == ' ' ? spaceWidth : scale.CellWidth();
    if (i + 1 < text.size()) w += spacing;
  }
  return w;
}

int DrawText(Canvas& c, int x, int y, const std::string& text, const FontScale& scale, int spacing,
             int spaceWidth, const TextPaint& paint) {
  const int cw = scale.CellWidth(), ch = scale.CellHeight();
  int pen = x;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* g = text[i] == ' ' ? nullptr : Glyph(text[i]);
    if (g) {
      int py = y;
      for (int r = 0; r < 7; ++r) {
        for (int rr = 0; rr < scale.rowHeights[r]; ++rr, ++py) {
          int px = pen;
          for (int col = 0; col < 5; ++col) {
            for (int cc = 0; cc < scale.colWidths[col]; ++cc, ++px) {
              // Only '#' cells are painted; '.' cells leave the canvas as it was.
              if (g[r * 5 + col] != '#') continue;
              // t runs from 0 on the cell's top pixel row to 1 on its bottom row across the scaled
              // cell, whatever the glyph's shape; the guard keeps a one-row cell from dividing by
              // zero.
              double t = ch > 1 ? static_cast<double>(py - y) / (ch - 1) : 0.0;
              c.Set(px, py, Mix(paint.top, paint.bottom, t));
            }
          }
        }
      }
    }
    // The pen advances even without a glyph, so an unknown character leaves a blank full cell,
    // just as TextWidth counts it; pen - x is therefore TextWidth's result.
    pen += text[i] == ' ' ? spaceWidth : cw;
    if (i + 1 < text.size()) pen += spacing;
  }
  return pen - x;
}

// Spaces shrink first but never below spacing, then spacing falls toward 0; text still wider than
// boxW is drawn anyway.
void DrawTextFitted(Canvas& c, int boxX, int boxY, int boxW, const std::string& text,
                    const FontScale& scale, int spacing, int spaceWidth, const TextPaint& paint) {
  while (TextWidth(text, scale, spacing, spaceWidth) > boxW && spaceWidth > spacing) --spaceWidth;
  while (TextWidth(text, scale, spacing, spaceWidth) > boxW && spacing > 0) --spacing;
  int w = TextWidth(text, scale, spacing, spaceWidth);
  // Integer halving centres it: a 40-pixel box and 15-pixel text start 12 pixels in, with the odd
  // pixel going right; overwide text gets a negative offset and starts left of boxX.
  DrawText(c, boxX + (boxW - w) / 2, boxY, text, scale, spacing, spaceWidth, paint);
}

}  // namespace assetgen
