// Pad input: presses and holds, the DJ's routing by screen and mode, the
// replay buffer and the replay files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/match.h"
#include "game_run.h"
#include "tests/ordinary_user.h"

namespace {

using namespace gamerun;

// ------------------------------------------------------------ press and hold

TEST(PadsLatch, PressIsSetNowAndClearBeforeHoldIsSetNow) {
  struct Case {
    PadState now;
    PadState previous;
    PadState bits;
    bool pressed;
    bool held;
  };
  const Case cases[] = {
      {0, 0, kPadA, false, false},
      {kPadA, 0, kPadA, true, true},
      {kPadA, kPadA, kPadA, false, true},                                  // held on: no new press
      {0, kPadA, kPadA, false, false},                                     // released
      {kPadA | kPadB, kPadA, kPadB, true, true},                           // another bit held meanwhile
      {kPadBack | kPadStart, kPadBack, kPadBack | kPadStart, true, true},  // back or start: the second one is new
      {kPadBack | kPadStart, kPadBack | kPadStart, kPadBack | kPadStart, false, true},
      {kPadBack, kPadStart, kPadBack | kPadStart, true, true},
      {kPadB, 0, kPadA, false, false},                                     // a different bit
      {PadButton(27), 0, PadButton(27), true, true},                       // the last button the word holds
  };
  const InputLatch saved = Input;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "now 0x" << c.now << " previous 0x" << c.previous
                                    << " bits 0x" << c.bits);
    Input = {c.now, c.previous, 0, 0};
    EXPECT_EQ(Pad1Pressed(c.bits), c.pressed);
    EXPECT_EQ(Pad1Held(c.bits), c.held);
    EXPECT_FALSE(DjPressed(c.bits));
    Input = {0, 0, c.now, c.previous};
    EXPECT_EQ(DjPressed(c.bits), c.pressed);
    EXPECT_EQ(DjHeld(c.bits), c.held);
    EXPECT_FALSE(Pad1Held(c.bits));
  }
  Input = saved;
}

TEST(PadsLatch, FramesKeepTheirPreviousStateAcrossTheLoop) {
  // Held over frames 2..5, let go in 6, pressed again in 7: presses in 2 and 7.
  GameFolder folder;
  Script script;
  script.pad1 = [](long frame) { return (frame >= 2 && frame <= 5) || frame == 7 ? kPadDown : 0u; };
  script.pad2 = [](long frame) { return frame >= 3 && frame <= 4 ? kPadUp : 0u; };
  script.maxFrames = 8;
  std::vector<bool> pad1Presses, djPresses;
  script.endFrame = [&](long) {
    pad1Presses.push_back(Pad1Pressed(kPadDown));
    djPresses.push_back(DjPressed(kPadUp));
  };
  gamerun::Run(script);
  EXPECT_EQ(pad1Presses, (std::vector<bool>{false, true, false, false, false, false, true, false}));
  EXPECT_EQ(djPresses, (std::vector<bool>{false, false, true, false, false, false, false, false}));
}

TEST(PadsSources, PadOneMergesKeyboardAndFirstJoypadTheDjPadIsTheSecondJoypadAlone) {
  struct Case {
    const char* name;
    uint32_t keyboard, first, second;
    PadState pad1, dj;
  };
  const Case cases[] = {
      {"Z on the keyboard", kPadA, 0, 0, kPadA, 0},
      {"button 0 on the first joypad", 0, kPadA, 0, kPadA, 0},
      {"both", kPadA, kPadA, 0, kPadA, 0},
      {"keyboard and joypad bits merge", kPadLeft, kPadC, 0, kPadLeft | kPadC, 0},
      {"the second joypad", 0, 0, kPadB | kPadUp, 0, kPadB | kPadUp},
      {"all three", kPadStart, kPadDown, kPadBack, kPadStart | kPadDown, kPadBack},
  };
  GameFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script script;
    // From frame 2 on, on the title (a pad-1 press opens the menu; the
    // routing is the same there).
    script.keyboard = [&c](long frame) { return frame >= 2 ? c.keyboard : 0u; };
    script.pad1 = [&c](long frame) { return frame >= 2 ? c.first : 0u; };
    script.pad2 = [&c](long frame) { return frame >= 2 ? c.second : 0u; };
    script.maxFrames = 3;
    script.pictures = false;
    const Result run = gamerun::Run(script);
    ASSERT_EQ(run.frames.size(), 3u);
    for (long k : {2L, 3L}) {
      EXPECT_EQ(run.At(k)->input.Pad1Now, c.pad1) << "frame " << k;
      EXPECT_EQ(run.At(k)->input.DjNow, c.dj) << "frame " << k;
    }
  }
}

// ------------------------------------------------------------- DJ routing

// Distinct, busy states that never hold back or start (which would leave
// music_lp): kPadBack - 1 keeps every bit below back.
uint32_t Pad1Pattern(long frame) { return static_cast<uint32_t>(frame * 2654435761u >> 9) & (kPadBack - 1); }
uint32_t Pad2Pattern(long frame) { return static_cast<uint32_t>(frame * 40503u + 7) & (kPadBack - 1); }
constexpr uint32_t kReplayMark = 0xA00000;
constexpr uint32_t kBattleMark = 0xB00000;

std::vector<uint32_t> MarkedWords(uint32_t mark, size_t count) {
  std::vector<uint32_t> words(count);
  for (size_t i = 0; i < count; ++i) words[i] = mark + static_cast<uint32_t>(i);
  return words;
}

// Pad 1 as the script set it, frame by frame.
struct Pad1Log {
  std::map<long, uint32_t> bits;
  PadScript Wrap(PadScript inner) {
    return [this, inner](long frame) { return bits[frame] = inner(frame); };
  }
};

TEST(PadsRouting, DjInputFollowsTheScreenAndTheMode) {
  struct Case {
    GameMode mode;
    bool replayFile;
    bool battleFile;
  };
  const Case cases[] = {
      {shooting_pl, true, true}, {shooting_pl, false, true}, {shooting_lp, true, true},
      {shooting_lp, true, false}, {music_rc, true, true},    {music_lp, true, true},
      {taisen, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.replayFile ? "" : ", no replay.dat")
                                    << (c.battleFile ? "" : ", no battle.dat"));
    GameFolder folder;
    const std::vector<uint32_t> replay = MarkedWords(kReplayMark, kReplayWords);
    if (c.replayFile) folder.WriteWords("replay.dat", replay);
    if (c.battleFile) folder.WriteWords("battle.dat", MarkedWords(kBattleMark, kReplayWords));
    Pad1Log log;
    Script script;
    script.pad1 = log.Wrap(StartModes({c.mode}, Pad1Pattern));
    script.pad2 = Pad2Pattern;
    script.maxFrames = 100;
    script.pictures = false;
    const Result run = gamerun::Run(script);
    ASSERT_EQ(run.frames.size(), 100u);

    long playing = 0;  // playing frames so far
    for (const FrameState& state : run.frames) {
      const long k = state.frame;
      SCOPED_TRACE(testing::Message() << "frame " << k);
      // The input step routes by the screen as the previous frame left it.
      const bool onPlayingScreen = k > 1 && run.At(k - 1)->screen == kScreenPlaying;
      EXPECT_EQ(state.input.Pad1Now, log.bits[k]);
      if (!onPlayingScreen) {
        EXPECT_EQ(state.input.DjNow, Pad2Pattern(k));
        continue;
      }
      ++playing;
      if (playing == 1) {
        EXPECT_EQ(state.input.DjPrevious, Pad2Pattern(k - 1)) << "the last frame of the transition";
      }
      const uint32_t word = static_cast<uint32_t>(playing - 1);
      switch (c.mode) {
        case shooting_pl:
          EXPECT_EQ(state.input.DjNow, c.replayFile ? kReplayMark + word : 0u);
          EXPECT_EQ(state.replayCursor, playing);
          break;
        case shooting_lp:
          EXPECT_EQ(state.input.DjNow, c.battleFile ? kBattleMark + word : 0u);
          EXPECT_EQ(state.replayCursor, playing);
          break;
        case music_rc:
          EXPECT_EQ(state.input.DjNow, Pad1Pattern(k));
          EXPECT_EQ(state.replayCursor, playing);
          break;
        case music_lp:
          EXPECT_EQ(state.input.DjNow, Pad1Pattern(k));
          EXPECT_EQ(state.replayCursor, 0);
          break;
        default:
          EXPECT_EQ(state.input.DjNow, Pad2Pattern(k));
          EXPECT_EQ(state.replayCursor, 0);
      }
    }
    EXPECT_GT(playing, 30);
    if (c.mode == music_rc) {
      // Recorded frame by frame, and not written: the match was cut short.
      for (long j = 1; j <= playing; ++j) {
        const long k = static_cast<long>(run.frames.size()) - playing + j;
        ASSERT_EQ(ReplayWords[j - 1], Pad1Pattern(k)) << "word " << j - 1;
      }
      for (int i = static_cast<int>(playing); i < kReplayWords; ++i) ASSERT_EQ(ReplayWords[i], 0u);
      EXPECT_EQ(folder.ReadWords("replay.dat"), replay) << "an unfinished recording overwrote replay.dat";
    }
  }
}

TEST(PadsRouting, TheCursorStopsAtTheEndOfTheBuffer) {
  // The frame counts never carry the cursor this far; if a fault ever did,
  // the DJ goes quiet and nothing past the buffer is read or written.
  for (GameMode mode : {shooting_pl, music_rc}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    GameFolder folder;
    folder.WriteWords("replay.dat", MarkedWords(kReplayMark, kReplayWords));
    Script script;
    script.pad1 = StartModes({mode}, [](long) { return kPadB | kPadRight; });
    script.pictures = false;
    script.maxFrames = 80;
    long first = 0;
    std::vector<PadState> dj;
    std::vector<int32_t> cursor;
    script.beginFrame = [&](long frame) {
      if (CurrentScreen != kScreenPlaying) return;
      if (!first) {
        first = frame;
        ReplayCursor = kReplayWords - 2;
      }
    };
    script.endFrame = [&](long) {
      if (!first) return;
      dj.push_back(Input.DjNow);
      cursor.push_back(ReplayCursor);
    };
    gamerun::Run(script);
    ASSERT_GE(dj.size(), 4u);
    EXPECT_EQ(cursor[0], kReplayWords - 1);
    for (size_t i = 1; i < cursor.size(); ++i) EXPECT_EQ(cursor[i], kReplayWords) << "frame " << i;
    if (mode == shooting_pl) {
      EXPECT_EQ(dj[0], kReplayMark + kReplayWords - 2);
      EXPECT_EQ(dj[1], kReplayMark + kReplayWords - 1);
      for (size_t i = 2; i < dj.size(); ++i) EXPECT_EQ(dj[i], 0u);
    } else {
      for (PadState bits : dj) EXPECT_EQ(bits, kPadB | kPadRight) << "the DJ still plays live";
      EXPECT_EQ(ReplayWords[kReplayWords - 1], kPadB | kPadRight);
    }
  }
}

// A whole recorded match and its replay, in one run: music_rc records pad 1
// for its 11,590 playing frames and writes replay.dat at the return to the
// title; the shooting_pl match that follows reads the recording back, one
// word per playing frame, its ready message included.
TEST(PadsReplayMatch, RecordedMatchIsReplayedFrameByFrame) {
  GameFolder folder;
  folder.WriteWords("replay.dat", MarkedWords(kReplayMark, 100));  // replaced by the recording
  Pad1Log log;
  Script script;
  script.pad1 = log.Wrap(StartModes({music_rc, shooting_pl}, [](long frame) {
    // The pilot of the second match holds nothing.
    return CurrentMode == music_rc ? Pad1Pattern(frame) : 0u;
  }));
  script.pictures = false;
  script.maxFrames = 2 * 11590 + 200;
  std::vector<int> matchOfFrame;  // 0 not playing, 1 the recording, 2 the replay
  int matches = 0;
  bool wasPlaying = false;
  script.beginFrame = [&](long) {
    // The pilot holds nothing; kept alive, the replayed match runs its
    // whole clock and reads every word of the recording.
    ShipLives = 3;
    const bool playing = CurrentScreen == kScreenPlaying;
    if (playing && !wasPlaying) ++matches;
    wasPlaying = playing;
    matchOfFrame.push_back(playing ? matches : 0);
  };
  std::vector<uint32_t> fileAfterRecording;
  script.endFrame = [&](long frame) {
    if (fileAfterRecording.empty() && matches == 1 && CurrentScreen == kScreenTitle) {
      fileAfterRecording = folder.ReadWords("replay.dat");
      EXPECT_EQ(folder.ReadBytes("replay.dat").size(), 46360u) << "frame " << frame;
    }
  };
  const Result run = gamerun::Run(script);
  ASSERT_EQ(matches, 2);

  std::vector<uint32_t> recorded;
  long replayed = 0;
  for (const FrameState& state : run.frames) {
    const int match = matchOfFrame[state.frame - 1];
    if (match == 1) {
      recorded.push_back(log.bits[state.frame]);
      ASSERT_EQ(state.input.DjNow, log.bits[state.frame]) << "frame " << state.frame;
      ASSERT_EQ(state.replayCursor, static_cast<int32_t>(recorded.size())) << "frame " << state.frame;
    } else if (match == 2) {
      ++replayed;
      ASSERT_LE(replayed, kReplayWords);
      ASSERT_EQ(state.input.DjNow, recorded[replayed - 1]) << "replayed frame " << replayed;
      ASSERT_EQ(state.replayCursor, replayed);
    }
  }
  EXPECT_EQ(recorded.size(), static_cast<size_t>(kReplayWords)) << "a recording is one whole clock";
  EXPECT_EQ(fileAfterRecording, recorded);
  EXPECT_EQ(replayed, kReplayWords);
}

// The endless mode plays battle.dat from word 0 to 11,190 and then loops
// from word 300 (the end of the recording's ready message).
TEST(PadsReplayMatch, EndlessModeLoopsTheRecordingAfterItsReadyMessage) {
  GameFolder folder;
  folder.WriteWords("battle.dat", MarkedWords(kBattleMark, kReplayWords));
  Script script;
  script.pad1 = StartModes({shooting_lp});
  script.pictures = false;
  long playing = 0;
  std::vector<PadState> dj;
  script.beginFrame = [&](long) {
    ShipLives = 3;  // the pilot holds nothing: kept alive, the match goes on
    if (CurrentScreen == kScreenPlaying && ++playing > 11191 + 400) headless::SetEscapeHeld(true);
  };
  script.endFrame = [&](long) {
    if (playing) dj.push_back(Input.DjNow);
  };
  const Result run = gamerun::Run(script);
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(dj.size(), 11191u + 400u);
  for (size_t j = 0; j < dj.size(); ++j) {
    const uint32_t word = j <= 11190 ? static_cast<uint32_t>(j) : static_cast<uint32_t>(300 + j - 11191);
    ASSERT_EQ(dj[j], kBattleMark + word) << "playing frame " << j + 1;
  }
}

// ------------------------------------------------------------- replay files

std::vector<uint8_t> PatternBytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

uint32_t PatternWord(size_t index) {
  uint32_t word = 0;
  for (int b = 3; b >= 0; --b) word = word << 8 | static_cast<uint8_t>((index * 4 + b) * 7 + 1);
  return word;
}

TEST(PadsReplayFile, FilesOfAnyLengthAreReadSafely) {
  const size_t lengths[] = {0, 3, 4, 5, 4000, 46359, 46360, 46361, 50000};
  for (const size_t length : lengths) {
    SCOPED_TRACE(testing::Message() << length << " bytes");
    GameFolder folder;
    folder.WriteBytes("replay.dat", PatternBytes(length));
    ClearReplayBuffer();
    ReplayCursor = 0;
    CurrentMode = shooting_pl;
    ReadReplayFile();
    const size_t words = std::min(length / 4, static_cast<size_t>(kReplayWords));
    for (size_t i = 0; i < words; ++i) ASSERT_EQ(ReplayWords[i], PatternWord(i)) << "word " << i;
    for (size_t i = words; i < kReplayWords; ++i) ASSERT_EQ(ReplayWords[i], 0u) << "word " << i;
    EXPECT_EQ(ReplayCursor, 0);
  }
}

TEST(PadsReplayFile, TheEndlessModeReadsBattleDatEveryOtherModeReplayDat) {
  for (GameMode mode : {shooting_pl, shooting_lp, music_rc, music_lp, taisen, gameend}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    GameFolder folder;
    folder.WriteWords("replay.dat", MarkedWords(kReplayMark, 10));
    folder.WriteWords("battle.dat", MarkedWords(kBattleMark, 10));
    ClearReplayBuffer();
    CurrentMode = mode;
    ReadReplayFile();
    const uint32_t mark = mode == shooting_lp ? kBattleMark : kReplayMark;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(ReplayWords[i], mark + static_cast<uint32_t>(i));
    EXPECT_EQ(ReplayWords[10], 0u);
  }
  CurrentMode = shooting_pl;
}

TEST(PadsReplayFile, MissingFileLeavesTheBufferAsItIs) {
  GameFolder folder;
  for (GameMode mode : {shooting_pl, shooting_lp}) {
    for (int i = 0; i < kReplayWords; ++i) ReplayWords[i] = static_cast<uint32_t>(i);
    ReplayCursor = 5;
    CurrentMode = mode;
    ReadReplayFile();
    for (int i = 0; i < kReplayWords; ++i) ASSERT_EQ(ReplayWords[i], static_cast<uint32_t>(i));
    EXPECT_EQ(ReplayCursor, 5);
  }
  ClearReplayBuffer();
  CurrentMode = shooting_pl;
}

TEST(PadsReplayFile, ClearEmptiesEveryWordAndRewindsTheCursor) {
  for (int i = 0; i < kReplayWords; ++i) ReplayWords[i] = 0xFFFFFFFFu;
  ReplayCursor = kReplayWords;
  ClearReplayBuffer();
  for (int i = 0; i < kReplayWords; ++i) ASSERT_EQ(ReplayWords[i], 0u) << "word " << i;
  EXPECT_EQ(ReplayCursor, 0);
  RewindReplay();
  EXPECT_EQ(ReplayCursor, 300);
  ReplayCursor = 0;
}

TEST(PadsReplayFile, WriteStoresTheWholeBufferLittleEndianAndReplacesTheOldFile) {
  for (const size_t oldLength : {size_t{0}, size_t{8}, size_t{46360}, size_t{50000}}) {
    SCOPED_TRACE(testing::Message() << "old file of " << oldLength << " bytes");
    GameFolder folder;
    if (oldLength) folder.WriteBytes("replay.dat", PatternBytes(oldLength));
    for (int i = 0; i < kReplayWords; ++i) ReplayWords[i] = 0x04030201u + static_cast<uint32_t>(i) * 0x01010101u;
    WriteReplayFile();
    const std::vector<uint8_t> bytes = folder.ReadBytes("replay.dat");
    ASSERT_EQ(bytes.size(), 46360u);
    EXPECT_EQ(bytes[0], 0x01);
    EXPECT_EQ(bytes[1], 0x02);
    EXPECT_EQ(bytes[2], 0x03);
    EXPECT_EQ(bytes[3], 0x04);
    const std::vector<uint32_t> words = folder.ReadWords("replay.dat");
    for (int i = 0; i < kReplayWords; ++i) ASSERT_EQ(words[i], ReplayWords[i]) << "word " << i;
    // Only replay.dat (and the links to the assets) is left in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "replay.dat" || name == "image" || name == "sound") << "left behind: " << name;
    }
    // Read back by the game, it is the same buffer.
    std::vector<PadState> written(ReplayWords, ReplayWords + kReplayWords);
    ClearReplayBuffer();
    CurrentMode = shooting_pl;
    ReadReplayFile();
    EXPECT_TRUE(std::equal(written.begin(), written.end(), ReplayWords));
  }
  ClearReplayBuffer();
}

// replay.dat follows its own permissions as every data file does (the
// whole table is in datafile_test.cpp): a locked recording is kept, and one
// that may be written is written even where no temporary file can be made.
TEST(PadsReplayFile, WriteFollowsTheFilesPermissions) {
  struct Case {
    const char* name;
    void (*block)();
    bool replaced;
  };
  const Case cases[] = {
      {"a read-only recording", [] { chmod("replay.dat", 0444); }, false},
      {"a folder the game may not write to", [] { chmod(".", 0555); }, true},
      {"the temporary file's name taken by a folder",
       [] { std::filesystem::create_directory("replay.dat.tmp"); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::ScratchFolder folder;
    struct Found {
      bool holdsOld;
      bool holdsNew;
    } found{};
    ASSERT_TRUE(fixture::AsOrdinaryUser<Found>(found, [&c] {
      const std::vector<uint32_t> old = MarkedWords(kReplayMark, kReplayWords);
      fixture::WriteWords("replay.dat", old);
      c.block();
      for (int i = 0; i < kReplayWords; ++i) ReplayWords[i] = kPadDown | kPadRight;
      WriteReplayFile();
      chmod(".", 0755);
      chmod("replay.dat", 0644);
      const std::vector<uint8_t> after = fixture::ReadBytes("replay.dat");
      return Found{after == fixture::WordBytes(old),
                   after == fixture::WordBytes(std::vector<uint32_t>(kReplayWords, kPadDown | kPadRight))};
    }));
    EXPECT_EQ(found.holdsNew, c.replaced);
    EXPECT_EQ(found.holdsOld, !c.replaced);
  }
}

}  // namespace
