// What the fuzz targets share: a scratch working folder in memory (the
// game's data files have fixed relative names), the kit in headless mode,
// and a cheap hash that turns an input into the parameters of its run, so
// that the same input always runs the same way.
#pragma once

#include <stdlib.h>
#include <unistd.h>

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
// is safe. The folder goes when the run ends.
inline void EnterScratchFolder() {
  static std::string folder;
  const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
  folder = std::string(base) + "/tambrel-fuzz-XXXXXX";
  if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) {
    std::perror("tambrel fuzz: scratch folder");
    std::abort();
  }
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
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
