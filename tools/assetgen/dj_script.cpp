#include "tools/assetgen/dj_script.h"

#include "tools/assetgen/assetgen.h"

namespace assetgen {

namespace {

constexpr uint32_t kDown = 0x1, kLeft = 0x2, kRight = 0x4, kUp = 0x8, kButtonB = 0x20;
// A press is held for two frames and released for one, like a quick thumb.
constexpr int kPressFrames = 3;
// After B the DJ leaves the row's value alone until the loop has moved on a
// step (7 timer ticks, a little over 7 frames), so the change heard is the
// one applied.
constexpr int kSettleFrames = 9;

constexpr int kWaysCount[4] = {1, 2, 4, 6};
constexpr int kBurstCount[4] = {1, 2, 3, 5};

int ValueCount(int row) { return row == kPatternRow ? 14 : 4; }

}  // namespace

int Rig::BulletsPerFiring() const { return kWaysCount[ways] * kBurstCount[burst]; }

DjScript::DjScript(int words) : words_(words, 0) {}

void DjScript::At(int frame) {
  // Moves never go back in time; a section that starts before the last one
  // finished simply follows it.
  if (frame > now_) now_ = frame;
}

void DjScript::Press(uint32_t bit) {
  if (now_ + kPressFrames > static_cast<int>(words_.size())) {
    overran_ = true;
    return;
  }
  words_[now_] |= bit;
  words_[now_ + 1] |= bit;
  now_ += kPressFrames;
}

void DjScript::MoveTo(int row) {
  int right = (row - state_.row + 6) % 6;
  if (right <= 3) {
    for (int i = 0; i < right; ++i) Press(kRight);
  } else {
    for (int i = 0; i < 6 - right; ++i) Press(kLeft);
  }
  state_.row = row;
}

void DjScript::Value(int value) {
  const int n = ValueCount(state_.row);
  int& v = state_.values[state_.row];
  int down = (value - v + n) % n;
  if (down <= n / 2) {
    for (int i = 0; i < down; ++i) Press(kDown);
  } else {
    for (int i = 0; i < n - down; ++i) Press(kUp);
  }
  v = value;
}

void DjScript::Select(Turret turret) {
  MoveTo(kInstrumentRow);
  Value(turret);
}

void DjScript::Apply() {
  Press(kButtonB);
  ConsoleState& s = state_;
  const int n = s.values[0];
  if (s.row == kFillRow) {
    switch (s.values[5]) {
      case 0: s.speedModes[n] = kFixed; break;
      case 1: s.speedModes[n] = kRising; break;
      case 2: s.speedModes[n] = kFalling; break;
      default:
        s.speedModes[n] = kFixed;
        s.pairs[n] = !s.pairs[n];
        break;
    }
  } else {
    s.rigs[n] = {s.values[1], s.values[4], s.values[2], s.values[3]};
    switch (s.row) {
      case kInstrumentRow: s.instrument = s.values[0]; break;
      case kFilterRow: s.filter = s.values[1]; break;
      case kKitRow: s.kit = s.values[3]; break;
      case kPatternRow: s.pattern = s.values[4]; break;
      default: break;  // a melody generator: notes only
    }
  }
  now_ += kSettleFrames - kPressFrames;
}

void DjScript::Set(Turret turret, const Rig& rig, ConsoleRow row) {
  Select(turret);
  // Visit the rows in cursor order, ending on the row to apply.
  const int values[5] = {turret, rig.turning, rig.ways, rig.burst, rig.speed};
  for (int r = 1; r <= 4; ++r) {
    if (state_.values[r] == values[r]) continue;
    MoveTo(r);
    Value(values[r]);
  }
  MoveTo(row);
  Apply();
}

void DjScript::SpeedModeOf(Turret turret, SpeedMode mode) {
  Select(turret);
  MoveTo(kFillRow);
  Value(mode);
  Apply();
}

void DjScript::TogglePair(Turret turret) {
  Select(turret);
  MoveTo(kFillRow);
  Value(3);
  Apply();
}

void DjScript::Restore(const ConsoleState& goal) {
  for (int n = 0; n < 4; ++n) {
    Turret t = static_cast<Turret>(n);
    if (state_.pairs[n] != goal.pairs[n]) TogglePair(t);
    if (state_.speedModes[n] != goal.speedModes[n]) SpeedModeOf(t, static_cast<SpeedMode>(goal.speedModes[n]));
  }
  // The turret that carries the music settings goes last: its rig and the
  // instrument, filter, kit and pattern are one and the same console rows.
  const int carrier = goal.instrument;
  for (int n = 0; n < 4; ++n)
    if (n != carrier && !(state_.rigs[n] == goal.rigs[n])) Set(static_cast<Turret>(n), goal.rigs[n], kMelodyFxRow);
  const Rig& r = goal.rigs[carrier];
  Turret c = static_cast<Turret>(carrier);
  if (r.turning == kStill) {
    // A still turret keeps the angle it stops at: swing it back toward the
    // pilot's side first.
    Set(c, {kSwing, 3, r.ways, r.burst}, kMelodyFxRow);
    Wait(40);
  }
  Set(c, r, kInstrumentRow);
  if (state_.filter != goal.filter) Set(c, r, kFilterRow);
  if (state_.kit != goal.kit) Set(c, r, kKitRow);
  if (state_.pattern != goal.pattern) Set(c, r, kPatternRow);
  MoveTo(kFillRow);
  Value(goal.values[kFillRow]);
  MoveTo(goal.row);
  if (!(state_ == goal)) overran_ = true;  // the goal contradicts itself
}

// ------------------------------------------------------------ performances

namespace {

constexpr int Seconds(double s) { return static_cast<int>(s * 60.0); }
constexpr int kPlayStarts = 300;  // the ready message is over: turrets arm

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
std::vector<uint32_t> BattlePerformance() {
  DjScript dj(kReplayWords);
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
  if (dj.Overran() || dj.Now() > 11190) return {};
  return dj.Words();
}

// The recording that comes with the game: a first DJ for the pilot against
// a replay, livelier than silence and gentler than the endless mode.
std::vector<uint32_t> FirstPerformance() {
  DjScript dj(kReplayWords);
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
