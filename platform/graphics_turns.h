// Turned draws made cheap without changing a pixel: the cosine and sine of
// whole-degree angles from a table, and the pixels of repeated unclipped
// turned draws kept and copied. Both are switched by kitimpl::UseTurnTable
// and kitimpl::KeepTurnedSprites (kit_local.h), for the tests that compare
// them with plain computation.
#pragma once

#include <cstdint>

#include "platform/graphics_raster.h"

namespace kitimpl {

struct Turn {
  double c, s;
};

// The table's cosine and sine when `angle` is, bit for bit, a whole number
// of degrees times the radians per degree the game draws with; else
// nullptr, and the caller computes them.
const Turn* TabledTurn(double angle);

// An unclipped turned draw: the image, its switches, and its box from the
// draw's (x, y). Its pixels depend on nothing else.
struct TurnedDraw {
  const Image* image;
  int handle;
  bool transparent, mirror;
  int boxX, boxY, boxW, boxH;
  double angle, scale;
};

// Draws `draw` from its kept pixels (keeping them first if need be), with
// the box's first pixel at `origin` in a picture `stride` words wide,
// shaded by `tint` unless `fullBrightness`. False when the draw cannot be
// kept: the caller maps it pixel by pixel.
bool DrawKeptTurn(const TurnedDraw& draw, const AffineMap& map, uint32_t* origin, int stride, const Tint& tint,
                  bool fullBrightness);

// Forgets every kept sprite (the image handles are about to name other
// images) and writes their memory through, so that its page faults land at
// the kit's start rather than in the frame a full field first appears.
void ResetTurnedSprites();

}  // namespace kitimpl
