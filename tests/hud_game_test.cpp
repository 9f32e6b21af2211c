// The HUD, the stage panels and the bars in the real frame loop: where each
// is drawn in the frame's order, in which modes, and the result screen of a
// finished match, with the HUD's own test images.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <cstdlib>
#include <string>
#include <vector>

#include "field/field.h"
#include "game/flow.h"
#include "game/hud.h"
#include "game/match.h"
#include "tests/game_run.h"
#include "tests/hud_fixture.h"

namespace {

using namespace gamerun;
using hudimages::Panel;

constexpr uint32_t kWhite = 0xffffff;

struct Picture {
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * kScreenWidth + x)] & 0xffffffu; }
  long Count(const std::function<bool(uint32_t)>& test, int x1 = 0, int y1 = 0, int x2 = kScreenWidth,
             int y2 = kScreenHeight) const {
    long count = 0;
    for (int y = y1; y < y2; ++y) {
      for (int x = x1; x < x2; ++x) count += test(At(x, y)) ? 1 : 0;
    }
    return count;
  }
  long CountOf(uint32_t colour) const {
    return Count([colour](uint32_t c) { return c == colour; });
  }
};

Picture Now() { return {{headless::Pixels(), headless::Pixels() + kScreenWidth * kScreenHeight}}; }

// A scratch working folder with the HUD's test images and nothing else (no
// sounds, no field images, no replay: the DJ of the pilot modes is silent).
class HudInTheGame : public ::testing::Test {
 protected:
  void SetUp() override { hudimages::WriteAll(); }
  void TearDown() override { ClearImageHandles(); }

  fixture::ScratchFolder folder_;
};

// Play frames counted from the first frame after the ready message.
long PlayFrame() { return CurrentScreen == kScreenPlaying && ReadyFlag == 0 ? PlayFrames : -1; }

// In play: the panels first, the stars over them, the HUD, then the bars
// over everything; the panels pulse once per frame.
TEST_F(HudInTheGame, PilotMatchDrawsPanelsStarsHudAndBars) {
  Script script;
  script.pad1 = StartModes({shooting_pl});
  script.maxFrames = 420;
  script.pictures = false;
  std::vector<Picture> play;
  std::vector<int32_t> djPlayerOffsets;
  script.endFrame = [&](long) {
    if (PlayFrame() < 1) return;
    play.push_back(Now());
    djPlayerOffsets.push_back(PanelAnimation[kPanelDjPlayer].offset);
  };
  const Result run = gamerun::Run(script);
  ASSERT_EQ(run.exitCode, 0);
  ASSERT_GE(play.size(), 40u);

  long starsOverPanels = 0;
  for (size_t i = 0; i < play.size(); ++i) {
    SCOPED_TRACE(i);
    const Picture& p = play[i];
    EXPECT_EQ(p.At(175, 8), kWhite) << "ship lives";
    EXPECT_EQ(p.At(280, 26), kWhite) << "boss lives";
    EXPECT_EQ(p.At(90, 8), kWhite) << "bombs";
    EXPECT_EQ(p.At(395, 20), kWhite) << "the boss's health in full";
    EXPECT_EQ(p.At(365, 20), hudimages::Label(kLabelHp));
    EXPECT_EQ(p.At(365, 8), hudimages::Label(kLabelMute));
    EXPECT_EQ(p.At(235, 248), hudimages::RowLabel(0, true));
    EXPECT_EQ(p.At(0, 271), Panel(kPanelGamePlayer));
    // Inside dj_player, away from the HUD and the bars, whatever is not the
    // panel is a star drawn over it.
    starsOverPanels += p.Count([](uint32_t c) { return c != Panel(kPanelDjPlayer) && c != Panel(kPanelDjSet); },
                               262, 40, 474, 180);
  }
  EXPECT_GT(starsOverPanels, 0) << "the stars lie over the panels";
  for (size_t i = 1; i < djPlayerOffsets.size(); ++i) {
    EXPECT_LE(std::abs(djPlayerOffsets[i] - djPlayerOffsets[i - 1]), 1);
  }
  EXPECT_EQ(std::set<int32_t>(djPlayerOffsets.begin(), djPlayerOffsets.end()).size(), 9u)
      << "the panels pulse through every offset while playing";
}

// The DJ alone: no bars, no hp or bomb label, no gauge, no clock, no pilot
// panel; and the console's highlight of a frame is the state the previous
// frame left, as the digits are refreshed before the console runs.
TEST_F(HudInTheGame, FreePlayShowsTheConsoleOneFrameBehind) {
  constexpr long kPress = 40;  // the play frame in which the DJ presses right
  Script script;
  script.pad1 = StartModes({music_lp}, [](long) { return PlayFrames == kPress - 1 ? kPadRight : 0u; });
  script.maxFrames = 420;
  script.pictures = false;
  std::vector<Picture> play;
  std::vector<int32_t> rows;
  script.endFrame = [&](long) {
    if (PlayFrame() < 1) return;
    play.push_back(Now());
    rows.push_back(ConsoleRow);
  };
  const Result run = gamerun::Run(script);
  ASSERT_GE(play.size(), static_cast<size_t>(kPress + 1));

  const Picture& pressed = play[kPress - 1];
  const Picture& after = play[kPress];
  EXPECT_EQ(rows[kPress - 2], 0);
  EXPECT_EQ(rows[kPress - 1], 1) << "the console moved in the press frame";
  EXPECT_EQ(pressed.At(235, 248), hudimages::RowLabel(0, true)) << "but the picture shows it a frame later";
  EXPECT_EQ(pressed.At(275, 248), hudimages::RowLabel(1, false));
  EXPECT_EQ(after.At(235, 248), hudimages::RowLabel(0, false));
  EXPECT_EQ(after.At(275, 248), hudimages::RowLabel(1, true));

  for (const Picture& p : {pressed, after}) {
    EXPECT_EQ(p.CountOf(kWhite), 0) << "no bars";
    EXPECT_EQ(p.CountOf(hudimages::Label(kLabelHp)) + p.CountOf(hudimages::Label(kLabelMute)), 0);
    EXPECT_EQ(p.CountOf(hudimages::ClockDigit(9)), 0);
    EXPECT_EQ(p.CountOf(Panel(kPanelGamePlayer)), 0);
    EXPECT_GT(p.CountOf(Panel(kPanelDjSet)), 0);
  }
}

// A shooting_pl match won by the boss's last life: the result screen shows
// the tally of the score the match computed, over the panels of the living
// side, with no bar; the panels keep pulsing there.
TEST_F(HudInTheGame, ResultScreenShowsTheTallyOfTheScore) {
  constexpr long kBossFalls = 50;  // play frame
  Script script;
  const PadScript walk = StartModes({shooting_pl});
  script.pad1 = [walk](long frame) { return CurrentScreen == kScreenResult ? 0u : walk(frame); };
  script.beginFrame = [](long) {
    if (PlayFrame() == kBossFalls) BossLives = 0;
  };
  script.maxFrames = 760;
  script.pictures = false;
  std::vector<Picture> result;
  std::vector<int32_t> pilotOffsets;
  int32_t expected = -1, score = -1;
  script.endFrame = [&](long) {
    if (CurrentScreen != kScreenResult) return;
    result.push_back(Now());
    pilotOffsets.push_back(PanelAnimation[kPanelGamePlayer].offset);
    expected = Clock * 50 + Bombs * 1000 + ShipLives * 10000;
    score = Score;
  };
  const Result run = gamerun::Run(script);
  ASSERT_GE(result.size(), 3u) << "the result screen is reached and stays";

  EXPECT_EQ(result[0].CountOf(0), static_cast<long>(kScreenWidth) * kScreenHeight)
      << "the frame that turns to the result draws nothing";
  const Picture& p = result.back();
  EXPECT_EQ(score, expected);
  EXPECT_GT(score, 0);
  std::string total;
  for (int x : {348, 360, 372, 384, 396}) total += static_cast<char>('0' + hudimages::DigitOf(p.At(x, 216)));
  EXPECT_EQ(std::stoi(total), score);
  EXPECT_EQ(p.At(48, 88), hudimages::Message(kMessageResult));
  EXPECT_EQ(p.CountOf(kWhite), 0) << "no bar on the result screen";
  EXPECT_EQ(p.CountOf(Panel(kPanelDjPlayer)), 0) << "the boss has no lives left";
  EXPECT_GT(p.Count([](uint32_t c) { return c == Panel(kPanelGamePlayer); }, 0, 200, 100, 272), 0);
  EXPECT_GT(std::set<int32_t>(pilotOffsets.begin() + 1, pilotOffsets.end()).size(), 1u)
      << "the panels pulse on the result screen";
}

// The headless driver's state lines: the panels' offsets (reset values on
// the title and the menu, the cycle while playing) and the gauge bars lit,
// which follow the bullets fired as the frame began.
TEST_F(HudInTheGame, DriverStateLinesCarryPanelOffsetsAndGaugeBars) {
  constexpr long kFrames = 520;
  {
    std::ofstream pad("pad1.bin", std::ios::binary);
    for (uint32_t word : {0u, kPadBack, 0u, kPadA}) pad.write(reinterpret_cast<const char*>(&word), 4);
  }
  const std::string command = std::string("'") + TAMBREL_HEADLESS + "' --workdir . --seed 3 --frames " +
                              std::to_string(kFrames) + " --pad1 pad1.bin --state state.jsonl >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);

  // The integers after "name": in one line.
  auto numbers = [](const std::string& line, const std::string& name) {
    std::vector<long> values;
    size_t at = line.find("\"" + name + "\":");
    if (at == std::string::npos) return values;
    at += name.size() + 3;
    const bool array = line[at] == '[';
    if (array) ++at;
    do {
      size_t used = 0;
      values.push_back(std::stol(line.substr(at), &used));
      at += used;
    } while (array && line[at++] == ',');
    return values;
  };
  std::ifstream in("state.jsonl");
  std::string line;
  long frames = 0, playing = 0, lastFired = 0, mostBars = 0;
  std::set<long> djPlayerOffsets;
  while (std::getline(in, line)) {
    ++frames;
    SCOPED_TRACE(frames);
    const std::vector<long> offsets = numbers(line, "PanelOffsets");
    const std::vector<long> bars = numbers(line, "GaugeBars");
    ASSERT_EQ(offsets.size(), 3u);
    ASSERT_EQ(bars.size(), 1u);
    const long screen = numbers(line, "CurrentScreen").at(0);
    if (screen != kScreenPlaying) {
      EXPECT_EQ(offsets, (std::vector<long>{0, 1, 8})) << "no panel is drawn before the match";
      EXPECT_EQ(bars[0], 0);
    } else {
      ++playing;
      EXPECT_EQ(bars[0], std::min(20L, lastFired / 32));
      djPlayerOffsets.insert(offsets[0]);
      mostBars = std::max(mostBars, bars[0]);
    }
    lastFired = numbers(line, "BulletsFired").at(0);
  }
  EXPECT_EQ(frames, kFrames);
  EXPECT_GT(playing, 400);
  EXPECT_EQ(djPlayerOffsets.size(), 9u);
  EXPECT_GT(mostBars, 0) << "the turrets fired";
}

}  // namespace
