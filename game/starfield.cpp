#include "game/starfield.h"

#include "platform/kit.h"

Star StarPool[kStarPoolSize];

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

void PlaceStar(int32_t x, const StarDraw& draw) {
  for (Star& star : StarPool) {
    if (!star.inUse) {
      star.inUse = 1;
      star.x = x;
      star.y = draw.row;
      star.colour = draw.colour;
      star.speed = draw.speed;
      return;
    }
  }
}

// The walks below look at whole groups of slots at a time: live stars
// gather in the lowest slots, so nearly every group is free and is passed
// over with one test instead of one per slot.
constexpr int kGroup = 4;
static_assert(kStarPoolSize % kGroup == 0);

bool GroupIsFree(const Star* group) {
  return (group[0].inUse | group[1].inUse | group[2].inUse | group[3].inUse) == 0;
}

}  // namespace

void InitStarField() {
  for (Star& star : StarPool) star.inUse = 0;
  for (int32_t column = 0; column < kScreenWidth; ++column) {
    const StarDraw draw = DrawStarProperties();
    if (draw.made) PlaceStar(column, draw);
  }
}

void UpdateStarField() {
  for (Star* group = StarPool; group != StarPool + kStarPoolSize; group += kGroup) {
    if (GroupIsFree(group)) continue;
    for (int i = 0; i < kGroup; ++i) {
      Star& star = group[i];
      if (star.inUse) {
        star.x -= star.speed;
        if (star.x < 0) star.inUse = 0;
      }
    }
  }
  const StarDraw draw = DrawStarProperties();
  if (draw.made) PlaceStar(kScreenWidth, draw);
}

void DrawStarField() {
  for (const Star* group = StarPool; group != StarPool + kStarPoolSize; group += kGroup) {
    if (GroupIsFree(group)) continue;
    for (int i = 0; i < kGroup; ++i) {
      const Star& star = group[i];
      if (star.inUse) DrawPixel(star.x, star.y, static_cast<uint32_t>(star.colour));
    }
  }
}
