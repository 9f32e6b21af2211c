#include "tools/headless/outputs.h"

#include <unistd.h>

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

// A file that was there is emptied only now, when it is written from its
// start: a run refused, or a screenshot whose frame never comes, leaves it
// as it was. The stream returned owns the file; nullptr when it is lost.
FILE* Outputs::StartWriting(OutputFile& file, const char* mode) {
  errno = 0;
  FILE* stream = nullptr;
  if (!S_ISREG(file.opened.st_mode) || ftruncate(file.fd, 0) == 0) stream = fdopen(file.fd, mode);
  if (stream == nullptr) {
    Lost(file.output.path, std::strerror(headless::LastWriteError()));
    close(file.fd);
  }
  file.fd = -1;
  return stream;
}

void Outputs::Open() {
  for (const NamedOutput& output : NamedOutputs(options_)) files_.push_back(OpenOutput(output));
  CheckOutputsApart(files_);
  for (OutputFile& file : files_) {
    if (file.fd < 0) {
      Lost(file.output.path, std::strerror(file.error));
    } else if (file.output.kind == OutputKind::kState) {
      state_ = StartWriting(file, "w");
    } else if (file.output.kind == OutputKind::kSound) {
      if (FILE* sound = StartWriting(file, "wb")) headless::StartWav(sound, file.output.path);
    }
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
  for (OutputFile& file : files_) {
    if (file.output.kind != OutputKind::kScreenshot || file.output.frame != frame || file.fd < 0) continue;
    FILE* shot = StartWriting(file, "wb");
    if (shot == nullptr) continue;
    const headless::OutputStatus saved = headless::SavePng(shot, file.output.path);
    if (!saved) Lost(file.output.path, saved);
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
  for (OutputFile& file : files_) {
    // Still open: a screenshot whose frame the run did not reach. The empty
    // file opening made for it goes; one that was there stays as it was.
    if (file.fd < 0) continue;
    Lost(file.output.path, "the run ended after frame " + std::to_string(lastFrame_) + ", before frame " +
                               std::to_string(file.output.frame));
    if (!file.made.empty()) headless::DropOutputFile(file.made.c_str(), &file.opened);
    close(file.fd);
    file.fd = -1;
  }
}
