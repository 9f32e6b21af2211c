// The real game binary, where no display can be had: the kit cannot start,
// so the program must say why and give up with -1 rather than run blind.
// Before that it has found its folder, wherever it was started from.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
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

}  // namespace
