#include "tools/assetgen/dj_script.h"

#include <algorithm>

#include "field/field.h"
#include "game/match.h"
#include "game/pads.h"
#include "tools/assetgen/assetgen.h"

namespace assetgen {

namespace {

// A press is held for two frames and released for one, like a quick thumb.
constexpr int kPressFrames = 3;
// After B the DJ leaves the row's value alone until the loop has moved on a
// step (7 timer ticks, a little over 7 frames), so the change heard is the
// one applied.
constexpr int kSettleFrames = 9;

constexpr int kRows = 6;
constexpr int kRowValues = 4;  // every row but the drum pattern's

// The music timer's period and the frame rate: the step index at the start
// of a frame follows from them.
constexpr long long kTickMs = 17;
constexpr long long kFramesPerSecond = 60;
constexpr long long kMsPerSecond = 1000;

// A turret left still is stilled pointing left, at the pilot's side; it
// swings round to there first at this speed (degrees per frame).
constexpr int kPilotSide = 180;
constexpr int kSwingBackSpeed = 3;
// The longest a swing takes to come round: from any angle up to a bound and
// back to the pilot's side.
constexpr int kLongestAim = 400;

int ValueCount(int row) { return row == kPatternRow ? kPatternCount : kRowValues; }

int TurningOf(int32_t rotationMode) {
  for (int turning = 0; turning < kRowValues; ++turning) {
    if (TurretRotationModeTable[turning] == rotationMode) return turning;
  }
  return -1;
}

}  // namespace

DjScript::DjScript(int words, std::vector<DjCheckpoint>* checkpoints)
    : words_(static_cast<size_t>(words), 0), checkpoints_(checkpoints) {
  // The game as a match finds it: the turrets as made, the console reset,
  // nothing held on the DJ's pad, and the console in step with the
  // sequencer, as in a freshly started program.
  InitFieldObjects();
  ClearLockMarkers();
  ResetTurretSettings();
  ResetDjConsole();
  ::ConsoleRow = 0;
  Input = InputLatch{};
  LastConsoleStep = music_.GetStep();
}

// Word w is the DJ's pad in playing frame w + 1, which the game runs in this
// order: the turrets turn, the console reads the pad (and applies what waits
// for a new step), the chosen turret takes its set-up.
void DjScript::PlayTo(int word) {
  const int last = std::min(word, static_cast<int>(words_.size()));
  for (; played_ < last; ++played_) {
    // The step index as the timer leaves it at the start of the frame: its
    // ticks since play began, a step every ticksPerStep of them.
    const long long ticks = played_ * kMsPerSecond / (kFramesPerSecond * kTickMs);
    music_.step = static_cast<int16_t>(ticks / music_.ticksPerStep % kStepCount);
    Input.DjPrevious = Input.DjNow;
    Input.DjNow = words_[static_cast<size_t>(played_)];
    for (int32_t slot = kFirstTurretSlot; slot < kFirstBulletSlot; ++slot) RunTurret(music_, slot, 0);
    UpdateDjConsole(music_);
    ApplyConsoleToTurret();
  }
}

ConsoleState ReadConsoleState(ScMusic& music) {
  ConsoleState s;
  s.row = ::ConsoleRow;
  for (int row = 0; row < kRows; ++row) s.values[row] = ConsoleValues[row];
  for (int n = 0; n < kTurretCount; ++n) {
    const SpriteObject& t = FieldPool[kFirstTurretSlot + n];
    s.rigs[n] = {TurningOf(t.rotationMode), TruncateToInt(t.rotationSpeed), t.wayMode, t.burstMode};
    s.speedModes[n] = t.speedMode;
    s.pairs[n] = TurretPairFlags[n] == 1;
  }
  s.instrument = music.GetMelodyInstrument();
  s.filter = music.GetMelodyFilter();
  s.kit = music.GetDrumKit();
  s.pattern = music.GetDrumPattern();
  return s;
}

void ReadTurretAngles(int (&angles)[4]) {
  for (int n = 0; n < kTurretCount; ++n) angles[n] = FieldPool[kFirstTurretSlot + n].angle;
}

ConsoleState DjScript::State() {
  PlayTo(now_);
  return ReadConsoleState(music_);
}

int DjScript::Angle(Turret turret) {
  PlayTo(now_);
  return FieldPool[kFirstTurretSlot + turret].angle;
}

void DjScript::Check(bool made) {
  if (!made) overran_ = true;
}

void DjScript::At(int frame) {
  // Moves never go back in time; a section that starts before the last one
  // finished simply follows it.
  if (frame > now_) now_ = frame;
  Mark();
}

void DjScript::Mark() {
  if (!checkpoints_) return;
  DjCheckpoint mark{now_, State(), {}};
  ReadTurretAngles(mark.angles);
  checkpoints_->push_back(mark);
}

void DjScript::Press(uint32_t bit) {
  if (now_ + kPressFrames > static_cast<int>(words_.size())) {
    overran_ = true;
    return;
  }
  words_[static_cast<size_t>(now_)] |= bit;
  words_[static_cast<size_t>(now_) + 1] |= bit;
  now_ += kPressFrames;
}

void DjScript::MoveTo(int row) {
  Mark();
  const int right = (row - State().row + kRows) % kRows;
  if (right <= kRows / 2) {
    for (int i = 0; i < right; ++i) Press(kPadRight);
  } else {
    for (int i = 0; i < kRows - right; ++i) Press(kPadLeft);
  }
  Check(State().row == row);
}

void DjScript::Value(int value) {
  Mark();
  const ConsoleState s = State();
  const int n = ValueCount(s.row);
  const int down = (value - s.values[s.row] + n) % n;
  if (down <= n / 2) {
    for (int i = 0; i < down; ++i) Press(kPadDown);
  } else {
    for (int i = 0; i < n - down; ++i) Press(kPadUp);
  }
  Check(State().values[s.row] == value);
}

void DjScript::Select(Turret turret) {
  MoveTo(kInstrumentRow);
  Value(turret);
}

void DjScript::Prepare(Turret turret, const Rig& rig, Row row) {
  Select(turret);
  // Visit the rows in cursor order, ending on the row to apply.
  const int values[5] = {turret, rig.turning, rig.ways, rig.burst, rig.speed};
  for (int r = 1; r <= 4; ++r) {
    if (State().values[r] == values[r]) continue;
    MoveTo(r);
    Value(values[r]);
  }
  MoveTo(row);
}

void DjScript::Apply() {
  Mark();
  Press(kPadB);
  now_ += kSettleFrames - kPressFrames;
}

void DjScript::WaitForAngle(Turret turret, int angle) {
  const int32_t slot = kFirstTurretSlot + turret;
  for (int waited = 0; waited < kLongestAim; ++waited) {
    // The turn the next frame makes, tried on the turret and taken back.
    PlayTo(now_);
    const SpriteObject kept = FieldPool[slot];
    RunTurret(music_, slot, 0);
    const int32_t next = FieldPool[slot].angle;
    FieldPool[slot] = kept;
    if (next == angle) return;
    ++now_;
  }
  overran_ = true;
}

void DjScript::Set(Turret turret, const Rig& rig, Row row) {
  Prepare(turret, rig, row);
  Apply();
  Check(State().rigs[turret] == rig);
}

void DjScript::SpeedModeOf(Turret turret, SpeedMode mode) {
  Select(turret);
  MoveTo(kFillRow);
  Value(mode);
  Apply();
  Check(State().speedModes[turret] == mode);
}

void DjScript::TogglePair(Turret turret) {
  const bool paired = State().pairs[turret];
  Select(turret);
  MoveTo(kFillRow);
  Value(3);
  Apply();
  const ConsoleState s = State();
  Check(s.pairs[turret] != paired && s.speedModes[turret] == kFixed);
}

void DjScript::Restore(const ConsoleState& goal) {
  for (int n = 0; n < kTurretCount; ++n) {
    const Turret t = static_cast<Turret>(n);
    if (State().pairs[n] != goal.pairs[n]) TogglePair(t);
    if (State().speedModes[n] != goal.speedModes[n]) SpeedModeOf(t, static_cast<SpeedMode>(goal.speedModes[n]));
  }
  // The turret that carries the music settings goes last: its rig and the
  // instrument, filter, kit and pattern are one and the same console rows.
  const int carrier = goal.instrument;
  for (int n = 0; n < kTurretCount; ++n) {
    if (n != carrier && !(State().rigs[n] == goal.rigs[n])) Set(static_cast<Turret>(n), goal.rigs[n], kMelodyFxRow);
  }
  const Rig& r = goal.rigs[carrier];
  const Turret c = static_cast<Turret>(carrier);
  const bool aimed = r.turning != kStill || Angle(c) == kPilotSide;
  if (!aimed) {
    // A still turret keeps the angle it stops at: swing it round and still
    // it in the frame in which it points at the pilot's side.
    Set(c, {kSwing, kSwingBackSpeed, r.ways, r.burst}, kMelodyFxRow);
    Prepare(c, r, kInstrumentRow);
    WaitForAngle(c, kPilotSide);
  } else {
    Prepare(c, r, kInstrumentRow);
  }
  Apply();
  if (State().filter != goal.filter) Set(c, r, kFilterRow);
  if (State().kit != goal.kit) Set(c, r, kKitRow);
  if (State().pattern != goal.pattern) Set(c, r, kPatternRow);
  MoveTo(kFillRow);
  Value(goal.values[kFillRow]);
  MoveTo(goal.row);
  Check(State() == goal);
  Check(r.turning != kStill || Angle(c) == kPilotSide);
  Mark();
}

// ------------------------------------------------------------ performances

namespace {

constexpr int Seconds(double s) { return static_cast<int>(s * 60.0); }
constexpr int kPlayStarts = kReadyFrames;  // the ready message is over: turrets arm
// The endless mode replays up to this word, then again from kPlayStarts.
constexpr int kLoopEndWord = kReadyFrames + kReplayLoopFrames;
static_assert(kReplayLoopStart == kPlayStarts, "every pass of the endless mode starts where play did");

// Where every pass of the endless mode starts: a calm groove (pattern 7:
// four kicks, offbeat hats, bass on the one and the three) with every
// turret sweeping slowly toward the pilot. The kick turret holds still and
// carries the music settings: instrument 0, filter 0, kit 0, pattern 7.
ConsoleState Opening() {
  ConsoleState s;
  s.row = kInstrumentRow;
  s.rigs[kKickTurret] = {kStill, 7, 0, 0};
  s.rigs[kSnareTurret] = {kSwing, 1, 0, 0};
  s.rigs[kBassTurret] = {kSwing, 2, 0, 0};
  s.rigs[kHiHatTurret] = {kSwing, 1, 0, 0};
  s.instrument = 0;
  s.filter = 0;
  s.kit = 0;
  s.pattern = 7;
  s.values[0] = kKickTurret;
  s.values[1] = kStill;
  s.values[2] = 0;
  s.values[3] = 0;
  s.values[4] = 7;
  s.values[5] = 0;
  return s;
}

}  // namespace

// The endless mode's opponent. The mode replays this from the start, then
// again and again from the end of the ready message up to a little after
// three minutes of play, so the script ends where the ready message left
// the console: the last bars break the set down to the opening groove.
std::vector<uint32_t> BattlePerformance(std::vector<DjCheckpoint>* checkpoints) {
  DjScript dj(kReplayWords, checkpoints);
  const ConsoleState opening = Opening();

  // The ready message: set the groove and aim every turret.
  dj.At(12);
  dj.Restore(opening);
  if (dj.Now() > kPlayStarts) return {};

  // 0:15 the hats open up into a stream that sweeps the field.
  dj.At(kPlayStarts + Seconds(15));
  dj.Set(kHiHatTurret, {kSwing, 2, 0, 0}, kMelodyFxRow);      // a new note
  dj.At(kPlayStarts + Seconds(22));
  dj.Set(kKickTurret, {kStill, 8, 0, 0}, kPatternRow);        // pattern 8: hats on every step

  // 0:35 the snare comes in, two ways turning.
  dj.At(kPlayStarts + Seconds(35));
  dj.Set(kSnareTurret, {kSpinForward, 2, 1, 0}, kFilterRow);  // filter 1
  dj.At(kPlayStarts + Seconds(40));
  dj.Set(kKickTurret, {kStill, 9, 0, 0}, kPatternRow);        // pattern 9: snare on 2 and 4

  // 0:55 the bass turret fans out; the melody climbs.
  dj.At(kPlayStarts + Seconds(55));
  dj.Set(kBassTurret, {kSwing, 3, 1, 2}, kMelodyFxRow);       // rising melody
  dj.At(kPlayStarts + Seconds(63));
  dj.SpeedModeOf(kHiHatTurret, kRising);                      // fill; the stream speeds up

  // 1:10 a new kit, and the kick turret turns into a wheel.
  dj.At(kPlayStarts + Seconds(70));
  dj.Set(kKickTurret, {kSpinBackward, 10, 2, 1}, kKitRow);    // kit 1
  dj.At(kPlayStarts + Seconds(76));
  dj.Set(kKickTurret, {kSpinBackward, 10, 2, 1}, kPatternRow);  // pattern 10: busier bass
  dj.At(kPlayStarts + Seconds(84));
  dj.Set(kSnareTurret, {kSpinForward, 3, 2, 2}, kInstrumentRow);  // instrument 1

  // 1:35 mirrored hats; the filter opens wide.
  dj.At(kPlayStarts + Seconds(95));
  dj.TogglePair(kHiHatTurret);
  dj.At(kPlayStarts + Seconds(100));
  dj.Set(kBassTurret, {kSwing, 4, 2, 2}, kFilterRow);         // filter 3
  dj.At(kPlayStarts + Seconds(106));
  dj.Set(kKickTurret, {kSpinBackward, 12, 2, 2}, kPatternRow);  // pattern 12: rolling snares

  // 1:55 the 808 kit; the snare turret fires six-way fans that slow down.
  dj.At(kPlayStarts + Seconds(115));
  dj.Set(kSnareTurret, {kSwing, 5, 3, 2}, kKitRow);           // kit 2
  dj.At(kPlayStarts + Seconds(121));
  dj.SpeedModeOf(kSnareTurret, kFalling);
  dj.At(kPlayStarts + Seconds(127));
  dj.TogglePair(kBassTurret);

  // 2:15 everything plays; a chord instrument; the kick wheel races.
  dj.At(kPlayStarts + Seconds(135));
  dj.Set(kKickTurret, {kSpinForward, 13, 3, 1}, kPatternRow);  // pattern 13: every voice
  dj.At(kPlayStarts + Seconds(141));
  dj.Set(kHiHatTurret, {kSwing, 6, 1, 1}, kInstrumentRow);    // instrument 3
  dj.At(kPlayStarts + Seconds(147));
  dj.SpeedModeOf(kKickTurret, kRising);

  // 2:30 the peak: the crunchy kit, the bass turret's full bloom, fills.
  dj.At(kPlayStarts + Seconds(152));
  dj.Set(kBassTurret, {kSpinForward, 7, 3, 3}, kKitRow);      // kit 3
  dj.At(kPlayStarts + Seconds(158));
  dj.Set(kKickTurret, {kSpinBackward, 5, 3, 2}, kPatternRow);  // pattern 5: snare rolls
  dj.At(kPlayStarts + Seconds(162));
  dj.TogglePair(kSnareTurret);
  dj.At(kPlayStarts + Seconds(165));
  dj.Set(kHiHatTurret, {kSpinBackward, 9, 2, 2}, kMelodyFxRow);  // falling melody: four-way hats

  // 2:50 the breakdown, back to the opening groove for the next pass.
  dj.At(kPlayStarts + Seconds(170));
  dj.Restore(opening);
  if (dj.Overran() || dj.Now() > kLoopEndWord) return {};
  return dj.Words();
}

// The recording that comes with the game: a first DJ for the pilot against
// a replay, livelier than silence and gentler than the endless mode.
std::vector<uint32_t> FirstPerformance(std::vector<DjCheckpoint>* checkpoints) {
  DjScript dj(kReplayWords, checkpoints);
  dj.At(12);
  dj.Restore(Opening());
  if (dj.Now() > kPlayStarts) return {};

  dj.At(kPlayStarts + Seconds(20));
  dj.Set(kHiHatTurret, {kSwing, 2, 0, 0}, kMelodyFxRow);
  dj.At(kPlayStarts + Seconds(30));
  dj.Set(kKickTurret, {kStill, 9, 0, 0}, kPatternRow);        // snare on 2 and 4
  dj.At(kPlayStarts + Seconds(45));
  dj.Set(kSnareTurret, {kSwing, 2, 1, 0}, kFilterRow);        // filter 3, two ways
  dj.At(kPlayStarts + Seconds(60));
  dj.Set(kBassTurret, {kSpinForward, 2, 2, 0}, kKitRow);      // kit 0, four ways
  dj.At(kPlayStarts + Seconds(75));
  dj.Set(kSnareTurret, {kSwing, 2, 1, 1}, kInstrumentRow);    // instrument 1
  dj.At(kPlayStarts + Seconds(90));
  dj.Set(kKickTurret, {kStill, 3, 0, 0}, kPatternRow);        // pattern 3: open hats
  dj.At(kPlayStarts + Seconds(105));
  dj.SpeedModeOf(kHiHatTurret, kRising);
  dj.At(kPlayStarts + Seconds(120));
  dj.Set(kKickTurret, {kSpinBackward, 10, 2, 0}, kKitRow);    // kit 0: the kick wheel
  dj.At(kPlayStarts + Seconds(128));
  dj.Set(kKickTurret, {kSpinBackward, 10, 2, 0}, kPatternRow);  // pattern 10
  dj.At(kPlayStarts + Seconds(140));
  dj.Set(kBassTurret, {kSwing, 3, 2, 2}, kMelodyFxRow);       // rising melody, fans
  dj.At(kPlayStarts + Seconds(155));
  dj.TogglePair(kHiHatTurret);
  dj.At(kPlayStarts + Seconds(165));
  dj.Set(kSnareTurret, {kSpinForward, 4, 2, 2}, kKitRow);     // kit 2 for the finale
  if (dj.Overran()) return {};
  return dj.Words();
}

}  // namespace assetgen
