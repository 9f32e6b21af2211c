#include "tools/headless/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "game/datafile.h"
#include "platform/headless.h"
#include "platform/kit.h"

namespace {

namespace fs = std::filesystem;

// As many links as the system follows in one name before it gives up.
constexpr int kMaxLinks = 40;

// The one rule for "these two outputs write one file": the same file by
// device and inode, whatever names reached it. A character device (/dev/null,
// a terminal) keeps no bytes for two writers to tear, and may be named more
// than once.
bool OneFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && !S_ISCHR(a.st_mode);
}

// The name that opening path for writing would create: path itself, or,
// as opening a link to a missing name makes that name, where the links it
// ends in lead. "" when path names a file that is there (or cannot be
// looked at, which the open will then say).
std::string NameToMake(const std::string& path) {
  struct stat found;
  if (stat(path.c_str(), &found) == 0 || errno != ENOENT) return "";
  fs::path made = path;
  for (int links = 0; links < kMaxLinks; ++links) {
    std::error_code error;
    const fs::path target = fs::read_symlink(made, error);
    if (error) break;
    made = target.is_absolute() ? target : made.parent_path() / target;
  }
  return made.string();
}

// The game's own file that opened is, as the working folder holds them
// now, files the outputs' opening made included: a data file, or a picture
// or sound in its asset folders, through any link the game would follow.
// "" when it is none of them.
std::string GameFileOf(const struct stat& opened) {
  for (const char* name : kDataFiles) {
    struct stat found;
    if (stat(name, &found) == 0 && OneFile(found, opened)) return name;
  }
  std::set<std::pair<dev_t, ino_t>> walked;  // a link back up is walked once
  for (const char* folder : kAssetFolders) {
    std::error_code error;
    fs::recursive_directory_iterator it(
        folder, fs::directory_options::follow_directory_symlink | fs::directory_options::skip_permission_denied,
        error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      struct stat found;
      if (stat(it->path().c_str(), &found) != 0) continue;
      if (S_ISDIR(found.st_mode)) {
        if (!walked.insert({found.st_dev, found.st_ino}).second) it.disable_recursion_pending();
      } else if (OneFile(found, opened)) {
        return it->path().string();
      }
    }
  }
  return "";
}

[[noreturn]] void Refuse(std::vector<OutputFile>& files, const std::string& message) {
  for (const OutputFile& file : files) {
    if (!file.made.empty()) headless::DropOutputFile(file.made.c_str(), &file.opened);
  }
  Fail(message);
}

}  // namespace

void KeepStandardStreamsOpen(const std::vector<NamedOutput>& outputs) {
  std::vector<int> closed;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) closed.push_back(fd);
  }
  if (closed.empty()) return;
  // A name that reaches a closed stream names nothing until it is opened.
  std::vector<bool> missing;
  for (const NamedOutput& output : outputs) {
    struct stat found;
    missing.push_back(stat(output.path.c_str(), &found) != 0);
  }
  for (int fd : closed) {
    // The lowest free number, so fd itself: the ones below it are open.
    const int opened = open("/dev/null", O_RDWR);
    if (opened < 0) Fail(std::string("cannot open /dev/null: ") + std::strerror(errno));
    if (opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
  struct stat null;
  if (fstat(closed.front(), &null) != 0) return;
  for (size_t i = 0; i < outputs.size(); ++i) {
    struct stat found;
    if (missing[i] && stat(outputs[i].path.c_str(), &found) == 0 && found.st_dev == null.st_dev &&
        found.st_ino == null.st_ino) {
      Fail(outputs[i].name + " names a standard stream that was closed when the driver started");
    }
  }
}

OutputFile OpenOutput(const NamedOutput& output) {
  OutputFile file;
  file.output = output;
  // Made only by this open, so that a refused run removes only what it made.
  const std::string made = NameToMake(output.path);
  if (!made.empty()) {
    file.fd = open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file.fd >= 0) file.made = made;
  }
  // A file that was there, or that another made since it was looked for.
  if (file.fd < 0 && (made.empty() || errno == EEXIST)) file.fd = open(output.path.c_str(), O_WRONLY | O_CLOEXEC);
  if (file.fd < 0 || fstat(file.fd, &file.opened) != 0) {
    file.error = errno;
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
  }
  return file;
}

void CheckOutputsApart(std::vector<OutputFile>& files) {
  for (size_t i = 0; i < files.size(); ++i) {
    for (size_t j = i + 1; j < files.size(); ++j) {
      if (files[i].fd >= 0 && files[j].fd >= 0 && OneFile(files[i].opened, files[j].opened)) {
        Refuse(files, files[i].output.name + " and " + files[j].output.name + " name one file");
      }
    }
  }
  for (const OutputFile& file : files) {
    if (file.fd < 0) continue;
    const std::string game = GameFileOf(file.opened);
    if (!game.empty()) Refuse(files, file.output.name + " is the game's own " + game);
  }
}
