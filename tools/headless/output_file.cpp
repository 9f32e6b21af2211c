#include "tools/headless/output_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// As many links as the system follows in one name before it gives up.
constexpr int kMaxLinks = 40;

}  // namespace

OutputFile IdentifyOutput(const std::string& path) {
  struct stat found;
  if (stat(path.c_str(), &found) == 0) return {found.st_dev, found.st_ino, ""};
  // Opening a link to a missing name for writing makes that name.
  fs::path made = path;
  for (int links = 0; links < kMaxLinks; ++links) {
    std::error_code error;
    const fs::path target = fs::read_symlink(made, error);
    if (error) break;
    made = target.is_absolute() ? target : made.parent_path() / target;
  }
  // The folder is taken as the system takes it: through its links, and a
  // `..` from where they lead, not by the spelling.
  if (stat(made.parent_path().c_str(), &found) == 0) return {found.st_dev, found.st_ino, made.filename().string()};
  // No such folder: nothing can be made there, and the name is all there is.
  return {0, 0, made.lexically_normal().string()};
}
