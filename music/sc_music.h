// The music sequencer: a 16-step loop of four drum tracks and one melody
// track, played by the music timer's thread one step every 7 ticks of 17 ms.
#pragma once

#include <cstdint>
#include <mutex>

struct ScStep {
  int16_t on;
  int16_t row;
  int16_t note;
  int16_t column;
  int16_t playedRow;
  int16_t playedNote;
  int16_t playedColumn;
};

class ScSound {
 public:
  ScSound();
  ~ScSound();
  ScSound(const ScSound&) = delete;
  ScSound& operator=(const ScSound&) = delete;

  int Load(const char* path);
  void Release();
  void SetPan(int pan);
  void Play(int16_t note, int32_t volume);
  void Stop();

  int handle;
};

// What the sequencer asked of one of its samples. Only the tests listen.
struct ScSoundEvent {
  const ScSound* sound;
  bool start;      // true: started (rate and volume given), false: stopped
  int32_t rate;    // Hz
  int32_t volume;  // offset: 0 full, -500 quieter, -10000 silent
};
using ScSoundObserver = void (*)(const ScSoundEvent& event, void* user);
// Set it only while no timer runs; it is called on whichever thread plays.
void SetScSoundObserver(ScSoundObserver observer, void* user);

// The playback rate of a note; notes outside the table play at its nearest
// entry.
int32_t NoteRate(int note);

constexpr int kSampleCount = 32;
constexpr int kTrackCount = 5;
constexpr int kStepCount = 16;
constexpr int kPatternCount = 14;
constexpr int kNoteCount = 84;

struct SampleBankEntry {
  char path[64];
  int32_t pan;
};

extern const SampleBankEntry SampleBank[kSampleCount];
extern const int32_t FrequencyTable[kNoteCount];
extern const int16_t KickPatterns[kPatternCount][kStepCount];
extern const int16_t SnarePatterns[kPatternCount][kStepCount];
extern const int16_t HiHatPatterns[kPatternCount][kStepCount];
extern const int16_t BassPatterns[kPatternCount][kStepCount];

class ScMusic {
 public:
  ScMusic();
  ~ScMusic();
  ScMusic(const ScMusic&) = delete;
  ScMusic& operator=(const ScMusic&) = delete;

  void Start();
  void Stop();
  int RandomRange(int16_t hi, int16_t lo);

  // Timer thread.
  void Tick();
  void PlayStep();
  void PlayTrackStep(int track, int32_t volume);
  void StopPreviousMelody();

  // Queries and getters.
  int IsKickStep();
  int IsSnareStep();
  int IsHiHatStep();
  int IsBassStep();
  int16_t GetStep();
  int16_t GetMelodyInstrument();
  int16_t GetMelodyFilter();
  int16_t GetDrumPattern();
  int16_t GetDrumKit();

  // Generators and selections.
  void RandomizeNextNote();
  void MakeRisingMelody();
  void MakeFallingMelody();
  void ShuffleMelody();
  void RaiseMelodyFilter();
  void LowerMelodyFilter();
  void NextMelodyInstrument();
  void LoadDrumPattern(int16_t pattern);
  void NextDrumPattern();
  void NextDrumKit();
  void AddDrumFill();
  void MuteDrums();
  void Play();
  void Pause();

  // The fields below read together under the guard (state lines, tests).
  struct Snapshot {
    int16_t step;
    int16_t melodyInstrument;
    int16_t melodyFilter;
    int16_t drumPattern;
    int16_t drumKit;
    int16_t drumMuteSteps;
    int16_t tickCount;
    int32_t playing;
  };
  Snapshot ReadSnapshot();

  ScStep tracks[kTrackCount][kStepCount];
  ScSound sounds[kSampleCount];
  int16_t step;
  int16_t ticksPerStep;
  int16_t melodyFilter;
  int16_t drumPattern;
  int16_t drumKit;
  int16_t drumMuteSteps;
  int32_t playing;
  int16_t tickCount;

 private:
  int16_t NextStepLocked() const;
  int IsTrackStep(int track);
  void LoadDrumPatternLocked(int16_t pattern);
  void SetMelodyColumnsLocked();

  // Held by Tick and by every writing operation, so that a change lands
  // wholly between two played steps.
  std::mutex guard_;
};

extern ScMusic* TimerMusic;
extern unsigned MusicTimerId;
void StartMusicTimer(ScMusic* music);
void StopMusicTimer();
void OnMusicTimer(unsigned timerId, uintptr_t user);
