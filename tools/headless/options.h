// The headless driver's command line: what a run plays and what it keeps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kBadArguments = 2;
// Some output (state lines, a screenshot, the sound) was lost. The game
// itself only ever returns 0, or 255 when the kit cannot start.
constexpr int kOutputFailed = 3;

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

// Reads the command line. Every path is made absolute against the folder
// the driver was started in. A bad argument is named on stderr with the
// usage, and the driver exits with kBadArguments; --help prints the usage
// and exits with 0. Nothing is opened: which file an output is can only be
// told once it is opened where the run plays (Outputs::Open).
Options ParseArguments(int argc, char** argv);

enum class OutputKind { kState, kSound, kScreenshot };

// One output of the run, as messages name it.
struct NamedOutput {
  OutputKind kind = OutputKind::kState;
  long frame = 0;  // a screenshot's; 0 for the others
  std::string path;
  std::string name;  // the option and the path: "--screenshot 30:/tmp/x.png"
};

// Every output the command line asks for, in the order they are opened:
// the state lines, the sound, the screenshots.
std::vector<NamedOutput> NamedOutputs(const Options& options);

// Names what stops the run from starting, with the usage, and exits with
// kBadArguments.
[[noreturn]] void Fail(const std::string& message);

// The words of a pad script the run can use: one for each frame up to the
// last the run may play, never more than the file holds.
std::vector<uint32_t> ReadPadScript(const std::string& path, const Options& options);
