// Start and stop, the window, showing the picture and pacing the loop, and
// the headless frame loop on virtual time.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/kit_local.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int64_t kSecondNs = 1000000000;
constexpr int kLargestStartScale = 2;
// The window opens on this display, and its usable area sets the size.
constexpr int kStartDisplay = 0;
constexpr int64_t kLateSlackNs = 2000000;

// Asked for before KitInit.
bool gWindowed = true;
char gTitle[256] = "";

bool gInitialised = false;
bool gHeadlessRun = false;
bool gClosed = false;
SteadyClock::time_point gStart;

SDL_Window* gWindow = nullptr;
SDL_Renderer* gRenderer = nullptr;
SDL_Texture* gTexture = nullptr;

// Test hooks of a window run (headless runs keep theirs in HeadlessState).
headless::FrameHooks gWindowHooks;
long gWindowFrame = 0;

// Pacing: frame n of a run of frames is not shown before anchor + n/60 s.
int64_t gPaceAnchorNs = -1;
int64_t gPaceFrames = 0;

int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - gStart).count();
}

void ReleaseWindow() {
  if (gTexture) SDL_DestroyTexture(gTexture);
  if (gRenderer) SDL_DestroyRenderer(gRenderer);
  if (gWindow) SDL_DestroyWindow(gWindow);
  gTexture = nullptr;
  gRenderer = nullptr;
  gWindow = nullptr;
}

int FailInit(const char* what) {
  std::fprintf(stderr, "Tambrel: %s: %s\n", what, SDL_GetError());
  kitimpl::InputReset();
  ReleaseWindow();
  SDL_Quit();
  kitimpl::ReleaseExitPath();
  return -1;
}

void HandleEvent(const SDL_Event& e) {
  if (e.type == SDL_QUIT) {
    gClosed = true;
  } else if (e.type == SDL_WINDOWEVENT) {
    if (e.window.event == SDL_WINDOWEVENT_CLOSE) gClosed = true;
  } else {
    kitimpl::InputHandleEvent(e);
  }
}

bool WindowInactive() {
  return (SDL_GetWindowFlags(gWindow) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

// Waits until the frame's deadline. Deadlines are absolute so that sleep
// overshoot does not add up into a slow game; a frame more than a little
// late starts a new run of deadlines from now instead of shortening the
// frames after it to catch up.
void Pace() {
  int64_t now = SteadyNs();
  if (gPaceAnchorNs < 0) {
    gPaceAnchorNs = now;
    gPaceFrames = 0;
  }
  ++gPaceFrames;
  const int64_t deadline = gPaceAnchorNs + gPaceFrames * kSecondNs / 60;
  if (now < deadline) {
    std::this_thread::sleep_until(gStart + std::chrono::nanoseconds(deadline));
    now = SteadyNs();  // a busy machine may wake us late
  }
  if (now - deadline > kLateSlackNs) {
    gPaceAnchorNs = now;
    gPaceFrames = 0;
  }
}

}  // namespace

namespace kitimpl {

// Also called from the sound and timer threads: reads only what KitInit
// sets before it starts them.
int64_t NowNs() {
  if (gHeadlessRun) return Headless().nowNs;
  if (gStart == SteadyClock::time_point{}) return 0;
  return SteadyNs();
}

// A display whose size cannot be read gets 1x: that window fits any screen
// the game can be played on, while a 2x one that runs past the edges hides
// the corner the player would drag to make it smaller.
int StartScale(int usableW, int usableH) {
  for (int scale = kLargestStartScale; scale > 1; --scale) {
    if (kScreenWidth * scale <= usableW && kScreenHeight * scale <= usableH) return scale;
  }
  return 1;
}

PictureRect FitPicture(int outW, int outH) {
  PictureRect r{0, 0, kScreenWidth, kScreenHeight};
  if (outW <= 0 || outH <= 0) return r;
  const int scale = std::min(outW / kScreenWidth, outH / kScreenHeight);
  if (scale >= 1) {
    r.w = kScreenWidth * scale;
    r.h = kScreenHeight * scale;
  } else if (static_cast<int64_t>(outW) * kScreenHeight <= static_cast<int64_t>(outH) * kScreenWidth) {
    r.w = outW;
    r.h = std::max(1, static_cast<int>(static_cast<int64_t>(outW) * kScreenHeight / kScreenWidth));
  } else {
    r.h = outH;
    r.w = std::max(1, static_cast<int>(static_cast<int64_t>(outH) * kScreenWidth / kScreenHeight));
  }
  r.x = (outW - r.w) / 2;
  r.y = (outH - r.h) / 2;
  return r;
}

}  // namespace kitimpl

void headless::SetWindowFrameHooks(const FrameHooks& hooks) {
  gWindowHooks = hooks;
  gWindowFrame = 0;
}

int ChangeWindowMode(int windowed) {
  gWindowed = windowed != 0;
  return 0;
}

// The picture is always 480x272 and 32-bit inside; a request for fewer bits
// per pixel is accepted and changes nothing.
int SetScreenMode(int width, int height, int, int) {
  return width == kScreenWidth && height == kScreenHeight ? 0 : -1;
}

int SetWindowTitle(const char* title) {
  if (!title) return -1;
  std::snprintf(gTitle, sizeof gTitle, "%s", title);
  if (gWindow) SDL_SetWindowTitle(gWindow, gTitle);
  return 0;
}

// The kit never writes a log file, so there is nothing to switch.
int SetLogFileEnabled(int) { return 0; }

int KitInit() {
  if (gInitialised) return 0;
  gStart = SteadyClock::now();
  gClosed = false;
  gPaceAnchorNs = -1;
  kitimpl::GraphicsReset();
  kitimpl::InputReset();
  ClearDrawTarget();

  if (headless::Enabled()) {
    gHeadlessRun = true;
    kitimpl::RandomSeed(kitimpl::Headless().seed);
    if (!kitimpl::AudioInit(true)) std::fprintf(stderr, "Tambrel: the offline mixer did not start\n");
    gInitialised = true;
    return 0;
  }

  gHeadlessRun = false;
  kitimpl::RandomSeed(static_cast<uint64_t>(std::time(nullptr)) ^
                      static_cast<uint64_t>(SteadyClock::now().time_since_epoch().count()));
  // Every SDL hint is set here, once, before any of SDL's threads exist:
  // its table of hints has no lock, and the audio thread reads it.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return FailInit("cannot start the display");
  // Without a display SDL falls back to drivers that show nothing; a game
  // nobody can see or close is a failed start, unless that was asked for.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver && (!asked || !*asked) &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    SDL_SetError("no display found");
    return FailInit("cannot start the display");
  }
  kitimpl::ProtectExitPath();
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
    std::fprintf(stderr, "Tambrel: joypads unavailable: %s\n", SDL_GetError());
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (!gWindowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(kStartDisplay, &usable) != 0) usable = SDL_Rect{0, 0, 0, 0};
  const int scale = kitimpl::StartScale(usable.w, usable.h);
  gWindow = SDL_CreateWindow(gTitle, SDL_WINDOWPOS_CENTERED_DISPLAY(kStartDisplay),
                             SDL_WINDOWPOS_CENTERED_DISPLAY(kStartDisplay), kScreenWidth * scale,
                             kScreenHeight * scale, flags);
  if (!gWindow) return FailInit("cannot open the window");
  gRenderer = SDL_CreateRenderer(gWindow, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!gRenderer) gRenderer = SDL_CreateRenderer(gWindow, -1, SDL_RENDERER_SOFTWARE);
  if (!gRenderer) return FailInit("cannot draw into the window");
  gTexture = SDL_CreateTexture(gRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               kScreenWidth, kScreenHeight);
  if (!gTexture) return FailInit("cannot make the picture's texture");
  SDL_SetTextureScaleMode(gTexture, SDL_ScaleModeNearest);

  // Without a sound device the game runs silent (the sound code says so).
  kitimpl::AudioInit(false);
  gInitialised = true;
  return 0;
}

int KitEnd() {
  if (!gInitialised) return -1;
  kitimpl::TimerShutdown();
  kitimpl::AudioShutdown();
  kitimpl::GraphicsReset();
  kitimpl::InputReset();
  if (!gHeadlessRun) {
    ReleaseWindow();
    SDL_Quit();
    kitimpl::ReleaseExitPath();
  }
  gInitialised = false;
  gHeadlessRun = false;
  return 0;
}

int PumpWindowMessages() {
  if (!gInitialised) return -1;
  if (gHeadlessRun) {
    kitimpl::HeadlessState& h = kitimpl::Headless();
    ++h.frame;
    if (h.hooks.beginFrame) h.hooks.beginFrame(h.frame, h.hooks.user);
    return h.closeRequested ? -1 : 0;
  }
  ++gWindowFrame;
  if (gWindowHooks.beginFrame) gWindowHooks.beginFrame(gWindowFrame, gWindowHooks.user);
  SDL_Event e;
  while (!gClosed && SDL_PollEvent(&e)) HandleEvent(e);
  // Nothing runs while the window is minimised or hidden; the clock of the
  // frames starts afresh when it comes back.
  bool waited = false;
  while (!gClosed && WindowInactive()) {
    waited = true;
    if (SDL_WaitEventTimeout(&e, 100)) HandleEvent(e);
  }
  if (waited) gPaceAnchorNs = -1;
  kitimpl::InputLatchFrame();
  return gClosed ? -1 : 0;
}

int PresentFrame() {
  if (!gInitialised) return -1;
  if (gHeadlessRun) {
    kitimpl::HeadlessState& h = kitimpl::Headless();
    // Frame k ends at k/60 s, rounded to the nearest nanosecond.
    h.nowNs = (static_cast<int64_t>(h.frame) * kSecondNs + 30) / 60;
    kitimpl::TimerRunDue(h.nowNs);
    kitimpl::AudioMixTo(h.nowNs);
    if (h.hooks.endFrame) h.hooks.endFrame(h.frame, h.hooks.user);
    return 0;
  }
  SDL_UpdateTexture(gTexture, nullptr, kitimpl::ScreenPixels(), kScreenWidth * 4);
  SDL_SetRenderDrawColor(gRenderer, 0, 0, 0, 255);
  SDL_RenderClear(gRenderer);
  int outW = 0, outH = 0;
  if (SDL_GetRendererOutputSize(gRenderer, &outW, &outH) != 0) SDL_GetWindowSize(gWindow, &outW, &outH);
  const kitimpl::PictureRect fit = kitimpl::FitPicture(outW, outH);
  const SDL_Rect dst{fit.x, fit.y, fit.w, fit.h};
  SDL_RenderCopy(gRenderer, gTexture, nullptr, &dst);
  SDL_RenderPresent(gRenderer);
  if (gWindowHooks.endFrame) gWindowHooks.endFrame(gWindowFrame, gWindowHooks.user);
  // Paced after the present, so that each frame's work starts on its tick.
  Pace();
  return 0;
}
