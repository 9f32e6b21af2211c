// The headless driver stopped part way through a run by SIGINT (Ctrl-C),
// SIGTERM (`timeout`, `kill`) or SIGHUP (a closed terminal): what it leaves
// and how it ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/pads.h"
#include "tests/fixture_files.h"
#include "headless_driver.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using headlessrun::Quote;
using headlessrun::ReadFile;

// Bounds that turn a driver which never gets going, or never ends once
// signalled, into a failure that says so; a sound run needs a fraction.
constexpr int kStartMs = 30'000;
constexpr int kEndMs = 20'000;

// Starts the shell command with the three signals at their default action
// and unblocked, whatever the test itself was started with (a background
// job of a script has SIGINT ignored), stdout into out and stderr into err.
pid_t Start(const std::string& command, int out, const fs::path& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t stops, none;
  sigemptyset(&stops);
  for (int stop : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, stop);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &stops);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  const int error = posix_spawn(&pid, argv[0], &actions, &attributes, const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

// Reads from in until a whole line has come, or the time is up.
bool AwaitLine(int in, int ms) {
  char buffer[4096];
  for (int waited = 0; waited < ms; waited += 10) {
    pollfd ready{in, POLLIN, 0};
    if (poll(&ready, 1, 10) <= 0) continue;
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n <= 0) return false;
    if (std::memchr(buffer, '\n', static_cast<size_t>(n))) return true;
  }
  return false;
}

// The child's wait status, or -1 when it has not ended in time; it is then
// killed, so that nothing is left running.
int AwaitEnd(pid_t pid, int ms) {
  int status = 0;
  for (int waited = 0; waited < ms; waited += 10) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    usleep(10'000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

std::string Ending(int status) {
  if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
  return "exited with " + std::to_string(WEXITSTATUS(status));
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// A player's folder, the driver started there with $TMPDIR a folder of the
// test's own, and signalled once its state lines show the game running.
// The lines go into a pipe the test stops reading: once it is full the run
// is held in a frame's end, so it cannot end on its own first. The driver
// must die of that very signal, say nothing, leave $TMPDIR empty (the
// private folder, its links and copies gone) and the player's folder,
// image/ and sound/ with all they hold, as they were.
TEST(HeadlessDriverSignals, AStoppedRunRemovesItsPrivateFolderAndEndsByTheSignal) {
  struct Case {
    int signal;
    bool workdir;  // with --workdir there is no private folder to remove
  };
  const Case cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGTERM, true}};
  const fixture::ScratchFolder scratch;
  const fs::path player = scratch.path() / "player";
  const fs::path tmp = scratch.path() / "tmp";
  headlessrun::CopyGameAssets(player);
  fixture::WriteWords(player / "hiscore.dat", {1234, 5678});
  fixture::WriteWords(player / "replay.dat", std::vector<uint32_t>(kReplayWords, 0x5A000000));
  const std::vector<std::string> before = headlessrun::Listing(player);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << strsignal(c.signal) << (c.workdir ? " with --workdir" : ""));
    fs::remove_all(tmp);
    fs::create_directory(tmp);
    const std::string command = "cd " + Quote(player.string()) + " && TMPDIR=" + Quote(tmp.string()) + " exec " +
                                Quote(TAMBREL_HEADLESS) + (c.workdir ? " --workdir ." : "") +
                                " --seed 7 --frames 1000000 --state /dev/stdout";
    int lines[2];
    ASSERT_EQ(pipe2(lines, O_CLOEXEC), 0) << std::strerror(errno);
    const pid_t pid = Start(command, lines[1], scratch.path() / "err.txt");
    close(lines[1]);
    ASSERT_GT(pid, 0) << "cannot start " << command;
    const bool running = AwaitLine(lines[0], kStartMs);
    const std::vector<std::string> privateFolders = Names(tmp);
    kill(pid, c.signal);
    const int status = AwaitEnd(pid, kEndMs);
    close(lines[0]);
    ASSERT_TRUE(running) << "no state line came within " << kStartMs / 1000 << " s\n"
                         << ReadFile(scratch.path() / "err.txt");
    if (c.workdir) {
      EXPECT_TRUE(privateFolders.empty());
    } else {
      ASSERT_EQ(privateFolders.size(), 1u) << "the run plays in one private folder";
      EXPECT_EQ(privateFolders[0].rfind("tambrel-headless-", 0), 0u) << privateFolders[0];
    }
    ASSERT_NE(status, -1) << "the driver did not end within " << kEndMs / 1000 << " s of the signal";
    EXPECT_EQ(Ending(status), std::string("killed by ") + strsignal(c.signal));
    EXPECT_EQ(ReadFile(scratch.path() / "err.txt"), "");
    EXPECT_EQ(Names(tmp), std::vector<std::string>{}) << "left in $TMPDIR";
    EXPECT_EQ(headlessrun::Listing(player), before);
  }
}

}  // namespace
