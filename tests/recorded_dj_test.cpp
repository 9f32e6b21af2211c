// The recorded DJs that come with the game, battle.dat and the default
// replay.dat, replayed through the real game. The asset generator plans
// them on the game's own console, but on a sequencer that never starts and
// whose step index it moves by arithmetic, with no pilot, boss or bullets:
// here the running game, with its music timer, must reach the state the
// generator planned on before every move; battle.dat must loop seamlessly
// in shooting_lp and escalate the turrets' patterns as its script intends.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "field/field.h"
#include "game/flow.h"
#include "game/pads.h"
#include "tests/game_run.h"
#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/dj_script.h"

namespace {

using assetgen::ConsoleState;
using assetgen::DjCheckpoint;

// The endless mode's pass: words 0 to 11,190, then 300 to 11,190 again.
constexpr long kPassEndWord = 11190;
constexpr long kLoopStartWord = 300;
constexpr long kFirstPassFrames = kPassEndWord + 1;
constexpr long kLaterPassFrames = kPassEndWord - kLoopStartWord + 1;

std::string Show(const ConsoleState& s) {
  std::string text = "row " + std::to_string(s.row) + ", values";
  for (int v : s.values) text += " " + std::to_string(v);
  text += ", instrument " + std::to_string(s.instrument) + " filter " + std::to_string(s.filter) + " kit " +
          std::to_string(s.kit) + " pattern " + std::to_string(s.pattern);
  for (int n = 0; n < 4; ++n) {
    const assetgen::Rig& r = s.rigs[n];
    text += "; turret " + std::to_string(n) + ": turning " + std::to_string(r.turning) + " speed " +
            std::to_string(r.speed) + " ways " + std::to_string(r.ways) + " burst " + std::to_string(r.burst) +
            " speed mode " + std::to_string(s.speedModes[n]) + (s.pairs[n] ? " paired" : "");
  }
  return text;
}

// What the game held after each playing frame of a replayed match.
struct Replayed {
  std::vector<ConsoleState> states;
  std::vector<std::array<int, 4>> angles;
  std::vector<int32_t> bulletsFired;
  const ConsoleState& After(long frame) const { return states[static_cast<size_t>(frame - 1)]; }
};

// Plays `mode` from the title with `words` in `file`, for `frames` playing
// frames. The pilot is taken off the field: nothing the console does
// depends on one, and without one no bullet ends the match before the
// performance does.
Replayed Replay(GameMode mode, const char* file, const std::vector<uint32_t>& words, long frames) {
  gamerun::GameFolder folder;
  folder.WriteWords(file, words);
  Replayed run;
  long first = 0;
  gamerun::Script script;
  script.pad1 = gamerun::StartModes({mode});
  script.beginFrame = [&](long frame) {
    if (first != 0 || CurrentScreen != kScreenPlaying) return;
    first = frame;
    FieldPool[kShipSlot].inUse = 0;
    FieldPool[kShipSlot].selector = kShipBlinking;  // never hit
  };
  script.endFrame = [&](long frame) {
    if (first == 0 || CurrentScreen != kScreenPlaying || frame - first >= frames) return;
    run.states.push_back(assetgen::ReadConsoleState(*RunningMusic()));
    int angles[4];
    assetgen::ReadTurretAngles(angles);
    run.angles.push_back({angles[0], angles[1], angles[2], angles[3]});
    run.bulletsFired.push_back(BulletsFired);
  };
  script.maxFrames = frames + 120;  // the title and the menu come first
  script.pictures = false;
  gamerun::Run(script);
  return run;
}

struct Recording {
  GameMode mode;
  const char* file;
  std::vector<uint32_t> (*perform)(std::vector<DjCheckpoint>*);
  long frames;
};

void PrintTo(const Recording& recording, std::ostream* out) { *out << recording.file; }

class RecordedDj : public testing::TestWithParam<Recording> {};

TEST_P(RecordedDj, TheGameReachesEveryStateTheGeneratorPlannedOn) {
  const Recording& c = GetParam();
  std::vector<DjCheckpoint> plan;
  const std::vector<uint32_t> words = c.perform(&plan);
  ASSERT_EQ(words.size(), static_cast<size_t>(kReplayWords)) << "the generator could not make its moves";
  ASSERT_GT(plan.size(), 100u);
  const Replayed run = Replay(c.mode, c.file, words, c.frames);
  ASSERT_EQ(run.states.size(), static_cast<size_t>(c.frames));
  int differing = 0;
  for (const DjCheckpoint& mark : plan) {
    // The state before word w is the one after playing frame w.
    const long frame = mark.word;
    const ConsoleState& game = run.After(frame);
    const bool same = game == mark.state &&
                      std::equal(std::begin(mark.angles), std::end(mark.angles), run.angles[frame - 1].begin());
    if (!same && ++differing <= 5) {
      ADD_FAILURE() << "before word " << mark.word << "\n planned: " << Show(mark.state) << "\n game:    "
                    << Show(game);
    }
    // The endless mode's later passes replay the same moves from the same
    // console.
    if (c.mode == shooting_lp && mark.word >= kLoopStartWord) {
      const long again = kFirstPassFrames + (mark.word - kLoopStartWord);
      EXPECT_EQ(run.After(again), mark.state) << "the second pass, before word " << mark.word;
    }
  }
  EXPECT_EQ(differing, 0) << "of " << plan.size() << " planned states";
  if (c.mode == shooting_lp) {
    // The opening's still kick turret points where it did in the first pass.
    EXPECT_EQ(run.angles[kFirstPassFrames - 1][0], run.angles[kLoopStartWord - 1][0]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    BothFiles, RecordedDj,
    testing::Values(
        // The last frame of the match turns to the result screen.
        Recording{shooting_pl, "replay.dat", assetgen::FirstPerformance, kReplayWords - 1},
        Recording{shooting_lp, "battle.dat", assetgen::BattlePerformance, kFirstPassFrames + kLaterPassFrames}),
    [](const testing::TestParamInfo<Recording>& info) {
      return std::string(info.param.mode == shooting_lp ? "battle" : "replay");
    });

TEST(RecordedDj, BattleDatEscalatesTheTurretsFromTheOpeningToThePeak) {
  // The battle.dat the game ships with.
  const std::vector<uint32_t> words = fixture::ReadWords(std::string(TAMBREL_GAME_DIR) + "/battle.dat");
  ASSERT_EQ(words.size(), static_cast<size_t>(kReplayWords));
  const Replayed run = Replay(shooting_lp, "battle.dat", words, kFirstPassFrames);
  ASSERT_EQ(run.states.size(), static_cast<size_t>(kFirstPassFrames));
  // Per ten seconds of play from the end of the ready message: the bullets
  // one firing of each of the four turrets would place by their set-ups,
  // and the most bullets the turrets did place in one frame.
  constexpr long kWindow = 600;
  constexpr int kWays[4] = {1, 2, 4, 6}, kBulletsPerWay[4] = {1, 2, 3, 5};
  struct Window {
    int setUpBullets = 0, placedInAFrame = 0, widestWays = 0, widestFan = 0;
  };
  std::vector<Window> windows;
  for (long from = kLoopStartWord; from < kFirstPassFrames; from += kWindow) {
    Window w;
    for (long frame = from + 1; frame <= std::min(from + kWindow, kFirstPassFrames); ++frame) {
      const ConsoleState& s = run.After(frame);
      int bullets = 0;
      for (int n = 0; n < 4; ++n) {
        bullets += kWays[s.rigs[n].ways] * kBulletsPerWay[s.rigs[n].burst] * (s.pairs[n] ? 2 : 1);
        w.widestWays = std::max(w.widestWays, kWays[s.rigs[n].ways]);
        w.widestFan = std::max(w.widestFan, kBulletsPerWay[s.rigs[n].burst]);
      }
      w.setUpBullets = std::max(w.setUpBullets, bullets);
      // An overload's end sets the count back to 0: those frames say nothing.
      const int32_t placed = run.bulletsFired[frame - 1] - run.bulletsFired[frame - 2];
      w.placedInAFrame = std::max(w.placedInAFrame, placed);
    }
    windows.push_back(w);
  }
  ASSERT_EQ(windows.size(), 19u);
  // The opening: every turret one way of one bullet.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(windows[i].setUpBullets, 4) << "window " << i;
    EXPECT_LE(windows[i].placedInAFrame, 4) << "window " << i;
  }
  // It only builds up until the breakdown...
  for (size_t i = 1; i < 18; ++i) {
    EXPECT_GE(windows[i].setUpBullets, windows[i - 1].setUpBullets) << "window " << i;
  }
  // ...to a peak of six-way fans of five from 2:30 on...
  const Window& peak = windows[16];
  EXPECT_GE(peak.setUpBullets, 25 * windows[0].setUpBullets);
  EXPECT_EQ(peak.widestWays, 6);
  EXPECT_EQ(peak.widestFan, 5);
  EXPECT_GE(peak.placedInAFrame, 12 * windows[0].placedInAFrame);
  // ...and breaks down to the opening for the next pass.
  EXPECT_EQ(run.After(kFirstPassFrames), run.After(kLoopStartWord));
}

}  // namespace
