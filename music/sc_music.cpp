// The sequencer's object, its samples and the constant tables it plays from.
#include "music/sc_music.h"

#include <cstddef>
#include <cstdlib>

#include "platform/kit.h"

// The index of an entry is row * 4 + column. The drum tracks keep row 0 and column drumKit * 4 +
// track, so kit k uses entries 4k to 4k + 3 in track order. The melody uses rows 4 to 7 with its
// filter as column, so row 5 with filter 2 gives entry 22.
const SampleBankEntry SampleBank[kSampleCount] = {
    {".\\sound\\909b.wav", 0},   {".\\sound\\909s.wav", 200},  {".\\sound\\909h.wav", -1000},
    {".\\sound\\bb1.wav", 0},    {".\\sound\\1b.wav", 0},      {".\\sound\\1s.wav", 200},
    {".\\sound\\1h.wav", -1000}, {".\\sound\\bb2.wav", 0},     {".\\sound\\808b.wav", 0},
    {".\\sound\\808s.wav", 200}, {".\\sound\\808h.wav", -1000}, {".\\sound\\bb3.wav", 0},
    {".\\sound\\404b.wav", 0},   {".\\sound\\404s.wav", 200},  {".\\sound\\404h.wav", -1000},
    {".\\sound\\bb4.wav", 0},    {".\\sound\\s1.wav", 0},      {".\\sound\\s2.wav", 0},
    {".\\sound\\s3.wav", 0},     {".\\sound\\s4.wav", 0},      {".\\sound\\d1.wav", 0},
    {".\\sound\\d2.wav", 0},     {".\\sound\\d3.wav", 0},      {".\\sound\\d4.wav", 0},
    {".\\sound\\t1.wav", 0},     {".\\sound\\t2.wav", 0},      {".\\sound\\t3.wav", 0},
    {".\\sound\\t4.wav", 0},     {".\\sound\\cd1.wav", 0},     {".\\sound\\cd2.wav", 0},
    {".\\sound\\cd3.wav", 0},    {".\\sound\\cd4.wav", 0},
};

// Read only through NoteRate. The rate doubles every 12 entries: 22050 at note 48, 44100 at 60,
// 88200 at 72. From note 75 on, every entry holds 99035.
const int32_t FrequencyTable[kNoteCount] = {
    1349, 1475, 1559, 1644, 1728, 1855, 1939, 2065, 2192, 2318, 2445, 2613,  // notes 0-11
    2740, 2909, 3077, 3288, 3457, 3667, 3878, 4131, 4384, 4637, 4932, 5185,  // notes 12-23
    5523, 5860, 6197, 6577, 6956, 7378, 7799, 8263, 8769, 9275, 9823, 10413,  // notes 24-35
    11046, 11678, 12395, 13111, 13913, 14714, 15599, 16526, 17496, 18550, 19646, 20827,  // notes 36-47
    22050, 23356, 24748, 26223, 27783, 29428, 31198, 33053, 34993, 37101, 39335, 41654,  // notes 48-59
    44100, 46756, 49538, 52447, 55609, 58856, 62355, 66065, 70028, 74202, 78629, 83267,  // notes 60-71
    88200, 93470, 99035, 99035, 99035, 99035, 99035, 99035, 99035, 99035, 99035, 99035,  // notes 72-83
};

// Each row is one pattern, step 0 first. The hi-hat holds 1 for a closed
// hit and 2 for an open one.
const int16_t KickPatterns[kPatternCount][kStepCount] = {
    {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},  // 0
    {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},  // 1
    {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0},  // 2
    {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0},  // 3
    {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0},  // 4
    {1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0},  // 5
    {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},  // 6
    {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},  // 7
    {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},  // 8
    {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},  // 9
    {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},  // 10
    {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0},  // 11
    {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0},  // 12
    {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0},  // 13
};

// Patterns 0, 1, 7 and 8 leave the snare silent.
const int16_t SnarePatterns[kPatternCount][kStepCount] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 0
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 1
    {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},  // 2
    {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},  // 3
    {0, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1},  // 4
    {0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1},  // 5
    {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},  // 6
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 7
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 8
    {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},  // 9
    {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0},  // 10
    {0, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1},  // 11
    {0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1},  // 12
    {0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1},  // 13
};

// LoadDrumPatternLocked turns on any step with a nonzero value here, and gives it note 48 for a 2
// and note 53 otherwise.
const int16_t HiHatPatterns[kPatternCount][kStepCount] = {
    {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0},  // 0
    {1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 1},  // 1
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 2
    {1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2},  // 3
    {1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 1},  // 4
    {1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 1},  // 5
    {1, 0, 2, 0, 1, 0, 2, 0, 1, 0, 2, 0, 1, 0, 2, 2},  // 6
    {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0},  // 7
    {1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 1},  // 8
    {1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 1},  // 9
    {1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 1},  // 10
    {1, 2, 2, 2, 1, 2, 2, 2, 1, 2, 2, 2, 1, 2, 2, 2},  // 11
    {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2},  // 12
    {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2},  // 13
};

// Only patterns 7 to 11 and 13 sound the bass.
const int16_t BassPatterns[kPatternCount][kStepCount] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 0
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 1
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 2
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 3
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 4
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 5
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 6
    {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},  // 7
    {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},  // 8
    {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},  // 9
    {1, 0, 0, 0, 1, 1, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0},  // 10
    {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},  // 11
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // 12
    {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},  // 13
};
// ---------------------------------------------------------------- ScSound

namespace {

// Both are null until SetScSoundObserver, and Tell reports nothing while the function is null.
ScSoundObserver soundObserver = nullptr;
void* soundObserverUser = nullptr;

// Play calls this before it touches the handle's rate and volume. Stop calls it even when nothing
// is sounding.
void Tell(const ScSound* sound, bool start, int32_t rate, int32_t volume) {
  if (soundObserver) soundObserver(ScSoundEvent{sound, start, rate, volume}, soundObserverUser);
}

// Our bank names files the Windows way (".\sound\909b.wav"); the same files
// live at "sound/909b.wav" under the working folder here.
void ToLocalPath(const char* path, char* out, size_t size) {
  // A leading "." followed by either slash is dropped, so ".\sound\909b.wav" becomes
  // "sound/909b.wav".
  if (path[0] == '.' && (path[1] == '\\' || path[1] == '/')) path += 2;
  size_t i = 0;
  // At most size - 1 characters are copied, so out is always terminated; size must be at least 1.
  for (; path[i] && i + 1 < size; ++i) out[i] = path[i] == '\\' ? '/' : path[i];
  out[i] = '\0';
}

}  // namespace

// Passing a null observer turns the reports off.
void SetScSoundObserver(ScSoundObserver observer, void* user) {
  soundObserver = observer;
  soundObserverUser = user;
}

// Clamps rather than rejects, so note -3 plays at entry 0 (1349) and note 90 at entry 83 (99035).
int32_t NoteRate(int note) {
  if (note < 0) note = 0;
  if (note >= kNoteCount) note = kNoteCount - 1;
  return FrequencyTable[note];
}

// A handle of -1 means no sample is held; Release and the destructor both check for it.
ScSound::ScSound() : handle(-1) {}

ScSound::~ScSound() { Release(); }

int ScSound::Load(const char* path) {
  // A second load would otherwise lose the first sample for good.
  Release();
  // The bank's paths fit in 64 bytes, and ToLocalPath only shortens them, so one spare byte is
  // more than enough.
  char local[sizeof(SampleBankEntry::path) + 1];
  ToLocalPath(path, local, sizeof local);
  handle = LoadSoundFile(local);
  return handle;
}

// Can be called any number of times: after the first call the handle is -1 and the rest return at
// once.
void ScSound::Release() {
  if (handle == -1) return;
  DeleteSoundHandle(handle, 0);
  handle = -1;
}

void ScSound::SetPan(int pan) { SetSoundPan(pan, handle); }

void ScSound::Play(int16_t note, int32_t volume) {
  // A note cuts off the same sample's earlier note instead of overlapping it.
  if (IsSoundPlaying(handle) == 1) Stop();
  const int32_t rate = NoteRate(note);
  Tell(this, true, rate, volume);
  SetSoundFrequency(rate, handle);
  // Volume is an offset from full, so 0 reaches the kit as 10000, -500 as 9500 and -10000 as 0.
  SetSoundVolume(volume + 10000, handle);
  PlaySoundHandle(handle, kPlayBackground, 1);
}

void ScSound::Stop() {
  // StopPreviousMelody calls this every step, so the observer also sees stops of samples that had
  // already ended.
  Tell(this, false, 0, 0);
  StopSoundHandle(handle);
}

// ---------------------------------------------------------------- ScMusic

ScMusic::ScMusic()
    : step(0),
      ticksPerStep(7),
      melodyFilter(0),
      drumPattern(1),
      drumKit(0),
      drumMuteSteps(0),
      playing(0),
      tickCount(0) {
  // ClockSeed is the calendar time in seconds (the seed in a headless run).
  std::srand(ClockSeed());
  // Melody steps start on, in row 4, with a note drawn from 0 to 84 (NoteRate clamps 84). Drum
  // steps start off, in column t, which is kit 0.
  for (int i = 0; i < kStepCount; ++i) {
    tracks[4][i] = ScStep{1, 4, static_cast<int16_t>(RandomRange(84, 0)), 0, 0, 0, 0};
    tracks[0][i] = ScStep{0, 0, 48, 0, 0, 0, 0};
    tracks[1][i] = ScStep{0, 0, 48, 1, 0, 0, 0};
    tracks[2][i] = ScStep{0, 0, 53, 2, 0, 0, 0};
    tracks[3][i] = ScStep{0, 0, 36, 3, 0, 0, 0};
  }
  // Overwrites the drum tracks' on flags and hi-hat notes with pattern 1, matching drumPattern. No
  // lock is taken because no timer can reach this object yet.
  LoadDrumPatternLocked(drumPattern);
  // Equal played fields let the first tick stop a real sample: at step 0 it reads step 15's played
  // row 4 and column 0, which is entry 16.
  for (auto& track : tracks) {
    for (ScStep& s : track) {
      s.playedRow = s.row;
      s.playedNote = s.note;
      s.playedColumn = s.column;
    }
  }
}

// Stops the timer only when it is running and serving this object.
ScMusic::~ScMusic() {
  // An owner that forgot Stop would leave the timer ticking a dead object.
  if (TimerMusic == this && MusicTimerId != 0) StopMusicTimer();
}

// Every entry is loaded and panned before the timer starts, so the first tick finds its samples
// ready. Load releases any earlier sample, so a repeated Start does not leak handles.
void ScMusic::Start() {
  for (int e = 0; e < kSampleCount; ++e) {
    sounds[e].Load(SampleBank[e].path);
    sounds[e].SetPan(SampleBank[e].pan);
  }
  StartMusicTimer(this);
}

void ScMusic::Stop() {
  // Not under the guard: the tick being waited for may want it.
  StopMusicTimer();
  // The samples are released only after the timer has stopped, so no tick can play a released
  // handle.
  for (ScSound& s : sounds) s.Release();
}

// Both bounds are inclusive and hi comes first: (5, 0) gives span 6 and a result from 0 to 5. An
// empty span returns lo. It takes no lock, so callers that hold the guard may use it.
int ScMusic::RandomRange(int16_t hi, int16_t lo) {
  const int span = hi - lo + 1;
  if (span <= 0) return lo;
  return lo + std::rand() % span;
}
