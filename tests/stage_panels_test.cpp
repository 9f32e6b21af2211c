// The stage panels' pulse and placement, the boss's health bar and the
// lives and bombs boxes, on the headless picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "field/field.h"
#include "game/flow.h"
#include "game/hud.h"
#include "game/match.h"
#include "tests/hud_fixture.h"

namespace {

using hudimages::Panel;

constexpr uint32_t kWhite = 0xffffff;
constexpr uint32_t kGrey = 0x808080;

// One whole cycle of a panel's offset, one value per drawn frame.
constexpr int32_t kCycle[33] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8,
                                8, 8, 7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1};

class StagePanels : public HudTest {
 protected:
  static void Draw() {
    ClearDrawTarget();
    DrawStagePanels();
  }
};

// From the reset the three panels run the same 33-frame cycle out of step:
// dj_player from its second 0, dj_set from its second 1, game_player from
// its second 8.
TEST_F(StagePanels, PulseRunsA33FrameCycleOutOfStep) {
  const int start[kStagePanels] = {1, 3, 18};
  for (int frame = 0; frame < 70; ++frame) {
    DrawStagePanels();
    for (int panel = 0; panel < kStagePanels; ++panel) {
      SCOPED_TRACE(testing::Message() << "frame " << frame << " panel " << panel);
      EXPECT_EQ(PanelAnimation[panel].offset, kCycle[(start[panel] + frame) % 33]);
      EXPECT_EQ(PanelAnimation[panel].drawnOffset, PanelAnimation[panel].offset);
    }
  }
}

TEST_F(StagePanels, ResetRestoresThePulse) {
  for (int frame = 0; frame < 10; ++frame) DrawStagePanels();
  ResetGameState(false);
  const PanelPulse expected[kStagePanels] = {{1, 0, 0, 0, 0}, {1, 0, 1, 1, 0}, {0, 1, 8, 8, 0}};
  for (int panel = 0; panel < kStagePanels; ++panel) {
    SCOPED_TRACE(panel);
    EXPECT_EQ(PanelAnimation[panel].growing, expected[panel].growing);
    EXPECT_EQ(PanelAnimation[panel].shrinking, expected[panel].shrinking);
    EXPECT_EQ(PanelAnimation[panel].offset, expected[panel].offset);
    EXPECT_EQ(PanelAnimation[panel].drawnOffset, expected[panel].drawnOffset);
    EXPECT_EQ(PanelAnimation[panel].ticks, expected[panel].ticks);
  }
}

struct Box {
  int left, top, right, bottom;  // right and bottom excluded
  long Area() const { return std::max(0, right - left) * static_cast<long>(std::max(0, bottom - top)); }
  Box Clipped() const { return {std::max(left, 0), std::max(top, 0), std::min(right, 480), std::min(bottom, 272)}; }
  Box Meet(const Box& o) const {
    return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
  }
};

// Each panel stretched over its rectangle at the offset of this frame, the
// DJ's two widened by o to the left and top and 2o to the right and
// bottom, the pilot's in the bottom-left corner grown by o; dj_player over
// dj_set where they meet.
TEST_F(StagePanels, PanelsCoverTheirRectanglesAtEveryOffset) {
  for (int32_t o : {0, 1, 4, 8}) {
    SCOPED_TRACE(o);
    for (PanelPulse& pulse : PanelAnimation) pulse = {1, 0, o, o, 0};  // the step keeps o
    Draw();
    const Box djSet = Box{220 - o, 130 - o, 360 + 2 * o, 256 + 2 * o}.Clipped();
    const Box djPlayer = Box{260 - o, 20 - o, 476 + 2 * o, 182 + 2 * o}.Clipped();
    const Box pilot = Box{0, 152 - o, 140 + o, 272};
    EXPECT_EQ(CountOf(Panel(kPanelDjPlayer)), djPlayer.Area());
    EXPECT_EQ(CountOf(Panel(kPanelDjSet)), djSet.Area() - djSet.Meet(djPlayer).Area());
    EXPECT_EQ(CountOf(Panel(kPanelGamePlayer)), pilot.Area());
    EXPECT_EQ(Lit(), djPlayer.Area() + djSet.Area() - djSet.Meet(djPlayer).Area() + pilot.Area());
    for (const auto& [box, colour] : {std::pair{djSet, Panel(kPanelDjSet)}, std::pair{djPlayer, Panel(kPanelDjPlayer)},
                                      std::pair{pilot, Panel(kPanelGamePlayer)}}) {
      EXPECT_EQ(CountOf(colour, box.left, box.top, box.left + 1, box.top + 1), 1) << "top-left corner";
    }
    EXPECT_EQ(At(djSet.right - 1, djSet.bottom - 1), Panel(kPanelDjSet));
    EXPECT_EQ(At(djPlayer.left, djPlayer.bottom - 1), Panel(kPanelDjPlayer));
    EXPECT_EQ(At(pilot.right - 1, 271), Panel(kPanelGamePlayer));
  }
}

struct WhichCase {
  GameMode mode;
  int32_t bossLives, shipLives;
  bool dj, pilot;
};

// A panel not drawn keeps its pulse.
TEST_F(StagePanels, PanelsDrawnByLivesAndMode) {
  const WhichCase cases[] = {
      {shooting_pl, 3, 3, true, true},  {shooting_pl, 0, 3, false, true}, {shooting_pl, 1, 0, true, false},
      {shooting_lp, 3, 1, true, true},  {taisen, 0, 0, false, false},     {music_rc, 3, 3, true, false},
      {music_lp, 3, 3, true, false},
  };
  for (const WhichCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " boss " << c.bossLives << " ship " << c.shipLives);
    ResetPanelAnimation();
    CurrentMode = c.mode;
    BossLives = c.bossLives;
    ShipLives = c.shipLives;
    for (int frame = 0; frame < 3; ++frame) Draw();
    EXPECT_EQ(CountOf(Panel(kPanelDjPlayer)) > 0, c.dj);
    EXPECT_EQ(CountOf(Panel(kPanelDjSet)) > 0, c.dj);
    EXPECT_EQ(CountOf(Panel(kPanelGamePlayer)) > 0, c.pilot);
    EXPECT_EQ(PanelAnimation[kPanelDjPlayer].offset, c.dj ? 1 : 0);
    EXPECT_EQ(PanelAnimation[kPanelDjSet].offset, c.dj ? 2 : 1);
    EXPECT_EQ(PanelAnimation[kPanelGamePlayer].offset, c.pilot ? 7 : 8);
  }
}

struct HealthCase {
  int32_t hitPoints;
  int left;  // the white box's left edge
};

TEST_F(StagePanels, HealthBarShrinksFromTheLeftToOneColumn) {
  const HealthCase cases[] = {{500, 395}, {499, 396}, {250, 434}, {13, 470},
                              {12, 471},  {1, 471},   {0, 471},   {-40, 471}};
  for (const HealthCase& c : cases) {
    SCOPED_TRACE(c.hitPoints);
    Boss().hitPoints = c.hitPoints;
    ClearDrawTarget();
    DrawBossHealthBar();
    for (int y : {20, 26}) {
      EXPECT_EQ(At(c.left, y), kWhite);
      EXPECT_EQ(At(471, y), kWhite);
      if (c.left > 395) {
        EXPECT_EQ(At(c.left - 1, y), kGrey);
      }
      EXPECT_EQ(At(395, y), c.left == 395 ? kWhite : kGrey);
      EXPECT_EQ(At(472, y), 0u);
    }
    EXPECT_EQ(At(394, 20), 0u);
    EXPECT_EQ(At(395, 19), 0u);
    EXPECT_EQ(At(395, 27), 0u);
    EXPECT_EQ(At(c.left, 23), kWhite) << "the white box's left side";
    EXPECT_EQ(At(471, 23), kWhite);
    EXPECT_EQ(At(c.left + 1 < 471 ? c.left + 1 : 420, 23), 0u) << "outlines only";
    // The grey outline, 2 x 77 + 2 x 5, under the white one, which adds
    // its own left side inside it unless it lies on the grey's.
    const bool ownLeftSide = c.left > 395 && c.left < 471;
    EXPECT_EQ(CountOf(kWhite) + CountOf(kGrey), 2 * 77 + 2 * 5 + (ownLeftSide ? 5 : 0));
  }
}

struct BoxesCase {
  GameMode mode;
  int32_t shipLives, bossLives, bombs;
};

// A 25 x 7 outline per ship life and per boss life (columns from the top)
// and per bomb (a row from the left); no boss lives in the endless mode.
TEST_F(StagePanels, LivesAndBombsBoxes) {
  const BoxesCase cases[] = {
      {shooting_pl, 3, 3, 3}, {shooting_pl, 1, 2, 0}, {taisen, 0, 0, 1},
      {shooting_lp, 2, 3, 3}, {shooting_pl, -1, -2, -3},
  };
  for (const BoxesCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.shipLives << " " << c.bossLives << " "
                                    << c.bombs);
    CurrentMode = c.mode;
    ShipLives = c.shipLives;
    BossLives = c.bossLives;
    Bombs = c.bombs;
    ClearDrawTarget();
    DrawLivesAndBombs();
    auto boxesAt = [](int x0, int y0, int dx, int dy) {
      int boxes = 0;
      for (int i = 0; i < 4; ++i) {
        const int x = x0 + dx * i, y = y0 + dy * i;
        const bool box = At(x, y) == kWhite && At(x + 24, y + 6) == kWhite && At(x + 25, y) == 0 &&
                         At(x, y + 7) == 0 && At(x + 1, y + 1) == 0;
        if (!box) break;
        ++boxes;
      }
      return boxes;
    };
    const int shipBoxes = std::max(0, c.shipLives);
    const int bossBoxes = c.mode == shooting_lp ? 0 : std::max(0, c.bossLives);
    const int bombBoxes = std::max(0, c.bombs);
    EXPECT_EQ(boxesAt(175, 8, 0, 9), shipBoxes);
    EXPECT_EQ(boxesAt(280, 8, 0, 9), bossBoxes);
    EXPECT_EQ(boxesAt(36, 8, 27, 0), bombBoxes);
    EXPECT_EQ(CountOf(kWhite), 60L * (shipBoxes + bossBoxes + bombBoxes)) << "nothing else";
  }
}

}  // namespace
