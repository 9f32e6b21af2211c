// What the rest of the game asks of the loop and how it reshapes it. Every
// write holds the guard, so a change lands wholly between two played steps.
#include <mutex>

#include "music/sc_music.h"

namespace {
// Row indices into tracks. Kick to bass are also each sample's offset within a drum kit.
constexpr int kKick = 0, kSnare = 1, kHiHat = 2, kBass = 3, kMelody = 4;
// The melody rows select sample entries 16 to 31.
constexpr int16_t kFirstMelodyRow = 4, kLastMelodyRow = 7;
// The melody filter, 0 to 3, is the melody steps' column.
constexpr int16_t kTopFilter = 3;
// Four kits of four give drum columns 0 to 15.
constexpr int16_t kKitCount = 4;
// The notes the hi-hat plays for an open step and a closed step.
constexpr int16_t kOpenHiHatNote = 48, kClosedHiHatNote = 53;
}  // namespace

// Tick advances step after it plays it, so between ticks step names the next step to play and this
// returns the one after it: 15 gives 0. The caller must hold the guard.
int16_t ScMusic::NextStepLocked() const {
  return static_cast<int16_t>(step + 1 >= kStepCount ? 0 : step + 1);
}

// Reads the step Tick will play next, and counts only an on value of exactly 1.
int ScMusic::IsTrackStep(int track) {
  std::lock_guard<std::mutex> lock(guard_);
  return tracks[track][step].on == 1 ? 1 : 0;
}

int ScMusic::IsKickStep() { return IsTrackStep(kKick); }
int ScMusic::IsSnareStep() { return IsTrackStep(kSnare); }
int ScMusic::IsHiHatStep() { return IsTrackStep(kHiHat); }
int ScMusic::IsBassStep() { return IsTrackStep(kBass); }

int16_t ScMusic::GetStep() {
  std::lock_guard<std::mutex> lock(guard_);
  return step;
}

// NextMelodyInstrument writes the same row to every melody step, so step 0 speaks for all of them;
// the result is 0 to 3.
int16_t ScMusic::GetMelodyInstrument() {
  std::lock_guard<std::mutex> lock(guard_);
  return static_cast<int16_t>(tracks[kMelody][0].row - kFirstMelodyRow);
}

int16_t ScMusic::GetMelodyFilter() {
  std::lock_guard<std::mutex> lock(guard_);
  return melodyFilter;
}

int16_t ScMusic::GetDrumPattern() {
  std::lock_guard<std::mutex> lock(guard_);
  return drumPattern;
}

int16_t ScMusic::GetDrumKit() {
  std::lock_guard<std::mutex> lock(guard_);
  return drumKit;
}

// One lock for all fields, so the values come from the same moment between two steps.
ScMusic::Snapshot ScMusic::ReadSnapshot() {
  std::lock_guard<std::mutex> lock(guard_);
  return Snapshot{step,
                  static_cast<int16_t>(tracks[kMelody][0].row - kFirstMelodyRow),
                  melodyFilter,
                  drumPattern,
                  drumKit,
                  drumMuteSteps,
                  tickCount,
                  playing};
}

// Changes the step after the next one, which gives it at least one tick before it sounds.
void ScMusic::RandomizeNextNote() {
  std::lock_guard<std::mutex> lock(guard_);
  tracks[kMelody][NextStepLocked()].note = static_cast<int16_t>(RandomRange(84, 0));
}

namespace {
// The running sum of four draws of 0..5, added (rising) or taken off
// (falling); melody step 0 keeps its note and the others follow it.
void MakeRun(ScMusic& music, ScStep (&melody)[kStepCount], int sign) {
  // Example, rising: draws 2, 0, 5, 1 give offsets 2, 2, 7, 8. Steps 1, 2 and 3 then get +2, +7
  // and +8, step 4 gets +2, and so on. Notes that leave 0 to 83 are clamped by NoteRate.
  int16_t offset[4];
  int16_t sum = 0;
  for (int16_t& o : offset) {
    sum = static_cast<int16_t>(sum + sign * music.RandomRange(5, 0));
    o = sum;
  }
  for (int i = 1; i < kStepCount; ++i) {
    melody[i].note = static_cast<int16_t>(melody[0].note + offset[i % 4]);
  }
}
}  // namespace

void ScMusic::MakeRisingMelody() {
  std::lock_guard<std::mutex> lock(guard_);
  MakeRun(*this, tracks[kMelody], +1);
}

void ScMusic::MakeFallingMelody() {
  std::lock_guard<std::mutex> lock(guard_);
  MakeRun(*this, tracks[kMelody], -1);
}

void ScMusic::ShuffleMelody() {
  std::lock_guard<std::mutex> lock(guard_);
  int16_t pick[8];
  // Picks are drawn from any of the 16 steps, and repeats are possible. All eight are read before
  // any note is written, then laid down twice across the loop.
  for (int16_t& p : pick) p = tracks[kMelody][RandomRange(15, 0)].note;
  for (int i = 0; i < kStepCount; ++i) tracks[kMelody][i].note = pick[i % 8];
}

// The caller must hold the guard.
void ScMusic::SetMelodyColumnsLocked() {
  for (ScStep& s : tracks[kMelody]) s.column = melodyFilter;
}

void ScMusic::RaiseMelodyFilter() {
  std::lock_guard<std::mutex> lock(guard_);
  // The filter is held to 0 to 3 and copied to every melody step's column.
  if (++melodyFilter > kTopFilter) melodyFilter = kTopFilter;
  SetMelodyColumnsLocked();
}

void ScMusic::LowerMelodyFilter() {
  std::lock_guard<std::mutex> lock(guard_);
  if (--melodyFilter < 0) melodyFilter = 0;
  SetMelodyColumnsLocked();
}

void ScMusic::NextMelodyInstrument() {
  std::lock_guard<std::mutex> lock(guard_);
  // Cycles rows 4, 5, 6, 7, then back to 4, starting from step 0's row.
  int16_t row = static_cast<int16_t>(tracks[kMelody][0].row + 1);
  if (row > kLastMelodyRow) row = kFirstMelodyRow;
  for (ScStep& s : tracks[kMelody]) s.row = row;
}

void ScMusic::LoadDrumPatternLocked(int16_t pattern) {
  // The pattern number comes from our own wrap, but an index past the
  // tables must never be read.
  if (pattern < 0 || pattern >= kPatternCount) return;
  for (int i = 0; i < kStepCount; ++i) {
    // Only the on flags and the hi-hat notes change. Rows and columns stay as they are, so the kit
    // is kept.
    tracks[kKick][i].on = KickPatterns[pattern][i];
    tracks[kSnare][i].on = SnarePatterns[pattern][i];
    tracks[kBass][i].on = BassPatterns[pattern][i];
    const int16_t hat = HiHatPatterns[pattern][i];
    tracks[kHiHat][i].on = hat != 0 ? 1 : 0;
    tracks[kHiHat][i].note = hat == 2 ? kOpenHiHatNote : kClosedHiHatNote;
  }
}

void ScMusic::LoadDrumPattern(int16_t pattern) {
  std::lock_guard<std::mutex> lock(guard_);
  LoadDrumPatternLocked(pattern);
}

void ScMusic::NextDrumPattern() {
  std::lock_guard<std::mutex> lock(guard_);
  // Wraps 13 to 0.
  drumPattern = static_cast<int16_t>((drumPattern + 1) % kPatternCount);
  LoadDrumPatternLocked(drumPattern);
}

void ScMusic::NextDrumKit() {
  std::lock_guard<std::mutex> lock(guard_);
  drumKit = static_cast<int16_t>((drumKit + 1) % kKitCount);
  for (int i = 0; i < kStepCount; ++i) {
    // Example: kit 2 puts the snare in column 9, so it plays entry 9 from row 0.
    for (int t = kKick; t <= kBass; ++t) tracks[t][i].column = static_cast<int16_t>(drumKit * 4 + t);
  }
}

void ScMusic::AddDrumFill() {
  std::lock_guard<std::mutex> lock(guard_);
  // The fill rewrites the step after the next one, and it stays in the loop until a pattern is
  // loaded again.
  const int16_t n = NextStepLocked();
  // 0 turns the hi-hat off, 1 gives the closed note and 2 the open note.
  const int h = RandomRange(2, 0);
  tracks[kKick][n].on = static_cast<int16_t>(RandomRange(1, 0));
  tracks[kSnare][n].on = static_cast<int16_t>(RandomRange(1, 0));
  tracks[kHiHat][n].on = h != 0 ? 1 : 0;
  tracks[kHiHat][n].note = h == 2 ? kOpenHiHatNote : kClosedHiHatNote;
  tracks[kBass][n].on = 0;
}

void ScMusic::Play() {
  std::lock_guard<std::mutex> lock(guard_);
  // Tick checks this flag, so pausing keeps step and tickCount where they stand.
  playing = 1;
}

void ScMusic::Pause() {
  std::lock_guard<std::mutex> lock(guard_);
  playing = 0;
}
