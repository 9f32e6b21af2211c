// Seams between the platform layer's own modules (window and picture, sound,
// timer, headless). Not for the game.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/headless.h"

namespace kitimpl {

// Output rate of the mixer.
constexpr int kMixRate = headless::kMixRate;

// Monotonic clock of the kit in nanoseconds since KitInit: the steady clock
// in a real run, the virtual clock in headless mode.
int64_t NowNs();

// Sound (kit_audio.cpp). AudioInit opens SDL's audio device in a real run;
// in headless mode it opens nothing and mixes on demand.
bool AudioInit(bool headless);
void AudioShutdown();
// Headless: mix everything up to virtual time ns.
void AudioMixTo(int64_t ns);

// Timer (kit_timer.cpp). Headless: run every tick due up to ns, in order,
// on the calling thread.
void TimerRunDue(int64_t ns);
void TimerShutdown();
// Exits from outside the frame loop (kit_exit.cpp), in a real run: from
// ProtectExitPath on, an exit() anywhere first stops the timers and the audio
// device, and a lost X display ends the program at once with a non-zero
// status; ReleaseExitPath, once the kit has shut down, stands that down.
void ProtectExitPath();
void ReleaseExitPath();

// Inside a timer callback: the tick's scheduled time in ns; otherwise -1.
// The mixer uses it to place starts and stops at the tick's own sample.
int64_t CurrentTickTimeNs();

// Closes f, opened for writing path by one of the headless writers (picture,
// sound); error is the errno of its first failed write, or 0. On any failure
// the file cut short is removed when that is safe (see OutputStatus), and
// the result says why it failed and what became of the file.
headless::OutputStatus FinishOutputFile(FILE* f, const char* path, int error);

}  // namespace kitimpl
