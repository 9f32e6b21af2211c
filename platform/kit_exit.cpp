// Ways out of the program that bypass the frame loop's own exits.
//
// Xlib ends the program from inside whatever call finds the display gone
// (a logout, a crashed server, a dropped forwarded display): by default it
// calls exit() there, in the middle of a frame. exit() then destroys static
// objects while the music timer's thread still waits on them, which hangs
// and then aborts. So the kit stops its threads first on any exit() while
// it runs, and ends a game that lost its display at once, with a line of
// its own rather than Xlib's.
#include <SDL.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/internal.h"

namespace {

// What the program returns when the display is lost under it.
constexpr int kExitDisplayLost = 1;

bool gRunning = false;

// Registered once; runs before the static objects of the kit are destroyed,
// as it is registered after they were made.
void StopThreadsAtExit() {
  if (!gRunning) return;
  gRunning = false;
  // No tick may run once the sequencer's state goes, and no buffer may be
  // mixed once the sounds go.
  kitimpl::TimerShutdown();
  kitimpl::AudioShutdown();
}

// Called by Xlib on the thread whose call found the connection broken. It
// must not return (Xlib would exit by itself).
int DisplayLost(Display*) {
  std::fputs("Tambrel: the display has gone away\n", stderr);
  std::exit(kExitDisplayLost);
}

}  // namespace

namespace kitimpl {

void ProtectExitPath() {
  static const bool registered = std::atexit(StopThreadsAtExit) == 0;
  (void)registered;
  gRunning = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "x11") == 0) XSetIOErrorHandler(DisplayLost);
}

void ReleaseExitPath() { gRunning = false; }

}  // namespace kitimpl
