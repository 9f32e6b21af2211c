// The headless driver: runs the real game with an offscreen picture, pads
// read from files, virtual time, and per-frame state lines, screenshots and
// captured sound for tests, benchmarks and bug reports.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/flow.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "tools/headless/options.h"
#include "tools/headless/output_file.h"
#include "tools/headless/outputs.h"
#include "tools/headless/private_folder.h"

namespace {

struct Run {
  explicit Run(const Options& o) : options(o), outputs(o) {}
  const Options& options;
  std::vector<uint32_t> pad1;
  std::vector<uint32_t> pad2;
  Outputs outputs;
};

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

void EndFrame(long frame, void* user) { static_cast<Run*>(user)->outputs.EndFrame(frame); }

}  // namespace

int main(int argc, char** argv) {
  EndOnStopSignals();
  IgnoreWriteSignals();
  const Options options = ParseArguments(argc, argv);
  // Parsing opens nothing, and the outputs' names tell which stream a name
  // reaches only while it is still closed.
  KeepStandardStreamsOpen(NamedOutputs(options));
  Run run(options);
  run.pad1 = ReadPadScript(options.pad1Path, options);
  run.pad2 = ReadPadScript(options.pad2Path, options);

  if (options.workdir.empty()) {
    EnterPrivateGameFolder();
  } else if (chdir(options.workdir.c_str()) != 0) {
    Fail("cannot enter " + options.workdir + ": " + std::strerror(errno));
  }

  headless::FrameHooks hooks;
  hooks.beginFrame = BeginFrame;
  hooks.endFrame = EndFrame;
  hooks.user = &run;
  headless::Enable(hooks);
  if (options.seeded) headless::SeedRandom(options.seed);
  run.outputs.Open();

  const int result = GameMain();

  run.outputs.Close();
  headless::Disable();
  // The game's own failure is the first thing to fix, so it wins.
  const int status = result == -1 ? 255 : result & 0xff;
  return status == 0 && run.outputs.failed() ? kOutputFailed : status;
}
