#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/assetgen/assetgen.h"

namespace assetgen {

namespace {

// Writes the bytes to a fresh temporary file beside path, flushed to the
// disk when asked; returns its name, or "" on failure (nothing is left
// behind then).
std::string WriteTemporary(const std::string& path, const std::vector<uint8_t>& bytes, bool flush) {
  std::string temp = path + ".tmp." + std::to_string(getpid());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return "";
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bool ok = done == bytes.size() && (!flush || fsync(fd) == 0);
  ok = close(fd) == 0 && ok;
  if (!ok) {
    unlink(temp.c_str());
    return "";
  }
  return temp;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, bool flush) {
  std::string temp = WriteTemporary(path, bytes, flush);
  if (temp.empty()) return false;
  if (rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

bool WriteFileIfMissing(const std::string& path, const std::vector<uint8_t>& bytes) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return true;
  std::string temp = WriteTemporary(path, bytes, true);
  if (temp.empty()) return false;
  // link() refuses to replace an existing name, so a file that a running
  // game wrote in the meantime is kept as well.
  int rc = link(temp.c_str(), path.c_str());
  int err = errno;
  unlink(temp.c_str());
  return rc == 0 || err == EEXIST;
}

bool MakeDirectories(const std::string& path) {
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace assetgen
