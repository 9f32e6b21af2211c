// Finding the game's folder. Every picture, sound and data file is opened by
// a fixed path relative to the working folder, so a game started from
// anywhere else would find none of them and show a black window without a
// word; it moves into its folder first, or says that it has none.
#include "platform/game_folder.h"

#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/kit.h"

namespace {

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool HoldsGameFiles(const std::string& folder) {
  if (folder.empty()) return false;
  for (const char* assets : kAssetFolders) {
    if (!IsFolder(folder + "/" + assets)) return false;
  }
  return true;
}

std::string CurrentFolder() {
  char path[PATH_MAX];
  return getcwd(path, sizeof path) ? std::string(path) : std::string(".");
}

// /proc/self/exe names the program file itself, however it was started: by
// a relative path, through PATH or through a link to it.
std::string ProgramPath() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof path)) return "";
  return std::string(path, static_cast<size_t>(length));
}

}  // namespace

namespace kitimpl {

std::string GameFolderBeside(const std::string& program) {
  const size_t slash = program.rfind('/');
  if (slash == std::string::npos) return "";
  return program.substr(0, slash + 1) + "game";
}

std::string ChooseGameFolder(const std::string& current, const std::string& beside) {
  if (HoldsGameFiles(current)) return current;
  if (HoldsGameFiles(beside)) return beside;
  return "";
}

}  // namespace kitimpl

int EnterGameFolder() {
  const std::string current = CurrentFolder();
  const std::string beside = kitimpl::GameFolderBeside(ProgramPath());
  const std::string chosen = kitimpl::ChooseGameFolder(current, beside);
  if (!chosen.empty() && (chosen == current || chdir(chosen.c_str()) == 0)) return 0;
  const std::string tried = beside.empty() ? current : current + " and " + beside;
  std::fprintf(stderr, "Tambrel: no game folder (tried %s); pictures and sounds will be missing\n",
               tried.c_str());
  return -1;
}
