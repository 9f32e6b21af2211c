// The music timer and the tick that plays the loop, one step every 7 ticks.
#include <mutex>

#include "music/sc_music.h"
#include "platform/kit.h"

// Set by StartMusicTimer and read by every tick.
ScMusic* TimerMusic = nullptr;
unsigned MusicTimerId = 0;

namespace {
constexpr unsigned kTickMs = 17;
constexpr int32_t kOddStepDrumVolume = -500;
constexpr int32_t kMutedVolume = -10000;
constexpr int16_t kMuteSteps = 8;
constexpr int kMelodyTrack = 4;
}  // namespace

void StartMusicTimer(ScMusic* music) {
  TimerMusic = music;
  // A periodic 17 ms tick; OnMusicTimer ignores the user value 1.
  MusicTimerId = timeSetEvent(kTickMs, kTickMs, OnMusicTimer, 1, kTimePeriodic);
}

void StopMusicTimer() {
  // timeKillEvent returns only once no tick runs and none will follow.
  timeKillEvent(MusicTimerId);
  MusicTimerId = 0;
  TimerMusic = nullptr;
}

void OnMusicTimer(unsigned /*timerId*/, uintptr_t /*user*/) {
  // Reads the pointer once, so the check and the call use the same object.
  if (ScMusic* music = TimerMusic) music->Tick();
}

void ScMusic::Tick() {
  std::lock_guard<std::mutex> lock(guard_);
  if (playing == 0) return;
  // With ticksPerStep at 7, a step plays every seventh tick, that is every 119 ms.
  if (++tickCount < ticksPerStep) return;
  tickCount = 0;
  StopPreviousMelody();
  PlayStep();
  step = static_cast<int16_t>(step + 1 >= kStepCount ? 0 : step + 1);
}

void ScMusic::StopPreviousMelody() {
  // Step 0 looks back to step 15.
  const int previous = step == 0 ? kStepCount - 1 : step - 1;
  const ScStep& s = tracks[kMelodyTrack][previous];
  // Uses the played copies, so it stops the sample that actually sounded, even if the row or
  // filter has changed since.
  const int entry = s.playedRow * 4 + s.playedColumn;
  if (entry >= 0 && entry < kSampleCount) sounds[entry].Stop();
}

void ScMusic::PlayStep() {
  int32_t volume;
  // MuteDrums silences the next 8 steps. Otherwise odd steps play the drums 500 quieter.
  if (drumMuteSteps != 0) {
    --drumMuteSteps;
    volume = kMutedVolume;
  } else {
    volume = (step & 1) ? kOddStepDrumVolume : 0;
  }
  for (int t = 0; t < kMelodyTrack; ++t) PlayTrackStep(t, volume);
  // The melody always plays at full volume, even while the drums are muted.
  PlayTrackStep(kMelodyTrack, 0);
}

void ScMusic::PlayTrackStep(int track, int32_t volume) {
  ScStep& s = tracks[track][step];
  if (s.on == 0) return;
  s.playedRow = s.row;
  s.playedNote = s.note;
  s.playedColumn = s.column;
  const int entry = s.row * 4 + s.column;
  if (entry >= 0 && entry < kSampleCount) sounds[entry].Play(s.playedNote, volume);
}

// MuteDrums lives here beside the count-down it starts.
void ScMusic::MuteDrums() {
  std::lock_guard<std::mutex> lock(guard_);
  drumMuteSteps = kMuteSteps;
}
