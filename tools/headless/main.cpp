// The headless driver: runs the real game with an offscreen picture, pads
// read from files, virtual time, and per-frame state lines, screenshots and
// captured sound for tests, benchmarks and bug reports.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "game/datafile.h"
#include "game/flow.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "tools/headless/state.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBadArguments = 2;
// Some output (state lines, a screenshot, the sound) was lost. The game
// itself only ever returns 0, or 255 when the kit cannot start.
constexpr int kOutputFailed = 3;

const char kUsage[] =
    "usage: tambrel-headless [options]\n"
    "  --workdir DIR          run in DIR (default: the current folder when it holds the\n"
    "                         game's image/ and sound/, else the game folder beside this\n"
    "                         program)\n"
    "  --frames N             close the window after N frames\n"
    "  --pad1 FILE            pad 1 states, one little-endian 32-bit word per frame\n"
    "  --pad2 FILE            the second joypad's states, same format\n"
    "  --escape-at K          hold Escape in frame K\n"
    "  --close-at K           close the window in frame K\n"
    "  --seed S               seed the kit's random numbers and the clock seed\n"
    "  --state FILE           write one JSON object per frame (JSON Lines)\n"
    "  --screenshot K:FILE    save the picture of frame K as PNG (repeatable)\n"
    "  --audio FILE           save the mixed sound of the run as WAV\n"
    "Exit code: the game's (0, or 255 when the kit cannot start), 2 for bad\n"
    "arguments, 3 when the game ended with 0 but an output (state, screenshot,\n"
    "sound) could not be opened, written in full or closed. A lost output is\n"
    "named on stderr and the run goes on; a screenshot or sound file cut short\n"
    "is removed, the state file keeps what was written before the failure.\n";

struct Screenshot {
  long frame;
  std::string path;
};

struct Options {
  std::string workdir;
  long frames = -1;  // no limit
  std::string pad1Path;
  std::string pad2Path;
  long escapeAt = 0;
  long closeAt = 0;
  bool seeded = false;
  uint32_t seed = 0;
  std::string statePath;
  std::vector<Screenshot> screenshots;
  std::string audioPath;
};

struct Run {
  Options options;
  std::vector<uint32_t> pad1;
  std::vector<uint32_t> pad2;
  FILE* state = nullptr;
  int stateError = 0;  // errno of the state file's first failure
  bool outputFailed = false;
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "tambrel-headless: %s\n%s", message.c_str(), kUsage);
  std::exit(kBadArguments);
}

bool ParseLong(const char* text, long min, long max, long* value) {
  if (*text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || parsed < min || parsed > max) return false;
  *value = static_cast<long>(parsed);
  return true;
}

long FrameArgument(const char* option, const char* text) {
  long value = 0;
  if (!ParseLong(text, 1, 1L << 40, &value)) {
    Fail(std::string(option) + " needs a frame number of 1 or more, not '" + text + "'");
  }
  return value;
}

// Paths given on the command line are taken from where the driver was
// started, not from the game's working folder.
std::string Absolute(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return error ? path : absolute.string();
}

Options ParseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    // Taken only once the option is known, so that an unknown option last
    // on the line is reported as unknown.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) Fail("missing value after " + option);
      return argv[++i];
    };
    if (option == "--workdir") {
      options.workdir = value();
    } else if (option == "--frames") {
      const char* count = value();
      if (!ParseLong(count, 0, 1L << 40, &options.frames)) {
        Fail(std::string("--frames needs a count of 0 or more, not '") + count + "'");
      }
    } else if (option == "--pad1") {
      options.pad1Path = Absolute(value());
    } else if (option == "--pad2") {
      options.pad2Path = Absolute(value());
    } else if (option == "--escape-at") {
      options.escapeAt = FrameArgument("--escape-at", value());
    } else if (option == "--close-at") {
      options.closeAt = FrameArgument("--close-at", value());
    } else if (option == "--seed") {
      const char* text = value();
      long seed = 0;
      if (!ParseLong(text, 0, UINT32_MAX, &seed)) {
        Fail(std::string("--seed needs a number from 0 to 4294967295, not '") + text + "'");
      }
      options.seeded = true;
      options.seed = static_cast<uint32_t>(seed);
    } else if (option == "--state") {
      options.statePath = Absolute(value());
    } else if (option == "--screenshot") {
      const char* shot = value();
      const char* colon = std::strchr(shot, ':');
      if (!colon || colon[1] == '\0') Fail(std::string("--screenshot needs K:FILE, not '") + shot + "'");
      const std::string frame(shot, colon);
      options.screenshots.push_back(
          {FrameArgument("--screenshot", frame.c_str()), Absolute(colon + 1)});
    } else if (option == "--audio") {
      options.audioPath = Absolute(value());
    } else {
      Fail("unknown option " + option);
    }
  }
  return options;
}

std::vector<uint32_t> ReadPadFile(const std::string& path) {
  std::vector<uint32_t> words;
  if (path.empty()) return words;
  std::error_code error;
  const auto bytes = fs::file_size(path, error);
  if (error) Fail("cannot read pad file " + path + ": " + error.message());
  words.resize(static_cast<size_t>(bytes / 4));
  if (ReadWordFile(path.c_str(), words.data(), words.size()) < 0) Fail("cannot read pad file " + path);
  return words;
}

// Frame k plays word k-1; after the end of the file the pad is let go.
uint32_t PadWord(const std::vector<uint32_t>& words, long frame) {
  const long index = frame - 1;
  return index >= 0 && index < static_cast<long>(words.size()) ? words[static_cast<size_t>(index)]
                                                                : 0;
}

void BeginFrame(long frame, void* user) {
  const Run& run = *static_cast<const Run*>(user);
  const Options& options = run.options;
  headless::SetPad(1, PadWord(run.pad1, frame));
  headless::SetPad(2, PadWord(run.pad2, frame));
  headless::SetEscapeHeld(frame == options.escapeAt);
  if (frame == options.closeAt || (options.frames >= 0 && frame > options.frames)) {
    headless::RequestClose();
  }
}

// A lost output is named with its reason as it happens; the run goes on, so
// that the other outputs are still made, and only the exit code tells.
void OutputFailed(Run& run, const std::string& path, int error) {
  std::fprintf(stderr, "tambrel-headless: cannot write %s: %s\n", path.c_str(), std::strerror(error));
  run.outputFailed = true;
}

void StateFailed(Run& run) { OutputFailed(run, run.options.statePath, run.stateError); }

// The reason for a stdio call that has just failed.
void EndFrame(long frame, void* user) {
  Run& run = *static_cast<Run*>(user);
  // Lines after a lost one would leave a gap a reader cannot see.
  if (run.state && run.stateError == 0) {
    {
      JsonLine line(run.state, &run.stateError);
      WriteGameState(line);
    }
    if (run.stateError != 0) StateFailed(run);
  }
  for (const Screenshot& shot : run.options.screenshots) {
    if (shot.frame == frame && !headless::SavePng(shot.path)) OutputFailed(run, shot.path, errno);
  }
}

void CloseState(Run& run) {
  if (!run.state) return;
  const bool lineLost = run.stateError != 0;
  if (!lineLost && std::fflush(run.state) != 0) run.stateError = headless::LastWriteError();
  if (std::fclose(run.state) != 0 && run.stateError == 0) run.stateError = headless::LastWriteError();
  run.state = nullptr;
  if (!lineLost && run.stateError != 0) StateFailed(run);
}

}  // namespace

int main(int argc, char** argv) {
  IgnoreWriteSignals();
  Run run;
  run.options = ParseArguments(argc, argv);
  const Options& options = run.options;
  run.pad1 = ReadPadFile(options.pad1Path);
  run.pad2 = ReadPadFile(options.pad2Path);

  // With no folder given it looks for one as the game does, and like the
  // game runs on without one, having said so.
  if (options.workdir.empty()) {
    EnterGameFolder();
  } else if (chdir(options.workdir.c_str()) != 0) {
    Fail("cannot enter " + options.workdir + ": " + std::strerror(errno));
  }
  if (!options.statePath.empty()) {
    run.state = std::fopen(options.statePath.c_str(), "w");
    if (!run.state) {
      run.stateError = headless::LastWriteError();
      StateFailed(run);
    }
  }

  headless::FrameHooks hooks;
  hooks.beginFrame = BeginFrame;
  hooks.endFrame = EndFrame;
  hooks.user = &run;
  headless::Enable(hooks);
  if (options.seeded) headless::SeedRandom(options.seed);
  if (!options.audioPath.empty()) headless::CaptureAudio(true);

  const int result = GameMain();

  if (!options.audioPath.empty() && !headless::WriteWav(options.audioPath)) {
    OutputFailed(run, options.audioPath, errno);
  }
  CloseState(run);
  headless::Disable();
  // The game's own failure is the first thing to fix, so it wins.
  const int status = result == -1 ? 255 : result & 0xff;
  return status == 0 && run.outputFailed ? kOutputFailed : status;
}
