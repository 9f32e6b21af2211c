// Single-pixel stars drifting right to left behind every screen.
#pragma once

#include <cstdint>

struct Star {
  int32_t inUse;
  int32_t x;
  int32_t y;
  int32_t colour;
  int32_t speed;
};

constexpr int kStarPoolSize = 480 * 272;
extern Star StarPool[kStarPoolSize];

void InitStarField();
void UpdateStarField();
void DrawStarField();
