#include "tools/headless/outputs.h"

#include <cerrno>
#include <cstring>

#include "tools/headless/state.h"

void Outputs::Lost(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "tambrel-headless: cannot write %s: %s\n", path.c_str(), reason.c_str());
  failed_ = true;
}

void Outputs::Lost(const std::string& path, const headless::OutputStatus& status) {
  std::string reason = std::strerror(status.error);
  if (status.fate) reason += std::string("; ") + status.fate;
  Lost(path, reason);
}

void Outputs::StateLost() { Lost(options_.statePath, std::strerror(stateError_)); }

void Outputs::Open() {
  if (!options_.statePath.empty()) {
    errno = 0;
    state_ = std::fopen(options_.statePath.c_str(), "w");
    if (!state_) {
      stateError_ = headless::LastWriteError();
      StateLost();
    }
  }
  if (!options_.audioPath.empty()) {
    const headless::OutputStatus sound = headless::StartWav(options_.audioPath);
    if (!sound) Lost(options_.audioPath, sound);
  }
}

void Outputs::EndFrame(long frame) {
  lastFrame_ = frame;
  // Lines after a lost one would leave a gap a reader cannot see.
  if (state_ && stateError_ == 0) {
    {
      JsonLine line(state_, &stateError_);
      WriteGameState(line);
    }
    if (stateError_ != 0) StateLost();
  }
  for (const Screenshot& shot : options_.screenshots) {
    if (shot.frame != frame) continue;
    const headless::OutputStatus saved = headless::SavePng(shot.path);
    if (!saved) Lost(shot.path, saved);
  }
}

void Outputs::CloseState() {
  if (!state_) return;
  const bool lineLost = stateError_ != 0;
  errno = 0;
  if (!lineLost && std::fflush(state_) != 0) stateError_ = headless::LastWriteError();
  errno = 0;
  if (std::fclose(state_) != 0 && stateError_ == 0) stateError_ = headless::LastWriteError();
  state_ = nullptr;
  if (!lineLost && stateError_ != 0) StateLost();
}

void Outputs::Close() {
  if (!options_.audioPath.empty()) {
    const headless::OutputStatus sound = headless::EndWav();
    if (!sound) Lost(options_.audioPath, sound);
  }
  CloseState();
  for (const Screenshot& shot : options_.screenshots) {
    if (shot.frame <= lastFrame_) continue;
    Lost(shot.path, "the run ended after frame " + std::to_string(lastFrame_) + ", before frame " +
                        std::to_string(shot.frame));
  }
}
