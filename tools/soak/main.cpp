// The soak: the real game (GameMain in headless mode) run for a given number
// of frames on random pad input that still goes round every screen and
// every mode, with every frame's state checked against the invariants of
// each area (invariants.h, saves.h). A run of the game that ends (Escape,
// a closed window) is followed by a new one in the same working folder, so
// the files carry over as they would for a player. Test support, like the
// headless driver; not a way to play.
//
// Where the ship is flown it is steered, and the soak sets the match state
// between two frames where play alone would take too long to reach an end
// of a match (plan.h). It counts the ends reached (ends.h); a run as long
// as CI's fails when one of them never came.
//
// On a broken invariant it prints the frame, the invariant and the game's
// state before and after that frame, and exits with status 1.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "game/flow.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "tools/headless/state.h"
#include "tools/soak/ends.h"
#include "tools/soak/game_state.h"
#include "tools/soak/invariants.h"
#include "tools/soak/player.h"
#include "tools/soak/saves.h"

namespace {

namespace fs = std::filesystem;

constexpr int kViolated = 1;
constexpr int kBadArguments = 2;
constexpr int kCannotStart = 3;
constexpr int kEndMissing = 4;

// CI's run: from this length on, every end of a match counted must come.
constexpr long kEveryEndFrames = 60000;

const char kUsage[] =
    "usage: tambrel-soak [options]\n"
    "  --frames N      frames to run in all (default 100000)\n"
    "  --seed S        seed of the players and of the game's random numbers (default 1)\n"
    "  --game DIR      the game folder whose pictures, sounds and data files are used\n"
    "                  (default: the one the game finds, the current folder or game\n"
    "                  beside this program)\n"
    "  --keep          keep the working folder (its path is printed)\n"
    "A run of 60000 frames or more must reach every end of a match it counts.\n"
    "Exit code: 0 when every invariant held, 1 when one broke, 2 for bad arguments,\n"
    "3 when the game cannot start, 4 when an end of a match was never reached.\n";

struct Options {
  long frames = 100000;
  uint32_t seed = 1;
  std::string game;
  bool keep = false;
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "tambrel-soak: %s\n%s", message.c_str(), kUsage);
  std::exit(kBadArguments);
}

long Number(const char* option, const char* text, long max) {
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (errno || *text == '\0' || *end != '\0' || value < 0 || value > max) {
    Fail(std::string(option) + " needs a number from 0 to " + std::to_string(max) + ", not '" + text + "'");
  }
  return static_cast<long>(value);
}

Options ParseArguments(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (option == "--keep") {
      o.keep = true;
      continue;
    }
    if (i + 1 >= argc) Fail("missing value after " + option);
    const char* value = argv[++i];
    if (option == "--frames") {
      o.frames = Number("--frames", value, 1L << 40);
    } else if (option == "--seed") {
      o.seed = static_cast<uint32_t>(Number("--seed", value, UINT32_MAX));
    } else if (option == "--game") {
      o.game = fs::absolute(value).string();
    } else {
      Fail("unknown option " + option);
    }
  }
  if (o.game.empty()) {
    // The game's own rule; it names the folders tried when neither holds
    // the game.
    std::error_code error;
    if (EnterGameFolder() != 0) std::exit(kCannotStart);
    o.game = fs::current_path(error).string();
  }
  return o;
}

// A fresh working folder: the game's pictures and sounds linked, its data
// files copied, so that the soak's saves stay its own.
std::string MakeWorkingFolder(const std::string& game) {
  std::string folder = (fs::temp_directory_path() / "tambrel-soak-XXXXXX").string();
  if (!mkdtemp(folder.data())) Fail("cannot make a working folder: " + std::string(std::strerror(errno)));
  for (const char* name : {"image", "sound"}) {
    if (!fs::is_directory(fs::path(game) / name)) Fail("no " + std::string(name) + "/ in " + game);
    fs::create_directory_symlink(fs::path(game) / name, fs::path(folder) / name);
  }
  for (const char* name : {"battle.dat", "replay.dat", "hiscore.dat"}) {
    std::error_code error;
    fs::copy_file(fs::path(game) / name, fs::path(folder) / name, error);
  }
  return folder;
}

// One JSON line of the game's whole state, as the headless driver writes.
// One is taken after every frame, for the report should the next frame
// break an invariant, so one stream and one string serve them all: a
// stream opened per frame was a good part of a run's time under
// AddressSanitizer.
class StateLines {
 public:
  StateLines() : out_(open_memstream(&text_, &length_)) {}
  ~StateLines() {
    if (out_) std::fclose(out_);
    std::free(text_);
  }
  StateLines(const StateLines&) = delete;
  StateLines& operator=(const StateLines&) = delete;

  // Into `line`, whose storage is kept from one frame to the next.
  void Take(std::string& line) {
    if (!out_) {
      line = "{}";
      return;
    }
    std::fseek(out_, 0, SEEK_SET);
    { JsonLine json(out_); WriteGameState(json); }
    std::fflush(out_);  // length_ is now where the line ends
    size_t length = length_;
    if (length > 0 && text_[length - 1] == '\n') --length;
    line.assign(text_, length);
  }
  std::string Now() {
    std::string line;
    Take(line);
    return line;
  }

 private:
  char* text_ = nullptr;
  size_t length_ = 0;
  FILE* out_;
};

struct Soak {
  Options options;
  soak::Ends ends;
  soak::Player player;
  soak::SaveChecks saves;
  long framesLeft = 0;
  long framesRun = 0;
  long runs = 0;
  long escapes = 0;
  long closes = 0;
  long matchesEnded[gameend] = {};
  // The frame being run, and the one before it in this run of the game,
  // as the soak left it: after whatever it set (setBefore) between them.
  soak::HeldState held;
  bool haveBefore = false;
  soak::GameState before;
  StateLines lines;
  std::string beforeLine;
  std::string setBefore;
  bool violated = false;

  Soak(const Options& o, const std::string& folder) : options(o), player(o.seed, ends), saves(folder) {}

  void Report(long frame, const std::vector<soak::Violation>& found, const soak::GameState& now) {
    for (const soak::Violation& v : found) {
      std::fprintf(stderr, "tambrel-soak: frame %ld of run %ld (frame %ld of the soak): [%s] %s\n", frame, runs,
                   framesRun, v.area, v.rule.c_str());
      if (!v.detail.empty()) std::fprintf(stderr, "  seen: %s\n", v.detail.c_str());
    }
    std::fprintf(stderr, "  held: pad1 %#x, pad2 %#x, keyboard %#x\n", now.held.pad1, now.held.pad2,
                 now.held.keyboard);
    if (!setBefore.empty()) std::fprintf(stderr, "  set by the soak before this frame: %s\n", setBefore.c_str());
    std::fprintf(stderr, "  before: %s\n  after:  %s\n", haveBefore ? beforeLine.c_str() : "(the run's first frame)",
                 lines.Now().c_str());
  }
};

void BeginFrame(long, void* user) {
  Soak& s = *static_cast<Soak*>(user);
  soak::Exit exit = soak::Exit::kNone;
  s.held = s.player.Next(&exit);
  headless::SetPad(1, s.held.pad1);
  headless::SetPad(2, s.held.pad2);
  headless::SetKeyboardBits(s.held.keyboard);
  headless::SetEscapeHeld(exit == soak::Exit::kEscape);
  if (exit == soak::Exit::kEscape) ++s.escapes;
  if (exit == soak::Exit::kClose || s.framesLeft <= 0 || s.violated) {
    if (exit == soak::Exit::kClose) ++s.closes;
    headless::RequestClose();
  }
}

void EndFrame(long frame, void* user) {
  Soak& s = *static_cast<Soak*>(user);
  --s.framesLeft;
  ++s.framesRun;
  const soak::GameState now = soak::CaptureGameState(frame, s.held);
  std::vector<soak::Violation> found;
  for (const soak::AreaRules& area : soak::AllAreas()) {
    for (const soak::RangeRule& r : area.ranges) {
      const int64_t v = r.value(now);
      if (v < r.min || v > r.max) {
        found.push_back({area.area, std::string(r.name) + " within " + std::to_string(r.min) + ".." +
                                        std::to_string(r.max),
                         std::string(r.name) + " is " + std::to_string(v)});
      }
    }
    if (!s.haveBefore) continue;
    for (const soak::StepRule& r : area.steps) {
      if (!r.holds(s.before, now)) found.push_back({area.area, r.name, ""});
    }
  }
  s.saves.AfterFrame(s.haveBefore ? &s.before : nullptr, now, found);

  if (s.haveBefore) {
    if (soak::Returned(s.before, now)) ++s.matchesEnded[s.before.flow.mode];
    s.ends.AfterFrame(s.before, now);
  }
  if (!found.empty()) {
    s.Report(frame, found, now);
    s.violated = true;
  }
  // Between this frame and the next, as a test fixture would; the next
  // frame is then judged from the state as set.
  s.setBefore = s.violated ? "" : s.player.SetMatchState();
  s.before = s.setBefore.empty() ? now : soak::CaptureGameState(frame, s.held);
  if (!s.setBefore.empty()) s.saves.StateSet(s.before);
  s.lines.Take(s.beforeLine);
  s.haveBefore = true;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseArguments(argc, argv);
  const std::string folder = MakeWorkingFolder(options.game);
  if (chdir(folder.c_str()) != 0) Fail("cannot enter " + folder);
  if (options.keep) std::printf("tambrel-soak: working folder %s\n", folder.c_str());

  Soak s(options, folder);
  s.framesLeft = options.frames;
  const auto started = std::chrono::steady_clock::now();
  int status = 0;
  while (s.framesLeft > 0 && !s.violated) {
    std::vector<soak::Violation> found;
    s.saves.RunStarting(found);
    if (!found.empty()) {
      s.Report(0, found, s.before);
      s.violated = true;
      break;
    }
    ++s.runs;
    s.player.RunStarting();
    s.haveBefore = false;
    s.setBefore.clear();
    headless::FrameHooks hooks;
    hooks.beginFrame = BeginFrame;
    hooks.endFrame = EndFrame;
    hooks.user = &s;
    // A run of the game is a program's start: the pad latch at 0.
    Input = InputLatch{};
    headless::Enable(hooks);
    headless::SeedRandom(options.seed + static_cast<uint32_t>(s.runs));
    const int result = GameMain();
    headless::Disable();
    if (result != 0) {
      std::fprintf(stderr, "tambrel-soak: the game could not start (%d)\n", result);
      status = kCannotStart;
      break;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (s.violated) status = kViolated;

  static const char* const kModes[gameend] = {"shooting_pl", "shooting_lp", "music_rc", "music_lp", "taisen"};
  std::printf("tambrel-soak: %ld frames in %ld runs of the game, %.1f s (seed %u): %s\n", s.framesRun, s.runs,
              seconds, options.seed, s.violated ? "AN INVARIANT BROKE" : "every invariant held");
  std::printf("tambrel-soak: matches begun/returned to the title:");
  for (int m = 0; m < gameend; ++m) std::printf(" %s %ld/%ld", kModes[m], s.player.matchesBegun(m), s.matchesEnded[m]);
  std::printf("; left by Escape %ld, by closing %ld\n", s.escapes, s.closes);
  std::printf("tambrel-soak: ends of a match: %s\n", s.ends.Summary().c_str());
  std::printf("tambrel-soak: new best scores saved: shooting_pl %ld, shooting_lp %ld\n", s.saves.bestsSaved(shooting_pl),
              s.saves.bestsSaved(shooting_lp));
  const std::string missing = s.ends.Missing();
  if (status == 0 && options.frames >= kEveryEndFrames && !missing.empty()) {
    std::fprintf(stderr, "tambrel-soak: never reached in %ld frames: %s\n", s.framesRun, missing.c_str());
    status = kEndMissing;
  }
  if (!options.keep) {
    std::error_code ignored;
    fs::current_path(fs::temp_directory_path(), ignored);
    fs::remove_all(folder, ignored);
  }
  return status;
}
