#include "game/starfield.h"

#include "platform/kit.h"

StarSlots StarPool;

namespace {

struct StarColour {
  int red;
  int green;
  int blue;
};

constexpr StarColour kStarColours[7] = {
    {164, 193, 255}, {193, 0, 0},     {0, 0, 152},  {53, 138, 179},
    {152, 84, 1},    {193, 114, 114}, {1, 127, 53},
};

struct StarDraw {
  int32_t row;
  int32_t speed;
  int32_t colour;
  bool made;
};

// Always all four draws, in this order, whether or not a star comes of
// them: the kit's random sequence must advance the same way every frame.
StarDraw DrawStarProperties() {
  StarDraw draw;
  draw.row = GetRandomInt(kScreenHeight - 1);
  draw.speed = GetRandomInt(2) + 1;
  const StarColour& c = kStarColours[GetRandomInt(6)];
  draw.colour = static_cast<int32_t>(MakeColor(c.red, c.green, c.blue));
  draw.made = GetRandomInt(3) == 0;
  return draw;
}

// The lowest free slot at or after `from`, given that every slot below
// `from` is live; kStarPoolSize when none is free.
int32_t LowestFreeSlot(int32_t from) {
  int32_t slot = from;
  while (slot < StarPool.liveEnd && StarPool.stars[slot].inUse) ++slot;
  return slot;
}

void PlaceStar(int32_t slot, int32_t x, const StarDraw& draw) {
  if (slot >= kStarPoolSize) return;  // every slot is live: no star
  Star& star = StarPool.stars[slot];
  star.inUse = 1;
  star.x = x;
  star.y = draw.row;
  star.colour = draw.colour;
  star.speed = draw.speed;
  if (slot >= StarPool.liveEnd) StarPool.liveEnd = slot + 1;
}

}  // namespace

void InitStarField() {
  for (int32_t slot = 0; slot < StarPool.liveEnd; ++slot) StarPool.stars[slot].inUse = 0;
  StarPool.liveEnd = 0;
  for (int32_t column = 0; column < kScreenWidth; ++column) {
    const StarDraw draw = DrawStarProperties();
    if (draw.made) PlaceStar(LowestFreeSlot(0), column, draw);
  }
}

// One walk moves the stars and finds both the new bound and the lowest
// free slot, where this frame's star (if any) goes.
void UpdateStarField() {
  int32_t lastLive = -1;
  int32_t firstFree = -1;
  for (int32_t slot = 0; slot < StarPool.liveEnd; ++slot) {
    Star& star = StarPool.stars[slot];
    if (star.inUse) {
      star.x -= star.speed;
      if (star.x < 0) star.inUse = 0;
    }
    if (star.inUse) {
      lastLive = slot;
    } else if (firstFree < 0) {
      firstFree = slot;
    }
  }
  const int32_t walked = StarPool.liveEnd;
  StarPool.liveEnd = lastLive + 1;
  const StarDraw draw = DrawStarProperties();
  if (draw.made) PlaceStar(firstFree >= 0 ? firstFree : walked, kScreenWidth, draw);
}

void DrawStarField() {
  for (int32_t slot = 0; slot < StarPool.liveEnd; ++slot) {
    const Star& star = StarPool.stars[slot];
    if (star.inUse) DrawPixel(star.x, star.y, static_cast<uint32_t>(star.colour));
  }
}
