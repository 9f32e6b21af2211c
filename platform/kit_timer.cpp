// The music timer: periodic callbacks on a thread of our own, each tick on an
// absolute deadline (start + n periods) of the steady clock so that late
// wake-ups do not add up. In headless mode the ticks run on virtual time,
// on the thread that advances the clock.

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/headless.h"
#include "platform/internal.h"
#include "platform/kit.h"

namespace {

constexpr int kMaxTimers = 8;
// A thread that wakes more than this many periods late drops the ticks it
// missed instead of running them back to back.
constexpr int64_t kMaxCatchUpTicks = 4;

thread_local int64_t tCurrentTickNs = -1;

struct Timer {
  unsigned id = 0;  // 0: slot free
  bool headless = false;
  int64_t periodNs = 0;
  TimerCallback callback = nullptr;
  uintptr_t user = 0;
  // Headless: the virtual time of timeSetEvent and the next tick's number.
  int64_t startNs = 0;
  int64_t nextTick = 1;
  // Threaded. A slot stays reserved until its thread has been joined; while
  // it is being killed, killingId remembers whose it was.
  bool reserved = false;
  unsigned killingId = 0;
  std::thread thread;
  std::thread::id threadId;
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  bool detached = false;  // killed from its own callback
};

// Guards the table: ids, and the start and end of each timer's life. Never
// held while a callback runs.
std::mutex gTableMutex;
std::condition_variable gSlotFreed;  // a reserved slot became free
Timer gTimers[kMaxTimers];
unsigned gNextId = 1;

void RaisePriority() {
  // Real-time scheduling keeps the ticks on time on a busy machine; without
  // the right to it the thread runs at normal priority.
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 1;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

// Everything but the stop flag is handed over by value, so the thread reads
// nothing of the table that another thread may change.
void TimerThread(Timer* t, unsigned id, TimerCallback callback, uintptr_t user, int64_t periodNs,
                 int64_t startKitNs, std::chrono::steady_clock::time_point start) {
  RaisePriority();
  const auto period = std::chrono::nanoseconds(periodNs);
  int64_t n = 1;
  std::unique_lock<std::mutex> lock(t->mutex);
  while (!t->stop) {
    const auto deadline = start + n * period;
    if (t->wake.wait_until(lock, deadline, [t] { return t->stop; })) break;
    const auto now = std::chrono::steady_clock::now();
    const int64_t behind = (now - deadline) / period;
    if (behind > kMaxCatchUpTicks) {
      // Far behind (a stalled machine): go on from the latest tick due.
      n += behind;
    }
    lock.unlock();
    tCurrentTickNs = startKitNs + n * periodNs;
    callback(id, user);
    tCurrentTickNs = -1;
    lock.lock();
    ++n;
  }
  // Nobody joins a thread killed from its own callback: it frees its slot
  // itself, as the last thing it does.
  const bool detached = t->detached;
  lock.unlock();
  if (detached) {
    std::lock_guard<std::mutex> table(gTableMutex);
    t->reserved = false;
    t->killingId = 0;
    gSlotFreed.notify_all();
  }
}

Timer* Find(unsigned id) {
  if (id == 0) return nullptr;
  for (Timer& t : gTimers) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

// Stops a timer and waits for its thread; the slot is free again afterwards.
// Called without the table lock, so that a callback that is still running
// may itself start or kill timers.
void Kill(Timer& t, std::thread thread) {
  if (thread.joinable()) {
    const bool own = thread.get_id() == std::this_thread::get_id();
    {
      std::lock_guard<std::mutex> lock(t.mutex);
      t.stop = true;
      t.detached = own;
    }
    t.wake.notify_all();
    if (own) {
      // Killed from its own callback: the thread ends as soon as the
      // callback returns and then frees the slot itself.
      thread.detach();
      return;
    }
    thread.join();
  }
  std::lock_guard<std::mutex> table(gTableMutex);
  t.reserved = false;
  t.killingId = 0;
  gSlotFreed.notify_all();
}

// Takes a running timer out of the table (its id is unknown from now on)
// and hands back its thread. Table lock held.
std::thread Unlist(Timer& t) {
  t.killingId = t.id;
  t.id = 0;
  t.callback = nullptr;
  return std::move(t.thread);
}

}  // namespace

unsigned timeSetEvent(unsigned delayMs, unsigned, TimerCallback callback, uintptr_t user,
                      unsigned flags) {
  if (callback == nullptr || delayMs == 0 || (flags & kTimePeriodic) == 0) return 0;
  std::lock_guard<std::mutex> table(gTableMutex);
  Timer* t = nullptr;
  for (Timer& slot : gTimers) {
    if (slot.id == 0 && !slot.reserved) {
      t = &slot;
      break;
    }
  }
  if (t == nullptr) return 0;
  const unsigned id = gNextId;
  gNextId = gNextId == 0xffffffffu ? 1 : gNextId + 1;
  t->headless = headless::Enabled();
  t->periodNs = static_cast<int64_t>(delayMs) * 1000000;
  t->callback = callback;
  t->user = user;
  t->stop = false;
  t->detached = false;
  t->startNs = kitimpl::NowNs();
  t->nextTick = 1;
  t->threadId = std::thread::id();
  if (!t->headless) {
    try {
      t->thread = std::thread(TimerThread, t, id, callback, user, t->periodNs, t->startNs,
                              std::chrono::steady_clock::now());
      t->threadId = t->thread.get_id();
    } catch (...) {
      t->callback = nullptr;
      return 0;
    }
  }
  t->id = id;
  t->reserved = true;
  return id;
}

int timeKillEvent(unsigned timerId) {
  Timer* t = nullptr;
  std::thread thread;
  {
    std::unique_lock<std::mutex> table(gTableMutex);
    t = Find(timerId);
    if (t == nullptr) {
      // Another thread may be killing it right now: its promise (no
      // callback runs or follows) holds for this caller too, so wait for
      // that kill to finish -- unless this is the timer's own thread.
      for (Timer& k : gTimers) {
        if (timerId == 0 || k.killingId != timerId) continue;
        if (k.threadId == std::this_thread::get_id()) return 0;
        gSlotFreed.wait(table, [&] { return k.killingId != timerId; });
        return 0;
      }
      return -1;
    }
    thread = Unlist(*t);
  }
  Kill(*t, std::move(thread));
  return 0;
}

namespace kitimpl {

int64_t CurrentTickTimeNs() { return tCurrentTickNs; }

void TimerRunDue(int64_t ns) {
  // One tick at a time, the earliest first, without the table lock held
  // during the callback (which may start or kill timers).
  for (;;) {
    TimerCallback callback = nullptr;
    uintptr_t user = 0;
    unsigned id = 0;
    int64_t due = 0;
    {
      std::lock_guard<std::mutex> table(gTableMutex);
      Timer* best = nullptr;
      int64_t bestDue = 0;
      for (Timer& t : gTimers) {
        if (t.id == 0 || !t.headless) continue;
        const int64_t tDue = t.startNs + t.nextTick * t.periodNs;
        if (tDue > ns) continue;
        if (best == nullptr || tDue < bestDue || (tDue == bestDue && t.id < best->id)) {
          best = &t;
          bestDue = tDue;
        }
      }
      if (best == nullptr) return;
      ++best->nextTick;
      callback = best->callback;
      user = best->user;
      id = best->id;
      due = bestDue;
    }
    tCurrentTickNs = due;
    callback(id, user);
    tCurrentTickNs = -1;
  }
}

void TimerShutdown() {
  for (Timer& t : gTimers) {
    std::thread thread;
    {
      std::lock_guard<std::mutex> table(gTableMutex);
      if (t.id == 0) continue;
      thread = Unlist(t);
    }
    Kill(t, std::move(thread));
  }
}

}  // namespace kitimpl
