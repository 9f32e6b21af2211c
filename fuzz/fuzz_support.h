// What the fuzz targets share: a scratch working folder in memory (the
// game's data files have fixed relative names), the kit in headless mode,
// and a cheap hash that turns an input into the parameters of its run, so
// that the same input always runs the same way.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/headless.h"
#include "platform/kit.h"

namespace fuzz {

// Called once, from LLVMFuzzerInitialize: libFuzzer reads the corpus by the
// absolute paths the fuzz script gives it, so leaving the starting folder
// is safe. The folder goes when the run ends, however it ends: a finding
// ends libFuzzer with _Exit (or the sanitizers' own exit), past every exit
// handler, so a watcher process removes it once this one is gone.
inline void EnterScratchFolder() {
  const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
  std::string folder = std::string(base) + "/tambrel-fuzz-XXXXXX";
  std::error_code error;
  const std::filesystem::path started = std::filesystem::current_path(error);
  if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) {
    std::perror("tambrel fuzz: scratch folder");
    std::abort();
  }
  int lifeline[2];
  if (pipe2(lifeline, O_CLOEXEC) != 0) {
    std::perror("tambrel fuzz: scratch folder's watcher");
    std::abort();
  }
  const pid_t watcher = fork();
  if (watcher < 0) {
    std::perror("tambrel fuzz: scratch folder's watcher");
    std::abort();
  }
  if (watcher == 0) {
    // Out of the run's session, so that an interrupt meant for the run does
    // not end the watcher first; only the run's end closes the pipe's last
    // writing end.
    setsid();
    close(lifeline[1]);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) close(fd);
    char byte;
    ssize_t got;
    do {
      got = read(lifeline[0], &byte, 1);
    } while (got < 0 && errno == EINTR);
    // Run by hand without -artifact_prefix, libFuzzer keeps a finding in
    // the working folder, this one: it goes to the folder the run began in.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      for (const char* prefix : {"crash-", "leak-", "timeout-", "oom-", "slow-unit-"}) {
        if (name.rfind(prefix, 0) == 0 && !started.empty()) {
          std::filesystem::copy_file(entry.path(), started / name, error);
        }
      }
    }
    std::filesystem::remove_all(folder, error);
    _exit(0);
  }
  close(lifeline[0]);
}

inline void StartHeadlessKit() {
  headless::Enable();
  if (KitInit() != 0) std::abort();
}

inline void WriteFile(const char* name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name, "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

inline uint32_t Hash(const uint8_t* data, size_t size) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

// A broken promise of the code under test: libFuzzer keeps the input.
[[noreturn]] inline void Violated(const char* what) {
  std::fprintf(stderr, "tambrel fuzz: %s\n", what);
  std::abort();
}

}  // namespace fuzz
