// What a headless run keeps: its state lines, screenshots and sound. A lost
// output is named on stderr with its reason as it happens; the run goes on,
// so that the others are still made, and only the exit code tells.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "tools/headless/options.h"
#include "tools/headless/output_file.h"

class Outputs {
 public:
  explicit Outputs(const Options& options) : options_(options) {}
  Outputs(const Outputs&) = delete;
  Outputs& operator=(const Outputs&) = delete;

  // Before the first frame, in the folder the run plays in: opens every
  // output, screenshots included, and refuses those that would write one
  // file (CheckOutputsApart); then starts the state file and the sound.
  void Open();
  // At the end of each frame, once its picture is complete.
  void EndFrame(long frame);
  // After the run: finishes the files, and names every screenshot whose
  // frame the run did not reach.
  void Close();
  bool failed() const { return failed_; }

 private:
  void Lost(const std::string& path, const std::string& reason);
  void Lost(const std::string& path, const headless::OutputStatus& status);
  void StateLost();
  void CloseState();
  FILE* StartWriting(OutputFile& file, const char* mode);

  const Options& options_;
  std::vector<OutputFile> files_;
  FILE* state_ = nullptr;
  int stateError_ = 0;  // errno of the state file's first failure
  long lastFrame_ = 0;  // the last frame whose end was reached
  bool failed_ = false;
};
