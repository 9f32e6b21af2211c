// The real game binary, where no display can be had: the kit cannot start,
// so the program must say why and give up with -1 rather than run blind.
// Before that it has found its folder, wherever it was started from.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/fixture_files.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string output;  // stdout and stderr together
};

// Runs `program` from `folder` with no display to be had.
Outcome RunWithoutDisplay(const std::string& folder, const std::string& program) {
  const std::string command = "cd '" + folder +
                              "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
                              "SDL_AUDIODRIVER=dummy '" + program + "' 2>&1";
  Outcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return outcome;
  std::array<char, 256> buffer;
  while (std::fgets(buffer.data(), buffer.size(), pipe)) outcome.output += buffer.data();
  const int status = pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(GameBinary, WithoutADisplayItSaysWhyAndReturnsMinusOne) {
  const Outcome run = RunWithoutDisplay(TAMBREL_GAME_DIR, TAMBREL_GAME_BINARY);
  EXPECT_EQ(run.status, 255) << run.output;  // -1 from main
  EXPECT_NE(run.output.find("Tambrel: cannot start"), std::string::npos) << run.output;
}

// Lines of the output that speak of the game's folder.
std::string FolderLines(const std::string& output) {
  std::istringstream lines(output);
  std::string line, found;
  while (std::getline(lines, line)) {
    if (line.find("game folder") != std::string::npos) found += line + "\n";
  }
  return found;
}

TEST(GameBinary, FindsItsFolderFromAnywhereOrSaysInOneLineThatItHasNone) {
  fixture::ScratchFolder scratch;
  const fs::path elsewhere = fs::canonical(scratch.path()) / "elsewhere";
  const fs::path alone = fs::canonical(scratch.path()) / "alone";
  fs::create_directories(elsewhere);
  fs::create_directories(alone / "links");
  fs::create_symlink(TAMBREL_GAME_BINARY, alone / "links" / "tambrel");
  fs::copy_file(TAMBREL_GAME_BINARY, alone / "tambrel");

  struct Case {
    const char* what;
    fs::path program;
    std::string folderLines;
  };
  const Case cases[] = {
      {"the game started from another folder", TAMBREL_GAME_BINARY, ""},
      {"through a link placed elsewhere", alone / "links" / "tambrel", ""},
      {"a copy of the program with no game folder beside it", alone / "tambrel",
       "Tambrel: no game folder (tried " + elsewhere.string() + " and " + (alone / "game").string() +
           "); pictures and sounds will be missing\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = RunWithoutDisplay(elsewhere.string(), c.program.string());
    EXPECT_EQ(FolderLines(run.output), c.folderLines) << run.output;
    // It runs on, as far as a machine without a display lets it.
    EXPECT_EQ(run.status, 255) << run.output;
    EXPECT_NE(run.output.find("Tambrel: cannot start"), std::string::npos) << run.output;
  }
}

// The game's one write before it gives up without a display is its line on
// stderr. Sent into a pipe nobody reads, or into a file under a file-size
// limit of 0, that write must fail as a write rather than end the program
// with a signal, as the saves later in a match would.
TEST(GameBinary, AWriteTheSystemRefusesFailsAsAWriteNotASignal) {
  fixture::ScratchFolder scratch;
  const fs::path logPath = scratch.path() / "stderr.txt";
  struct Case {
    const char* what;
    bool closedPipe;  // else a regular file with the size limit at 0
  };
  const Case cases[] = {{"stderr into a pipe nobody reads", true}, {"stderr into a file under ulimit -f 0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int target = c.closedPipe ? fds[1] : open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(target, 0);
    close(fds[0]);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The dispositions a shell would give it, whatever the test runner set.
      std::signal(SIGPIPE, SIG_DFL);
      std::signal(SIGXFSZ, SIG_DFL);
      const rlimit none{0, 0};
      if (!c.closedPipe) setrlimit(RLIMIT_FSIZE, &none);
      dup2(target, STDERR_FILENO);
      dup2(target, STDOUT_FILENO);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("SDL_VIDEODRIVER");
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      if (chdir(TAMBREL_GAME_DIR) == 0) execl(TAMBREL_GAME_BINARY, TAMBREL_GAME_BINARY, nullptr);
      _exit(120);
    }
    close(fds[1]);
    if (target != fds[1]) close(target);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << "status " << status;
    if (!c.closedPipe) {
      EXPECT_EQ(fs::file_size(logPath), 0u);
    }
  }
}

}  // namespace
