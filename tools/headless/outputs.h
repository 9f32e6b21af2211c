// What a headless run keeps: its state lines, screenshots and sound. A lost
// output is named on stderr with its reason as it happens; the run goes on,
// so that the others are still made, and only the exit code tells.
#pragma once

#include <cstdio>
#include <string>

#include "platform/headless.h"
#include "tools/headless/options.h"

class Outputs {
 public:
  explicit Outputs(const Options& options) : options_(options) {}
  Outputs(const Outputs&) = delete;
  Outputs& operator=(const Outputs&) = delete;

  // Before the first frame: opens the state file and starts the sound.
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

  const Options& options_;
  FILE* state_ = nullptr;
  int stateError_ = 0;  // errno of the state file's first failure
  long lastFrame_ = 0;  // the last frame whose end was reached
  bool failed_ = false;
};
