#include "tools/headless/private_folder.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "game/datafile.h"
#include "game/pads.h"
#include "platform/kit.h"
#include "tools/headless/options.h"

namespace {

namespace fs = std::filesystem;

// The game's data files, copied so that the run reads what it would read
// there; the longest is a recording of kReplayWords words.
const char* const kDataFiles[] = {"hiscore.dat", "replay.dat", "battle.dat"};
const char* const kAssetFolders[] = {"image", "sound"};

std::string gPrivateFolder;

// remove_all takes a link away without going into what it names, so the
// game folder's pictures and sounds stay where they are.
void RemovePrivateFolder() {
  if (gPrivateFolder.empty()) return;
  std::error_code error;
  fs::remove_all(gPrivateFolder, error);
  if (error) {
    std::fprintf(stderr, "tambrel-headless: cannot remove %s: %s\n", gPrivateFolder.c_str(),
                 error.message().c_str());
  }
  gPrivateFolder.clear();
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
  if (!mkdtemp(name.data())) CannotMake("cannot make a folder in " + base.string() + ": " + std::strerror(errno));
  gPrivateFolder = name;
  std::atexit(RemovePrivateFolder);
  if (!found.empty()) {
    for (const char* folder : kAssetFolders) {
      const std::string target = found + "/" + folder;
      if (symlink(target.c_str(), (name + "/" + folder).c_str()) != 0) {
        CannotMake("cannot link to " + target + ": " + std::strerror(errno));
      }
    }
    for (const char* file : kDataFiles) CopyDataFile(found + "/" + file, name + "/" + file);
  }
  if (chdir(name.c_str()) != 0) CannotMake("cannot enter " + name + ": " + std::strerror(errno));
}
