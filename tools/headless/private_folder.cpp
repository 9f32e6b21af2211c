#include "tools/headless/private_folder.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "game/datafile.h"
#include "game/pads.h"
#include "platform/kit.h"
#include "tools/headless/options.h"

namespace {

namespace fs = std::filesystem;

// As many times as the folder is emptied before its removal is given up.
constexpr int kRemoveTries = 100;

// The private folder's name, and the lock that keeps the signal thread from
// finding it half made or removing it while the driver does. Never
// destroyed: that thread may need it while the program's objects are.
struct Folder {
  std::mutex lock;
  std::string name;
};

Folder& PrivateFolder() {
  static Folder* const folder = new Folder;
  return *folder;
}

// remove_all takes a link away without going into what it names, so the
// game folder's pictures and sounds stay where they are. A save may put its
// temporary file in the folder while it is being emptied, and it is then
// not empty; once it is gone nothing more can be made in it. The caller
// holds the folder's lock.
void RemoveHeld(Folder& folder) {
  if (folder.name.empty()) return;
  std::error_code error;
  for (int tries = 0; tries < kRemoveTries; ++tries) {
    fs::remove_all(folder.name, error);
    if (!error) break;
  }
  if (error) {
    std::fprintf(stderr, "tambrel-headless: cannot remove %s: %s\n", folder.name.c_str(), error.message().c_str());
  }
  folder.name.clear();
}

void RemovePrivateFolder() {
  Folder& folder = PrivateFolder();
  const std::lock_guard hold(folder.lock);
  RemoveHeld(folder);
}

// Makes the folder from a mkdtemp pattern and names it for removal in one
// step, so that a signal finds either no folder or its name.
bool MakePrivateFolder(std::string& pattern) {
  Folder& folder = PrivateFolder();
  const std::lock_guard hold(folder.lock);
  if (!mkdtemp(pattern.data())) return false;
  folder.name = pattern;
  return true;
}

[[noreturn]] void CannotMake(const std::string& what) {
  RemovePrivateFolder();
  Fail("cannot make the private game folder: " + what);
}

void CopyDataFile(const std::string& from, const std::string& to) {
  std::vector<uint32_t> words(kReplayWords);
  const long read = ReadWordFile(from.c_str(), words.data(), words.size());
  // A file the game could not read is as good as missing to it.
  if (read < 0) return;
  if (!SaveWordFile(to.c_str(), words.data(), static_cast<size_t>(read))) CannotMake("cannot copy " + from);
}

}  // namespace

void EnterPrivateGameFolder() {
  // Taken before the game folder is entered, as a relative TMPDIR names a
  // folder from where the driver was started.
  const char* tmp = std::getenv("TMPDIR");
  std::error_code error;
  const fs::path base = fs::absolute(tmp && *tmp ? tmp : "/tmp", error);
  if (error) CannotMake(std::string("cannot tell where TMPDIR ") + tmp + " is: " + error.message());
  // When none is found the run plays blind, as the game would.
  std::string found;
  if (EnterGameFolder() == 0) {
    char path[PATH_MAX];
    if (getcwd(path, sizeof path)) found = path;
  }
  std::string name = (base / "tambrel-headless-XXXXXX").string();
  if (!MakePrivateFolder(name)) CannotMake("cannot make a folder in " + base.string() + ": " + std::strerror(errno));
  std::atexit(RemovePrivateFolder);
  if (!found.empty()) {
    for (const char* folder : kAssetFolders) {
      const std::string target = found + "/" + folder;
      if (symlink(target.c_str(), (name + "/" + folder).c_str()) != 0) {
        CannotMake("cannot link to " + target + ": " + std::strerror(errno));
      }
    }
    // Copied so that the run reads what it would read there; the longest is
    // a recording of kReplayWords words.
    for (const char* file : kDataFiles) CopyDataFile(found + "/" + file, name + "/" + file);
  }
  if (chdir(name.c_str()) != 0) CannotMake("cannot enter " + name + ": " + std::strerror(errno));
}

// Removing a folder takes more than a signal handler may safely do: it
// allocates and formats, and a handler may have stopped any of the driver's
// threads (the game's, the music timer's, SDL's) in the middle of the same.
// So the three signals are blocked before any other thread exists, and every
// later thread inherits that, and one thread of their own takes them with
// sigwait. It removes the folder with ordinary code, then gives the signal
// back its default action, unblocks it for itself alone and raises it again:
// the driver ends as that signal would have ended it (the shell sees 128 +
// its number). A signal ignored when the driver started (as in a background
// job of a script) stays ignored.
void EndOnStopSignals() {
  sigset_t stops;
  sigemptyset(&stops);
  bool any = false;
  for (int stop : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action;
    if (sigaction(stop, nullptr, &action) == 0 && action.sa_handler != SIG_IGN) {
      sigaddset(&stops, stop);
      any = true;
    }
  }
  if (!any || pthread_sigmask(SIG_BLOCK, &stops, nullptr) != 0) return;
  try {
    std::thread([stops] {
      int caught = 0;
      if (sigwait(&stops, &caught) != 0) return;
      // Held until the signal ends the driver: a driver ending meanwhile on
      // another thread waits at the folder's removal, so the signal's end
      // is the one seen.
      Folder& folder = PrivateFolder();
      folder.lock.lock();
      RemoveHeld(folder);
      std::signal(caught, SIG_DFL);
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, caught);
      pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
      std::raise(caught);
      _exit(128 + caught);  // not reached: the signal ends the driver
    }).detach();
  } catch (const std::system_error&) {
    // With no thread to take them, the signals end the driver as before.
    pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
  }
}
