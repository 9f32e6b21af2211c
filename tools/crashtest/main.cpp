// The crash test of the saves: the headless driver plays a music_rc match
// (which writes replay.dat when it returns to the title) and then pilot
// matches (which write a new best into hiscore.dat), and is
// killed with SIGKILL at a random moment -- most often a random time after
// it starts writing one of the two files, seen through inotify, otherwise
// anywhere in the run. After every kill both files must be whole: their
// old content or what one of the saves left, at their exact size.
//
//   tambrel-crashtest [--trials N] [--jobs J] [--seed S] [--driver PATH] [--game DIR]
//
// Test support, like the headless driver. Exit code 0 when every file was
// whole after every kill, 1 otherwise, 2 for bad arguments, 3 when the
// driver's run without a kill does not write both files as it should.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "game/pads.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kBroken = 1;
constexpr int kBadArguments = 2;
constexpr int kScriptMissed = 3;

constexpr size_t kReplayBytes = 46360;
constexpr size_t kHiscoreBytes = 8;

// The pad script, frame by frame (frame k plays word k-1), as the game's
// timings lay it out: Space on the title, the cursor to music_rc and A;
// 26 frames of the menu under noise and a black frame; the 11,590 recorded
// frames of the match, its result frame (replay.dat written) and the
// title's noise; then Space and A on shooting_pl. How that match ends
// depends on the battle field: a pilot who never moves may win on time or
// lose, which skips the result screen and its best score. So from then on
// the script presses Space, Right and A every so often, which does nothing
// to a match but leaves a result screen (whose first frame has written the
// best already) and from the title starts shooting_lp, whose result always
// writes a best, as the old file's is below any score; until the last frame.
constexpr long kTitlePress = 2;
constexpr long kCursorPresses[] = {3, 5};
constexpr long kConfirmRecording = 7;
constexpr long kRecordingFirst = 34;
constexpr long kRecordingFrames = 11590;
constexpr long kSecondTitlePress = 11652;
constexpr long kConfirmPilot = 11654;
constexpr long kFirstRound = kConfirmPilot + 60;
constexpr long kRoundFrames = 90;  // Space, Right and A two frames apart, then rest
constexpr long kLastFrame = 40000;

// The old files, which no save may tear: a best that shooting_pl's best
// beats and one that any shooting_lp score beats, and a recording unlike
// the new one.
constexpr int32_t kOldBest[2] = {1000, -1};
constexpr uint32_t kOldReplayMark = 0x5A000000;

// A kill comes this long at most after the save began, in units of the
// longest save seen without a kill. Saves vary (a flush to the disk may
// take a millisecond or thirty), so the delays crowd towards the save's
// start: drawn as the cube of a uniform fraction of the span.
constexpr double kDelaySpan = 1.5;
// One trial in kAnytimeOneIn is killed at a uniformly random time instead.
constexpr uint32_t kAnytimeOneIn = 5;

const char kUsage[] =
    "usage: tambrel-crashtest [options]\n"
    "  --trials N     kills to make (default 20)\n"
    "  --jobs J       trials run at once (default 4)\n"
    "  --seed S       seed of the kill times (default 1)\n"
    "  --driver PATH  the headless driver (default: tambrel-headless beside this program)\n"
    "  --game DIR     the game folder with the pictures, sounds and battle.dat\n"
    "                 (default: the game folder beside this program)\n";

struct Options {
  long trials = 20;
  int jobs = 4;
  uint32_t seed = 1;
  std::string driver;
  std::string game;
};

[[noreturn]] void Fail(const std::string& message, int status = kBadArguments) {
  std::fprintf(stderr, "tambrel-crashtest: %s\n", message.c_str());
  if (status == kBadArguments) std::fputs(kUsage, stderr);
  std::exit(status);
}

long Number(const std::string& option, const char* text, long min, long max) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (errno || *text == '\0' || *end != '\0' || v < min || v > max) {
    Fail(option + " needs a number from " + std::to_string(min) + " to " + std::to_string(max));
  }
  return static_cast<long>(v);
}

Options ParseArguments(int argc, char** argv) {
  Options o;
  std::error_code error;
  const fs::path beside = fs::read_symlink("/proc/self/exe", error).parent_path();
  o.driver = (beside / "tambrel-headless").string();
  o.game = (beside / "game").string();
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (i + 1 >= argc) Fail("missing value after " + option);
    const char* value = argv[++i];
    if (option == "--trials") {
      o.trials = Number(option, value, 1, 1000000);
    } else if (option == "--jobs") {
      o.jobs = static_cast<int>(Number(option, value, 1, 64));
    } else if (option == "--seed") {
      o.seed = static_cast<uint32_t>(Number(option, value, 0, UINT32_MAX));
    } else if (option == "--driver") {
      o.driver = fs::absolute(value).string();
    } else if (option == "--game") {
      o.game = fs::absolute(value).string();
    } else {
      Fail("unknown option " + option);
    }
  }
  return o;
}

std::vector<uint8_t> LittleEndian(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : words) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(w >> shift));
  }
  return bytes;
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("cannot write " + path.string(), kScriptMissed);
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint32_t> PadScript() {
  std::vector<uint32_t> words(kLastFrame, 0);
  auto at = [&words](long frame, uint32_t bits) { words[static_cast<size_t>(frame - 1)] = bits; };
  at(kTitlePress, kPadStart);
  for (long frame : kCursorPresses) at(frame, kPadRight);
  at(kConfirmRecording, kPadA);
  // The DJ's recording: a pattern of the console's keys, so that the new
  // replay.dat is nothing like the old.
  for (long i = 0; i < kRecordingFrames; ++i) at(kRecordingFirst + i, static_cast<uint32_t>((i * 7 + 3) % kPadButton3));
  at(kSecondTitlePress, kPadStart);
  at(kConfirmPilot, kPadA);
  for (long round = kFirstRound; round + 4 <= kLastFrame; round += kRoundFrames) {
    at(round, kPadStart);
    at(round + 2, kPadRight);
    at(round + 4, kPadA);
  }
  return words;
}

// Each file's contents in the order the run without a kill gave them: the
// old one first, then whatever each save left.
struct Versions {
  std::vector<std::vector<uint8_t>> all;
  const std::vector<uint8_t>& Old() const { return all.front(); }
  const std::vector<uint8_t>& Last() const { return all.back(); }
  // -1 for contents that no save left.
  long IndexOf(const std::vector<uint8_t>& bytes) const {
    const auto it = std::find(all.begin(), all.end(), bytes);
    return it == all.end() ? -1 : static_cast<long>(it - all.begin());
  }
};

struct Files {
  Versions replay, hiscore;
};

enum class Aim { kReplay, kHiscore, kAnytime };

struct Outcome {
  bool killed = false;        // the driver died of the kill, not at its end
  bool insideWrite = false;   // between the temporary file's creation and the rename
  bool replayNew = false, hiscoreNew = false;
  std::string broken;         // what was wrong, if anything
};

struct Shared {
  Options options;
  fs::path root;     // the trials' folders go under it
  fs::path script;   // the pad script
  Files files;
  double runSeconds = 0;      // a whole run without a kill
  double longestWriteUs = 0;  // from a temporary file's creation to its rename
};

// A folder like the game's working folder: the pictures, sounds and
// battle.dat of the game, and the old replay.dat and hiscore.dat.
fs::path MakeFolder(const Shared& s, const std::string& name) {
  const fs::path folder = s.root / name;
  fs::create_directories(folder);
  for (const char* sub : {"image", "sound"}) fs::create_directory_symlink(fs::path(s.options.game) / sub, folder / sub);
  fs::copy_file(fs::path(s.options.game) / "battle.dat", folder / "battle.dat", fs::copy_options::overwrite_existing);
  WriteFile(folder / "replay.dat", s.files.replay.Old());
  WriteFile(folder / "hiscore.dat", s.files.hiscore.Old());
  return folder;
}

pid_t StartDriver(const Shared& s, const fs::path& folder) {
  const std::string frames = std::to_string(kLastFrame);
  const std::string workdir = folder.string();
  const std::string script = s.script.string();
  const char* argv[] = {s.options.driver.c_str(), "--workdir", workdir.c_str(), "--pad1", script.c_str(),
                        "--frames", frames.c_str(), "--seed", "1", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) Fail("cannot start " + s.options.driver + ": " + std::strerror(error), kScriptMissed);
  return pid;
}

struct Event {
  std::string name;
  uint32_t mask;
};

// What is written to, created and renamed in the folder: enough to see a
// save begin and end, whether it goes through a temporary file or not.
constexpr uint32_t kWatched = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO;

int Watch(const fs::path& folder) {
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0 || inotify_add_watch(fd, folder.c_str(), kWatched) < 0) {
    Fail("inotify: " + std::string(std::strerror(errno)), kScriptMissed);
  }
  return fd;
}

std::vector<Event> ReadEvents(int fd, int waitMs) {
  std::vector<Event> events;
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, waitMs) <= 0) return events;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return events;
    for (char* at = buffer; at < buffer + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(at);
      if (e->len) events.push_back({e->name, e->mask});
      at += sizeof(inotify_event) + e->len;
    }
  }
}

// A save of `file` begins with the first write to it or to a file beside
// it named after it, and is done once the file itself is closed after
// writing or renamed into place.
bool Begins(const Event& e, const std::string& file) {
  return e.name.starts_with(file) && (e.mask & (IN_CREATE | IN_MODIFY));
}
bool Ends(const Event& e, const std::string& file) {
  return e.name == file && (e.mask & (IN_CLOSE_WRITE | IN_MOVED_TO));
}

void SpinFor(std::chrono::nanoseconds delay) {
  const auto until = Clock::now() + delay;
  while (Clock::now() < until) {
  }
}

// One trial: the driver killed as aimed, then both files looked at.
Outcome Trial(const Shared& s, long index, Aim aim, double delayUs, double anytimeSeconds) {
  Outcome o;
  const fs::path folder = MakeFolder(s, "trial-" + std::to_string(index));
  const int watch = Watch(folder);
  const std::string file = aim == Aim::kReplay ? "replay.dat" : "hiscore.dat";
  const auto started = Clock::now();
  const pid_t pid = StartDriver(s, folder);
  bool sent = false;
  int writing = 0;  // saves begun and not yet done
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    if (aim == Aim::kAnytime) {
      if (!sent && std::chrono::duration<double>(Clock::now() - started).count() >= anytimeSeconds) {
        kill(pid, SIGKILL);
        sent = true;
      }
      for (const Event& e : ReadEvents(watch, 1)) {
        for (const char* f : {"replay.dat", "hiscore.dat"}) {
          if (!sent && Begins(e, f)) writing |= f[0] == 'r' ? 1 : 2;
          if (!sent && Ends(e, f)) writing &= f[0] == 'r' ? ~1 : ~2;
        }
      }
      if (sent) o.insideWrite = writing != 0;
      continue;
    }
    const std::vector<Event> events = ReadEvents(watch, 10);
    if (sent) continue;
    if (std::any_of(events.begin(), events.end(), [&](const Event& e) { return Begins(e, file); })) {
      SpinFor(std::chrono::nanoseconds(static_cast<int64_t>(delayUs * 1000)));
      kill(pid, SIGKILL);
      sent = true;
      // Whether the save was done before the kill is known only afterwards.
      std::vector<Event> seen = events;
      for (const Event& e : ReadEvents(watch, 0)) seen.push_back(e);
      o.insideWrite = std::none_of(seen.begin(), seen.end(), [&](const Event& e) { return Ends(e, file); });
    }
  }
  close(watch);
  o.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;

  const long replay = s.files.replay.IndexOf(ReadFile(folder / "replay.dat"));
  const long hiscore = s.files.hiscore.IndexOf(ReadFile(folder / "hiscore.dat"));
  o.replayNew = replay > 0;
  o.hiscoreNew = hiscore > 0;
  auto add = [&o](const std::string& what) { o.broken += (o.broken.empty() ? "" : "; ") + what; };
  if (replay < 0) add("replay.dat is torn: neither its old content nor a save's");
  if (hiscore < 0) add("hiscore.dat is torn: neither its old content nor a save's");
  // The recording is saved before any best: a new best beside the old
  // recording is a file that went back.
  if (o.hiscoreNew && replay == 0) add("replay.dat went back");
  const bool last = replay == static_cast<long>(s.files.replay.all.size()) - 1 &&
                    hiscore == static_cast<long>(s.files.hiscore.all.size()) - 1;
  if (!o.killed && !last) add("the run ended with other files than the run without a kill");
  if (o.broken.empty()) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  return o;
}

// A run without a kill: what each save leaves, how long a run takes and how
// long a save lasts from its first write to the file in place.
void Calibrate(Shared& s) {
  const fs::path folder = MakeFolder(s, "calibration");
  const int watch = Watch(folder);
  const auto started = Clock::now();
  const pid_t pid = StartDriver(s, folder);
  Clock::time_point begun[2];
  bool open[2] = {false, false};
  int status = 0;
  for (;;) {
    const std::vector<Event> events = ReadEvents(watch, 5);
    const auto now = Clock::now();
    for (const Event& e : events) {
      for (int which : {0, 1}) {
        const std::string file = which == 0 ? "replay.dat" : "hiscore.dat";
        if (!open[which] && Begins(e, file)) {
          open[which] = true;
          begun[which] = now;
        }
        if (open[which] && Ends(e, file)) {
          open[which] = false;
          s.longestWriteUs =
              std::max(s.longestWriteUs, std::chrono::duration<double, std::micro>(now - begun[which]).count());
          Versions& versions = which == 0 ? s.files.replay : s.files.hiscore;
          std::vector<uint8_t> saved = ReadFile(folder / file);
          if (saved != versions.Last()) versions.all.push_back(std::move(saved));
        }
      }
    }
    if (waitpid(pid, &status, WNOHANG) == pid) break;
  }
  close(watch);
  s.runSeconds = std::chrono::duration<double>(Clock::now() - started).count();
  const bool sizes = std::all_of(s.files.replay.all.begin(), s.files.replay.all.end(),
                                 [](const auto& v) { return v.size() == kReplayBytes; }) &&
                     std::all_of(s.files.hiscore.all.begin(), s.files.hiscore.all.end(),
                                 [](const auto& v) { return v.size() == kHiscoreBytes; });
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || s.files.replay.all.size() < 2 ||
      s.files.hiscore.all.size() < 2 || !sizes || ReadFile(folder / "replay.dat") != s.files.replay.Last() ||
      ReadFile(folder / "hiscore.dat") != s.files.hiscore.Last()) {
    Fail("the driver's run without a kill did not save both files; its pad script misses the game's timings",
         kScriptMissed);
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace

int main(int argc, char** argv) {
  Shared s;
  s.options = ParseArguments(argc, argv);
  if (!fs::exists(s.options.driver)) Fail("no driver at " + s.options.driver);
  for (const char* need : {"image", "sound", "battle.dat"}) {
    if (!fs::exists(fs::path(s.options.game) / need)) Fail("no " + std::string(need) + " in " + s.options.game);
  }
  // On the disk the game's folder is on, where a write takes as long as it
  // does for a player.
  std::string root = (fs::path(s.options.game).parent_path() / "crashtest-XXXXXX").string();
  if (!mkdtemp(root.data())) Fail("cannot make a folder beside " + s.options.game, kScriptMissed);
  s.root = root;
  s.script = s.root / "pad1.dat";
  WriteFile(s.script, LittleEndian(PadScript()));
  std::vector<uint32_t> oldReplay(kReplayBytes / 4);
  for (size_t i = 0; i < oldReplay.size(); ++i) oldReplay[i] = kOldReplayMark + static_cast<uint32_t>(i);
  s.files.replay.all = {LittleEndian(oldReplay)};
  s.files.hiscore.all = {
      LittleEndian({static_cast<uint32_t>(kOldBest[0]), static_cast<uint32_t>(kOldBest[1])})};

  Calibrate(s);
  std::printf(
      "tambrel-crashtest: a run takes %.2f s and saves replay.dat %zu and hiscore.dat %zu times; the longest save, "
      "first write to done, %.0f us\n",
      s.runSeconds, s.files.replay.all.size() - 1, s.files.hiscore.all.size() - 1, s.longestWriteUs);

  std::mutex lock;
  std::mt19937 rng(s.options.seed);
  std::atomic<long> next{0};
  long killed = 0, inside = 0, broken = 0, replayNew = 0, hiscoreNew = 0, missed = 0;
  auto worker = [&] {
    for (;;) {
      const long index = next++;
      if (index >= s.options.trials) return;
      Aim aim;
      double delayUs, anytime;
      {
        std::lock_guard<std::mutex> guard(lock);
        aim = rng() % kAnytimeOneIn == 0 ? Aim::kAnytime : rng() % 2 ? Aim::kReplay : Aim::kHiscore;
        const double fraction = std::uniform_real_distribution<double>(0, 1)(rng);
        delayUs = fraction * fraction * fraction * kDelaySpan * s.longestWriteUs;
        anytime = std::uniform_real_distribution<double>(0, s.runSeconds)(rng);
      }
      const Outcome o = Trial(s, index, aim, delayUs, anytime);
      std::lock_guard<std::mutex> guard(lock);
      killed += o.killed;
      missed += !o.killed;
      inside += o.insideWrite;
      replayNew += o.replayNew;
      hiscoreNew += o.hiscoreNew;
      if (!o.broken.empty()) {
        ++broken;
        std::fprintf(stderr, "tambrel-crashtest: trial %ld: %s (kept in %s/trial-%ld)\n", index, o.broken.c_str(),
                     s.root.c_str(), index);
      }
    }
  };
  std::vector<std::thread> jobs;
  for (int j = 0; j < s.options.jobs; ++j) jobs.emplace_back(worker);
  for (std::thread& t : jobs) t.join();

  std::printf(
      "tambrel-crashtest: %ld trials (seed %u): %ld killed, %ld of them while a file was being written, %ld ran to "
      "the end; replay.dat new after %ld, hiscore.dat new after %ld; %s\n",
      s.options.trials, s.options.seed, killed, inside, missed, replayNew, hiscoreNew,
      broken ? "SOME FILES WERE TORN" : "every file whole, old or new");
  if (!broken) {
    std::error_code ignored;
    fs::remove_all(s.root, ignored);
  }
  return broken ? kBroken : 0;
}
