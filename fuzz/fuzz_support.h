// What the fuzz targets share: the command line's paths taken from the
// folder a run starts in, a scratch working folder in memory (the game's
// data files have fixed relative names), the kit in headless mode, and a
// cheap hash that turns an input into the parameters of its run, so that
// the same input always runs the same way.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/headless.h"
#include "platform/kit.h"

namespace fuzz {

namespace detail {

// libFuzzer's flags (as this clang ships it) whose value is one path, or,
// for artifact_prefix, the start of one.
constexpr std::string_view kPathFlags[] = {"artifact_prefix",   "exact_artifact_path", "dict",
                                           "merge_control_file", "features_dir",        "data_flow_trace",
                                           "collect_data_flow",  "stop_file",           "mutation_graph_file"};

inline std::string FromFolder(const std::string& folder, const std::string& path) {
  return path.empty() || path[0] == '/' ? path : folder + "/" + path;
}

// seed_inputs holds a comma list of files, or @ and a file holding one. The
// names in that file are relative to the starting folder too, so its list
// is handed over itself; an empty or missing file is left for libFuzzer to
// report.
inline std::string SeedList(const std::string& folder, const std::string& value) {
  std::string list = value;
  if (!value.empty() && value[0] == '@') {
    const std::string file = FromFolder(folder, value.substr(1));
    std::ifstream in(file, std::ios::binary);
    list.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (list.empty()) return "@" + file;
  }
  std::string out;
  for (size_t begin = 0;;) {
    const size_t comma = list.find(',', begin);
    out += FromFolder(folder, list.substr(begin, comma - begin));
    if (comma == std::string::npos) return out;
    out += ',';
    begin = comma + 1;
  }
}

}  // namespace detail

// Called first in LLVMFuzzerInitialize, which libFuzzer calls before it
// reads its flags: every path on the command line (corpus folders, files to
// run, and the flags above) becomes absolute, taken from the folder the run
// started in, since the inputs play in a scratch folder. The rules are
// libFuzzer's own: only -name=value is a flag, an argument not starting
// with - is an input, one starting with -- is ignored, and nothing after a
// nonzero -ignore_remaining_args is libFuzzer's.
inline void TakePathsFromStartingFolder(int* argc, char*** argv) {
  std::error_code error;
  const std::string folder = std::filesystem::current_path(error).string();
  if (error) return;
  // libFuzzer copies the arguments right after this call; they are kept for
  // the whole run all the same, in a container that never moves them.
  static std::deque<std::string> rewritten;
  for (int i = 1; i < *argc; ++i) {
    const std::string arg = (*argv)[i];
    std::string now;
    if (arg.empty()) continue;
    if (arg[0] != '-') {
      now = detail::FromFolder(folder, arg);
    } else {
      const size_t equals = arg.find('=');
      if (arg[1] == '-' || equals == std::string::npos) continue;
      const std::string name = arg.substr(1, equals - 1);
      const std::string value = arg.substr(equals + 1);
      if (name == "ignore_remaining_args" && std::strtol(value.c_str(), nullptr, 10) != 0) break;
      if (name == "seed_inputs") {
        now = "-" + name + "=" + detail::SeedList(folder, value);
      } else if (std::find(std::begin(detail::kPathFlags), std::end(detail::kPathFlags), name) !=
                 std::end(detail::kPathFlags)) {
        now = "-" + name + "=" + detail::FromFolder(folder, value);
      } else {
        continue;
      }
    }
    if (now == arg) continue;
    (*argv)[i] = rewritten.emplace_back(std::move(now)).data();
  }
}

// Called at the start of every input; only the first call does anything.
// Not from LLVMFuzzerInitialize: the processes of libFuzzer's that only
// start others (-merge, -fork, -jobs, -minimize_crash) run no input, so
// they stay in the starting folder, where a program started by a relative
// name is found again, and their logs land. The folder goes when the run
// ends, however it ends: a finding ends libFuzzer with _Exit (or the
// sanitizers' own exit), past every exit handler, so a watcher process
// removes it once this one is gone.
inline void EnterScratchFolder() {
  static bool entered = false;
  if (entered) return;
  entered = true;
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
