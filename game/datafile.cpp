#include "game/datafile.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kWordBytes = 4;
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kNewFileMode = 0666;  // less the umask, as fopen makes files

// The whole of `size` bytes, unless an error that is not an interruption
// stops it.
bool WriteAll(int fd, const unsigned char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t done = write(fd, bytes, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    size -= static_cast<size_t>(done);
  }
  return true;
}

std::vector<unsigned char> LittleEndian(const uint32_t* words, size_t count) {
  std::vector<unsigned char> bytes(count * kWordBytes);
  for (size_t i = 0; i < count; ++i) {
    for (size_t b = 0; b < kWordBytes; ++b) bytes[i * kWordBytes + b] = static_cast<unsigned char>(words[i] >> (8 * b));
  }
  return bytes;
}

// Once renamed, the new file's name lives in the folder's own data: the
// folder is flushed too, or a power cut could bring the old name back. A
// folder that cannot be flushed still holds the new file.
void FlushFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The temporary file, or -1 when none can be made beside the file that
// could take its place as it is.
int MakeTemporary(const std::string& temporary, const struct stat* old) {
  // A temporary file left by a crash is ours to replace.
  unlink(temporary.c_str());
  const mode_t mode = old ? (old->st_mode & kPermissionBits) : kNewFileMode;
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0 || !old) return fd;
  // The new file takes the old one's place with its permissions (the umask
  // had its say above) and its owner. A file shared with us by another
  // user cannot be given back to them, so it is written in place instead.
  struct stat made;
  bool same = fchmod(fd, old->st_mode & kPermissionBits) == 0 && fstat(fd, &made) == 0;
  if (same && (made.st_uid != old->st_uid || made.st_gid != old->st_gid)) {
    same = fchown(fd, old->st_uid, old->st_gid) == 0;
  }
  if (same) return fd;
  close(fd);
  unlink(temporary.c_str());
  return -1;
}

bool SaveThroughTemporary(int fd, const std::string& temporary, const std::string& path,
                          const std::vector<unsigned char>& bytes) {
  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  // The data must be on the disk before the rename makes it the real file.
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
    return false;
  }
  FlushFolderOf(path);
  return true;
}

// Not crash-proof: a crash part way leaves a mix of old and new words. The
// game's files always have the same length, so the mix is at least of the
// right size, and the first word of a small file goes in one write.
bool SaveInPlace(const char* path, bool exists, const std::vector<unsigned char>& bytes) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC | (exists ? 0 : O_CREAT), kNewFileMode);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  ok = ok && ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  return ok;
}

}  // namespace

long ReadWordFile(const char* path, uint32_t* words, size_t maxWords) {
  // Read whole before anything is taken, so that a read that fails part way
  // leaves the caller's words as they were.
  std::vector<unsigned char> bytes;
  const long got = ReadPlainFile(path, bytes, maxWords * kWordBytes, LongerFile::kTakeStart);
  if (got < 0) return got;
  const size_t count = bytes.size() / kWordBytes;
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* b = bytes.data() + i * kWordBytes;
    words[i] = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
               static_cast<uint32_t>(b[3]) << 24;
  }
  return static_cast<long>(count);
}

bool SaveWordFile(const char* path, const uint32_t* words, size_t count) {
  // A link is followed: the file it names is the one replaced.
  std::string target = path;
  struct stat old;
  if (lstat(path, &old) == 0 && S_ISLNK(old.st_mode)) {
    char* resolved = realpath(path, nullptr);
    if (!resolved) return false;
    target = resolved;
    std::free(resolved);
  }
  const bool exists = stat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return false;
  // A file its owner made read-only stays as it is, as a plain write to it
  // would fail.
  if (exists && (!S_ISREG(old.st_mode) || faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)) {
    return false;
  }

  const std::vector<unsigned char> bytes = LittleEndian(words, count);
  const std::string temporary = target + ".tmp";
  const int fd = MakeTemporary(temporary, exists ? &old : nullptr);
  if (fd >= 0) return SaveThroughTemporary(fd, temporary, target, bytes);
  // No temporary file here (a folder the game may not write to): the file
  // itself may still be writable, as it was for a plain write.
  return SaveInPlace(target.c_str(), exists, bytes);
}
