// The DJ console: the cursor and values with their wraps, the queued music
// changes and the step change that applies them, the turret set-up made at
// once, the lock marker, the row-5 table with the mirrored pairs, and the
// reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <string>

#include "tests/field_fixture.h"

namespace {

// Track indices into Music().tracks, used by DrumsArePattern and the bass mark below; row indices
// into ConsoleValues and ConsoleRequests, so the row constants also name console rows.
constexpr int kKick = 0, kSnare = 1, kHiHat = 2, kBass = 3, kMelody = 4;
constexpr int kInstrumentRow = 0, kFilterRow = 1, kMelodyEffectRow = 2, kKitRow = 3, kPatternRow = 4,
              kDrumEffectRow = 5;

// Drives the DJ pad one frame at a time and compares the console's effect on the sequencer against
// a second ScMusic on which the test makes the expected calls itself.
class Console : public FieldTest {
 protected:
  void SetUp() override {
    FieldTest::SetUp();
    // The console's memory of the step outlives every reset; start each test
    // as a fresh program does, in step with the sequencer.
    LastConsoleStep = Music().GetStep();
  }

  // The DJ presses `bits` in one frame and lets go afterwards.
  void Press(PadState bits) {
    // Releasing after the frame makes the next Press a new press; AHeldDirectionMovesOnce shows
    // that a held button acts only once.
    Dj(bits);
    Frame();
    Dj(0);
  }
  // A frame in which the sequencer's step index has moved on by one.
  void StepFrame(PadState dj = 0) {
    // The index wraps, so from kStepCount - 1 it moves to 0; the console notices the change by
    // comparing the step with LastConsoleStep, not by its direction.
    SetStep(static_cast<int16_t>((Music().GetStep() + 1) % kStepCount));
    Dj(dj);
    Frame();
    Dj(0);
  }
  // Values are copied from row 0 onward; a list shorter than kConsoleRows leaves the later rows as
  // they were.
  void SetConsole(int32_t row, std::initializer_list<int32_t> values) {
    ConsoleRow = row;
    std::copy(values.begin(), values.end(), ConsoleValues);
  }
  // Failure text only, e.g. "0 0 0 0 1 0 ".
  std::string Values() const {
    std::string text;
    for (int32_t v : ConsoleValues) text += std::to_string(v) + " ";
    return text;
  }
  // The hi-hat tables are compared by being nonzero, the other three drum tracks by exact value;
  // the melody track is not looked at.
  bool DrumsArePattern(int pattern) {
    const auto& t = Music().tracks;
    for (int i = 0; i < kStepCount; ++i) {
      if (t[kKick][i].on != KickPatterns[pattern][i] || t[kSnare][i].on != SnarePatterns[pattern][i] ||
          t[kBass][i].on != BassPatterns[pattern][i] || t[kHiHat][i].on != (HiHatPatterns[pattern][i] != 0)) {
        return false;
      }
    }
    return true;
  }
  // A second sequencer holding the same loop and settings, on which a test
  // makes the calls it expects of the console, from the same random state.
  static void CopyLoop(ScMusic& to, const ScMusic& from) {
    // The tracks are copied as one flat block of kTrackCount * kStepCount steps. The random state
    // is not part of the copy, so callers seed srand identically before both runs.
    std::copy(&from.tracks[0][0], &from.tracks[0][0] + kTrackCount * kStepCount, &to.tracks[0][0]);
    to.step = from.step;
    to.melodyFilter = from.melodyFilter;
    to.drumPattern = from.drumPattern;
    to.drumKit = from.drumKit;
  }
  // The melody instrument is not compared directly; it shows in each melody step's row (4 +
  // instrument, see SettingsAreSteppedThroughTheirCyclesToTheRowsValue).
  static bool SameLoop(const ScMusic& a, const ScMusic& b) {
    for (int t = 0; t < kTrackCount; ++t) {
      for (int i = 0; i < kStepCount; ++i) {
        const ScStep &x = a.tracks[t][i], &y = b.tracks[t][i];
        if (x.on != y.on || x.row != y.row || x.note != y.note || x.column != y.column) return false;
      }
    }
    return a.drumPattern == b.drumPattern && a.drumKit == b.drumKit && a.melodyFilter == b.melodyFilter;
  }
};

// ------------------------------------------------------ cursor and values

TEST_F(Console, CursorAndValuesMoveByPressesAndWrap) {
  // The wraps these cases expect: row 0's value runs 0 to 3 (up from 0 gives 3, down from 3 gives
  // 0), row 4's runs 0 to 13, and the cursor runs 0 to 5; opposite directions pressed together
  // cancel.
  struct Case {
    const char* name;
    int32_t row;
    int32_t values[kConsoleRows];
    PadState bits;
    int32_t wantRow;
    int32_t wantValues[kConsoleRows];
  };
  const Case cases[] = {
      {"right", 2, {0, 0, 0, 0, 1, 0}, kPadRight, 3, {0, 0, 0, 0, 1, 0}},
      {"right on 5", 5, {0, 0, 0, 0, 1, 0}, kPadRight, 0, {0, 0, 0, 0, 1, 0}},
      {"left on 0", 0, {0, 0, 0, 0, 1, 0}, kPadLeft, 5, {0, 0, 0, 0, 1, 0}},
      {"left and right on 0", 0, {0, 0, 0, 0, 1, 0}, kPadLeft | kPadRight, 0, {0, 0, 0, 0, 1, 0}},
      {"left and right on 5", 5, {0, 0, 0, 0, 1, 0}, kPadLeft | kPadRight, 5, {0, 0, 0, 0, 1, 0}},
      {"down", 1, {0, 1, 0, 0, 1, 0}, kPadDown, 1, {0, 2, 0, 0, 1, 0}},
      {"up on 0", 0, {0, 0, 0, 0, 1, 0}, kPadUp, 0, {3, 0, 0, 0, 1, 0}},
      {"up on 0, row 4", 4, {0, 0, 0, 0, 0, 0}, kPadUp, 4, {0, 0, 0, 0, 13, 0}},
      {"down on 3", 3, {0, 0, 0, 3, 1, 0}, kPadDown, 3, {0, 0, 0, 0, 1, 0}},
      {"down on 3, row 4", 4, {0, 0, 0, 0, 3, 0}, kPadDown, 4, {0, 0, 0, 0, 4, 0}},
      {"down on 13, row 4", 4, {0, 0, 0, 0, 13, 0}, kPadDown, 4, {0, 0, 0, 0, 0, 0}},
      {"up and down on 0", 5, {0, 0, 0, 0, 1, 0}, kPadUp | kPadDown, 5, {0, 0, 0, 0, 1, 0}},
      {"up and down on 0, row 4", 4, {0, 0, 0, 0, 0, 0}, kPadUp | kPadDown, 4, {0, 0, 0, 0, 0, 0}},
      {"up and down on 3", 2, {0, 0, 3, 0, 1, 0}, kPadUp | kPadDown, 2, {0, 0, 3, 0, 1, 0}},
      // The value moves on the row that the cursor reached in this frame.
      {"right and down", 3, {0, 0, 0, 0, 1, 0}, kPadRight | kPadDown, 4, {0, 0, 0, 0, 2, 0}},
      {"left and up on 0", 0, {0, 0, 0, 0, 1, 0}, kPadLeft | kPadUp, 5, {0, 0, 0, 0, 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRow = c.row;
    std::copy(std::begin(c.values), std::end(c.values), ConsoleValues);
    Press(c.bits);
    EXPECT_EQ(ConsoleRow, c.wantRow);
    EXPECT_TRUE(std::equal(std::begin(c.wantValues), std::end(c.wantValues), ConsoleValues)) << Values();
    // Directions never queue a music change; only B does.
    EXPECT_TRUE(std::all_of(std::begin(ConsoleRequests), std::end(ConsoleRequests), [](int32_t r) { return r == 0; }));
  }
}

// Ten frames with right and down held move the cursor from 0 to 1 and row 1's value from 0 to 1,
// each once.
TEST_F(Console, AHeldDirectionMovesOnce) {
  SetConsole(0, {0, 0, 0, 0, 1, 0});
  for (int frame = 0; frame < 10; ++frame) {
    Dj(kPadRight | kPadDown);
    Frame();
  }
  EXPECT_EQ(ConsoleRow, 1);
  EXPECT_EQ(ConsoleValues[1], 1);
}

// ------------------------------------------------- queued music changes

TEST_F(Console, ARequestWaitsForTheStepAndIsAppliedOnceHoweverOftenBWasPressed) {
  SetConsole(kMelodyEffectRow, {0, 0, 1, 0, 1, 0});  // the rising melody
  ScMusic expected;
  CopyLoop(expected, Music());
  // ConsoleRequests holds a flag, not a count: three presses still read 1. The bare Frame() after
  // each press is a frame with nothing held.
  for (int press = 0; press < 3; ++press) {
    Press(kPadB);
    Frame();
    EXPECT_EQ(ConsoleRequests[kMelodyEffectRow], 1);
  }
  Frames(20);  // the index stands still: nothing happens
  EXPECT_TRUE(SameLoop(Music(), expected));
  EXPECT_EQ(ConsoleRequests[kMelodyEffectRow], 1);

  // The same seed before the console's step change and before the expected call makes both draw
  // the same numbers; a second rising melody drawn by the console would leave the loops different.
  std::srand(77);
  StepFrame();
  std::srand(77);
  expected.MakeRisingMelody();  // once, from the same draws
  EXPECT_TRUE(SameLoop(Music(), expected));
  EXPECT_EQ(ConsoleRequests[kMelodyEffectRow], 0);
  // The console records the step it has acted on, so the next frames in that step do nothing.
  EXPECT_EQ(LastConsoleStep, Music().GetStep());

  // Only the first frame of a new step applies anything.
  CopyLoop(expected, Music());
  Frames(3);
  EXPECT_TRUE(SameLoop(Music(), expected));
}

// Four rows queued in reverse; one step change must apply instrument, melody, pattern and fill in
// ascending row order.
TEST_F(Console, QueuedChangesAreAppliedInRowOrderNotPressOrder) {
  // Presses from the last row to the first: a fill, pattern 5, the rising
  // melody, instrument 2.
  SetConsole(kDrumEffectRow, {2, 0, 1, 0, 5, 0});
  Press(kPadB);
  for (int32_t row : {kPatternRow, kMelodyEffectRow, kInstrumentRow}) {
    ConsoleRow = row;
    Press(kPadB);
  }
  ScMusic expected;
  CopyLoop(expected, Music());
  // CopyLoop took the old step; SetStep(5) followed by StepFrame leaves the sequencer at 6.
  expected.step = 6;
  std::srand(5);
  SetStep(5);
  StepFrame();  // the index moves to 6
  std::srand(5);
  expected.NextMelodyInstrument();
  expected.NextMelodyInstrument();
  expected.MakeRisingMelody();
  for (int i = 0; i < 4; ++i) expected.NextDrumPattern();
  expected.AddDrumFill();  // last: the new pattern keeps it
  EXPECT_TRUE(SameLoop(Music(), expected));
  EXPECT_EQ(Music().GetDrumPattern(), 5);
  EXPECT_EQ(Music().GetMelodyInstrument(), 2);
  EXPECT_TRUE(std::all_of(std::begin(ConsoleRequests), std::end(ConsoleRequests), [](int32_t r) { return r == 0; }));
}

// B queues the pattern row at 5, then down raises the value to 6 before the step moves; the change
// applies 6, the value read at the step change.
TEST_F(Console, TheValueAppliedIsTheOneStandingAtTheStepChange) {
  SetConsole(kPatternRow, {0, 0, 0, 0, 5, 0});
  Press(kPadB);
  Press(kPadDown);
  StepFrame();
  EXPECT_EQ(Music().GetDrumPattern(), 6);
  EXPECT_TRUE(DrumsArePattern(6));
}

// When the step moves in the same frame as B, the change is applied at once and no request is left
// standing.
TEST_F(Console, APressInTheFrameInWhichTheStepMovesIsAppliedInThatFrame) {
  SetConsole(kPatternRow, {0, 0, 0, 0, 3, 0});
  StepFrame(kPadB);
  EXPECT_EQ(Music().GetDrumPattern(), 3);
  EXPECT_EQ(ConsoleRequests[kPatternRow], 0);
  // Right and down with B in one frame apply the row and value reached.
  SetConsole(kKitRow, {0, 0, 0, 0, 3, 0});
  // Right moves the cursor from the kit row to the pattern row and down raises its value from 3 to
  // 4 before B, so the pattern becomes 4 and the kit stays at 0.
  StepFrame(kPadRight | kPadDown | kPadB);
  EXPECT_EQ(Music().GetDrumPattern(), 4);
  EXPECT_EQ(Music().GetDrumKit(), 0);
}

// Each setting is reached by stepping its own cycle: instrument and kit modulo 4, the filter by
// raising and lowering, the pattern 0 to 13; a setting already at the value is not reloaded.
TEST_F(Console, SettingsAreSteppedThroughTheirCyclesToTheRowsValue) {
  struct Case {
    const char* name;
    int32_t row;
    int start;  // the sequencer's setting before
    int32_t value;
  };
  const Case cases[] = {
      {"instrument 3 to 1", kInstrumentRow, 3, 1},  {"instrument 0 to 3", kInstrumentRow, 0, 3},
      {"instrument 2 stays", kInstrumentRow, 2, 2}, {"filter 2 to 0", kFilterRow, 2, 0},
      {"filter 1 to 2", kFilterRow, 1, 2},          {"filter 3 to 3", kFilterRow, 3, 3},
      {"kit 3 to 0", kKitRow, 3, 0},                {"kit 1 to 2", kKitRow, 1, 2},
      {"pattern 13 to 0", kPatternRow, 13, 0},      {"pattern 1 to 13", kPatternRow, 1, 13},
      {"pattern 6 stays", kPatternRow, 6, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Brings the sequencer to the case's starting settings: instrument and kit to start % 4,
    // filter down to 0 and then raised start times, pattern to start.
    ScMusic& m = Music();
    while (m.GetMelodyInstrument() != c.start % 4) m.NextMelodyInstrument();
    while (m.GetMelodyFilter() > 0) m.LowerMelodyFilter();
    for (int i = 0; i < c.start; ++i) m.RaiseMelodyFilter();
    while (m.GetDrumKit() != c.start % 4) m.NextDrumKit();
    while (m.GetDrumPattern() != c.start) m.NextDrumPattern();
    // A mark that only a pattern load wipes out.
    for (ScStep& s : m.tracks[kBass]) s.on = 7;
    ConsoleRow = c.row;
    ConsoleValues[c.row] = c.value;
    Press(kPadB);
    StepFrame();
    const ScMusic::Snapshot s = m.ReadSnapshot();
    // Indexed by console row; row 2 has no lasting setting and no case uses it, hence -1.
    const int16_t reached[] = {s.melodyInstrument, s.melodyFilter, -1, s.drumKit, s.drumPattern};
    EXPECT_EQ(reached[c.row], c.value);
    if (c.row == kPatternRow) {
      if (c.start == c.value) {
        EXPECT_EQ(m.tracks[kBass][0].on, 7) << "reloaded a pattern already playing";
      } else {
        EXPECT_TRUE(DrumsArePattern(c.value));
      }
    }
    // Every melody step follows the instrument and the filter.
    for (const ScStep& step : m.tracks[kMelody]) {
      EXPECT_EQ(step.row, 4 + s.melodyInstrument);
      EXPECT_EQ(step.column, s.melodyFilter);
    }
  }
}

// ------------------------------------------------------ the turret set-up

TEST_F(Console, BOnAnyOfRowsZeroToFourSetsUpTheChosenTurretAtOnceWithItsLockMarker) {
  // wantMode is the rotation expected from row 1's value in these cases: 1 spins forward, 3
  // swings, 2 spins backward, 0 stands still.
  struct Case {
    int32_t row;
    int32_t values[kConsoleRows];
    int32_t wantMode;
  };
  // Row 0 chooses the turret; rows 1-4 are copied together whichever row
  // is pressed.
  const Case cases[] = {
      {kInstrumentRow, {1, 1, 2, 3, 9, 2}, kRotationSpinForward},
      {kFilterRow, {3, 3, 1, 0, 13, 1}, kRotationSwing},
      {kMelodyEffectRow, {0, 2, 3, 1, 0, 3}, kRotationSpinBackward},
      {kKitRow, {2, 0, 0, 2, 5, 0}, kRotationStill},
      {kPatternRow, {1, 1, 0, 0, 0, 0}, kRotationSpinForward},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row);
    // A fresh match per case puts turrets, pair flags and lock markers back before the setting.
    NewMatch();
    const int32_t n = c.values[0];
    for (int t = 0; t < kTurretCount; ++t) {
      // Speed mode 1 and five shots make any copy from row 5 visible in the speedMode check.
      Turret(t).speedMode = 1;
      Turret(t).shotCount = 5;
    }
    SpriteObject before[kTurretCount];
    for (int t = 0; t < kTurretCount; ++t) before[t] = Turret(t);
    ConsoleRow = c.row;
    std::copy(std::begin(c.values), std::end(c.values), ConsoleValues);
    Press(kPadB);

    const SpriteObject& t = Turret(n);
    EXPECT_EQ(t.rotationMode, c.wantMode);
    EXPECT_EQ(t.wayMode, c.values[kMelodyEffectRow]);
    EXPECT_EQ(t.burstMode, c.values[kKitRow]);
    EXPECT_EQ(t.rotationSpeed, static_cast<double>(c.values[kPatternRow]));
    EXPECT_EQ(t.speedMode, 1) << "row 5's setting is not part of the set-up";
    EXPECT_EQ(TurretPairFlags[n], 0);
    for (int other = 0; other < kTurretCount; ++other) {
      if (other == n) continue;
      EXPECT_EQ(Turret(other).rotationMode, before[other].rotationMode) << other;
      EXPECT_EQ(Turret(other).wayMode, before[other].wayMode) << other;
      EXPECT_EQ(Turret(other).burstMode, before[other].burstMode) << other;
      EXPECT_EQ(Turret(other).rotationSpeed, before[other].rotationSpeed) << other;
    }
    // The turret is set up at once, but the music change of the pressed row is still queued for
    // the step.
    for (int row = 0; row < kConsoleRows; ++row) EXPECT_EQ(ConsoleRequests[row], row == c.row ? 1 : 0);
    // The marker, placed after the markers' own update, on the chosen
    // turret only.
    for (int m = 0; m < kLockMarkerPoolSize; ++m) EXPECT_EQ(LockMarkerPool[m].inUse, m == n ? 1 : 0) << m;
    EXPECT_EQ(LockMarkerPool[n].x, t.x - 4);
    EXPECT_EQ(LockMarkerPool[n].y, t.y - 4);
    EXPECT_EQ(LockMarkerPool[n].scale, 5.0);
    EXPECT_EQ(LockMarkerPool[n].angle, 0);
  }
}

// Spinning forward at speed 0 leaves the angle where it was over ten frames.
TEST_F(Console, ATurretSpinningAtSpeedZeroDoesNotTurn) {
  SetConsole(kInstrumentRow, {1, 1, 0, 0, 0, 0});
  Press(kPadB);
  const int32_t angle = Turret(1).angle;
  Frames(10);
  EXPECT_EQ(Turret(1).rotationMode, kRotationSpinForward);
  EXPECT_EQ(Turret(1).angle, angle);
}

// With input frozen, B still sets up turret 3 and queues the melody row.
TEST_F(Console, TheSetUpIsMadeWhileInputIsFrozen) {
  InputFrozen = 1;
  SetConsole(kMelodyEffectRow, {3, 2, 3, 3, 11, 0});
  Press(kPadB);
  EXPECT_EQ(Turret(3).rotationMode, kRotationSpinBackward);
  EXPECT_EQ(Turret(3).wayMode, 3);
  EXPECT_EQ(Turret(3).rotationSpeed, 11.0);
  EXPECT_EQ(ConsoleRequests[kMelodyEffectRow], 1);
}

// Expected for turret 2, which starts at speed mode 2 with seven shots: value 0 gives mode 0 and
// keeps the seven shots, 1 and 2 give that mode and zero shots, 3 gives mode 0, zero shots and
// toggles the pair flag.
TEST_F(Console, RowFiveSetsTheSpeedModeAndTogglesThePairAlone) {
  struct Case {
    int32_t value;
    int32_t wantSpeedMode;
    int32_t wantShotCount;
    int32_t wantPair;
  };
  const Case cases[] = {{0, 0, 7, 0}, {1, 1, 0, 0}, {2, 2, 0, 0}, {3, 0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row 5 at " << c.value);
    NewMatch();
    SpriteObject& t = Turret(2);
    t.speedMode = 2;
    t.shotCount = 7;
    t.rotationMode = kRotationSwing;
    t.wayMode = 3;
    SetConsole(kDrumEffectRow, {2, 0, 0, 0, 1, c.value});
    Press(kPadB);
    EXPECT_EQ(t.speedMode, c.wantSpeedMode);
    EXPECT_EQ(t.shotCount, c.wantShotCount);
    EXPECT_EQ(TurretPairFlags[2], c.wantPair);
    EXPECT_EQ(t.rotationMode, kRotationSwing) << "rows 1-4 are not copied from row 5";
    EXPECT_EQ(t.wayMode, 3);
    EXPECT_EQ(LockMarkerPool[2].inUse, 1);
    EXPECT_EQ(ConsoleRequests[kDrumEffectRow], 1);
    for (int n = 0; n < kTurretCount; ++n) {
      if (n != 2) {
        EXPECT_EQ(TurretPairFlags[n], 0);
      }
    }
  }
}

// Two presses of value 3 turn the pair flag on and then off; each press also sets speed mode 0 and
// the shot count to 0.
TEST_F(Console, ThePairFlagTogglesOnAndOff) {
  SetConsole(kDrumEffectRow, {1, 0, 0, 0, 1, 3});
  SpriteObject& t = Turret(1);
  // Without drum hits the turret does not fire, so only the console changes the shot count.
  SilenceDrums();  // no firing moves the shot count
  for (int press = 0; press < 2; ++press) {
    SCOPED_TRACE(testing::Message() << "press " << press + 1);
    t.speedMode = 1;
    t.shotCount = 4;
    Press(kPadB);
    EXPECT_EQ(TurretPairFlags[1], press == 0 ? 1 : 0);
    EXPECT_EQ(t.speedMode, 0);
    EXPECT_EQ(t.shotCount, 0);
  }
}

// With no boss lives left the lock marker is not placed, but the turret set-up, the queued request
// and the kit change at the next step still happen.
TEST_F(Console, NoLockMarkerOnceTheBossIsOutOfLives) {
  for (int32_t lives : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "boss lives " << lives);
    NewMatch();
    BossLives = lives;
    SetConsole(kKitRow, {3, 1, 1, 1, 4, 0});
    Press(kPadB);
    EXPECT_EQ(LockMarkerPool[3].inUse, lives > 0 ? 1 : 0);
    EXPECT_EQ(ConsoleRequests[kKitRow], 1);
    EXPECT_EQ(Turret(3).wayMode, 1);
    EXPECT_EQ(Turret(3).rotationSpeed, 4.0);
    StepFrame();
    EXPECT_EQ(Music().GetDrumKit(), 1);
  }
}

// ------------------------------------------------------------------ reset

TEST_F(Console, TheResetRestoresTheConsoleButNotTheLastStepSeen) {
  // Every console value is off its starting value, two requests and two pair flags are set, and
  // the last step seen is 9.
  SetConsole(3, {2, 3, 1, 2, 11, 3});
  ConsoleRequests[1] = ConsoleRequests[4] = 1;
  TurretPairFlags[0] = TurretPairFlags[3] = 1;
  LastConsoleStep = 9;
  ResetGameState(false);
  EXPECT_EQ(ConsoleRow, 0);
  const int32_t start[] = {0, 0, 0, 0, 1, 0};
  EXPECT_TRUE(std::equal(std::begin(start), std::end(start), ConsoleValues)) << Values();
  EXPECT_TRUE(std::all_of(std::begin(ConsoleRequests), std::end(ConsoleRequests), [](int32_t r) { return r == 0; }));
  EXPECT_TRUE(std::all_of(std::begin(TurretPairFlags), std::end(TurretPairFlags), [](int32_t f) { return f == 0; }));
  // LastConsoleStep keeps 9 through the reset, which is why SetUp sets it from the sequencer.
  EXPECT_EQ(LastConsoleStep, 9);
}

}  // namespace
