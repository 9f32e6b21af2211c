// The DJ console in the running game: its input in every mode, a DJ at work
// in music_lp heard through the headless driver, and battle.dat's
// performance against the turrets in shooting_lp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "field/field.h"
#include "game/match.h"
#include "game/pads.h"
#include "tests/game_run.h"
#include "tests/headless_driver.h"
#include "tests/tone_samples.h"

namespace {

namespace fs = std::filesystem;

// Counts the playing frames of a run from its first (the first frame of
// the ready message, which reads word 0 of a replay).
struct PlayClock {
  long first = 0;
  // Called at the top of frame k, where the screen is the one the frame's
  // input step routes by.
  long At(long frame) {
    if (first == 0 && CurrentScreen == kScreenPlaying) first = frame;
    return first == 0 ? 0 : frame - first + 1;
  }
};

// ------------------------------------------------------------ the routing

TEST(ConsoleRouting, TheConsoleRunsOnTheDjsInputOfEachModeInEveryPlayingFrame) {
  enum Source { kPad1, kPad2, kReplayFile, kBattleFile };
  struct Case {
    GameMode mode;
    Source dj;
    long endMessageAt;  // a press of Space on pad 1 ends music_lp here (0: never)
  };
  const Case cases[] = {
      {shooting_pl, kReplayFile, 0}, {shooting_lp, kBattleFile, 0}, {music_rc, kPad1, 0},
      {music_lp, kPad1, 370},        {taisen, kPad2, 0},
  };
  // Each source presses right in two playing frames of its own: one in the
  // ready message, one in play; pad 1 once more during music_lp's end
  // message.
  const std::map<Source, std::vector<long>> pressesOf = {
      {kReplayFile, {11, 321}}, {kBattleFile, {21, 331}}, {kPad1, {31, 341, 391}}, {kPad2, {41, 351}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    gamerun::GameFolder folder;
    for (const auto& [source, name] : {std::pair{kReplayFile, "replay.dat"}, std::pair{kBattleFile, "battle.dat"}}) {
      std::vector<uint32_t> words(kReplayWords, 0);
      for (long frame : pressesOf.at(source)) words[frame - 1] = kPadRight;
      folder.WriteWords(name, words);
    }
    auto clock = std::make_shared<PlayClock>();
    auto held = [](const std::vector<long>& frames, long playing) {
      return std::find(frames.begin(), frames.end(), playing) != frames.end() ? kPadRight : 0u;
    };
    gamerun::Script script;
    script.pad1 = gamerun::StartModes({c.mode}, [&, clock](long frame) {
      const long playing = clock->At(frame);
      if (c.endMessageAt != 0 && playing == c.endMessageAt) return kPadStart;
      return held(pressesOf.at(kPad1), playing);
    });
    script.pad2 = [&, clock](long frame) { return held(pressesOf.at(kPad2), clock->At(frame)); };
    std::map<long, int32_t> rowAfter;  // by playing frame
    bool endMessageSeen = false;
    script.endFrame = [&, clock](long frame) {
      if (CurrentScreen != kScreenPlaying) return;
      rowAfter[frame - clock->first + 1] = ConsoleRow;
      endMessageSeen = endMessageSeen || EndTicks > 0;
    };
    script.maxFrames = 480;
    script.pictures = false;
    gamerun::Run(script);

    ASSERT_GE(rowAfter.size(), 400u);
    std::vector<long> moves;
    int32_t row = 0;
    for (const auto& [playing, after] : rowAfter) {
      if (playing > 400) break;
      if (after != row) moves.push_back(playing);
      row = after;
    }
    EXPECT_EQ(moves, pressesOf.at(c.dj)) << "the console moved in other frames than the DJ's presses";
    if (c.endMessageAt != 0) {
      EXPECT_TRUE(endMessageSeen);
    }
  }
}

// ------------------------------------------------- a DJ at work in music_lp

// The setting that B on a row changes in the sequencer, by state-line key.
const char* SettingOfRow(int row) {
  static const char* const keys[] = {"melodyInstrument", "melodyFilter", nullptr, "drumKit", "drumPattern"};
  return row >= 0 && row < 5 ? keys[row] : nullptr;
}

TEST(ConsoleHeadlessRun, MusicLpChangesLandAtTheNextStepAndKeepThe119MsGrid) {
  tones::SampleFolder folder(/*toneMs=*/2);
  // Pad 1: back on the title, three rights to music_lp, B to confirm; play
  // begins some 30 frames later. Then the DJ, one frame per press.
  std::vector<uint32_t> pad(560, 0);
  pad[0] = kPadBack;
  pad[2] = pad[4] = pad[6] = kPadRight;
  pad[8] = kPadB;
  struct Apply {
    long frame;  // from 1
    int row;
    int value;
  };
  std::vector<Apply> applies;
  long frame = 80;
  auto press = [&](uint32_t bits, int times = 1) {
    for (int i = 0; i < times; ++i, frame += 2) pad[frame - 1] = bits;
  };
  auto apply = [&](int row, int value) {
    applies.push_back({frame, row, value});
    press(kPadB);
    frame += 36;  // a few steps pass before the next move
  };
  press(kPadRight, 4), press(kPadDown, 2), apply(4, 3);  // pattern 1 to 3
  press(kPadLeft), press(kPadDown), apply(3, 1);         // kit 0 to 1
  press(kPadLeft, 3), press(kPadDown, 2), apply(0, 2);   // instrument 0 to 2
  press(kPadRight), press(kPadDown, 3), apply(1, 3);     // filter 0 to 3
  press(kPadUp), apply(1, 2);                            // filter down to 2
  press(kPadRight, 3), press(kPadUp, 4), apply(4, 13);   // pattern 3 to 13
  press(kPadDown), apply(4, 0);                          // pattern 13 to 0, round the cycle
  press(kPadLeft), press(kPadDown, 2), apply(3, 3);      // kit 1 to 3
  press(kPadLeft, 3), press(kPadUp), apply(0, 1);        // instrument 2 to 1, round the cycle
  ASSERT_LT(frame, static_cast<long>(pad.size()));
  fixture::WriteWords(folder.Dir() / "pad1.bin", pad);

  const fs::path wav = folder.Dir() / "run.wav", states = folder.Dir() / "state.jsonl";
  const headlessrun::Launch launch =
      headlessrun::RunDriver({"--workdir", folder.Dir().string(), "--seed", "7", "--frames", std::to_string(pad.size()),
                         "--pad1", (folder.Dir() / "pad1.bin").string(), "--audio", wav.string(), "--state",
                         states.string()});
  ASSERT_EQ(launch.exitCode, 0) << launch.err;
  const std::vector<headlessrun::StateLine> lines = headlessrun::ReadStateLines(states);
  ASSERT_EQ(lines.size(), pad.size());
  auto line = [&](long k) -> const headlessrun::StateLine& { return lines[static_cast<size_t>(k - 1)]; };

  for (const Apply& a : applies) {
    SCOPED_TRACE(testing::Message() << "B on row " << a.row << " at " << a.value << " in frame " << a.frame);
    const char* key = SettingOfRow(a.row);
    ASSERT_EQ(line(a.frame)["CurrentScreen"], kScreenPlaying);
    EXPECT_EQ(line(a.frame)["ConsoleRow"], a.row);
    EXPECT_EQ(line(a.frame).values.at("ConsoleValues").at(a.row), a.value);
    // The console sees the step that the previous frame's ticks left; the
    // first frame in which it differs from the last one seen applies.
    long landed = a.frame;
    while (line(landed)["LastConsoleStep"] == line(landed - 1)["LastConsoleStep"]) ++landed;
    EXPECT_LE(landed - a.frame, 8) << "a step lasts 7 ticks of 17 ms";
    EXPECT_EQ(line(landed)["LastConsoleStep"], line(landed - 1)["step"]);
    const long long before = line(a.frame - 1)[key];
    EXPECT_NE(before, a.value);
    for (long k = a.frame; k < landed; ++k) {
      EXPECT_EQ(line(k)[key], before) << "frame " << k;
      EXPECT_EQ(line(k).values.at("ConsoleRequests").at(a.row), 1) << "frame " << k;
    }
    EXPECT_EQ(line(landed)[key], a.value);
    EXPECT_EQ(line(landed).values.at("ConsoleRequests").at(a.row), 0);
  }

  // The loop in the run's sound: a step every 119 ms from the first after
  // Play to the end, through every change.
  long firstPlaying = 1;
  while (line(firstPlaying)["CurrentScreen"] != kScreenPlaying) ++firstPlaying;
  const std::vector<int16_t> lr = tones::ReadDriverWav(wav);
  const double rate = 44100.0;
  std::vector<size_t> on = tones::Onsets(lr.data(), lr.size() / 2, 500, static_cast<size_t>(0.040 * rate));
  const size_t playFrom = static_cast<size_t>(firstPlaying * rate / 60.0);
  on.erase(on.begin(), std::lower_bound(on.begin(), on.end(), playFrom));
  const double playedSeconds = (lr.size() / 2 - playFrom) / rate;
  EXPECT_GE(on.size(), static_cast<size_t>(playedSeconds / 0.119) - 2) << "steps went missing";
  for (size_t i = 1; i < on.size(); ++i) {
    const double gapMs = (on[i] - on[i - 1]) * 1000.0 / rate;
    EXPECT_NEAR(gapMs, 119.0, 0.05) << "between onsets " << i - 1 << " and " << i;
  }
}

}  // namespace
