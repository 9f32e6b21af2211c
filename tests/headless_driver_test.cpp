// The headless driver binary: its options, its state lines, screenshots and
// sound, and its exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/pads.h"
#include "tests/fixture_files.h"
#include "tools/headless/state.h"
#include "game_run.h"
#include "headless_driver.h"

namespace {

using gamerun::GameFolder;
using headlessrun::Launch;
using headlessrun::ReadFile;
using headlessrun::ReadStateLines;
using headlessrun::RunDriver;
using headlessrun::StateLine;
namespace fs = std::filesystem;

// Every run works in a temporary game folder (the data files the game may
// write stay out of the real one).
class HeadlessDriver : public testing::Test {
 protected:
  GameFolder folder_;
  std::string Path(const std::string& name) const { return (folder_.path() / name).string(); }
  std::vector<std::string> Base() const { return {"--workdir", folder_.path().string(), "--seed", "7"}; }
  static std::vector<std::string> With(std::vector<std::string> base, const std::vector<std::string>& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
  }
};

TEST_F(HeadlessDriver, BadArgumentsAreNamedWithTheUsageAndExitTwo) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"--frames"}, "missing value after --frames"},
      {{"--seed", "7", "--state"}, "missing value after --state"},
      {{"--frames", "ten"}, "--frames needs a count"},
      {{"--frames", "-1"}, "--frames needs a count"},
      {{"--frames", "5x"}, "--frames needs a count"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"--bogus", "1"}, "unknown option --bogus"},
      {{"frames", "5"}, "unknown option frames"},
      {{"--escape-at", "0"}, "--escape-at needs a frame number"},
      {{"--close-at", ""}, "--close-at needs a frame number"},
      {{"--seed", "-3"}, "--seed needs a number"},
      {{"--seed", "4294967296"}, "--seed needs a number"},
      {{"--screenshot", "shot.png"}, "--screenshot needs K:FILE"},
      {{"--screenshot", "3:"}, "--screenshot needs K:FILE"},
      {{"--screenshot", "0:shot.png"}, "--screenshot needs a frame number"},
      {{"--pad1", "no-such-pad-file"}, "cannot read pad file"},
      {{"--pad2", "no-such-pad-file"}, "cannot read pad file"},
      {{"--workdir", "no-such-folder"}, "cannot enter no-such-folder"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.arguments) shown += a + " ";
    SCOPED_TRACE(shown);
    const Launch launch = RunDriver(c.arguments);
    EXPECT_EQ(launch.exitCode, 2);
    const std::string firstLine = launch.err.substr(0, launch.err.find('\n'));
    EXPECT_EQ(firstLine.rfind("tambrel-headless: " + c.message, 0), 0u) << launch.err;
    EXPECT_NE(launch.err.find("usage:"), std::string::npos) << launch.err;
  }
}

// Every run asks for all three outputs; a case sends one of them where it
// cannot be written. The lost one is named with its reason, the exit code
// says so, and the other two are still made in full.
TEST_F(HeadlessDriver, ALostOutputIsNamedAndExitsThreeWhileTheRunGoesOn) {
  enum Output { kNone, kState, kShot, kSound };
  struct Case {
    const char* name;
    Output lost;
    std::string path;
    int error;
    const char* frames;
    std::string fate;  // what the message says became of the file
  };
  const std::string missing = Path("no-such-folder/out");
  const std::string device = "; not a regular file, left as it is";
  const Case cases[] = {
      {"all written", kNone, "", 0, "5", ""},
      {"state in a missing folder", kState, missing, ENOENT, "5", ""},
      {"screenshot in a missing folder", kShot, missing, ENOENT, "5", ""},
      {"sound in a missing folder", kSound, missing, ENOENT, "5", ""},
      // Five lines overrun the stream's buffer, so a line is lost mid-run;
      // one line only meets the full disk when the file is flushed at the end.
      {"state on a full disk", kState, "/dev/full", ENOSPC, "5", ""},
      {"one state line on a full disk", kState, "/dev/full", ENOSPC, "1", ""},
      {"screenshot on a full disk", kShot, "/dev/full", ENOSPC, "5", device},
      {"sound on a full disk", kSound, "/dev/full", ENOSPC, "5", device},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"state.jsonl", "shot.png", "run.wav"}) fs::remove(Path(name));
    const std::string state = c.lost == kState ? c.path : Path("state.jsonl");
    const std::string shot = c.lost == kShot ? c.path : Path("shot.png");
    const std::string sound = c.lost == kSound ? c.path : Path("run.wav");
    const Launch launch = RunDriver(With(Base(), {"--frames", c.frames, "--state", state, "--screenshot",
                                                  "1:" + shot, "--audio", sound}));
    if (c.lost == kNone) {
      EXPECT_EQ(launch.exitCode, 0);
      EXPECT_EQ(launch.err, "");
    } else {
      EXPECT_EQ(launch.exitCode, 3);
      EXPECT_EQ(launch.err,
                "tambrel-headless: cannot write " + c.path + ": " + std::strerror(c.error) + c.fate + "\n");
    }
    if (c.lost != kState) {
      EXPECT_EQ(ReadStateLines(state).size(), std::stoul(c.frames));
    }
    if (c.lost != kShot) {
      EXPECT_EQ(ReadFile(shot).substr(0, 4), "\x89PNG");
    }
    if (c.lost != kSound) {
      EXPECT_EQ(ReadFile(sound).substr(0, 4), "RIFF");
    }
  }
  EXPECT_TRUE(fs::is_character_file("/dev/full")) << "a device written to is never removed";
}

// Under a file size limit every output is cut short: the picture and the
// sound are removed, the state file keeps what reached it. The driver itself
// keeps the limit's signal from ending it.
TEST_F(HeadlessDriver, OutputsCutShortAreRemovedButTheStateIsKept) {
  const Launch launch =
      RunDriver(With(Base(), {"--frames", "5", "--state", Path("state.jsonl"), "--screenshot",
                              "3:" + Path("shot.png"), "--audio", Path("run.wav")}),
                "ulimit -f 2");
  EXPECT_EQ(launch.exitCode, 3);
  for (const char* name : {"state.jsonl", "shot.png", "run.wav"}) {
    EXPECT_NE(launch.err.find("cannot write " + Path(name) + ": " + std::strerror(EFBIG)), std::string::npos)
        << launch.err;
  }
  for (const char* name : {"shot.png", "run.wav"}) {
    EXPECT_NE(launch.err.find(Path(name) + ": " + std::strerror(EFBIG) + "; the part written was removed\n"),
              std::string::npos)
        << launch.err;
  }
  EXPECT_FALSE(fs::exists(Path("shot.png")));
  EXPECT_FALSE(fs::exists(Path("run.wav")));
  EXPECT_GT(ReadFile(Path("state.jsonl")).size(), 0u);
}

TEST_F(HeadlessDriver, WritesOneStateLinePerFrameWithTheFlowFieldsFirst) {
  fixture::WriteWords(Path("pad1.bin"), {0, kPadStart, 0, kPadRight});
  fixture::WriteWords(Path("pad2.bin"), {kPadB, kPadC, kPadButton3});
  const Launch launch = RunDriver(With(Base(), {"--frames", "6", "--state", Path("state.jsonl"), "--pad1",
                                                Path("pad1.bin"), "--pad2", Path("pad2.bin")}));
  EXPECT_EQ(launch.exitCode, 0) << launch.err;
  const std::vector<StateLine> lines = ReadStateLines(Path("state.jsonl"));
  ASSERT_EQ(lines.size(), 6u);
  const std::vector<std::string> flow = {"frame",      "CurrentScreen", "CurrentMode", "FadeActive",
                                         "FadeTicks",  "NoiseTicks",    "NoiseFrame",  "MenuCursor",
                                         "Pad1Now",    "DjNow",         "ReplayCursor"};
  for (size_t k = 0; k < lines.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "line " << k + 1);
    ASSERT_GE(lines[k].names.size(), flow.size());
    EXPECT_TRUE(std::equal(flow.begin(), flow.end(), lines[k].names.begin()));
    EXPECT_GT(lines[k].names.size(), flow.size()) << "the match and music fields follow";
    EXPECT_EQ(lines[k]["frame"], static_cast<long long>(k + 1));
  }
  // Frame k holds word k-1 of each pad file, and 0 past its end.
  const long long pad1[] = {0, kPadStart, 0, kPadRight, 0, 0};
  const long long dj[] = {kPadB, kPadC, kPadButton3, 0, 0, 0};
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(lines[k]["Pad1Now"], pad1[k]) << "frame " << k + 1;
    EXPECT_EQ(lines[k]["DjNow"], dj[k]) << "frame " << k + 1;
  }
  // Written after the frame's work: the press of frame 2 shows the menu
  // there, and the cursor press of frame 4 has moved the cursor.
  EXPECT_EQ(lines[0]["CurrentScreen"], kScreenTitle);
  EXPECT_EQ(lines[1]["CurrentScreen"], kScreenMenu);
  EXPECT_EQ(lines[2]["MenuCursor"], 0);
  EXPECT_EQ(lines[3]["MenuCursor"], 1);
}

TEST_F(HeadlessDriver, WaysOutEndTheRunWithoutALineForTheExitFrame) {
  struct Case {
    std::vector<std::string> arguments;
    size_t lines;
  };
  // Title press in frame 1; five cursor presses; a confirm on gameend in frame 12.
  fixture::WriteWords(Path("gameend.bin"), {kPadStart, 0, kPadRight, 0, kPadRight, 0, kPadRight, 0, kPadRight, 0,
                                     kPadRight, kPadA});
  const Case cases[] = {
      {{"--frames", "0"}, 0},
      {{"--frames", "4"}, 4},
      {{"--escape-at", "5"}, 4},
      {{"--close-at", "5"}, 4},
      {{"--frames", "20", "--escape-at", "3"}, 2},
      {{"--frames", "20", "--close-at", "1"}, 0},
      {{"--frames", "3", "--escape-at", "9"}, 3},
      {{"--frames", "30", "--pad1", Path("gameend.bin")}, 11},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.arguments) shown += a + " ";
    SCOPED_TRACE(shown);
    fs::remove(Path("state.jsonl"));
    const Launch launch = RunDriver(With(With(Base(), {"--state", Path("state.jsonl")}), c.arguments));
    EXPECT_EQ(launch.exitCode, 0) << launch.err;
    const std::vector<StateLine> lines = ReadStateLines(Path("state.jsonl"));
    EXPECT_EQ(lines.size(), c.lines);
    for (size_t k = 0; k < lines.size(); ++k) EXPECT_EQ(lines[k]["frame"], static_cast<long long>(k + 1));
  }
}

TEST_F(HeadlessDriver, ScreenshotsAndSoundAreSaved) {
  const Launch launch =
      RunDriver(With(Base(), {"--frames", "4", "--screenshot", "2:" + Path("a.png"), "--screenshot",
                              "2:" + Path("b.png"), "--screenshot", "4:" + Path("c.png"), "--audio",
                              Path("run.wav")}));
  EXPECT_EQ(launch.exitCode, 0) << launch.err;
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    const std::string png = ReadFile(Path(name));
    ASSERT_GT(png.size(), 8u) << name;
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << name;
  }
  EXPECT_EQ(ReadFile(Path("a.png")), ReadFile(Path("b.png")));
  EXPECT_NE(ReadFile(Path("a.png")), ReadFile(Path("c.png"))) << "the stars move between frames 2 and 4";
  // The sound of four frames of 1/60 s, and a header that says so.
  const std::string wav = ReadFile(Path("run.wav"));
  ASSERT_EQ(wav.size(), 44u + 4 * 735 * 4);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 4), "WAVE");
  EXPECT_EQ(wav.substr(40, 4), std::string("\xf0\x2d\x00\x00", 4)) << "4 * 735 * 4 = 11760 bytes of samples";
}

TEST_F(HeadlessDriver, TheSeedDecidesTheRun) {
  auto shot = [this](const std::string& seed, const std::string& name) {
    const Launch launch = RunDriver({"--workdir", folder_.path().string(), "--seed", seed, "--frames", "3",
                                     "--screenshot", "3:" + Path(name)});
    EXPECT_EQ(launch.exitCode, 0) << launch.err;
    return ReadFile(Path(name));
  };
  const std::string first = shot("11", "first.png");
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(shot("11", "again.png"), first);
  EXPECT_NE(shot("12", "other.png"), first) << "the stars come from the seed";
}

TEST_F(HeadlessDriver, WithoutAWorkdirItLooksForTheGameFolderAsTheGameDoes) {
  // Title frames only: nothing is written into the real game folder.
  auto shot = [this](const std::vector<std::string>& workdir, const std::string& name) {
    const Launch launch = RunDriver(With(workdir, {"--seed", "5", "--frames", "2", "--screenshot", "2:" + Path(name)}));
    EXPECT_EQ(launch.exitCode, 0) << launch.err;
    return ReadFile(Path(name));
  };
  const std::string gameFolder = (fs::path(TAMBREL_HEADLESS).parent_path() / "game").string();
  const std::string inGameFolder = shot({"--workdir", gameFolder}, "game.png");
  const fs::path empty = folder_.path() / "empty";
  fs::create_directory(empty);
  const std::string blind = shot({"--workdir", empty.string()}, "empty.png");
  ASSERT_FALSE(blind == inGameFolder) << "the title picture is missing there";

  // Started where there are no game files: the game folder beside it.
  fs::current_path(empty);
  EXPECT_TRUE(shot({}, "from-empty.png") == inGameFolder) << "not the picture of the game folder";
  // Started in a folder with image/ and sound/ of its own: that folder,
  // whatever they hold.
  const fs::path other = folder_.path() / "other";
  fs::create_directories(other / "image");
  fs::create_directories(other / "sound");
  fs::current_path(other);
  EXPECT_TRUE(shot({}, "from-other.png") == blind) << "not the picture of the folder it started in";
  fs::current_path(folder_.path());
}

TEST_F(HeadlessDriver, RelativePathsAreTakenFromWhereItWasStarted) {
  const fs::path work = folder_.path() / "work";
  fs::create_directory(work);
  fs::create_directory_symlink(folder_.path() / "image", work / "image");
  fixture::WriteWords(Path("pad1.bin"), {kPadStart});
  const Launch launch = RunDriver({"--workdir", "work", "--frames", "2", "--pad1", "pad1.bin", "--state",
                                   "state.jsonl", "--screenshot", "1:shot.png"});
  EXPECT_EQ(launch.exitCode, 0) << launch.err;
  const std::vector<StateLine> lines = ReadStateLines(Path("state.jsonl"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["Pad1Now"], kPadStart);
  EXPECT_TRUE(fs::exists(Path("shot.png")));
  EXPECT_FALSE(fs::exists(work / "state.jsonl"));
}

// Each way a run can go wrong, as a user would start it from a shell: where
// it ends (no signal, no silent success), what it says and what it leaves.
// Each row runs in a folder of its own, where $G names the game folder, $W
// gives --workdir "$G" --seed 7, and `setup` runs in the driver's own shell
// first. `after` is a shell test of what is left, run in the row's folder.
// A run that would not end is stopped after `seconds` (status 124): two
// minutes, or a few where a row guards against a run that never ends.
TEST_F(HeadlessDriver, EveryWayARunCanGoWrongEndsAsItSays) {
  struct Case {
    const char* what;
    std::string setup;
    std::string arguments;
    std::string output;  // where the driver's stdout goes
    int status;
    std::string message;  // part of stderr; empty: nothing is said
    std::string after;
    int seconds = 120;
  };
  const std::string removed = ": File too large; the part written was removed";
  const std::string link = ": File too large; a link: neither it nor the file it names was removed";
  const std::string at = (folder_.path() / "row").string() + "/";
  const std::string kept = "[ \"$(cat X)\" = kept ]";
  const Case cases[] = {
      {"state lines into a pipe closed early", "", "$W --frames 2000 --state /dev/stdout", "| head -c 100 >/dev/null",
       3, "cannot write /dev/stdout: Broken pipe", "[ -L /dev/stdout ]"},
      {"a screenshot past the file-size limit", "ulimit -f 1", "$W --frames 5 --screenshot 5:big.png", ">/dev/null", 3,
       "big.png" + removed, "[ ! -e big.png ]"},
      {"a screenshot with no room at all", "ulimit -f 0", "$W --frames 2 --screenshot 1:shot.png", ">/dev/null", 3,
       "", "[ ! -e shot.png ]"},
      {"a screenshot through a link, cut short", "ln -s target.png link.png && ulimit -f 1",
       "$W --frames 1 --screenshot 1:link.png", ">/dev/null", 3, "link.png" + link,
       "[ -L link.png ] && [ -f target.png ]"},
      // As /dev/stdout is, but the row's own: a fault here must not take
      // the machine's /dev/stdout with it.
      {"a screenshot to a link to stdout, a file, cut short", "ln -s /proc/self/fd/1 stdout && ulimit -f 1",
       "$W --frames 1 --screenshot 1:stdout", ">out.png", 3, "stdout" + link, "[ -L stdout ] && [ -f out.png ]"},
      {"a screenshot past --frames", "", "$W --frames 10 --screenshot 20:x.png", ">/dev/null", 2,
       "x.png lies past --frames 10", "[ ! -e x.png ]"},
      {"a screenshot after the run's Escape", "", "$W --escape-at 3 --screenshot 5:x.png", ">/dev/null", 3,
       "x.png: the run ended after frame 2, before frame 5", "[ ! -e x.png ]"},
      {"a file kept for a screenshot after the run's Escape", "echo kept >X", "$W --escape-at 3 --screenshot 5:X",
       ">/dev/null", 3, "X: the run ended after frame 2, before frame 5", kept},
      {"the sound of a run longer than 900 s", "", "$W --frames 60000 --audio long.wav", ">/dev/null", 0, "",
       "[ $(stat -c %s long.wav) -eq $((44 + 60000 * 735 * 4)) ] && rm long.wav"},
      {"the sound of a run longer than a WAV holds", "", "$W --frames 1460874 --audio long.wav", ">/dev/null", 2,
       "--audio cannot hold 1460874 frames", "[ ! -e long.wav ]"},
      {"the sound past the file-size limit", "ulimit -f 8", "$W --frames 60 --audio s.wav", ">/dev/null", 3,
       "s.wav" + removed, "[ ! -e s.wav ]"},
      {"a 100 GB pad script for 5 frames", "truncate -s 100G pad.bin", "$W --frames 5 --pad1 pad.bin", ">/dev/null",
       0, "", "rm pad.bin"},
      // Refused before the run starts; without the bound the run never ends.
      {"a pad script longer than a run without --frames reads", "truncate -s 20736004 pad.bin", "$W --pad1 pad.bin",
       ">/dev/null", 2, "holds 5184001 words", "rm pad.bin", 10},
      {"a relative output from a deleted folder", "mkdir gone && cd gone && rmdir ../gone",
       "$W --frames 1 --state state.jsonl", ">/dev/null", 2, "cannot tell where state.jsonl is",
       "[ ! -e \"$G/state.jsonl\" ]"},
      // The state lines in the pipe hold the run back until the reader has
      // put another file in the sound's place; what becomes of the sound,
      // cut short by the limit, is decided at the run's end.
      {"a sound cut short whose name now holds another file", "ulimit -f 8",
       "$W --frames 2000 --state /dev/stdout --audio s.wav",
       "| { head -c 1 >/dev/null; mv s.wav gone.wav; echo other >s.wav; cat >/dev/null; }", 3,
       "s.wav: File too large; the name now holds another file, left as it is",
       "[ \"$(cat s.wav)\" = other ] && [ -f gone.wav ]"},
      // Two outputs that would write one file: refused before anything is
      // written, whichever way the two name it.
      {"state and a screenshot under one name", "", "$W --frames 40 --state X --screenshot 30:X", ">/dev/null", 2,
       "--state " + at + "X and --screenshot 30:" + at + "X name one file", "[ ! -e X ]"},
      {"state and sound as X and ./X", "echo kept >X", "$W --frames 1 --state X --audio ./X", ">/dev/null", 2,
       "--state " + at + "X and --audio " + at + "./X name one file", kept},
      {"sound and a screenshot through a link", "echo kept >X && ln -s X L",
       "$W --frames 40 --audio X --screenshot 30:L", ">/dev/null", 2,
       "--audio " + at + "X and --screenshot 30:" + at + "L name one file", kept + " && [ -L L ]"},
      {"a link to a name the other output would make", "ln -s X L", "$W --frames 1 --state L --audio X", ">/dev/null",
       2, "--state " + at + "L and --audio " + at + "X name one file", "[ ! -e X ] && [ -L L ]"},
      {"a file and its hard link", "echo kept >X && ln X H", "$W --frames 1 --state H --audio X", ">/dev/null", 2,
       "--state " + at + "H and --audio " + at + "X name one file", kept + " && [ \"$(cat H)\" = kept ]"},
      {"a name through ..", "mkdir sub", "$W --frames 1 --state X --screenshot 1:sub/../X", ">/dev/null", 2,
       "--state " + at + "X and --screenshot 1:" + at + "sub/../X name one file", "[ ! -e X ]"},
      {"two screenshots under one name", "", "$W --frames 2 --screenshot 1:X --screenshot 2:X", ">/dev/null", 2,
       "--screenshot 1:" + at + "X and --screenshot 2:" + at + "X name one file", "[ ! -e X ]"},
      {"/dev/stdout twice", "", "$W --frames 1 --state /dev/stdout --screenshot 1:/dev/stdout", "| cat >out", 2,
       "--state /dev/stdout and --screenshot 1:/dev/stdout name one file", "[ ! -s out ]"},
      // Told by the files opened, in the folder the run plays in, whatever
      // name reaches them: an open descriptor's, the working folder's.
      {"a file kept and fd 3, which it takes", "exec 3>&- && echo kept >X",
       "$W --frames 5 --state X --audio /dev/fd/3", ">/dev/null", 2,
       "--state " + at + "X and --audio /dev/fd/3 name one file", kept},
      {"a screenshot into fd 3, which the state takes", "exec 3>&-",
       "$W --frames 5 --state X --screenshot 5:/proc/self/fd/3", ">/dev/null", 2,
       "--state " + at + "X and --screenshot 5:/proc/self/fd/3 name one file", "[ ! -e X ]"},
      {"a screenshot into fd 4, which the sound takes", "exec 3>&- 4>&-",
       "$W --frames 7 --state X --audio Y --screenshot 7:/dev/fd/4", ">/dev/null", 2,
       "--audio " + at + "Y and --screenshot 7:/dev/fd/4 name one file", "[ ! -e X ] && [ ! -e Y ]"},
      {"/proc/self/cwd, taken in the working folder", "mkdir w",
       "--workdir w --frames 1 --state /proc/self/cwd/X --audio w/X", ">/dev/null", 2,
       "--state /proc/self/cwd/X and --audio " + at + "w/X name one file", "[ ! -e w/X ] && [ ! -e X ]"},
      {"/proc/thread-self/cwd, taken in the working folder", "mkdir w",
       "--workdir w --frames 1 --state /proc/thread-self/cwd/X --audio w/X", ">/dev/null", 2,
       "--state /proc/thread-self/cwd/X and --audio " + at + "w/X name one file", "[ ! -e w/X ] && [ ! -e X ]"},
      {"/dev/stdout with stdout closed", "exec >&-", "$W --frames 1 --state X --audio /dev/stdout", ">/dev/null",
       2, "--audio /dev/stdout names a standard stream that was closed", "[ ! -e X ]"},
      {"/dev/null for every output", "", "$W --frames 2 --state /dev/null --audio /dev/null --screenshot 2:/dev/null",
       ">/dev/null", 0, "", "[ -c /dev/null ]"},
      // The game's own files in the folder it plays in, which it reads or
      // writes, are no outputs: whether there, made by the output, reached
      // by a hard link, or those a private folder plays with.
      {"a hiscore.dat the game would make", "mkdir hs", "--workdir hs --frames 1 --state hs/hiscore.dat",
       ">/dev/null", 2, "--state " + at + "hs/hiscore.dat is the game's own hiscore.dat", "[ ! -e hs/hiscore.dat ]"},
      {"a hiscore.dat that is there", "mkdir hs && echo kept >X && cp X hs/hiscore.dat",
       "--workdir hs --frames 1 --state hs/hiscore.dat", ">/dev/null", 2, "is the game's own hiscore.dat",
       "cmp X hs/hiscore.dat"},
      {"a hard link to a sound", "mkdir -p g/image g/sound && echo kept >X && ln X g/sound/1b.wav",
       "--workdir g --frames 1 --audio X", ">/dev/null", 2, "--audio " + at + "X is the game's own sound/1b.wav",
       kept},
      {"a picture in a private folder's run", "mkdir -p image/font sound tmp && echo kept >X && cp X image/font/1.bmp"
       " && export TMPDIR=\"$PWD/tmp\"", "--frames 1 --screenshot 1:image/font/1.bmp", ">/dev/null", 2,
       "--screenshot 1:" + at + "image/font/1.bmp is the game's own image/font/1.bmp",
       "cmp X image/font/1.bmp && [ -z \"$(ls tmp)\" ]"},
      {"the private folder's copy of replay.dat", "mkdir -p image sound tmp && echo kept >replay.dat"
       " && export TMPDIR=\"$PWD/tmp\"", "--frames 1 --state /proc/self/cwd/replay.dat", ">/dev/null", 2,
       "--state /proc/self/cwd/replay.dat is the game's own replay.dat", "[ -z \"$(ls tmp)\" ]"},
      // `..` after a link to a folder leaves where the link leads, as the
      // system takes it: two files, both written.
      {"a .. after a link names another file", "mkdir -p a/b && ln -s a/b up",
       "$W --frames 1 --state X --audio up/../X", ">/dev/null", 0, "", "[ -s X ] && [ -s a/X ]"},
      {"no room for a private game folder", "export TMPDIR=\"$PWD/none\"", "--frames 1", ">/dev/null", 2,
       "cannot make the private game folder: cannot make a folder in " + (fs::current_path() / "row/none").string(), "[ ! -e none ]"},
  };
  const fs::path row = folder_.path() / "row";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(row);
    fs::create_directory(row);
    const std::string line = "cd " + headlessrun::Quote(row.string()) + " && G=" +
                             headlessrun::Quote(folder_.path().string()) + " && D=" +
                             headlessrun::Quote(TAMBREL_HEADLESS) + " && W='--workdir '\"$G\"' --seed 7' && { ( " +
                             (c.setup.empty() ? "" : c.setup + " && ") + "exec timeout -k 5 " +
                             std::to_string(c.seconds) + " \"$D\" " + c.arguments +
                             " ) 2>err.txt; echo $? >status.txt; } " + c.output + " && " + c.after;
    EXPECT_EQ(std::system(line.c_str()), 0) << "not left as expected: " << c.after;
    const std::string status = ReadFile(row / "status.txt");
    const std::string err = ReadFile(row / "err.txt");
    if (status == "124\n") {
      ADD_FAILURE() << "the run did not end, and was stopped after " << c.seconds << " s";
      continue;
    }
    EXPECT_EQ(status, std::to_string(c.status) + "\n") << err;
    if (c.message.empty()) {
      EXPECT_EQ(err.find("tambrel-headless: "), std::string::npos) << err;
    } else {
      EXPECT_NE(err.find(c.message), std::string::npos) << "expected: " << c.message << "\n" << err;
    }
  }
}

// Without --workdir a run plays as it would in the game folder it finds,
// and writes nothing there: a whole music_rc match, which saves its
// recording, leaves the folder as it was and no private folder behind.
TEST_F(HeadlessDriver, WithoutAWorkdirItWritesNothingIntoTheGameFolder) {
  const fs::path found = folder_.path() / "found";
  const fs::path tmp = folder_.path() / "tmp";
  fs::create_directories(tmp);
  headlessrun::CopyGameAssets(found);
  fixture::WriteWords(found / "hiscore.dat", {1234, 5678});
  fixture::WriteWords(found / "replay.dat", std::vector<uint32_t>(kReplayWords, 0x5A000000));
  const std::vector<std::string> before = headlessrun::Listing(found);

  // Space on the title, the cursor to music_rc and A; the match's 11,590
  // recorded frames; its end saves replay.dat.
  std::vector<uint32_t> pad(11700, 0);
  pad[1] = kPadStart;
  pad[2] = pad[4] = kPadRight;
  pad[6] = kPadA;
  fixture::WriteWords(Path("pad1.bin"), pad);
  const std::string line = "cd " + headlessrun::Quote(found.string()) + " && TMPDIR=" +
                           headlessrun::Quote(tmp.string()) + " " + headlessrun::Quote(TAMBREL_HEADLESS) +
                           " --seed 7 --frames 11700 --pad1 " + headlessrun::Quote(Path("pad1.bin")) +
                           " --state " + headlessrun::Quote(Path("state.jsonl"));
  ASSERT_EQ(std::system(line.c_str()), 0);

  const std::vector<StateLine> lines = ReadStateLines(Path("state.jsonl"));
  ASSERT_EQ(lines.size(), 11700u);
  EXPECT_EQ(lines[0].values.at("BestScores"), (std::vector<long long>{1234, 5678})) << "the folder's best scores";
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const StateLine& l) { return l["RecordEndFlag"] == 1; }))
      << "the recording was never ended, so never saved";
  EXPECT_EQ(headlessrun::Listing(found), before);
  EXPECT_TRUE(fs::is_empty(tmp)) << "the private folder is left behind";
}

// A state line lost by a call that leaves errno alone (a memory stream
// that is full does) is an I/O error, not whatever errno held before.
TEST(JsonLineTest, ALineLostWithoutAReasonIsAnIOError) {
  char buffer[8];
  FILE* out = fmemopen(buffer, sizeof buffer, "w");
  ASSERT_NE(out, nullptr);
  setvbuf(out, nullptr, _IONBF, 0);
  int error = 0;
  errno = ENOENT;  // as a missing picture leaves it
  {
    JsonLine line(out, &error);
    line.Int("ShipX", 123456789);
  }
  EXPECT_EQ(error, EIO) << std::strerror(error);
  std::fclose(out);
}

}  // namespace
