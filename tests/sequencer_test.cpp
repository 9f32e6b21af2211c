// The sequencer on virtual time: the model and its tables, the tick, the
// played samples, the controls and the generators, and the loop's timing in
// the mixed sound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/flow.h"
#include "game/pads.h"
#include "music/sc_music.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "tests/fixture_files.h"
#include "tests/tone_samples.h"

namespace {

namespace fs = std::filesystem;

// Drives ScMusic on headless virtual time and checks its construction, its note, pattern and
// sample tables, the seven-tick step, what each step starts and stops with which rate and volume,
// the settings, the random generators and the step timing heard in mixed audio. A Recorder,
// installed as the sound observer by the fixture's Listen, collects every start and stop as an
// index into the music's sounds, and NextStep runs exactly one step's worth of ticks. Generator
// tests reseed the C library with Draws and predict each note from the same draws. These constants
// are the first index of ScMusic::tracks: four drum tracks, then the melody.
constexpr int kKick = 0, kSnare = 1, kHiHat = 2, kBass = 3, kMelody = 4;

using tones::BankFileName;
using tones::Onsets;
using tones::SampleFolder;

// ---------------------------------------------------- what the loop played

struct Played {
  // Derived by pointer difference from the event's sound, so it equals DrumEntry or MelodyEntry
  // for the sample that was heard.
  int entry;  // index into sounds
  // true for a start, false for a stop of the same entry.
  bool start;
  int32_t rate;
  int32_t volume;
};

// Holds a pointer to the music only so Hear can turn an event's sound pointer into an entry index.
struct Recorder {
  const ScMusic* music = nullptr;
  std::vector<Played> events;

  // Has the plain function signature SetScSoundObserver takes; `user` is the Recorder passed at
  // registration, so `music` must be set before any event arrives.
  static void Hear(const ScSoundEvent& e, void* user) {
    auto* self = static_cast<Recorder*>(user);
    self->events.push_back(
        Played{static_cast<int>(e.sound - self->music->sounds), e.start, e.rate, e.volume});
  }
  // The start of `entry` in what was heard, or nullptr.
  const Played* Start(int entry) const {
    // Returns the first matching start, so a step that started an entry twice would show only its
    // first volume and rate.
    for (const Played& p : events)
      if (p.start && p.entry == entry) return &p;
    return nullptr;
  }
  int Starts() const {
    int n = 0;
    for (const Played& p : events) n += p.start;
    return n;
  }
};

// Every test runs on the headless platform with a fixed random seed, and the kit must initialise
// for samples to load or play.
class Sequencer : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Enable();
    headless::SeedRandom(1234);
    ASSERT_EQ(KitInit(), 0);
  }
  void TearDown() override {
    // The observer is removed before the kit shuts down, so no event reaches a Recorder that is
    // being destroyed.
    SetScSoundObserver(nullptr, nullptr);
    KitEnd();
    headless::Disable();
  }
  void Listen(ScMusic& m) {
    // Set before the observer so Hear never reads a null music.
    rec.music = &m;
    rec.events.clear();
    SetScSoundObserver(&Recorder::Hear, &rec);
  }
  // Runs ticks until one plays a step; returns the events of that step.
  std::vector<Played> NextStep(ScMusic& m) {
    // Events are cleared first, so only what this step sounded is returned.
    rec.events.clear();
    // Seven ticks equal ticksPerStep: from a tick count of 0 the seventh tick plays the step and
    // the count returns to 0, ready for the next call.
    for (int i = 0; i < 7; ++i) m.Tick();
    return rec.events;
  }
  Recorder rec;
};

// Drum samples fill entries 0 to 15, four per kit; for example kit 2's snare is 2 * 4 + 1 = 9.
int DrumEntry(int kit, int track) { return kit * 4 + track; }
// Melody samples follow at 16, four filters per instrument; instrument 3 with filter 2 is 16 + 12
// + 2 = 30.
int MelodyEntry(int instrument, int filter) { return 16 + 4 * instrument + filter; }

// The C library's draws after srand(seed): what RandomRange will be given.
std::vector<int> Draws(unsigned seed, int count) {
  // Seeding, drawing and seeding again leaves the generator where the code under test will start,
  // so its next `count` rand() calls return exactly `r`.
  std::srand(seed);
  std::vector<int> r;
  for (int i = 0; i < count; ++i) r.push_back(std::rand());
  std::srand(seed);
  return r;
}

// -------------------------------------------------------------- the model

TEST_F(Sequencer, ConstructionHoldsPatternOneOnKitZeroAndARandomMelody) {
  ScMusic m;
  const ScMusic::Snapshot s = m.ReadSnapshot();
  EXPECT_EQ(s.step, 0);
  EXPECT_EQ(s.tickCount, 0);
  EXPECT_EQ(s.playing, 0);
  EXPECT_EQ(s.drumPattern, 1);
  EXPECT_EQ(s.drumKit, 0);
  EXPECT_EQ(s.melodyFilter, 0);
  EXPECT_EQ(s.melodyInstrument, 0);
  EXPECT_EQ(s.drumMuteSteps, 0);
  EXPECT_EQ(m.ticksPerStep, 7);
  for (const ScSound& sound : m.sounds) EXPECT_EQ(sound.handle, -1);

  for (int i = 0; i < kStepCount; ++i) {
    SCOPED_TRACE(i);
    // Pattern 1 kicks on steps 0, 4, 8 and 12, and has no snare or bass.
    EXPECT_EQ(m.tracks[kKick][i].on, i % 4 == 0);
    EXPECT_EQ(m.tracks[kSnare][i].on, 0);
    EXPECT_EQ(m.tracks[kBass][i].on, 0);
    EXPECT_EQ(m.tracks[kHiHat][i].on, 1);
    // "xxox" four times: open on the third step of each group of four.
    EXPECT_EQ(m.tracks[kHiHat][i].note, i % 4 == 2 ? 48 : 53);
    EXPECT_EQ(m.tracks[kKick][i].note, 48);
    EXPECT_EQ(m.tracks[kSnare][i].note, 48);
    EXPECT_EQ(m.tracks[kBass][i].note, 36);
    for (int t = 0; t < 4; ++t) {
      EXPECT_EQ(m.tracks[t][i].row, 0);
      // A drum step's row and column name its sample as row * 4 + column, so kit 0 with column t
      // is entry t.
      EXPECT_EQ(m.tracks[t][i].column, t);
    }
    const ScStep& mel = m.tracks[kMelody][i];
    EXPECT_EQ(mel.on, 1);
    // Melody row 4 with column 0 names entry 16, that is, instrument 0 with filter 0.
    EXPECT_EQ(mel.row, 4);
    EXPECT_EQ(mel.column, 0);
    EXPECT_GE(mel.note, 0);
    EXPECT_LE(mel.note, 84);
    for (const auto& track : m.tracks) {
      // The played fields begin equal to the stored ones, so the first step stops the sample the
      // constructor named.
      EXPECT_EQ(track[i].playedRow, track[i].row);
      EXPECT_EQ(track[i].playedNote, track[i].note);
      EXPECT_EQ(track[i].playedColumn, track[i].column);
    }
  }
}

TEST_F(Sequencer, MelodyDrawsAreTheFirstSixteenAfterTheClockSeed) {
  const std::vector<int> r = Draws(ClockSeed(), 16);
  ScMusic a;
  ScMusic b;  // made in the same second: the same notes
  for (int i = 0; i < kStepCount; ++i) {
    // rand() % 85 keeps every note in 0 to 84, the range the construction test checks.
    EXPECT_EQ(a.tracks[kMelody][i].note, r[i] % 85) << "step " << i;
    EXPECT_EQ(b.tracks[kMelody][i].note, a.tracks[kMelody][i].note) << "step " << i;
  }
}

TEST(SequencerTables, FrequencyTableAnchorsAndOrder) {
  // Note 48 plays at 22,050 per second and each twelve notes double or halve the rate: 36 is about
  // half, 60 and 72 are two and four times.
  EXPECT_EQ(FrequencyTable[36], 11046);
  EXPECT_EQ(FrequencyTable[48], 22050);
  EXPECT_EQ(FrequencyTable[53], 29428);
  EXPECT_EQ(FrequencyTable[60], 44100);
  EXPECT_EQ(FrequencyTable[72], 88200);
  // From note 74 up the rate holds at one ceiling, so the table never decreases.
  for (int n = 74; n < kNoteCount; ++n) EXPECT_EQ(FrequencyTable[n], 99035) << n;
  for (int n = 1; n < kNoteCount; ++n) EXPECT_LE(FrequencyTable[n - 1], FrequencyTable[n]) << n;
}

TEST(SequencerTables, PatternsHoldOnlyHitsTheTracksKnow) {
  for (int p = 0; p < kPatternCount; ++p) {
    EXPECT_EQ(KickPatterns[p][0], 1) << "every pattern opens on a kick: " << p;
    for (int s = 0; s < kStepCount; ++s) {
      EXPECT_TRUE(KickPatterns[p][s] == 0 || KickPatterns[p][s] == 1);
      EXPECT_TRUE(SnarePatterns[p][s] == 0 || SnarePatterns[p][s] == 1);
      EXPECT_TRUE(BassPatterns[p][s] == 0 || BassPatterns[p][s] == 1);
      // For the hi-hat, 0 is off, 1 closed and 2 open.
      EXPECT_TRUE(HiHatPatterns[p][s] >= 0 && HiHatPatterns[p][s] <= 2);
    }
  }
  // Spot checks across the table against its written rows.
  EXPECT_EQ(SnarePatterns[5][1], 1);   // .x.x xx.x .x.x x.xx
  EXPECT_EQ(SnarePatterns[5][14], 1);
  EXPECT_EQ(SnarePatterns[5][13], 0);
  EXPECT_EQ(HiHatPatterns[6][15], 2);  // x.o. x.o. x.o. x.oo
  EXPECT_EQ(HiHatPatterns[6][13], 0);
  EXPECT_EQ(BassPatterns[10][6], 1);   // x... xxx. x... x...
  EXPECT_EQ(BassPatterns[10][7], 0);
  EXPECT_EQ(KickPatterns[11][13], 1);  // x... .... x.x. xx..
  EXPECT_EQ(HiHatPatterns[11][1], 2);  // xooo
}

TEST(SequencerTables, BankPairsEachKitAndInstrumentWithItsFiles) {
  const struct {
    int entry;
    const char* path;
    int pan;
  } cases[] = {
      {0, ".\\sound\\909b.wav", 0},     {1, ".\\sound\\909s.wav", 200},
      {2, ".\\sound\\909h.wav", -1000}, {7, ".\\sound\\bb2.wav", 0},
      {14, ".\\sound\\404h.wav", -1000}, {16, ".\\sound\\s1.wav", 0},
      {23, ".\\sound\\d4.wav", 0},      {28, ".\\sound\\cd1.wav", 0},
      {31, ".\\sound\\cd4.wav", 0},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(SampleBank[c.entry].path, c.path);
    EXPECT_EQ(SampleBank[c.entry].pan, c.pan);
  }
}

TEST(SequencerTables, NotesOutsideTheTablePlayAtTheNearestEntry) {
  const struct {
    int note;
    int32_t rate;
  } cases[] = {{-32768, 1349}, {-15, 1349}, {-1, 1349}, {0, 1349},       {48, 22050},
               {83, 99035},    {84, 99035}, {100, 99035}, {32767, 99035}};
  // Notes below 0 use entry 0's rate and notes above the table use its last, down to int16
  // extremes.
  for (const auto& c : cases) EXPECT_EQ(NoteRate(c.note), c.rate) << c.note;
}

// ------------------------------------------------------------ the samples

TEST_F(Sequencer, StartLoadsTheBankAndStopReleasesIt) {
  SampleFolder folder;
  ScMusic m;
  m.Start();
  for (int e = 0; e < kSampleCount; ++e) EXPECT_NE(m.sounds[e].handle, -1) << BankFileName(e);
  m.Stop();
  for (int e = 0; e < kSampleCount; ++e) EXPECT_EQ(m.sounds[e].handle, -1) << e;
  // Release on a handle already at -1 leaves it at -1.
  m.sounds[0].Release();  // twice: nothing
  EXPECT_EQ(m.sounds[0].handle, -1);
}

TEST_F(Sequencer, AMissingSampleSilencesOnlyItsOwnTrack) {
  // The folder writes every sample but entry 0, kit 0's kick, which stays unloaded.
  SampleFolder folder(10, /*skipEntry=*/0);  // no kit-0 kick
  ScMusic m;
  m.Start();  // virtual time stands still: the ticks below are ours
  EXPECT_EQ(m.sounds[0].handle, -1);
  EXPECT_NE(m.sounds[1].handle, -1);
  m.Play();
  for (int i = 0; i < 7; ++i) m.Tick();  // step 0: kick, hi-hat, melody
  // The hat and melody still sound and the step still advances: one missing sample stops no other
  // track.
  EXPECT_EQ(IsSoundPlaying(m.sounds[DrumEntry(0, kHiHat)].handle), 1);
  EXPECT_EQ(IsSoundPlaying(m.sounds[MelodyEntry(0, 0)].handle), 1);
  EXPECT_EQ(m.ReadSnapshot().step, 1);
  m.Stop();
}

// --------------------------------------------------------------- the tick

TEST_F(Sequencer, PausedTicksChangeNothing) {
  ScMusic m;
  Listen(m);
  // Without Play, Tick neither counts ticks nor plays, so tickCount stays 0.
  for (int i = 0; i < 30; ++i) m.Tick();
  const ScMusic::Snapshot s = m.ReadSnapshot();
  EXPECT_EQ(s.step, 0);
  EXPECT_EQ(s.tickCount, 0);
  EXPECT_TRUE(rec.events.empty());
}

TEST_F(Sequencer, FirstStepSoundsOnTheSeventhTickAfterPlay) {
  ScMusic m;
  Listen(m);
  m.Play();
  for (int i = 1; i <= 6; ++i) {
    m.Tick();
    // Ticks 1 to 6 only count; the seventh plays step 0 and resets the count.
    EXPECT_EQ(m.ReadSnapshot().tickCount, i);
  }
  EXPECT_EQ(rec.Starts(), 0);
  m.Tick();
  EXPECT_EQ(m.ReadSnapshot().step, 1);
  EXPECT_EQ(m.ReadSnapshot().tickCount, 0);
  ASSERT_NE(rec.Start(DrumEntry(0, kKick)), nullptr);
  ASSERT_NE(rec.Start(DrumEntry(0, kHiHat)), nullptr);
  ASSERT_NE(rec.Start(MelodyEntry(0, 0)), nullptr);
  EXPECT_EQ(rec.Starts(), 3);  // no snare, no bass in pattern 1
}

TEST_F(Sequencer, PauseAndPlayKeepStepAndTickCount) {
  ScMusic m;
  Listen(m);
  m.Play();
  // Twenty-five ticks: steps 0 to 2 played, and tickCount stands at 4.
  for (int i = 0; i < 7 * 3 + 4; ++i) m.Tick();  // three steps and 4 ticks
  m.Pause();
  rec.events.clear();
  for (int i = 0; i < 50; ++i) m.Tick();
  EXPECT_TRUE(rec.events.empty());
  EXPECT_EQ(m.ReadSnapshot().step, 3);
  EXPECT_EQ(m.ReadSnapshot().tickCount, 4);
  m.Play();
  m.Tick();
  m.Tick();
  EXPECT_EQ(rec.Starts(), 0);
  // Counting resumes from 4, so ticks 5, 6 and 7 bring the step; pausing neither restarts nor
  // skips the step.
  m.Tick();  // the third tick after resuming plays step 3
  EXPECT_EQ(m.ReadSnapshot().step, 4);
  EXPECT_NE(rec.Start(DrumEntry(0, kHiHat)), nullptr);
  EXPECT_EQ(rec.Start(DrumEntry(0, kKick)), nullptr);  // kick only on 0, 4, 8, 12
}

TEST_F(Sequencer, DrumsAreQuieterOnOddStepsAndTheMelodyIsAlwaysFull) {
  ScMusic m;
  Listen(m);
  m.Play();
  for (int loop = 0; loop < 2; ++loop) {
    for (int step = 0; step < kStepCount; ++step) {
      SCOPED_TRACE(step);
      NextStep(m);
      const Played* hat = rec.Start(DrumEntry(0, kHiHat));  // on at every step
      ASSERT_NE(hat, nullptr);
      // Odd steps play drums at -500 and even steps at 0; two loops check this also holds after
      // the step wraps from 15 to 0.
      EXPECT_EQ(hat->volume, step % 2 ? -500 : 0);
      const Played* kick = rec.Start(DrumEntry(0, kKick));
      if (step % 4 == 0) {
        ASSERT_NE(kick, nullptr);
        EXPECT_EQ(kick->volume, 0);
      }
      ASSERT_NE(rec.Start(MelodyEntry(0, 0)), nullptr);
      EXPECT_EQ(rec.Start(MelodyEntry(0, 0))->volume, 0);
    }
  }
}

TEST_F(Sequencer, MuteSilencesTheNextEightPlayedStepsOfDrumsOnly) {
  const struct {
    const char* name;
    // Above zero: MuteDrums is called again just before that many played steps have gone.
    int stepsBeforeSecondMute;  // -1: muted once
    bool muteWhilePaused;
  } cases[] = {
      {"once", -1, false},
      {"again during the mute starts eight afresh", 5, false},
      {"set while paused waits for played steps", -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScMusic m;
    Listen(m);
    if (!c.muteWhilePaused) m.Play();
    m.MuteDrums();
    // MuteDrums sets the counter to 8 whether or not the music is playing.
    EXPECT_EQ(m.ReadSnapshot().drumMuteSteps, 8);
    if (c.muteWhilePaused) {
      for (int i = 0; i < 40; ++i) m.Tick();
      // Paused ticks play no steps, so the counter does not count down.
      EXPECT_EQ(m.ReadSnapshot().drumMuteSteps, 8);
      m.Play();
    }
    int muted = 0;
    for (int played = 0; played < 20; ++played) {
      if (played == c.stepsBeforeSecondMute) m.MuteDrums();
      NextStep(m);
      const Played* hat = rec.Start(DrumEntry(0, kHiHat));
      ASSERT_NE(hat, nullptr);
      EXPECT_EQ(rec.Start(MelodyEntry(0, 0))->volume, 0) << "played step " << played;
      // A muted drum sample plays at -10000 while the melody keeps volume 0.
      if (hat->volume == -10000) {
        EXPECT_EQ(muted, played) << "muted steps come first and in a row";
        ++muted;
      }
    }
    // The second mute at played step 5 resets the counter to 8, giving 5 + 8 = 13 muted steps.
    EXPECT_EQ(muted, c.stepsBeforeSecondMute < 0 ? 8 : c.stepsBeforeSecondMute + 8);
    EXPECT_EQ(m.ReadSnapshot().drumMuteSteps, 0);
  }
}

TEST_F(Sequencer, TheMelodyStoppedIsTheOneStartedAtThePreviousStep) {
  const struct {
    const char* name;
    void (*change)(ScMusic&);
    int newEntry;
  } cases[] = {
      {"instrument", [](ScMusic& m) { m.NextMelodyInstrument(); }, MelodyEntry(1, 0)},
      {"filter", [](ScMusic& m) { m.RaiseMelodyFilter(); }, MelodyEntry(0, 1)},
      {"both", [](ScMusic& m) {
         m.NextMelodyInstrument();
         m.NextMelodyInstrument();
         m.NextMelodyInstrument();
         m.RaiseMelodyFilter();
         m.RaiseMelodyFilter();
       },
       MelodyEntry(3, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScMusic m;
    Listen(m);
    m.Play();
    // The very first step stops what the constructor's played fields name.
    std::vector<Played> first = NextStep(m);
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(first[0].start);
    // The constructor's played fields name row 4, column 0, so this first stop is of entry 16.
    EXPECT_EQ(first[0].entry, MelodyEntry(0, 0));

    c.change(m);
    std::vector<Played> next = NextStep(m);
    ASSERT_FALSE(next.empty());
    EXPECT_FALSE(next[0].start) << "the old melody is stopped before anything starts";
    // The stop uses the played row and column of the previous step, not the settings just changed.
    EXPECT_EQ(next[0].entry, MelodyEntry(0, 0));
    EXPECT_NE(rec.Start(c.newEntry), nullptr);
    EXPECT_EQ(rec.Start(MelodyEntry(0, 0)), nullptr);
    const ScStep& played = m.tracks[kMelody][1];
    // After playing, the step records row * 4 + column of the sample it started, which the next
    // step stops.
    EXPECT_EQ(played.playedRow * 4 + played.playedColumn, c.newEntry);

    // And the step after that stops the new one.
    std::vector<Played> third = NextStep(m);
    EXPECT_EQ(third[0].entry, c.newEntry);
  }
}

TEST_F(Sequencer, AnOffDrumStepLeavesTheEarlierHitRinging) {
  // Each tone lasts 400 ms, more than the 119 ms of a step, so a hit is still sounding when the
  // next step plays.
  SampleFolder folder(/*toneMs=*/400);  // longer than a step
  ScMusic m;
  m.Start();  // virtual time stands still: the ticks below are ours
  Listen(m);
  m.Play();
  NextStep(m);  // step 0: kick
  NextStep(m);  // step 1: no kick
  EXPECT_EQ(IsSoundPlaying(m.sounds[DrumEntry(0, kKick)].handle), 1);
  // A step whose drum is off sends neither a start nor a stop for it, so the earlier hit rings on.
  for (const Played& p : rec.events) EXPECT_NE(p.entry, DrumEntry(0, kKick));
  m.Stop();
}

TEST_F(Sequencer, EachTrackPlaysAtItsNotesRate) {
  ScMusic m;
  Listen(m);
  // Pattern 13 has every track; step 0: kick, hat closed, bass; step 1:
  // snare, open hat.
  for (int i = 0; i < 12; ++i) m.NextDrumPattern();
  ASSERT_EQ(m.GetDrumPattern(), 13);
  // Notes outside the table: -15 should play at entry 0's rate and 100 at the ceiling.
  m.tracks[kMelody][0].note = -15;
  m.tracks[kMelody][1].note = 100;
  m.Play();
  NextStep(m);
  EXPECT_EQ(rec.Start(DrumEntry(0, kKick))->rate, 22050);
  EXPECT_EQ(rec.Start(DrumEntry(0, kHiHat))->rate, 29428);  // closed
  EXPECT_EQ(rec.Start(DrumEntry(0, kBass))->rate, 11046);
  EXPECT_EQ(rec.Start(MelodyEntry(0, 0))->rate, 1349);
  NextStep(m);
  EXPECT_EQ(rec.Start(DrumEntry(0, kSnare))->rate, 22050);
  EXPECT_EQ(rec.Start(DrumEntry(0, kHiHat))->rate, 22050);  // open
  EXPECT_EQ(rec.Start(MelodyEntry(0, 0))->rate, 99035);
  // The stored notes stay as they were.
  EXPECT_EQ(m.tracks[kMelody][0].note, -15);
  // Clamping happens only when the rate is chosen; the stored and played notes keep the
  // out-of-range values.
  EXPECT_EQ(m.tracks[kMelody][0].playedNote, -15);
  EXPECT_EQ(m.tracks[kMelody][1].note, 100);
}

// ------------------------------------------------------------- the queries

TEST_F(Sequencer, QueriesAnswerForTheStepToBePlayedNext) {
  ScMusic m;
  for (int i = 0; i < 12; ++i) m.NextDrumPattern();  // 13
  m.Play();
  for (int step = 0; step < kStepCount; ++step) {
    SCOPED_TRACE(step);
    // Each query reads the step GetStep returns, which is the next to be played, before its seven
    // ticks advance it.
    ASSERT_EQ(m.GetStep(), step);
    EXPECT_EQ(m.IsKickStep(), KickPatterns[13][step]);
    EXPECT_EQ(m.IsSnareStep(), SnarePatterns[13][step]);
    EXPECT_EQ(m.IsHiHatStep(), 1);  // open and closed alike
    EXPECT_EQ(m.IsBassStep(), BassPatterns[13][step]);
    for (int i = 0; i < 7; ++i) m.Tick();
  }
  // After sixteen steps the loop wraps back to step 0.
  EXPECT_EQ(m.GetStep(), 0);
}

TEST_F(Sequencer, QueriesTestForOneAndNothingElse) {
  ScMusic m;
  // Queries compare with exactly 1, so a nonzero value other than 1 is not a hit.
  m.tracks[kKick][0].on = 2;  // played (not 0), but not a hit the turrets see
  EXPECT_EQ(m.IsKickStep(), 0);
}

// ----------------------------------------------------------- the settings

TEST_F(Sequencer, SettingsWrapOrClamp) {
  ScMusic m;
  const struct {
    const char* name;
    void (ScMusic::*op)();
    int16_t (ScMusic::*get)();
    // One ScMusic is shared by every case, so "filter down" starts at the 3 left by "filter up".
    int expected[6];  // after each of six calls
  } cases[] = {
      {"filter up", &ScMusic::RaiseMelodyFilter, &ScMusic::GetMelodyFilter, {1, 2, 3, 3, 3, 3}},
      {"filter down", &ScMusic::LowerMelodyFilter, &ScMusic::GetMelodyFilter, {2, 1, 0, 0, 0, 0}},
      {"instrument", &ScMusic::NextMelodyInstrument, &ScMusic::GetMelodyInstrument,
       {1, 2, 3, 0, 1, 2}},
      {"kit", &ScMusic::NextDrumKit, &ScMusic::GetDrumKit, {1, 2, 3, 0, 1, 2}},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 6; ++i) {
      (m.*c.op)();
      EXPECT_EQ((m.*c.get)(), c.expected[i]) << c.name << " call " << i;
    }
  }
  // The melody follows: one row and one column for all 16 steps.
  for (const ScStep& s : m.tracks[kMelody]) {
    // Six instrument calls leave instrument 2, so row 4 + 2; filter down ended at 0, which is
    // column 0.
    EXPECT_EQ(s.row, 4 + 2);
    EXPECT_EQ(s.column, 0);
  }
  for (int i = 0; i < kStepCount; ++i)
    for (int t = 0; t < 4; ++t) EXPECT_EQ(m.tracks[t][i].column, 2 * 4 + t);
}

TEST_F(Sequencer, NextDrumPatternRunsThroughAllFourteenAndWraps) {
  ScMusic m;
  for (int k = 0; k < 14; ++k) {
    m.NextDrumPattern();
    // Construction holds pattern 1, so the (k + 1)-th call gives (1 + k + 1) % 14 and the
    // fourteenth call wraps back to 1.
    const int p = (2 + k) % 14;  // from 1: 2, 3, ..., 13, 0, 1
    ASSERT_EQ(m.GetDrumPattern(), p);
    for (int i = 0; i < kStepCount; ++i) {
      SCOPED_TRACE(testing::Message() << "pattern " << p << " step " << i);
      EXPECT_EQ(m.tracks[kKick][i].on, KickPatterns[p][i]);
      EXPECT_EQ(m.tracks[kSnare][i].on, SnarePatterns[p][i]);
      EXPECT_EQ(m.tracks[kBass][i].on, BassPatterns[p][i]);
      EXPECT_EQ(m.tracks[kHiHat][i].on, HiHatPatterns[p][i] != 0);
      // The bank row and column come from the kit, and only on and note come from the pattern
      // tables.
      EXPECT_EQ(m.tracks[kHiHat][i].note, HiHatPatterns[p][i] == 2 ? 48 : 53);
      EXPECT_EQ(m.tracks[kBass][i].note, 36);
    }
  }
}

TEST_F(Sequencer, ANewPatternPlaysOnTheKitChosenBefore) {
  ScMusic m;
  Listen(m);
  m.NextDrumKit();
  m.NextDrumKit();  // kit 2 (808)
  m.NextDrumPattern();  // pattern 2: snare at step 4
  m.Play();
  for (int i = 0; i < 4; ++i) NextStep(m);
  NextStep(m);  // step 4
  // The new pattern's steps are written with kit 2's columns, so every drum sounds on kit 2 and
  // none on kit 0.
  EXPECT_NE(rec.Start(DrumEntry(2, kKick)), nullptr);
  EXPECT_NE(rec.Start(DrumEntry(2, kSnare)), nullptr);
  EXPECT_NE(rec.Start(DrumEntry(2, kHiHat)), nullptr);
  EXPECT_EQ(rec.Start(DrumEntry(0, kKick)), nullptr);
}

TEST_F(Sequencer, LoadDrumPatternKeepsKitAndNumber) {
  ScMusic m;
  m.NextDrumKit();
  m.LoadDrumPattern(12);
  // LoadDrumPattern copies table 12's hits but leaves the pattern number at 1 and keeps kit 1,
  // giving snare column 1 * 4 + 1 = 5.
  EXPECT_EQ(m.GetDrumPattern(), 1);
  EXPECT_EQ(m.tracks[kSnare][1].on, 1);
  EXPECT_EQ(m.tracks[kSnare][1].column, 5);
  // Out-of-range numbers change nothing: the table 12 snare is still set.
  m.LoadDrumPattern(14);  // past the tables: ignored, nothing read
  m.LoadDrumPattern(-1);
  EXPECT_EQ(m.tracks[kSnare][1].on, 1);
}

// ------------------------------------------------------------ the generators

TEST_F(Sequencer, RandomizeNextNoteChangesOnlyTheNextStep) {
  const struct {
    int16_t step;
    int changed;
  } cases[] = {{0, 1}, {14, 15}, {15, 0}};
  for (const auto& c : cases) {
    ScMusic m;
    m.step = c.step;
    ScStep before[kStepCount];
    std::copy(std::begin(m.tracks[kMelody]), std::end(m.tracks[kMelody]), before);
    // One draw: the new note is r[0] % 85, and every other note stays as it was.
    const std::vector<int> r = Draws(777, 1);
    m.RandomizeNextNote();
    for (int i = 0; i < kStepCount; ++i) {
      EXPECT_EQ(m.tracks[kMelody][i].note, i == c.changed ? r[0] % 85 : before[i].note)
          << "step " << c.step << ", melody step " << i;
    }
  }
}

TEST_F(Sequencer, RisingAndFallingMelodiesFollowStepZero) {
  const struct {
    const char* name;
    void (ScMusic::*op)();
    int sign;
    int16_t first;
  } cases[] = {
      {"rising", &ScMusic::MakeRisingMelody, +1, 80},
      {"falling", &ScMusic::MakeFallingMelody, -1, 5},
  };
  for (const auto& c : cases) {
    for (unsigned seed : {1u, 42u, 9001u}) {
      SCOPED_TRACE(testing::Message() << c.name << " seed " << seed);
      ScMusic m;
      m.tracks[kMelody][0].note = c.first;
      const std::vector<int> r = Draws(seed, 4);
      int offset[4], sum = 0;
      // Offsets add up: if the four draws modulo 6 were 2, 0, 5 and 1, a rise from 80 would give
      // offsets 2, 2, 7 and 8.
      for (int k = 0; k < 4; ++k) offset[k] = sum += c.sign * (r[k] % 6);
      (m.*c.op)();
      EXPECT_EQ(m.tracks[kMelody][0].note, c.first);
      for (int i = 1; i < kStepCount; ++i)
        EXPECT_EQ(m.tracks[kMelody][i].note, c.first + offset[i % 4]) << "step " << i;
    }
  }
}

TEST_F(Sequencer, RepeatedRisesCarryNotesPastTheTableAndStillPlay) {
  ScMusic m;
  Listen(m);
  m.tracks[kMelody][0].note = 83;
  // A fixed seed makes the ten rises repeatable.
  std::srand(5);
  int highest = 0;
  for (int k = 0; k < 10; ++k) {
    m.MakeRisingMelody();
    for (const ScStep& s : m.tracks[kMelody]) highest = std::max<int>(highest, s.note);
  }
  // Rises are not clamped, so notes climb past the table's end.
  EXPECT_GT(highest, 83);
  m.Play();
  for (int k = 0; k < kStepCount; ++k) {
    NextStep(m);
    // Every note is 83 or higher and NoteRate clamps them, so each step plays at the ceiling rate.
    EXPECT_EQ(rec.Start(MelodyEntry(0, 0))->rate, 99035);
  }
}

TEST_F(Sequencer, ShuffleMakesTheTwoHalvesEqualFromEightPicks) {
  for (unsigned seed : {3u, 100u}) {
    ScMusic m;
    // Notes i * 3 are distinct, so each result shows which step it was copied from.
    for (int i = 0; i < kStepCount; ++i) m.tracks[kMelody][i].note = static_cast<int16_t>(i * 3);
    const std::vector<int> r = Draws(seed, 8);
    m.ShuffleMelody();
    for (int i = 0; i < kStepCount; ++i) {
      // Draw k picks source step r[k] % 16 for both step k and step k + 8, making the two halves
      // equal; for example a pick of 5 writes note 15.
      EXPECT_EQ(m.tracks[kMelody][i].note, (r[i % 8] % 16) * 3) << "seed " << seed << " step " << i;
    }
  }
}

TEST_F(Sequencer, DrumFillWritesTheNextStepFromThreeDraws) {
  const struct {
    int16_t step;
    int filled;
  } cases[] = {{0, 1}, {14, 15}, {15, 0}};
  for (const auto& c : cases) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(testing::Message() << "step " << c.step << " seed " << seed);
      ScMusic m;
      // Pattern 9 has bass only on 0, 4, 8 and 12; forcing bass on at the filled step shows the
      // fill clearing it.
      for (int i = 0; i < 8; ++i) m.NextDrumPattern();  // 9: bass on 0, 4, 8, 12
      m.tracks[kBass][c.filled].on = 1;
      m.step = c.step;
      ScStep before[kTrackCount][kStepCount];
      std::copy(&m.tracks[0][0], &m.tracks[0][0] + kTrackCount * kStepCount, &before[0][0]);
      const std::vector<int> r = Draws(seed, 3);
      // The first draw modulo 3 sets the hi-hat off, closed or open; the next two set kick and
      // snare.
      const int h = r[0] % 3;
      m.AddDrumFill();
      for (int i = 0; i < kStepCount; ++i) {
        if (i == c.filled) continue;
        for (int t = 0; t < 4; ++t) EXPECT_EQ(m.tracks[t][i].on, before[t][i].on);
      }
      const int n = c.filled;
      EXPECT_EQ(m.tracks[kKick][n].on, r[1] % 2);
      EXPECT_EQ(m.tracks[kSnare][n].on, r[2] % 2);
      EXPECT_EQ(m.tracks[kHiHat][n].on, h != 0);
      EXPECT_EQ(m.tracks[kHiHat][n].note, h == 2 ? 48 : 53);
      // A fill always clears the bass on its step.
      EXPECT_EQ(m.tracks[kBass][n].on, 0);
      // The queries see the fill once the loop reaches it.
      m.step = static_cast<int16_t>(n);
      EXPECT_EQ(m.IsHiHatStep(), h != 0);
      EXPECT_EQ(m.IsBassStep(), 0);
    }
  }
}

// ------------------------------------------------------- the return to title

TEST_F(Sequencer, ReturnToTitleStepsEverySettingBackToZero) {
  const struct {
    int instrument, filter, kit, pattern;
  } cases[] = {{0, 0, 0, 1}, {3, 3, 3, 13}, {1, 2, 1, 0}, {2, 1, 2, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.instrument << c.filter << c.kit << c.pattern);
    ScMusic m;
    for (int i = 0; i < c.instrument; ++i) m.NextMelodyInstrument();
    for (int i = 0; i < c.filter; ++i) m.RaiseMelodyFilter();
    for (int i = 0; i < c.kit; ++i) m.NextDrumKit();
    while (m.GetDrumPattern() != c.pattern) m.NextDrumPattern();
    m.Play();
    ScStep melody[kStepCount];
    std::copy(std::begin(m.tracks[kMelody]), std::end(m.tracks[kMelody]), melody);
    ReturnToTitle(m);
    const ScMusic::Snapshot s = m.ReadSnapshot();
    EXPECT_EQ(s.playing, 0);
    EXPECT_EQ(s.melodyInstrument, 0);
    EXPECT_EQ(s.melodyFilter, 0);
    EXPECT_EQ(s.drumKit, 0);
    // Every setting returns to 0, including the drum pattern, even where construction holds
    // pattern 1.
    EXPECT_EQ(s.drumPattern, 0);
    for (int i = 0; i < kStepCount; ++i) {
      // The melody notes survive; only row and column return to instrument 0 with filter 0.
      EXPECT_EQ(m.tracks[kMelody][i].note, melody[i].note);
      EXPECT_EQ(m.tracks[kMelody][i].row, 4);
      EXPECT_EQ(m.tracks[kMelody][i].column, 0);
      EXPECT_EQ(m.tracks[kKick][i].on, KickPatterns[0][i]);
      EXPECT_EQ(m.tracks[kHiHat][i].on, HiHatPatterns[0][i] != 0);
      EXPECT_EQ(m.tracks[kKick][i].column, 0);
    }
  }
}

// ----------------------------------------------- the loop in the mixed sound

TEST_F(Sequencer, StepsFallEvery119MsInTheMixedSound) {
  // With 10 ms tones, each step ends well before the next one's onset.
  SampleFolder folder(/*toneMs=*/10);
  ScMusic m;
  headless::CaptureAudio(true);
  m.Start();
  // Short melody notes too, so every step ends in silence.
  for (ScStep& s : m.tracks[kMelody]) s.note = 60;
  m.Play();
  // The DJ at work: the changes must not move the beat.
  for (int frame = 1; frame <= 7 * 40; ++frame) {
    // Pattern, kit and instrument change on frames unrelated to the seven-tick step, so any shift
    // in the beat would show in the gaps.
    if (frame % 23 == 0) m.NextDrumPattern();
    if (frame % 31 == 0) m.NextDrumKit();
    if (frame % 37 == 0) m.NextMelodyInstrument();
    // After 7 frames (117 ms) the seventh tick (119 ms) is still to come;
    // after 8 (133 ms) it has played step 0.
    if (frame == 8) { EXPECT_EQ(m.GetStep(), 0); }
    if (frame == 9) { EXPECT_EQ(m.GetStep(), 1); }
    // Each headless frame advances virtual time by one 60 Hz frame, and the music's ticks follow
    // that time.
    PumpWindowMessages();
    PresentFrame();
  }
  m.Stop();
  size_t frames = 0;
  const int16_t* lr = headless::CapturedSamples(&frames);
  const double rate = 44100.0;
  ASSERT_GT(frames, static_cast<size_t>(4.0 * rate));
  // Onsets above amplitude 500 with at least 40 ms between them, one per step.
  const std::vector<size_t> on = Onsets(lr, frames, 500, static_cast<size_t>(0.040 * rate));
  ASSERT_GT(on.size(), 30u);
  // Step 0 sounds 7 ticks after Play, plus the mixer's fixed latency.
  EXPECT_GE(on[0], static_cast<size_t>(0.119 * rate) - 1);
  // An onset later than 169 ms would mean more than 50 ms of latency after the seventh tick.
  EXPECT_LT(on[0], static_cast<size_t>(0.169 * rate));
  // Tick n falls at n * 17 ms exactly, so the gaps are 119 ms to the sample.
  for (size_t i = 1; i < on.size(); ++i) {
    const double gapMs = (on[i] - on[i - 1]) * 1000.0 / rate;
    // A tolerance of 0.05 ms is about two samples at 44.1 kHz.
    EXPECT_NEAR(gapMs, 119.0, 0.05) << "between onsets " << i - 1 << " and " << i;
  }
}

// The whole game in the headless driver: title, menu to music_lp, and the
// DJ's loop in the run's WAV. The field and the console are not needed to
// hear the steps; the samples are ours (very short, so every step rises out
// of silence even at the lowest melody notes).
TEST(SequencerHeadlessRun, MusicLpStepsFallEvery119MsInTheRunsWav) {
  // Two-millisecond tones, so even low melody notes that slow the sample down end before the next
  // step.
  SampleFolder folder(/*toneMs=*/2);
  const fs::path pads = folder.Dir() / "pad1.bin";
  const fs::path wav = folder.Dir() / "run.wav";
  const fs::path states = folder.Dir() / "state.jsonl";
  {
    // Back on the title; three presses right to music_lp; B to confirm.
    std::vector<uint32_t> words(12, 0);
    words[0] = kPadBack;
    // Presses are separated by empty frames, so each one is a new press and not a held button.
    words[2] = words[4] = words[6] = kPadRight;
    words[8] = kPadB;
    std::FILE* f = std::fopen(pads.c_str(), "wb");
    for (uint32_t w : words) {
      // Each frame's pad word is written as four little-endian bytes.
      const uint8_t b[4] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
      std::fwrite(b, 1, 4, f);
    }
    std::fclose(f);
  }
  const std::string command = std::string(TAMBREL_HEADLESS) + " --workdir " + folder.Dir().string() +
                              " --frames 600 --seed 7 --pad1 " + pads.string() + " --audio " +
                              wav.string() + " --state " + states.string() + " >/dev/null 2>&1";
  // The driver runs 600 frames with seed 7 and writes the mixed audio and one JSON state line per
  // frame.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  // The state lines: playing from the end of the menu's transition, the step
  // moving, the settings as constructed.
  std::FILE* f = std::fopen(states.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char line[4096];
  long playingFrames = 0, lines = 0, firstPlayingFrame = 0;
  std::string last;
  while (std::fgets(line, sizeof line, f)) {
    ++lines;
    last = line;
    if (last.find("\"playing\":1") != std::string::npos) {
      ++playingFrames;
      // Lines are counted from 1, so this is the number of the first frame where the music plays.
      if (firstPlayingFrame == 0) firstPlayingFrame = lines;
    }
  }
  std::fclose(f);
  EXPECT_GE(lines, 600);
  EXPECT_GT(playingFrames, 500);
  for (const char* field : {"\"step\":", "\"drumPattern\":1", "\"drumKit\":0", "\"melodyFilter\":0",
                            "\"melodyInstrument\":0", "\"drumMuteSteps\":0", "\"tickCount\":"}) {
    // The last state keeps pattern 1, kit 0 and the other constructed settings, since nothing
    // touches the console.
    EXPECT_NE(last.find(field), std::string::npos) << field << " in " << last;
  }

  // The WAV: 16-bit stereo at 44.1 kHz.
  const std::vector<int16_t> lr = tones::ReadDriverWav(wav);
  const double rate = 44100.0;
  // The WAV holds interleaved left and right samples, so half its length is the number of frames.
  std::vector<size_t> on = Onsets(lr.data(), lr.size() / 2, 500, static_cast<size_t>(0.040 * rate));
  // The menu's cursor sound comes before the loop: only what follows the
  // frame in which Play was called is the loop.
  const size_t playFrom = static_cast<size_t>(firstPlayingFrame * rate / 60.0);
  // lower_bound needs Onsets to return positions in rising order.
  on.erase(on.begin(), std::lower_bound(on.begin(), on.end(), playFrom));
  // 600 frames are 10 s; play starts about 0.6 s in: some 78 steps.
  ASSERT_GT(on.size(), 70u);
  // Step 0 seven ticks (119 ms) and the mixer's fixed latency after Play.
  EXPECT_GE(on[0], playFrom + static_cast<size_t>(0.119 * rate) - 1000);
  for (size_t i = 1; i < on.size(); ++i) {
    const double gapMs = (on[i] - on[i - 1]) * 1000.0 / rate;
    EXPECT_NEAR(gapMs, 119.0, 0.05) << "between onsets " << i - 1 << " and " << i;
  }
}

}  // namespace
