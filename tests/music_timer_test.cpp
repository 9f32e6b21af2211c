// The music timer: ticks on virtual time in headless mode, and the real
// thread's promise that a kill returns only when no callback runs or follows.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/headless.h"
#include "platform/internal.h"
#include "platform/kit.h"
#include "tests/headless_kit.h"

namespace {

using namespace std::chrono_literals;

// Shared by LogTick through the timer's user word: each tick appends the timer id and the time
// CurrentTickTimeNs reports inside that tick, so tests can check both which timer ran and when it
// was due.
struct TickLog {
  std::vector<std::pair<unsigned, int64_t>> ticks;  // id, scheduled time
  uintptr_t expectedUser = 0;
  bool userMismatch = false;
  unsigned killOnTick = 0;  // kill the ticking timer on this tick (1-based)
};

// Turns the user word back into the TickLog. When the count reaches killOnTick, the timer kills
// itself from inside its own callback, which is the case KillingFromInsideItsOwnTickStopsIt
// checks.
void LogTick(unsigned id, uintptr_t user) {
  auto* log = reinterpret_cast<TickLog*>(user);
  log->ticks.emplace_back(id, kitimpl::CurrentTickTimeNs());
  if (log->killOnTick != 0 && log->ticks.size() == log->killOnTick) timeKillEvent(id);
}

class HeadlessTimer : public HeadlessKitTest {
 protected:
  // Each frame pumps messages and then presents. The test comments expect three frames to bring
  // virtual time to 50 ms and six to bring it to 100 ms.
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      PumpWindowMessages();
      PresentFrame();
    }
  }
};

TEST_F(HeadlessTimer, TicksFallOnWholePeriodsOfVirtualTime) {
  TickLog log;
  Frames(3);  // the timer starts at 50 ms of virtual time
  const int64_t start = headless::NowNs();
  const unsigned id = timeSetEvent(17, 17, LogTick, reinterpret_cast<uintptr_t>(&log), kTimePeriodic);
  ASSERT_NE(id, 0u);
  // CurrentTickTimeNs is -1 on this thread because no tick is running here.
  EXPECT_EQ(kitimpl::CurrentTickTimeNs(), -1);
  Frames(60);
  // Every tick due by the end of the last frame, each at start + n * 17 ms.
  const int64_t end = headless::NowNs();
  // Integer division counts only whole periods. If the 60 frames span 1000 ms, 1000 / 17 gives 58
  // ticks, and the partial period left over never fires.
  ASSERT_EQ(static_cast<int64_t>(log.ticks.size()), (end - start) / 17000000);
  for (size_t n = 0; n < log.ticks.size(); ++n) {
    EXPECT_EQ(log.ticks[n].first, id);
    // Entry n falls at start + (n + 1) * 17 ms, so the first tick comes one whole period after
    // timeSetEvent, never at start itself.
    EXPECT_EQ(log.ticks[n].second, start + static_cast<int64_t>(n + 1) * 17000000);
  }
  EXPECT_EQ(kitimpl::CurrentTickTimeNs(), -1);
  EXPECT_EQ(timeKillEvent(id), 0);
  const size_t count = log.ticks.size();
  Frames(10);
  EXPECT_EQ(log.ticks.size(), count);
}

TEST_F(HeadlessTimer, SeveralTimersTickInTimeOrder) {
  TickLog log;
  const unsigned a = timeSetEvent(17, 17, LogTick, reinterpret_cast<uintptr_t>(&log), kTimePeriodic);
  const unsigned b = timeSetEvent(10, 10, LogTick, reinterpret_cast<uintptr_t>(&log), kTimePeriodic);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  ASSERT_NE(a, b);
  // Timer a fires at 17, 34, 51, 68 and 85 ms, and timer b at every 10 ms up to 100. No times
  // coincide, so there are exactly 15 entries.
  Frames(6);  // 100 ms: 5 ticks of a, 10 of b
  ASSERT_EQ(log.ticks.size(), 15u);
  int countA = 0;
  for (size_t i = 0; i < log.ticks.size(); ++i) {
    if (i > 0) {
      // Scheduled times never decrease across both timers, so due ticks are run in time order
      // rather than one timer's backlog after another.
      EXPECT_LE(log.ticks[i - 1].second, log.ticks[i].second);
    }
    countA += log.ticks[i].first == a;
  }
  EXPECT_EQ(countA, 5);
  // The last entry is b at exactly 100 ms, so a tick due at the very end of a frame still runs in
  // that frame.
  EXPECT_EQ(log.ticks.back(), std::make_pair(b, int64_t{100000000}));
}

TEST_F(HeadlessTimer, KillingFromInsideItsOwnTickStopsIt) {
  TickLog log;
  log.killOnTick = 3;
  const unsigned id = timeSetEvent(17, 17, LogTick, reinterpret_cast<uintptr_t>(&log), kTimePeriodic);
  ASSERT_NE(id, 0u);
  Frames(30);
  EXPECT_EQ(log.ticks.size(), 3u);
  // About 29 periods pass, yet only 3 ticks are logged. Because the id died inside its own tick, a
  // later kill finds nothing and returns -1.
  EXPECT_EQ(timeKillEvent(id), -1);
}

TEST_F(HeadlessTimer, RefusesWhatItCannotRunAndIgnoresUnknownKills) {
  TickLog log;
  const uintptr_t user = reinterpret_cast<uintptr_t>(&log);
  // Each of these is refused with id 0: a null callback, a zero period, and flags without
  // kTimePeriodic.
  EXPECT_EQ(timeSetEvent(17, 17, nullptr, user, kTimePeriodic), 0u);
  EXPECT_EQ(timeSetEvent(0, 17, LogTick, user, kTimePeriodic), 0u);
  EXPECT_EQ(timeSetEvent(17, 17, LogTick, user, 0), 0u);  // one-shot timers are not offered
  EXPECT_EQ(timeKillEvent(0), -1);
  EXPECT_EQ(timeKillEvent(987654), -1);
  const unsigned id = timeSetEvent(17, 17, LogTick, user, kTimePeriodic);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(timeKillEvent(id), 0);
  // A second kill of the same id returns -1. The five frames that follow log nothing, since the
  // timer never ticked before it was killed.
  EXPECT_EQ(timeKillEvent(id), -1);
  Frames(5);
  EXPECT_TRUE(log.ticks.empty());
}

TEST_F(HeadlessTimer, ShutdownKillsEveryTimer) {
  TickLog log;
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(timeSetEvent(17, 17, LogTick, reinterpret_cast<uintptr_t>(&log), kTimePeriodic), 0u);
  }
  Frames(2);
  // The count is taken after KitEnd. The kit is then brought back up so frames can run, and they
  // must add no ticks from the three old timers.
  KitEnd();
  const size_t count = log.ticks.size();
  headless::Enable();
  ASSERT_EQ(KitInit(), 0);
  Frames(10);
  EXPECT_EQ(log.ticks.size(), count);
}

// ------------------------------------------------------------ real threads

struct Probe {
  std::atomic<int> ticks{0};
  // Number of ProbeTick calls in progress right now. A value above one sets overlapped.
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  // Scheduled time of the previous tick, or -1 before the first.
  std::atomic<int64_t> lastTickNs{-1};
  std::atomic<bool> badSpacing{false};
  int64_t periodNs = 0;
  std::chrono::milliseconds sleep{0};
};

void ProbeTick(unsigned, uintptr_t user) {
  auto* p = reinterpret_cast<Probe*>(user);
  // fetch_add returns the count before this call, so a nonzero value means an earlier call had not
  // returned yet.
  if (p->inside.fetch_add(1) != 0) p->overlapped = true;
  const int64_t t = kitimpl::CurrentTickTimeNs();
  const int64_t last = p->lastTickNs.exchange(t);
  // Scheduled times are whole periods apart (a skip after a stall jumps
  // further, never less).
  if (t < 0 || (last >= 0 && ((t - last) % p->periodNs != 0 || t <= last))) p->badSpacing = true;
  if (p->sleep.count() > 0) std::this_thread::sleep_for(p->sleep);
  // ticks rises only after the sleep, so a snapshot of ticks counts finished callbacks.
  p->ticks.fetch_add(1);
  p->inside.fetch_sub(1);
}

// Waits (up to a generous bound, so a loaded machine only slows the test)
// until cond holds.
template <typename Cond>
bool WaitFor(Cond cond) {
  // The wait gives up after 10 s and returns false instead of hanging, checking cond every
  // millisecond.
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(MusicTimerThreaded, TicksPeriodicallyOnItsOwnThread) {
  // Disabling headless mode makes timers run on the real timer thread instead of on frames.
  headless::Disable();
  Probe probe;
  probe.periodNs = 5000000;
  const unsigned id = timeSetEvent(5, 5, ProbeTick, reinterpret_cast<uintptr_t>(&probe), kTimePeriodic);
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(WaitFor([&] { return probe.ticks.load() >= 10; }));
  EXPECT_EQ(timeKillEvent(id), 0);
  EXPECT_FALSE(probe.overlapped);
  EXPECT_FALSE(probe.badSpacing);
  // Outside a tick, on this thread, there is no tick time.
  EXPECT_EQ(kitimpl::CurrentTickTimeNs(), -1);
}

TEST(MusicTimerThreaded, KillReturnsOnlyWhenNoCallbackRunsOrFollows) {
  headless::Disable();
  for (int round = 0; round < 3; ++round) {
    Probe probe;
    probe.periodNs = 2000000;
    // At 15 ms per callback against a 2 ms period, the kill below is sure to meet a callback in
    // progress once inside > 0.
    probe.sleep = 15ms;  // longer than the period: the thread is always busy
    const unsigned id = timeSetEvent(2, 2, ProbeTick, reinterpret_cast<uintptr_t>(&probe), kTimePeriodic);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(WaitFor([&] { return probe.inside.load() > 0; }));
    EXPECT_EQ(timeKillEvent(id), 0);
    // inside is zero the moment kill returns, so kill waited for the running callback to finish.
    // The 100 ms sleep then shows no callback was started afterwards.
    EXPECT_EQ(probe.inside.load(), 0);
    const int after = probe.ticks.load();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(probe.ticks.load(), after);
    EXPECT_EQ(probe.inside.load(), 0);
  }
}

TEST(MusicTimerThreaded, TwoThreadsKillingOneTimerBothWaitForIt) {
  headless::Disable();
  for (int round = 0; round < 3; ++round) {
    Probe probe;
    probe.periodNs = 2000000;
    probe.sleep = 15ms;
    const unsigned id = timeSetEvent(2, 2, ProbeTick, reinterpret_cast<uintptr_t>(&probe), kTimePeriodic);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(WaitFor([&] { return probe.inside.load() > 0; }));
    std::atomic<bool> go{false};
    // Starts at -1 so that an unset value cannot pass the check for 0.
    std::atomic<int> insideSeenByOther{-1};
    std::thread other([&] {
      while (!go) std::this_thread::yield();
      timeKillEvent(id);
      insideSeenByOther = probe.inside.load();
    });
    go = true;
    // The return values are not checked, because which of the two racing kills removes the timer
    // depends on timing. Both must still wait for the callback.
    timeKillEvent(id);
    EXPECT_EQ(probe.inside.load(), 0);
    other.join();
    EXPECT_EQ(insideSeenByOther.load(), 0);
    const int after = probe.ticks.load();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(probe.ticks.load(), after);
  }
}

struct SelfKill {
  std::atomic<unsigned> id{0};
  std::atomic<int> ticks{0};
};

void SelfKillTick(unsigned id, uintptr_t user) {
  auto* s = reinterpret_cast<SelfKill*>(user);
  // fetch_add returns the earlier count, so adding one gives this tick's number. On the third tick
  // the callback kills its own timer from the timer thread, and 30 ms later the count must still
  // be 3.
  if (s->ticks.fetch_add(1) + 1 == 3) timeKillEvent(id);
}

TEST(MusicTimerThreaded, KillsFromItsOwnCallbackAndFromManyTimersAtOnce) {
  headless::Disable();
  SelfKill self;
  ASSERT_NE(timeSetEvent(3, 3, SelfKillTick, reinterpret_cast<uintptr_t>(&self), kTimePeriodic), 0u);
  ASSERT_TRUE(WaitFor([&] { return self.ticks.load() >= 3; }));
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(self.ticks.load(), 3);

  Probe probes[4];
  unsigned ids[4];
  for (int i = 0; i < 4; ++i) {
    // The periods are 1, 2, 3 and 4 ms, matching the first argument of timeSetEvent so that
    // ProbeTick can check the spacing.
    probes[i].periodNs = (i + 1) * 1000000;
    ids[i] = timeSetEvent(static_cast<unsigned>(i + 1), 1, ProbeTick, reinterpret_cast<uintptr_t>(&probes[i]),
                          kTimePeriodic);
    ASSERT_NE(ids[i], 0u);
  }
  // Waiting for five ticks each makes sure all four timers are live before the kills.
  for (Probe& p : probes) EXPECT_TRUE(WaitFor([&] { return p.ticks.load() >= 5; }));
  // Two threads kill at once, each its own pair.
  std::thread other([&] {
    timeKillEvent(ids[0]);
    timeKillEvent(ids[2]);
  });
  timeKillEvent(ids[1]);
  timeKillEvent(ids[3]);
  other.join();
  int counts[4];
  for (int i = 0; i < 4; ++i) counts[i] = probes[i].ticks.load();
  std::this_thread::sleep_for(20ms);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(probes[i].ticks.load(), counts[i]);
    EXPECT_FALSE(probes[i].overlapped);
    EXPECT_FALSE(probes[i].badSpacing);
  }
  kitimpl::TimerShutdown();
}

}  // namespace
