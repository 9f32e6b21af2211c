// Match rules: the opening messages, the clock, every mode's end conditions,
// the end message, the scores, the result screen and hiscore.dat.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "field/field.h"
#include "game/flow.h"
#include "game/match.h"
#include "game/pads.h"
#include "music/sc_music.h"
#include "platform/headless.h"
#include "tests/fixture_files.h"
#include "tests/ordinary_user.h"

namespace {

namespace fs = std::filesystem;

using fixture::ScratchFolder;

using fixture::ReadBytes;
using fixture::WriteBytes;

// The best scores as hiscore.dat holds them: their two's-complement words.
std::vector<uint8_t> LittleEndian(std::initializer_list<int32_t> values) {
  return fixture::WordBytes(std::vector<uint32_t>(values.begin(), values.end()));
}

const char* ModeName(GameMode mode) {
  static const char* const names[] = {"shooting_pl", "shooting_lp", "music_rc",
                                      "music_lp",    "taisen",      "gameend"};
  return names[mode];
}

class MatchRules : public ::testing::Test {
 protected:
  void SetUp() override { StartMatch(shooting_pl); }

  // The state of the first playing frame of a match in this mode, with the
  // sequencer playing as the menu's transition leaves it.
  void StartMatch(GameMode mode) {
    ResetMatchState();
    CurrentMode = mode;
    CurrentScreen = kScreenPlaying;
    Input = {0, 0, 0, 0};
    ReplayCursor = 0;
    music.Play();
    frame = 0;
  }

  // As if the ready message were over and play had gone on for a while.
  void StartPlay(GameMode mode) {
    StartMatch(mode);
    ReadyFlag = 0;
    InputFrozen = 0;
    PlayFrames = 1000;
  }

  void Frame() {
    ++frame;
    UpdateMatchRules(music);
  }

  void RunTo(long last) {
    while (frame < last) Frame();
  }

  void PressPad1(PadState bits) {
    Input.Pad1Previous = Input.Pad1Now;
    Input.Pad1Now = bits;
  }

  ScMusic music;
  long frame = 0;
};

TEST_F(MatchRules, StartValues) {
  Score = 5;
  Clock = 0;
  EndTicks = 7;
  BestScores[0] = 123;
  ResetMatchState();
  EXPECT_EQ(ShipLives, 3);
  EXPECT_EQ(BossLives, 3);
  EXPECT_EQ(Bombs, 3);
  EXPECT_EQ(BossKills, 0);
  EXPECT_EQ(Clock, 99);
  EXPECT_EQ(InputFrozen, 1);
  EXPECT_EQ(ReadyFlag, 1);
  EXPECT_EQ(GoFlag, 0);
  EXPECT_EQ(EndTicks, 0);
  EXPECT_EQ(Score, 0);
  EXPECT_FALSE(AnyEndFlag());
  // The best scores outlive every reset.
  EXPECT_EQ(BestScores[0], 123);
  BestScores[0] = 0;
}

// The ready message in frames 1-300, go in 301-360, play (and the clock)
// from 301; the clock shows 98 from frame 411 in the modes that have one.
TEST_F(MatchRules, OpeningAndFirstClockCountInEveryMode) {
  for (GameMode mode : {shooting_pl, shooting_lp, music_rc, music_lp, taisen}) {
    SCOPED_TRACE(ModeName(mode));
    StartMatch(mode);
    const bool hasClock = mode == shooting_pl || mode == music_rc || mode == taisen;
    for (long f = 1; f <= 420; ++f) {
      Frame();
      SCOPED_TRACE(f);
      ASSERT_EQ(ReadyFlag, f <= 300 ? 1 : 0);
      ASSERT_EQ(GoFlag, f >= 301 && f <= 360 ? 1 : 0);
      ASSERT_EQ(InputFrozen, f <= 300 ? 1 : 0);
      ASSERT_EQ(PlayFrames, f <= 300 ? 0 : f - 300);
      ASSERT_EQ(Clock, hasClock && f >= 411 ? 98 : 99);
      ASSERT_FALSE(AnyEndFlag());
      ASSERT_EQ(music.playing, 1);
    }
  }
}

struct ClockEndCase {
  GameMode mode;
  int32_t shipLives;
  int32_t bossLives;
  int32_t* flag;
  bool resultScreenPlaysMusic;
  int32_t score;
};

// The clock reaches 0 in frame 11,289 and raises the mode's flag; the end
// message runs in that frame and 300 more (input frozen, music paused from
// the frame after the raise), and frame 11,590 turns to the result screen.
TEST_F(MatchRules, ClockRunsOutAndEndMessageTimings) {
  const ClockEndCase cases[] = {
      {shooting_pl, 3, 3, &TimeUpFlag, true, 0 * 50 + 3 * 1000 + 3 * 10000},
      {shooting_pl, 2, 1, &Player1WinFlag, true, 3 * 1000 + 2 * 10000},
      {shooting_pl, 1, 2, &Player2WinFlag, false, 3 * 1000 + 1 * 10000},
      {taisen, 3, 3, &TimeUpFlag, false, 0},
      {taisen, 3, 2, &Player1WinFlag, false, 0},
      {taisen, 1, 3, &Player2WinFlag, false, 0},
      {music_rc, 3, 3, &RecordEndFlag, false, 0},
  };
  for (const ClockEndCase& c : cases) {
    SCOPED_TRACE(testing::Message() << ModeName(c.mode) << " lives " << c.shipLives << ":" << c.bossLives);
    StartMatch(c.mode);
    ShipLives = c.shipLives;
    BossLives = c.bossLives;
    RunTo(11288);
    ASSERT_EQ(Clock, 1);
    ASSERT_FALSE(AnyEndFlag());
    Frame();  // 11,289
    EXPECT_EQ(Clock, 0);
    EXPECT_EQ(*c.flag, 1);
    EXPECT_EQ(TimeUpFlag + Player1WinFlag + Player2WinFlag + GameOverFlag + RecordEndFlag, 1);
    EXPECT_EQ(InputFrozen, 0) << "frozen only from the frame after the raise";
    EXPECT_EQ(music.playing, 1) << "paused only from the frame after the raise";
    const int32_t playFrames = PlayFrames;
    for (long f = 11290; f <= 11589; ++f) {
      Frame();
      SCOPED_TRACE(f);
      ASSERT_EQ(CurrentScreen, kScreenPlaying);
      ASSERT_EQ(*c.flag, 1);
      ASSERT_EQ(InputFrozen, 1);
      ASSERT_EQ(music.playing, 0);
      ASSERT_EQ(EndTicks, f - 11289);
      ASSERT_EQ(PlayFrames, playFrames);
      ASSERT_EQ(Clock, 0);
    }
    Frame();  // 11,590: the 301st frame after the raise
    EXPECT_EQ(CurrentScreen, kScreenResult);
    EXPECT_FALSE(AnyEndFlag());
    EXPECT_EQ(EndTicks, 0);
    EXPECT_EQ(Score, c.score);
    EXPECT_EQ(music.playing, c.resultScreenPlaysMusic ? 1 : 0);
    EXPECT_EQ(SkipResult, c.mode == shooting_pl && c.flag == &Player2WinFlag ? 1 : 0);
  }
}

struct EndConditionCase {
  GameMode mode;
  int32_t shipLives;
  int32_t bossLives;
  int32_t player1Win;
  int32_t player2Win;
  int32_t gameOver;
};

TEST_F(MatchRules, EndConditionsOfEachMode) {
  const EndConditionCase cases[] = {
      {shooting_pl, 0, 3, 0, 1, 0},
      {shooting_pl, 3, 0, 1, 0, 0},
      {shooting_pl, 0, 0, 1, 1, 0},  // both sides out in one frame: both messages
      {shooting_pl, 1, 1, 0, 0, 0},
      {shooting_pl, -1, 3, 0, 1, 0},
      {taisen, 0, 3, 0, 1, 0},
      {taisen, 3, 0, 1, 0, 0},
      {taisen, 0, 0, 1, 1, 0},
      {shooting_lp, 0, 3, 0, 0, 1},
      {shooting_lp, 3, 0, 0, 0, 0},  // the boss cannot lose here
      {music_rc, 0, 0, 0, 0, 0},
      {music_lp, 0, 0, 0, 0, 0},
  };
  for (const EndConditionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << ModeName(c.mode) << " lives " << c.shipLives << ":" << c.bossLives);
    StartPlay(c.mode);
    ShipLives = c.shipLives;
    BossLives = c.bossLives;
    Frame();
    EXPECT_EQ(Player1WinFlag, c.player1Win);
    EXPECT_EQ(Player2WinFlag, c.player2Win);
    EXPECT_EQ(GameOverFlag, c.gameOver);
    EXPECT_EQ(TimeUpFlag, 0);
    EXPECT_EQ(RecordEndFlag, 0);
  }
}

// The lives are tested before the clock, and a raised flag stops the clock
// in the same frame: the lives decide.
TEST_F(MatchRules, LifeLostInTheFrameTheClockWouldReachZero) {
  for (GameMode mode : {shooting_pl, taisen}) {
    SCOPED_TRACE(ModeName(mode));
    StartPlay(mode);
    Clock = 1;
    ClockTicks = 110;
    ShipLives = 0;
    Frame();
    EXPECT_EQ(Player2WinFlag, 1);
    EXPECT_EQ(TimeUpFlag, 0);
    EXPECT_EQ(Player1WinFlag, 0);
    EXPECT_EQ(Clock, 1);
    EXPECT_EQ(ClockTicks, 110);
  }
}

// Neither the ready message nor the end message counts play or the clock.
TEST_F(MatchRules, NoPlayOrClockOutsidePlay) {
  StartMatch(shooting_pl);
  ShipLives = 0;  // not tested during the ready message
  Frame();
  EXPECT_EQ(Player2WinFlag, 0);
  EXPECT_EQ(PlayFrames, 0);
  EXPECT_EQ(ClockTicks, 0);

  StartPlay(taisen);
  Player1WinFlag = 1;
  ClockTicks = 110;
  Frame();
  EXPECT_EQ(PlayFrames, 1000);
  EXPECT_EQ(ClockTicks, 110);
  EXPECT_EQ(Clock, 99);
}

struct ScoreCase {
  const char* name;
  GameMode mode;
  int32_t* flag;
  int32_t clock;
  int32_t bombs;
  int32_t shipLives;
  int32_t survivalFrames;
  int32_t bossKills;
  int32_t score;
  int32_t musicPlays;
};

// The score of the state at the end of the message, computed in the frame
// that turns to the result screen.
TEST_F(MatchRules, ScoresAtTheirExtremes) {
  const ScoreCase cases[] = {
      {"pilot won, full clock", shooting_pl, &Player1WinFlag, 99, 3, 3, 0, 0, 37950, 1},
      {"pilot won, nothing left", shooting_pl, &Player1WinFlag, 0, 0, 0, 0, 0, 0, 1},
      {"time up", shooting_pl, &TimeUpFlag, 0, 2, 1, 0, 0, 12000, 1},
      {"survived the most", shooting_lp, &GameOverFlag, 99, 0, 0, 215940, 99, 278950, 1},
      {"seconds rounded down", shooting_lp, &GameOverFlag, 99, 3, 0, 119, 2, 2050, 1},
      {"taisen keeps no score", taisen, &Player1WinFlag, 50, 3, 3, 0, 0, 0, 0},
      {"recording keeps no score", music_rc, &RecordEndFlag, 0, 3, 3, 0, 0, 0, 0},
      {"leaving music_lp", music_lp, &GameOverFlag, 99, 3, 3, 0, 0, 0, 0},
  };
  for (const ScoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartPlay(c.mode);
    *c.flag = 1;
    Clock = c.clock;
    Bombs = c.bombs;
    ShipLives = c.shipLives;
    SurvivalFrames = c.survivalFrames;
    BossKills = c.bossKills;
    EndTicks = 299;
    Frame();
    EXPECT_EQ(CurrentScreen, kScreenPlaying);
    EXPECT_EQ(Score, 0);
    Frame();
    EXPECT_EQ(CurrentScreen, kScreenResult);
    EXPECT_EQ(Score, c.score);
    EXPECT_EQ(music.playing, c.musicPlays);
    EXPECT_EQ(SkipResult, 0);
  }
}

TEST_F(MatchRules, SurvivalIsHeldAtItsCap) {
  StartPlay(shooting_lp);
  SurvivalFrames = 215938;
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(SurvivalFrames, 215940);
  EXPECT_EQ(PlayFrames, 1005);
}

// The endless mode loops the recording's play: when PlayFrames passes
// 10,890 the replay goes back to word 300 and the count starts again.
TEST_F(MatchRules, EndlessModeRewindsTheReplay) {
  StartMatch(shooting_lp);
  RunTo(300 + 10890);
  EXPECT_EQ(PlayFrames, 10890);
  EXPECT_EQ(SurvivalFrames, 10890);
  ReplayCursor = 11191;  // where the frame loop's reads would stand
  Frame();
  EXPECT_EQ(ReplayCursor, 300);
  EXPECT_EQ(PlayFrames, 0);
  EXPECT_EQ(SurvivalFrames, 10891);
  ReplayCursor = 5000;
  RunTo(frame + 10890);
  EXPECT_EQ(ReplayCursor, 5000);
  Frame();
  EXPECT_EQ(ReplayCursor, 300);

  // Only the endless mode loops.
  StartPlay(shooting_pl);
  PlayFrames = 10890;
  ReplayCursor = 11191;
  Frame();
  EXPECT_EQ(ReplayCursor, 11191);
  EXPECT_EQ(PlayFrames, 10891);
  EXPECT_EQ(SurvivalFrames, 0);
}

// music_lp is left by a press of back or start on pad 1, in any playing
// frame, even during the ready message.
TEST_F(MatchRules, LeavingMusicLpDuringTheReadyMessage) {
  StartMatch(music_lp);
  RunTo(9);
  PressPad1(kPadStart);
  Frame();  // 10
  EXPECT_EQ(GameOverFlag, 1);
  EXPECT_EQ(ReadyFlag, 1);
  PressPad1(kPadStart);  // held: no new press
  RunTo(300);
  EXPECT_EQ(ReadyFlag, 1);
  EXPECT_EQ(GameOverFlag, 1);
  EXPECT_EQ(music.playing, 0);
  Frame();  // 301: go shows beside game over
  EXPECT_EQ(GoFlag, 1);
  EXPECT_EQ(GameOverFlag, 1);
  EXPECT_EQ(PlayFrames, 0);
  RunTo(310);
  EXPECT_EQ(CurrentScreen, kScreenPlaying);
  Frame();  // 311 = 10 + 301
  EXPECT_EQ(CurrentScreen, kScreenResult);
  EXPECT_EQ(Score, 0);
}

struct LeavePressCase {
  GameMode mode;
  PadState previous;
  PadState now;
  int32_t gameOver;
};

TEST_F(MatchRules, WhichPressesLeaveMusicLp) {
  const LeavePressCase cases[] = {
      {music_lp, 0, kPadBack, 1},
      {music_lp, 0, kPadStart, 1},
      {music_lp, 0, kPadBack | kPadStart, 1},
      {music_lp, kPadBack, kPadBack, 0},
      {music_lp, kPadBack, kPadBack | kPadStart, 1},
      {music_lp, 0, kPadBack - 1, 0},  // every bit below back
      {music_rc, 0, kPadBack | kPadStart, 0},
      {taisen, 0, kPadBack | kPadStart, 0},
      {shooting_pl, 0, kPadBack | kPadStart, 0},
      {shooting_lp, 0, kPadBack | kPadStart, 0},
  };
  for (const LeavePressCase& c : cases) {
    SCOPED_TRACE(testing::Message() << ModeName(c.mode) << std::hex << " " << c.previous << "->" << c.now);
    StartPlay(c.mode);
    Input.Pad1Previous = c.previous;
    Input.Pad1Now = c.now;
    Frame();
    EXPECT_EQ(GameOverFlag, c.gameOver);
  }
}

// ------------------------------------------------------------ result screen

class ResultScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMatchState();
    BestScores[0] = 0;
    BestScores[1] = 0;
    Input = {0, 0, 0, 0};
  }
  void TearDown() override {
    BestScores[0] = 0;
    BestScores[1] = 0;
  }
  void Enter(GameMode mode, int32_t score) {
    CurrentMode = mode;
    CurrentScreen = kScreenResult;
    Score = score;
  }

  ScratchFolder folder;
};

TEST_F(ResultScreen, LeftInItsFrame1801WithoutAPress) {
  for (GameMode mode : {shooting_pl, shooting_lp}) {
    SCOPED_TRACE(ModeName(mode));
    Enter(mode, 0);
    for (int f = 1; f <= 1800; ++f) {
      UpdateResultScreen();
      ASSERT_EQ(CurrentScreen, kScreenResult) << f;
      ASSERT_EQ(ResultTicks, f);
    }
    UpdateResultScreen();
    EXPECT_EQ(CurrentScreen, kScreenTitle);
    EXPECT_EQ(ResultTicks, 0);
  }
}

struct ResultPressCase {
  PadState previous;
  PadState now;
  bool leaves;
};

TEST_F(ResultScreen, PressesThatLeave) {
  const ResultPressCase cases[] = {
      {0, kPadBack, true},  {0, kPadStart, true}, {kPadBack, kPadBack, false},
      {0, kPadB, false},    {0, kPadA, false},    {kPadStart, kPadBack | kPadStart, true},
  };
  for (const ResultPressCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.previous << "->" << c.now);
    ResultTicks = 0;
    Enter(shooting_pl, 0);
    Input = {0, 0, 0, 0};
    UpdateResultScreen();
    Input.Pad1Previous = c.previous;
    Input.Pad1Now = c.now;
    UpdateResultScreen();
    EXPECT_EQ(CurrentScreen, c.leaves ? kScreenTitle : kScreenResult);
    EXPECT_EQ(ResultTicks, c.leaves ? 0 : 2);
  }
}

struct BestScoreCase {
  const char* name;
  GameMode mode;
  int32_t bestBefore[2];
  int32_t score;
  bool pressInFirstFrame;
  int32_t bestAfter[2];
  bool written;
};

// A beaten best is kept and written in the first result frame, even when a
// press leaves in that frame; an equal or lower score writes nothing.
TEST_F(ResultScreen, BestScoreWrittenInTheFirstFrame) {
  const BestScoreCase cases[] = {
      {"new best", shooting_pl, {100, 200}, 37950, false, {37950, 200}, true},
      {"new best, left at once", shooting_pl, {100, 200}, 101, true, {101, 200}, true},
      {"endless best", shooting_lp, {100, 200}, 278950, false, {100, 278950}, true},
      {"equal", shooting_pl, {500, 0}, 500, false, {500, 0}, false},
      {"lower", shooting_lp, {0, 900}, 899, true, {0, 900}, false},
      {"beats a negative best", shooting_pl, {-5, 0}, 0, false, {0, 0}, true},
  };
  for (const BestScoreCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove("hiscore.dat");
    ResultTicks = 0;
    BestScores[0] = c.bestBefore[0];
    BestScores[1] = c.bestBefore[1];
    Enter(c.mode, c.score);
    Input.Pad1Previous = 0;
    Input.Pad1Now = c.pressInFirstFrame ? kPadBack : 0;
    UpdateResultScreen();
    EXPECT_EQ(CurrentScreen, c.pressInFirstFrame ? kScreenTitle : kScreenResult);
    EXPECT_EQ(BestScores[0], c.bestAfter[0]);
    EXPECT_EQ(BestScores[1], c.bestAfter[1]);
    if (c.written) {
      EXPECT_EQ(ReadBytes("hiscore.dat"), LittleEndian({c.bestAfter[0], c.bestAfter[1]}));
    } else {
      EXPECT_FALSE(fs::exists("hiscore.dat"));
    }
    // Later frames of the same screen have nothing new to write.
    fs::remove("hiscore.dat");
    if (CurrentScreen == kScreenResult) {
      UpdateResultScreen();
      EXPECT_FALSE(fs::exists("hiscore.dat"));
    }
  }
}

TEST_F(ResultScreen, OtherModesReturnAtOnceAndKeepScores) {
  for (GameMode mode : {music_rc, music_lp, taisen}) {
    SCOPED_TRACE(ModeName(mode));
    BestScores[0] = 10;
    BestScores[1] = 20;
    Enter(mode, 30);
    UpdateResultScreen();
    EXPECT_EQ(CurrentScreen, kScreenTitle);
    EXPECT_EQ(CurrentMode, mode);
    EXPECT_EQ(ResultTicks, 0);
    EXPECT_EQ(Score, 30);
    EXPECT_EQ(BestScores[0], 10);
    EXPECT_EQ(BestScores[1], 20);
    EXPECT_FALSE(fs::exists("hiscore.dat"));
  }
}

// A lost shooting_pl match: no result screen and no best score, whatever
// the score would have been.
TEST_F(ResultScreen, LostPilotMatchIsSkipped) {
  BestScores[0] = 0;
  Enter(shooting_pl, 13000);
  SkipResult = 1;
  UpdateResultScreen();
  EXPECT_EQ(CurrentScreen, kScreenTitle);
  EXPECT_EQ(CurrentMode, gameend);
  EXPECT_EQ(SkipResult, 0);
  EXPECT_EQ(Score, 0);
  EXPECT_EQ(BestScores[0], 0);
  EXPECT_FALSE(fs::exists("hiscore.dat"));
}

// Both sides out of lives in one frame of shooting_pl ends as a loss.
TEST_F(ResultScreen, BothSidesOutInOneFrameEndsAsALoss) {
  ScMusic music;
  CurrentMode = shooting_pl;
  CurrentScreen = kScreenPlaying;
  ReadyFlag = 0;
  InputFrozen = 0;
  ShipLives = 0;
  BossLives = 0;
  music.Play();
  UpdateMatchRules(music);
  EXPECT_EQ(Player1WinFlag, 1);
  EXPECT_EQ(Player2WinFlag, 1);
  for (int f = 0; f < 301; ++f) UpdateMatchRules(music);
  ASSERT_EQ(CurrentScreen, kScreenResult);
  EXPECT_EQ(SkipResult, 1);
  EXPECT_EQ(music.playing, 0);
  UpdateResultScreen();
  EXPECT_EQ(CurrentScreen, kScreenTitle);
  EXPECT_EQ(Score, 0);
  EXPECT_EQ(BestScores[0], 0);
  EXPECT_FALSE(fs::exists("hiscore.dat"));
}

// ---------------------------------------------------------------- hiscore.dat

struct HiscoreReadCase {
  const char* name;
  std::vector<unsigned char> bytes;
  int32_t before[2];
  int32_t after[2];
};

TEST(HiscoreFile, ReadsWhatTheFileHoldsAndNothingMore) {
  const std::vector<unsigned char> two = LittleEndian({37950, 278950});
  const HiscoreReadCase cases[] = {
      {"exact", two, {0, 0}, {37950, 278950}},
      {"empty", {}, {0, 0}, {0, 0}},
      {"partial first word", {1, 2, 3}, {0, 0}, {0, 0}},
      {"one word", LittleEndian({1234}), {0, 0}, {1234, 0}},
      {"one word, others kept", LittleEndian({1234}), {7, 8}, {1234, 8}},
      {"word and a half", {0x10, 0, 0, 0, 0x20, 0x20}, {0, 0}, {16, 0}},
      {"long", LittleEndian({5, 6, 7, 8}), {0, 0}, {5, 6}},
      {"negative and huge", LittleEndian({-1, INT32_MAX}), {0, 0}, {-1, INT32_MAX}},
  };
  for (const HiscoreReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    WriteBytes("hiscore.dat", c.bytes);
    BestScores[0] = c.before[0];
    BestScores[1] = c.before[1];
    ReadHiscoreFile();
    EXPECT_EQ(BestScores[0], c.after[0]);
    EXPECT_EQ(BestScores[1], c.after[1]);
  }
  BestScores[0] = BestScores[1] = 0;
}

TEST(HiscoreFile, MissingFileKeepsTheDefaults) {
  ScratchFolder folder;
  BestScores[0] = BestScores[1] = 0;
  ReadHiscoreFile();
  EXPECT_EQ(BestScores[0], 0);
  EXPECT_EQ(BestScores[1], 0);
}

TEST(HiscoreFile, WritesExactlyEightLittleEndianBytes) {
  ScratchFolder folder;
  WriteBytes("hiscore.dat", LittleEndian({1, 2, 3, 4, 5}));  // a longer old file
  BestScores[0] = 0x01020304;
  BestScores[1] = -2;
  WriteHiscoreFile();
  EXPECT_EQ(ReadBytes("hiscore.dat"),
            (std::vector<unsigned char>{0x04, 0x03, 0x02, 0x01, 0xfe, 0xff, 0xff, 0xff}));
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1)
      << "no temporary file left behind";

  // And it reads back as written.
  BestScores[0] = BestScores[1] = 0;
  ReadHiscoreFile();
  EXPECT_EQ(BestScores[0], 0x01020304);
  EXPECT_EQ(BestScores[1], -2);
  BestScores[0] = BestScores[1] = 0;
}

struct HiscoreLockCase {
  const char* name;
  void (*arrange)();
  int32_t read[2];                  // BestScores after ReadHiscoreFile
  std::vector<unsigned char> after;  // hiscore.dat after a new best; empty: a folder
};

// A new shooting_pl best of 33,000 reaches hiscore.dat only when the file
// could be read (or is not there) and may be written. A file that exists
// but cannot be read is never written over, as it may hold the other
// mode's best; a locked one is left as its owner locked it. Either way the
// new best holds for this run.
TEST(HiscoreFile, AFileThatCannotBeReadOrWrittenIsNeverWrittenOver) {
  const std::vector<unsigned char> old = LittleEndian({300, 400});
  const HiscoreLockCase cases[] = {
      {"missing", [] {}, {0, 0}, LittleEndian({33000, 0})},
      {"readable", [] { WriteBytes("hiscore.dat", LittleEndian({300, 400})); }, {300, 400}, LittleEndian({33000, 400})},
      {"no permissions",
       [] {
         WriteBytes("hiscore.dat", LittleEndian({300, 400}));
         chmod("hiscore.dat", 0);
       },
       {0, 0}, old},
      {"write-only",
       [] {
         WriteBytes("hiscore.dat", LittleEndian({300, 400}));
         chmod("hiscore.dat", 0200);
       },
       {0, 0}, old},
      {"read-only",
       [] {
         WriteBytes("hiscore.dat", LittleEndian({300, 400}));
         chmod("hiscore.dat", 0444);
       },
       {300, 400}, old},
      {"in a folder the game may not write to",
       [] {
         WriteBytes("hiscore.dat", LittleEndian({300, 400}));
         chmod(".", 0555);
       },
       {300, 400}, LittleEndian({33000, 400})},
      {"a folder by that name", [] { fs::create_directory("hiscore.dat"); }, {0, 0}, {}},
      {"over the file-size limit (ulimit -f 0)",
       [] {
         WriteBytes("hiscore.dat", LittleEndian({300, 400}));
         signal(SIGXFSZ, SIG_IGN);
         const rlimit none{0, 0};
         setrlimit(RLIMIT_FSIZE, &none);
       },
       {300, 400}, old},
  };
  for (const HiscoreLockCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    struct Found {
      int32_t read[2];
      int32_t bestAfter;
      bool isFolder;
      size_t size;
      unsigned char bytes[16];
    } found{};
    ASSERT_TRUE(fixture::AsOrdinaryUser<Found>(found, [&c] {
      Found f{};
      c.arrange();
      BestScores[0] = BestScores[1] = 0;
      ReadHiscoreFile();
      f.read[0] = BestScores[0];
      f.read[1] = BestScores[1];
      // The first frame of a result screen with a new best.
      CurrentMode = shooting_pl;
      CurrentScreen = kScreenResult;
      Score = 33000;
      ResultTicks = 0;
      UpdateResultScreen();
      f.bestAfter = BestScores[0];
      chmod(".", 0755);
      f.isFolder = fs::is_directory("hiscore.dat");
      if (!f.isFolder) {
        chmod("hiscore.dat", 0644);
        const std::vector<unsigned char> bytes = ReadBytes("hiscore.dat");
        f.size = std::min(bytes.size(), sizeof f.bytes);
        std::copy_n(bytes.begin(), f.size, f.bytes);
      }
      return f;
    }));
    EXPECT_EQ(found.read[0], c.read[0]);
    EXPECT_EQ(found.read[1], c.read[1]);
    EXPECT_EQ(found.bestAfter, 33000) << "the new best holds for this run";
    if (c.after.empty()) {
      EXPECT_TRUE(found.isFolder);
    } else {
      EXPECT_EQ(std::vector<unsigned char>(found.bytes, found.bytes + found.size), c.after);
    }
  }
}

// ------------------------------------------------------ in the frame loop

// What the frame loop left at the end of each frame.
struct FrameRecord {
  ScreenState screenAtStart;
  ScreenState screen;
  int32_t ready;
  int32_t go;
  int32_t clock;
  int32_t timeUp;
  int32_t inputFrozen;
  int32_t score;
  int32_t best0;
  int32_t musicPlaying;
  bool hiscoreFile;
};

// The playing frame in which the test puts the clock on its last count:
// it then reaches 0 111 frames after its first count (frame 411).
constexpr long kClockJumpFrame = 412;
constexpr long kClockOutFrame = 411 + 111;
constexpr long kResultFrame = kClockOutFrame + 301;

struct LoopRun {
  long playingFrames = 0;
  std::vector<FrameRecord> frames;
  ScreenState screenAtStart = kScreenTitle;
  long resultFrames = 0;
  long titleFramesAfterMatch = 0;
  bool matchOver = false;
  std::vector<unsigned char> hiscoreAtFirstResultFrame;
};

// Title press in frame 2, shooting_pl confirmed in frame 4; on the result
// screen a press of Space in its third frame; closed once the title is back.
void LoopBeginFrame(long frame, void* user) {
  LoopRun& run = *static_cast<LoopRun*>(user);
  run.screenAtStart = CurrentScreen;
  if (CurrentScreen == kScreenPlaying && ++run.playingFrames == kClockJumpFrame) {
    // The whole clock is covered frame by frame above; here it is cut short
    // after its first count so that the run stays quick.
    Clock = 1;
  }
  // The pilot idles; a ship held in its respawn blink is never hit, so the
  // lives stay equal and the clock decides.
  if (CurrentScreen == kScreenPlaying) {
    FieldPool[kShipSlot].selector = kShipBlinking;
    FieldPool[kShipSlot].aux1 = 0;
  }
  PadState pad = 0;
  if (frame == 2) pad = kPadBack;
  if (frame == 4) pad = kPadB;
  if (CurrentScreen == kScreenResult && run.resultFrames == 2) pad = kPadStart;
  if (run.matchOver && CurrentScreen == kScreenTitle && FadeActive == 0 && ++run.titleFramesAfterMatch > 2) {
    headless::RequestClose();
  }
  if (frame > 5000) headless::RequestClose();  // a loop that never gets there fails below
  headless::SetPad(1, pad);
}

void LoopEndFrame(long, void* user) {
  LoopRun& run = *static_cast<LoopRun*>(user);
  ScMusic* music = RunningMusic();
  const bool hiscore = fs::exists("hiscore.dat");
  run.frames.push_back({run.screenAtStart, CurrentScreen, ReadyFlag, GoFlag, Clock, TimeUpFlag, InputFrozen,
                        Score, BestScores[0], music ? music->ReadSnapshot().playing : -1, hiscore});
  if (run.screenAtStart == kScreenResult) {
    if (++run.resultFrames == 1) run.hiscoreAtFirstResultFrame = ReadBytes("hiscore.dat");
    if (CurrentScreen == kScreenTitle) run.matchOver = true;
  }
}

// A shooting_pl match run out by the clock, with equal lives, in the real
// frame loop: the message and clock timings counted in playing frames, the
// sequencer paused for the end message, the score, and the best score on
// disk by the end of the first result frame.
TEST(MatchInTheFrameLoop, PilotMatchRunsOutOfTime) {
  ScratchFolder folder;
  LoopRun run;
  headless::FrameHooks hooks;
  hooks.beginFrame = LoopBeginFrame;
  hooks.endFrame = LoopEndFrame;
  hooks.user = &run;
  headless::Enable(hooks);
  headless::SeedRandom(5);
  ASSERT_EQ(GameMain(), 0);
  headless::Disable();

  std::vector<FrameRecord> playing;
  for (const FrameRecord& r : run.frames) {
    if (r.screenAtStart == kScreenPlaying) playing.push_back(r);
  }
  ASSERT_EQ(playing.size(), static_cast<size_t>(kResultFrame));
  auto at = [&playing](long n) { return playing[static_cast<size_t>(n - 1)]; };  // from 1
  EXPECT_EQ(at(1).ready, 1);
  EXPECT_EQ(at(300).ready, 1);
  EXPECT_EQ(at(300).inputFrozen, 1);
  EXPECT_EQ(at(301).ready, 0);
  EXPECT_EQ(at(301).go, 1);
  EXPECT_EQ(at(301).inputFrozen, 0);
  EXPECT_EQ(at(360).go, 1);
  EXPECT_EQ(at(361).go, 0);
  EXPECT_EQ(at(410).clock, 99);
  EXPECT_EQ(at(411).clock, 98);
  EXPECT_EQ(at(kClockOutFrame - 1).clock, 1);
  EXPECT_EQ(at(kClockOutFrame).clock, 0);
  EXPECT_EQ(at(kClockOutFrame).timeUp, 1);
  for (long n = 1; n <= kClockOutFrame; ++n) ASSERT_EQ(at(n).musicPlaying, 1) << n;
  for (long n = kClockOutFrame + 1; n < kResultFrame; ++n) {
    ASSERT_EQ(at(n).musicPlaying, 0) << n;
    ASSERT_EQ(at(n).inputFrozen, 1) << n;
    ASSERT_EQ(at(n).timeUp, 1) << n;
    ASSERT_EQ(at(n).screen, kScreenPlaying) << n;
  }
  EXPECT_EQ(at(kResultFrame).screen, kScreenResult);
  EXPECT_EQ(at(kResultFrame).score, 3 * 1000 + 3 * 10000);
  EXPECT_EQ(at(kResultFrame).musicPlaying, 1);
  EXPECT_FALSE(at(kResultFrame).hiscoreFile);

  EXPECT_EQ(run.resultFrames, 3);
  EXPECT_EQ(run.hiscoreAtFirstResultFrame, LittleEndian({33000, 0}));
  EXPECT_TRUE(run.matchOver);
  EXPECT_EQ(run.frames.back().best0, 33000) << "the best score outlives the return to the title";
  EXPECT_EQ(run.frames.back().score, 0);
}

}  // namespace
