// The data files on arbitrary bytes, played as the game plays them. Each
// input is written as hiscore.dat, replay.dat and battle.dat, and the real
// game (GameMain on the headless kit: virtual time, the sequencer's ticks
// run as the frames end) goes from the title through the menu into one
// match, plays it, shows its end message and its result screen and is back
// at the title, where the run closes the window.
//
// The input's words are the DJ's: read by the game itself from replay.dat
// or battle.dat in shooting_pl and shooting_lp, fed as pad 1 in music_rc
// and music_lp, and as pad 2 in taisen, where the pilot's pad 1 gets the
// same words with their halves swapped (so the bits each pad reads come
// from different halves). In the shooting modes a scripted pilot flies,
// fires and drops bombs. The match plays for as many frames as the input
// has words, up to a bound, and is then brought to its end the game's own
// way. The first bytes also steer the run (they are the DJ's first word and
// the first best score as well): byte 0 the mode, byte 1 the near-end state
// the match starts from and, now and then, a long match; byte 2 the scripted
// pilot.
//
// Every playing frame the DJ and pad 1 must get the words meant for them
// and the replay cursor must move as the mode moves it; every match must
// end through its end message into the result screen, stay there until
// left where the mode has one, and be back at the title within the frame
// bound.
//
// No pictures or sounds are loaded (the scratch folder holds only the data
// files): the kit's drawing and mixing of them are the image and sound
// targets' work, and drawing the full-screen panels alone would make a run
// tens of times slower. Everything the game decides, and its drawing code
// down to the kit's calls, still runs.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "field/field.h"
#include "fuzz/fuzz_support.h"
#include "game/flow.h"
#include "game/match.h"
#include "game/pads.h"
#include "game/title_menu.h"
#include "platform/headless.h"

namespace {

// The frame bound. The ready and end messages freeze the pilot and the
// turrets and only repeat themselves, so the match starts near the end of
// its ready message and the end message is cut short once it shows, as a
// fixture would set them; the result screen is left as a player would,
// after a look at it.
constexpr int32_t kReadyFramesShown = 10;
constexpr int32_t kEndFramesShown = 48;  // the boss's death blast runs its course
constexpr long kResultFramesShown = 4;
constexpr long kPlayFramesMax = 240;
// What only a longer match shows (the boss's drift turning at the bottom, a
// respawned ship's blink running out) comes from one input in sixteen,
// played this long whatever its length (the DJ idle past its words).
constexpr long kLongPlayFrames = 960;
// Title, menu and fades, the match and its result, with room to spare: a
// run still going after this many frames has a match that never ended.
constexpr long kFramesMax = 150 + kReadyFramesShown + kLongPlayFrames + kEndMessageFrames;

// Byte 1: states near the ends that a short match would not reach by play,
// and in its high bits the long match.
constexpr uint8_t kBossNearlyDown = 0x01;   // a few hit points left
constexpr uint8_t kBossLastLife = 0x02;     // its fall ends the match
constexpr uint8_t kShipLastLife = 0x04;     // the next hit ends the match
constexpr uint8_t kNearEndlessLoop = 0x08;  // shooting_lp: the recording soon starts over
constexpr uint8_t kLongMatch = 0xf0;        // all four bits set
constexpr int32_t kBossHitPointsLeft = 24;
constexpr int32_t kPlayBeforeLoop = 90;

uint32_t WordOf(const uint8_t* data, size_t size, long index) {
  const size_t at = static_cast<size_t>(index) * 4;
  if (index < 0 || at + 4 > size) return 0;
  return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
         static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

uint32_t HalvesSwapped(uint32_t word) { return word << 16 | word >> 16; }

// The DJ plays on pad 1 where no ship is flown.
bool DjOnPad1(GameMode mode) { return !ShipIsFlown(mode); }

// Holds one of the nine ways for eight frames at a time, fires most of the
// time and now and then drops a bomb.
class Pilot {
 public:
  explicit Pilot(uint8_t seed) : state_(0x9e3779b9u ^ seed) {}

  PadState Next(long frame) {
    if (frame % kHoldFrames != 0) return held_;
    state_ = state_ * 1664525u + 1013904223u;
    const uint32_t r = state_ >> 8;
    static constexpr PadState kWays[] = {
        0, kPadUp, kPadDown, kPadLeft, kPadRight,
        kPadUp | kPadLeft, kPadUp | kPadRight, kPadDown | kPadLeft, kPadDown | kPadRight,
    };
    held_ = kWays[r % std::size(kWays)];
    if ((r >> 4) % 8 != 0) held_ |= kPadC;
    // A bomb is a press: down for this frame only.
    return (r >> 8) % 32 == 0 ? held_ | kPadB : held_;
  }

 private:
  static constexpr long kHoldFrames = 8;
  uint32_t state_;
  PadState held_ = 0;
};

struct Run {
  const uint8_t* data;
  size_t size;
  GameMode mode;
  uint8_t setUp;  // byte 1
  Pilot pilot;
  long endAt;  // the playing frame from which the end is brought on

  long playing = 0;  // playing frames begun
  long ending = 0;   // of them, since the end was brought on
  long result = 0;   // result frames begun
  // What the frame's checks compare with, set at its top.
  bool framePlaying = false;
  int32_t cursorBefore = 0;
  PadState dj = 0;
  PadState pad1 = 0;
  // The way to the match's end, as the frames left it.
  ScreenState screenBefore = kScreenTitle;
  bool endFlagBefore = false;
  int32_t endTicksBefore = 0;
  long endFrames = 0;  // frames that ended under an end flag
  bool djWon = false;
  bool backAtTitle = false;  // from the result screen
};

void PressThroughMenu(const Run& run) {
  PadState pad1 = 0;
  // Presses need a released frame between them.
  if (Input.Pad1Now == 0 && FadeActive == 0) {
    if (CurrentScreen == kScreenTitle) {
      pad1 = kPadStart;
    } else {
      pad1 = MenuCursor < run.mode ? kPadRight : MenuCursor > run.mode ? kPadLeft : kPadA;
    }
  }
  headless::SetPad(1, pad1);
  headless::SetPad(2, 0);
}

void StartNearEnds(const Run& run) {
  ReadyTicks = kReadyFrames - kReadyFramesShown;
  if (run.setUp & kBossNearlyDown) FieldPool[kBossSlot].hitPoints = kBossHitPointsLeft;
  if (run.setUp & kBossLastLife) BossLives = 1;
  if (run.setUp & kShipLastLife) ShipLives = 1;
  if (run.mode == shooting_lp && (run.setUp & kNearEndlessLoop)) {
    PlayFrames = kReplayLoopFrames - kPlayBeforeLoop;
    SurvivalFrames = kSurvivalCap - kPlayBeforeLoop;
  }
}

// The clock's last count; in the endless mode, its last life gone; in
// music_lp, the DJ leaving (a press, so a free frame first).
void BringEnd(Run& run, PadState& pad1) {
  const long since = run.ending++;
  if (run.mode == music_lp) {
    pad1 = since == 0 ? 0 : kPadStart;
  } else if (since == 0 && run.mode == shooting_lp) {
    ShipLives = 0;
  } else if (since == 0) {
    Clock = 1;
    ClockTicks = kLastClockTick;
  }
}

void PlayingFrameBegins(Run& run) {
  if (run.playing == 0) StartNearEnds(run);
  PadState pad1 = 0, pad2 = 0;
  if (DjIsRecording(run.mode)) {
    pad1 = run.pilot.Next(run.playing);
  } else if (DjOnPad1(run.mode)) {
    pad1 = WordOf(run.data, run.size, run.playing);
  } else {
    pad2 = WordOf(run.data, run.size, run.playing);
    pad1 = HalvesSwapped(pad2);
  }
  if (AnyEndFlag()) {
    if (EndTicks < kEndMessageFrames - kEndFramesShown) EndTicks = kEndMessageFrames - kEndFramesShown;
  } else if (ReadyFlag == 0 && run.playing >= run.endAt) {
    BringEnd(run, pad1);
  }
  headless::SetPad(1, pad1);
  headless::SetPad(2, pad2);

  run.framePlaying = true;
  run.cursorBefore = ReplayCursor;
  run.pad1 = pad1;
  if (DjIsRecording(run.mode)) {
    run.dj = WordOf(run.data, run.size, ReplayCursor);  // as the game reads it from the file
  } else {
    run.dj = DjOnPad1(run.mode) ? pad1 : pad2;
  }
  ++run.playing;
}

void BeginFrame(long frame, void* user) {
  Run& run = *static_cast<Run*>(user);
  run.framePlaying = false;
  if (frame > kFramesMax) fuzz::Violated("the match did not come back to the title within the frame bound");
  switch (CurrentScreen) {
    case kScreenTitle:
    case kScreenMenu:
      if (run.playing > 0) {
        // Back at the title: the run is over once its fade has run.
        if (FadeActive == 0) headless::RequestClose();
        headless::SetPad(1, 0);
        headless::SetPad(2, 0);
      } else {
        PressThroughMenu(run);
      }
      break;
    case kScreenPlaying:
      PlayingFrameBegins(run);
      break;
    case kScreenResult:
      headless::SetPad(1, ++run.result > kResultFramesShown ? kPadStart : 0);
      headless::SetPad(2, 0);
      break;
    default:
      break;
  }
}

// The end message runs its whole count before the result screen; a mode
// with a result screen stays on it until it is left, the others (and a
// shooting_pl match the DJ won) go back to the title in its first frame.
// Written from what the player sees rather than from the game's code, so
// that a fault there shows.
void FollowTheEnd(Run& run) {
  const bool endFlag = AnyEndFlag();
  if (endFlag) ++run.endFrames;
  if (Player2WinFlag) run.djWon = true;
  if (run.screenBefore == kScreenPlaying && CurrentScreen != kScreenPlaying) {
    if (CurrentScreen != kScreenResult) fuzz::Violated("the match left play for another screen than the result");
    if (!run.endFlagBefore || run.endTicksBefore != kEndMessageFrames || run.endFrames <= kEndFramesShown) {
      fuzz::Violated("the match left play before its end message ran");
    }
  }
  if (run.screenBefore == kScreenResult && CurrentScreen != kScreenResult) {
    const bool hasResultScreen = DjIsRecording(run.mode) && !(run.mode == shooting_pl && run.djWon);
    if (hasResultScreen && run.result <= kResultFramesShown) fuzz::Violated("the result screen was skipped");
    if (!hasResultScreen && run.result != 1) fuzz::Violated("a result screen stayed in a mode without one");
    run.backAtTitle = CurrentScreen == kScreenTitle;
  }
  run.screenBefore = CurrentScreen;
  run.endFlagBefore = endFlag;
  run.endTicksBefore = EndTicks;
}

void EndFrame(long, void* user) {
  Run& run = *static_cast<Run*>(user);
  if (ReplayCursor < 0 || ReplayCursor > kReplayWords) fuzz::Violated("the replay cursor left the buffer");
  FollowTheEnd(run);
  if (!run.framePlaying) return;
  if (Input.DjNow != run.dj) fuzz::Violated("the DJ's word is not the input's");
  if (Input.Pad1Now != run.pad1) fuzz::Violated("pad 1 is not the input's");
  const int32_t moved = ReplayCursor - run.cursorBefore;
  if (DjIsRecording(run.mode) || run.mode == music_rc) {
    const bool loop = run.mode == shooting_lp && ReplayCursor == kReplayLoopStart && PlayFrames == 0;
    if (moved != 1 && !loop) fuzz::Violated("the replay cursor did not move one word or loop");
  } else if (moved != 0) {
    fuzz::Violated("the replay cursor moved in a mode without a recording");
  }
  if (run.mode == music_rc && ReplayWords[ReplayCursor - 1] != run.dj) {
    fuzz::Violated("the recording did not keep the DJ's word");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::TakePathsFromStartingFolder(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterScratchFolder();
  for (const char* name : {"hiscore.dat", "replay.dat", "battle.dat"}) fuzz::WriteFile(name, data, size);

  const auto byte = [&](size_t i) -> uint8_t { return i < size ? data[i] : 0; };
  Run run{data, size, static_cast<GameMode>(byte(0) % gameend), byte(1), Pilot(byte(2)), 0};
  long playFrames = kLongPlayFrames;
  if ((run.setUp & kLongMatch) != kLongMatch) {
    playFrames = static_cast<long>(size / 4) - kReadyFramesShown;
    if (playFrames < 0) playFrames = 0;
    if (playFrames > kPlayFramesMax) playFrames = kPlayFramesMax;
  }
  run.endAt = kReadyFramesShown + playFrames;

  // As at a program's start; of what a return to the title does not reset,
  // only the pad latch and the console's last step matter to a run.
  Input = InputLatch{};
  LastConsoleStep = 0;
  headless::FrameHooks hooks;
  hooks.beginFrame = BeginFrame;
  hooks.endFrame = EndFrame;
  hooks.user = &run;
  headless::Enable(hooks);
  if (GameMain() != 0) fuzz::Violated("the game did not start");
  headless::Disable();
  if (run.playing == 0) fuzz::Violated("no match was played");
  if (!run.backAtTitle) fuzz::Violated("the match was not back at the title through its result screen");
  return 0;
}
