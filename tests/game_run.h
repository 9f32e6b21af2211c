// Runs the real game (GameMain) in headless mode inside the test process,
// with the pads scripted frame by frame, and keeps the flow state of every
// presented frame.
//
//   gamerun::GameFolder folder;                  // temp working folder, entered
//   gamerun::Script script;
//   script.pad1 = gamerun::StartModes({music_lp});  // title, menu, confirm
//   script.maxFrames = 400;                      // window closed in frame 401
//   gamerun::Result run = gamerun::Run(script);
//   run.frames[k - 1]                            // the state after frame k
//
// Scripts are called at the top of frame k (counted from 1), before the game
// reads anything, so they see the game's state as the previous frame left
// it: the screen and mode that the frame's input step will route by. A
// frame that exits (Escape, close, gameend) is not presented and has no
// record, so run.frames.size() is the number of presented frames.
//
// Every Run starts from a program's start: the pad latch is cleared, the
// headless kit is reset and the random numbers are seeded from script.seed,
// so two runs of the same script are identical.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/flow.h"
#include "game/pads.h"
#include "game/title_menu.h"
#include "music/sc_music.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "tests/fixture_files.h"

namespace gamerun {

// The bits held in frame `frame` (from 1).
using PadScript = std::function<uint32_t(long frame)>;

// Holds the listed bits in the listed frames and nothing otherwise.
inline PadScript HeldIn(std::map<long, uint32_t> frames) {
  return [frames = std::move(frames)](long frame) {
    const auto it = frames.find(frame);
    return it == frames.end() ? 0u : it->second;
  };
}

// Pad 1 that walks through the given modes one match after another: presses
// Space on the title, moves the menu cursor to the mode and confirms it with
// button A, and presses button 9 on a result screen to leave it (every press
// is released in the next frame). While a match is played it holds
// whilePlaying(frame) (nothing when empty). After the last mode's match it
// lets go of everything.
inline PadScript StartModes(std::vector<GameMode> modes, PadScript whilePlaying = nullptr) {
  struct Walk {
    std::vector<GameMode> modes;
    size_t next = 0;
    bool playing = false;
  };
  auto walk = std::make_shared<Walk>();
  walk->modes = std::move(modes);
  return [walk, whilePlaying](long frame) -> uint32_t {
    const bool playing = CurrentScreen == kScreenPlaying;
    if (playing && !walk->playing) ++walk->next;  // a match has begun
    walk->playing = playing;
    if (playing) return whilePlaying ? whilePlaying(frame) : 0u;
    // Presses need a released frame between them.
    const bool released = Input.Pad1Now == 0;
    if (!released || FadeActive == 1) return 0;
    if (CurrentScreen == kScreenResult) return kPadStart;
    if (walk->next >= walk->modes.size()) return 0;
    if (CurrentScreen == kScreenTitle) return kPadStart;
    if (CurrentScreen != kScreenMenu) return 0;
    const GameMode mode = walk->modes[walk->next];
    if (MenuCursor < mode) return kPadRight;
    if (MenuCursor > mode) return kPadLeft;
    return kPadA;
  };
}

struct FrameState {
  long frame;
  ScreenState screen;
  GameMode mode;
  int32_t fadeActive;
  int32_t fadeTicks;
  int32_t noiseTicks;
  int32_t noiseFrame;
  int32_t menuCursor;
  InputLatch input;
  int32_t replayCursor;
  int32_t musicPlaying;  // the sequencer's playing flag
  long litPixels;        // pixels of the picture that are not black (-1: not counted)
  uint64_t pictureHash;  // of the whole picture (0: not counted)
};

struct Script {
  PadScript pad1;      // the first joypad
  PadScript pad2;      // the second joypad
  PadScript keyboard;  // the keyboard's part of pad 1, as PadState bits
  long escapeAt = 0;   // Escape held in this frame
  long closeAt = 0;    // the window closed in this frame
  long maxFrames = 0;  // when > 0, the window is closed in frame maxFrames + 1
  uint32_t seed = 1;
  bool pictures = true;  // fill litPixels and pictureHash (costs a pass over the picture)
  // Extra hooks, run after the pads are set and after the frame's record is
  // taken.
  std::function<void(long frame)> beginFrame;
  std::function<void(long frame)> endFrame;
};

struct Result {
  int exitCode = 0;
  std::vector<FrameState> frames;
  // The state after frame k (from 1); nullptr for a frame not presented.
  const FrameState* At(long frame) const {
    return frame >= 1 && frame <= static_cast<long>(frames.size()) ? &frames[frame - 1] : nullptr;
  }
};

inline uint64_t HashPicture(const uint32_t* pixels) {
  uint64_t hash = 1469598103934665603ull;
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) hash = (hash ^ pixels[i]) * 1099511628211ull;
  return hash;
}

inline long LitPixels(const uint32_t* pixels) {
  long lit = 0;
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) lit += (pixels[i] & 0xFFFFFF) != 0;
  return lit;
}

namespace detail {

struct RunContext {
  const Script* script;
  Result* result;
};

inline void BeginFrame(long frame, void* user) {
  const Script& script = *static_cast<RunContext*>(user)->script;
  headless::SetPad(1, script.pad1 ? script.pad1(frame) : 0);
  headless::SetPad(2, script.pad2 ? script.pad2(frame) : 0);
  headless::SetKeyboardBits(script.keyboard ? script.keyboard(frame) : 0);
  headless::SetEscapeHeld(frame == script.escapeAt);
  if (frame == script.closeAt || (script.maxFrames > 0 && frame > script.maxFrames)) {
    headless::RequestClose();
  }
  if (script.beginFrame) script.beginFrame(frame);
}

inline void EndFrame(long frame, void* user) {
  auto& context = *static_cast<RunContext*>(user);
  FrameState state{};
  state.frame = frame;
  state.screen = CurrentScreen;
  state.mode = CurrentMode;
  state.fadeActive = FadeActive;
  state.fadeTicks = FadeTicks;
  state.noiseTicks = NoiseTicks;
  state.noiseFrame = NoiseFrame;
  state.menuCursor = MenuCursor;
  state.input = Input;
  state.replayCursor = ReplayCursor;
  state.musicPlaying = RunningMusic() ? RunningMusic()->playing : -1;
  state.litPixels = -1;
  if (context.script->pictures) {
    state.litPixels = LitPixels(headless::Pixels());
    state.pictureHash = HashPicture(headless::Pixels());
  }
  context.result->frames.push_back(state);
  if (context.script->endFrame) context.script->endFrame(frame);
}

}  // namespace detail

inline Result Run(const Script& script) {
  Result result;
  detail::RunContext context{&script, &result};
  // The latch is 0 when a program starts; earlier runs in this process
  // must not leak into this one.
  Input = InputLatch{};
  headless::FrameHooks hooks;
  hooks.beginFrame = detail::BeginFrame;
  hooks.endFrame = detail::EndFrame;
  hooks.user = &context;
  headless::Enable(hooks);
  headless::SeedRandom(script.seed);
  result.exitCode = GameMain();
  headless::Disable();
  return result;
}

// A temporary working folder holding links to the game's image/ and sound/
// folders (TAMBREL_GAME_DIR) and nothing else; entered on construction, left
// and deleted on destruction. Data files the test needs are written into it.
class GameFolder : public fixture::ScratchFolder {
 public:
  GameFolder() {
    for (const char* name : {"image", "sound"}) {
      const std::filesystem::path source = std::filesystem::path(TAMBREL_GAME_DIR) / name;
      if (std::filesystem::exists(source)) std::filesystem::create_directory_symlink(source, path() / name);
    }
  }

  void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
    fixture::WriteBytes(path() / name, bytes);
  }
  void WriteWords(const std::string& name, const std::vector<uint32_t>& words) const {
    fixture::WriteWords(path() / name, words);
  }
  std::vector<uint8_t> ReadBytes(const std::string& name) const { return fixture::ReadBytes(path() / name); }
  std::vector<uint32_t> ReadWords(const std::string& name) const { return fixture::ReadWords(path() / name); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(path() / name); }
};

}  // namespace gamerun
