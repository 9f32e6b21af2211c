// The stage panels behind the field, pulsing out of step, and the bars over
// the HUD: the boss's health and the boxes of lives and bombs.
#include <cstdint>

#include "field/field.h"
#include "game/assets.h"
#include "game/flow.h"
#include "game/hud.h"
#include "game/match.h"
#include "platform/kit.h"

PanelPulse PanelAnimation[kStagePanels];

namespace {

// The offset moves one pixel every second drawn frame between 0 and 8, so
// a panel breathes on a 33-frame cycle.
constexpr int32_t kPulseLargest = 8;
constexpr int32_t kPulseTicks = 1;  // the ticks counted before the offset moves

// The panels' rectangles at offset 0. The DJ's two widen by the offset to
// the left and top and by twice it to the right and bottom; the pilot's
// stays in the screen's bottom-left corner and grows up and to the right.
struct Rect {
  int32_t left, top, right, bottom;
};
constexpr Rect kDjSetRect = {220, 130, 360, 256};
constexpr Rect kDjPlayerRect = {260, 20, 476, 182};
constexpr int32_t kGamePlayerTop = 152;
constexpr int32_t kGamePlayerRight = 140;

// The health bar: a grey scale of 500 hit points over 77 columns, and the
// white part of what is left, shrinking from the left to one column.
constexpr int32_t kHealthLeft = 395;
constexpr int32_t kHealthRight = 472;
constexpr int32_t kHealthTop = 20;
constexpr int32_t kHealthBottom = 27;
constexpr int32_t kHealthColumns = kHealthRight - kHealthLeft;  // 77
constexpr int32_t kHealthLastColumn = kHealthRight - 1;         // 471

// Lives: columns of boxes from the top; bombs: a row from the left.
constexpr int32_t kBoxWidth = 25;
constexpr int32_t kBoxHeight = 7;
constexpr int32_t kShipLivesX = 175;
constexpr int32_t kBossLivesX = 280;
constexpr int32_t kLivesTop = 8;
constexpr int32_t kLivesPitch = 9;
constexpr int32_t kBombsLeft = 36;
constexpr int32_t kBombsY = 8;
constexpr int32_t kBombsPitch = 27;

constexpr int kWhite = 255;
constexpr int kGrey = 128;

constexpr PanelPulse kPulseAtReset[kStagePanels] = {
    {1, 0, 0, 0, 0},  // dj_player growing from 0
    {1, 0, 1, 1, 0},  // dj_set growing from 1
    {0, 1, 8, 8, 0},  // game_player shrinking from 8
};

// One step of a drawn panel's pulse; the offset after it.
int32_t StepPulse(PanelPulse& pulse) {
  if (pulse.growing == 1) {
    if (++pulse.ticks > kPulseTicks) {
      pulse.ticks = 0;
      if (++pulse.offset > kPulseLargest) {
        pulse.offset = kPulseLargest;
        pulse.growing = 0;
        pulse.shrinking = 1;
      }
    }
  }
  if (pulse.shrinking == 1) {
    if (++pulse.ticks > kPulseTicks) {
      pulse.ticks = 0;
      if (--pulse.offset == 0) {
        pulse.shrinking = 0;
        pulse.growing = 1;
      }
    }
  }
  pulse.drawnOffset = pulse.offset;
  return pulse.offset;
}

void DrawDjPanel(int panel, const Rect& rect) {
  const int32_t o = StepPulse(PanelAnimation[panel]);
  const int32_t left = rect.left - o, top = rect.top - o;
  const int32_t right = rect.right + 2 * o, bottom = rect.bottom + 2 * o;
  DrawModiGraph(left, top, right, top, right, bottom, left, bottom, StagePanelImages[panel], 1);
}

void DrawBox(int32_t x, int32_t y, uint32_t colour) {
  DrawRectangle(x, y, x + kBoxWidth, y + kBoxHeight, colour, 0);
}

}  // namespace

void ResetPanelAnimation() {
  for (int i = 0; i < kStagePanels; ++i) PanelAnimation[i] = kPulseAtReset[i];
}

void DrawStagePanels() {
  if (BossLives > 0) {
    DrawDjPanel(kPanelDjSet, kDjSetRect);
    DrawDjPanel(kPanelDjPlayer, kDjPlayerRect);
  }
  if (ShipIsFlown(CurrentMode) && ShipLives > 0) {
    const int32_t o = StepPulse(PanelAnimation[kPanelGamePlayer]);
    const int32_t top = kGamePlayerTop - o, right = kGamePlayerRight + o;
    DrawModiGraph(0, top, right, top, right, kScreenHeight, 0, kScreenHeight,
                  StagePanelImages[kPanelGamePlayer], 1);
  }
}

void DrawBossHealthBar() {
  const int32_t hp = FieldPool[kBossSlot].hitPoints;
  int32_t left = kHealthLastColumn;
  if (hp > 0) {
    // In 64 bits: hit points are at most 500, but the product must never
    // overflow whatever the slot holds.
    const int64_t columns = int64_t{hp} * kHealthColumns / kBossFullHitPoints;
    const int64_t edge = kHealthRight - columns;
    left = edge >= kHealthRight ? kHealthLastColumn : static_cast<int32_t>(edge);
  }
  const uint32_t white = MakeColor(kWhite, kWhite, kWhite);
  const uint32_t grey = MakeColor(kGrey, kGrey, kGrey);
  DrawRectangle(kHealthLeft, kHealthTop, kHealthRight, kHealthBottom, grey, 0);
  DrawRectangle(left, kHealthTop, kHealthRight, kHealthBottom, white, 0);
}

void DrawLivesAndBombs() {
  const uint32_t white = MakeColor(kWhite, kWhite, kWhite);
  for (int32_t i = 0; i < ShipLives; ++i) DrawBox(kShipLivesX, kLivesTop + kLivesPitch * i, white);
  if (CurrentMode != shooting_lp) {
    for (int32_t i = 0; i < BossLives; ++i) DrawBox(kBossLivesX, kLivesTop + kLivesPitch * i, white);
  }
  for (int32_t i = 0; i < Bombs; ++i) DrawBox(kBombsLeft + kBombsPitch * i, kBombsY, white);
}
