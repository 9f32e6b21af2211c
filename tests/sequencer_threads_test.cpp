// The sequencer on the real music timer thread (and, where the kit starts,
// the real-time mixer on SDL's dummy audio driver) while the main thread
// reshapes the loop. Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <thread>

#include "music/sc_music.h"
#include "platform/headless.h"
#include "platform/kit.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kKick = 0, kHiHat = 2, kBass = 3, kMelody = 4;

// Sets an environment variable for the test's life.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      had_ = true;
      old_ = old;
    }
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// Told of every start and stop, on the timer thread, inside the tick and so
// under the sequencer's guard: the place to see whether a change from the
// main thread ever lands half-way.
struct TickWatch {
  const ScMusic* music = nullptr;
  std::atomic<int> inside{0};
  std::atomic<long> events{0};
  std::atomic<long> torn{0};
  std::atomic<bool> slow{false};

  static void Hear(const ScSoundEvent&, void* user) {
    auto* self = static_cast<TickWatch*>(user);
    self->inside.fetch_add(1);
    self->events.fetch_add(1);
    const ScMusic& m = *self->music;
    // One row and one column for the whole melody; every drum column on
    // one kit.
    const ScStep& first = m.tracks[kMelody][0];
    for (const ScStep& s : m.tracks[kMelody]) {
      if (s.row != first.row || s.column != first.column) self->torn.fetch_add(1);
    }
    const int kit = m.tracks[kKick][0].column / 4;
    for (int t = kKick; t <= kBass; ++t) {
      for (const ScStep& s : m.tracks[t]) {
        if (s.column != kit * 4 + t) self->torn.fetch_add(1);
      }
    }
    // While Stop waits, a tick that is still going must finish first.
    if (self->slow.load()) std::this_thread::sleep_for(std::chrono::milliseconds(3));
    self->inside.fetch_sub(1);
  }
};

class SequencerThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Disable();
    kitUp_ = KitInit() == 0;
    // Without a kit the timer and the sequencer still run; only the mixer
    // thread is missing.
    if (!kitUp_) std::fprintf(stderr, "kit did not start: timer thread only\n");
  }
  void TearDown() override {
    SetScSoundObserver(nullptr, nullptr);
    if (kitUp_) KitEnd();
  }

  ScopedEnv audio_{"SDL_AUDIODRIVER", "dummy"};
  ScopedEnv video_{"SDL_VIDEODRIVER", "dummy"};
  bool kitUp_ = false;
};

// Every operation the main thread may call, one at a time.
struct Operation {
  const char* name;
  void (*call)(ScMusic&);
};
const Operation kOperations[] = {
    {"GetStep", [](ScMusic& m) { m.GetStep(); }},
    {"IsKickStep", [](ScMusic& m) { m.IsKickStep(); }},
    {"IsSnareStep", [](ScMusic& m) { m.IsSnareStep(); }},
    {"IsHiHatStep", [](ScMusic& m) { m.IsHiHatStep(); }},
    {"IsBassStep", [](ScMusic& m) { m.IsBassStep(); }},
    {"GetMelodyInstrument", [](ScMusic& m) { m.GetMelodyInstrument(); }},
    {"GetMelodyFilter", [](ScMusic& m) { m.GetMelodyFilter(); }},
    {"GetDrumPattern", [](ScMusic& m) { m.GetDrumPattern(); }},
    {"GetDrumKit", [](ScMusic& m) { m.GetDrumKit(); }},
    {"ReadSnapshot", [](ScMusic& m) { m.ReadSnapshot(); }},
    {"RandomizeNextNote", [](ScMusic& m) { m.RandomizeNextNote(); }},
    {"MakeRisingMelody", [](ScMusic& m) { m.MakeRisingMelody(); }},
    {"MakeFallingMelody", [](ScMusic& m) { m.MakeFallingMelody(); }},
    {"ShuffleMelody", [](ScMusic& m) { m.ShuffleMelody(); }},
    {"RaiseMelodyFilter", [](ScMusic& m) { m.RaiseMelodyFilter(); }},
    {"LowerMelodyFilter", [](ScMusic& m) { m.LowerMelodyFilter(); }},
    {"NextMelodyInstrument", [](ScMusic& m) { m.NextMelodyInstrument(); }},
    {"LoadDrumPattern", [](ScMusic& m) { m.LoadDrumPattern(5); }},
    {"NextDrumPattern", [](ScMusic& m) { m.NextDrumPattern(); }},
    {"NextDrumKit", [](ScMusic& m) { m.NextDrumKit(); }},
    {"AddDrumFill", [](ScMusic& m) { m.AddDrumFill(); }},
    {"MuteDrums", [](ScMusic& m) { m.MuteDrums(); }},
    {"Pause and Play", [](ScMusic& m) {
       m.Pause();
       m.Play();
     }},
};

TEST_F(SequencerThreaded, MainThreadChangesLandWhollyBetweenSteps) {
  ScMusic m;
  TickWatch watch;
  watch.music = &m;
  SetScSoundObserver(&TickWatch::Hear, &watch);
  m.Start();
  m.Play();

  // First like a frame loop: a few calls, a short wait, for half a second.
  const auto end = Clock::now() + std::chrono::milliseconds(500);
  long rounds = 0;
  while (Clock::now() < end) {
    const int16_t step = m.GetStep();
    ASSERT_GE(step, 0);
    ASSERT_LT(step, kStepCount);
    kOperations[rounds % std::size(kOperations)].call(m);
    const ScMusic::Snapshot s = m.ReadSnapshot();
    ASSERT_GE(s.tickCount, 0);
    ASSERT_LT(s.tickCount, 7);
    ASSERT_GE(s.drumMuteSteps, 0);
    ASSERT_LE(s.drumMuteSteps, 8);
    ASSERT_LE(s.melodyFilter, 3);
    ASSERT_LE(s.drumKit, 3);
    ++rounds;
    // Without the wait a waiting tick could be starved of the guard.
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }

  // Then each operation called while a step is being played: the tick is
  // held inside its first start or stop, so an operation that skipped the
  // guard would run right beside it (and ThreadSanitizer would say so).
  watch.slow = true;
  for (const Operation& op : kOperations) {
    SCOPED_TRACE(op.name);
    const long seen = watch.events.load();
    const auto giveUp = Clock::now() + std::chrono::seconds(5);
    while (watch.events.load() == seen && Clock::now() < giveUp) std::this_thread::yield();
    ASSERT_NE(watch.events.load(), seen) << "no step was played";
    op.call(m);
  }

  // Stop while a slowed tick is likely to be running.
  m.Stop();
  EXPECT_EQ(watch.inside.load(), 0) << "Stop returned while a tick was running";
  const long after = watch.events.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(watch.events.load(), after) << "a tick ran after Stop";
  for (const ScSound& s : m.sounds) EXPECT_EQ(s.handle, -1);
  EXPECT_EQ(watch.torn.load(), 0);
}

TEST_F(SequencerThreaded, StopWhileTheMainThreadWaitsOnTheGuard) {
  // Stop must not hold the guard while the timer ends: with ticks that take
  // long and a main thread that keeps writing, it still returns.
  for (int round = 0; round < 5; ++round) {
    ScMusic m;
    TickWatch watch;
    watch.music = &m;
    watch.slow = true;
    SetScSoundObserver(&TickWatch::Hear, &watch);
    m.Start();
    m.Play();
    std::atomic<bool> done{false};
    std::thread writer([&] {
      while (!done.load()) {
        m.NextDrumKit();
        m.GetStep();
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + 37 * round));
    m.Stop();
    EXPECT_EQ(watch.inside.load(), 0);
    done = true;
    writer.join();
    SetScSoundObserver(nullptr, nullptr);
    EXPECT_EQ(watch.torn.load(), 0);
  }
}

TEST_F(SequencerThreaded, DestroyingWithoutStopEndsTheTimerFirst) {
  TickWatch watch;
  long during = 0;
  {
    ScMusic m;
    watch.music = &m;
    SetScSoundObserver(&TickWatch::Hear, &watch);
    m.Start();
    m.Play();
    const auto giveUp = Clock::now() + std::chrono::seconds(5);
    while (watch.events.load() == 0 && Clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    during = watch.events.load();
  }
  const long after = watch.events.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_GT(during, 0);
  EXPECT_EQ(watch.events.load(), after);
  EXPECT_EQ(TimerMusic, nullptr);
}

}  // namespace
