#include "game/datafile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kWordBytes = 4;
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kNewFileMode = 0666;  // less the umask, as fopen makes files

// A temporary file is named <file>.<unique part>.tmp, the unique part being
// kUniqueDigits lowercase hexadecimal digits.
constexpr size_t kUniqueDigits = 24;
constexpr const char* kTemporaryEnd = ".tmp";
// Names are drawn afresh when one is taken; after this many, the folder is
// treated as one where no temporary file can be made.
constexpr int kTemporaryAttempts = 16;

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

// The folder a path is in and the name it has there.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}
std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Once renamed, the new file's name lives in the folder's own data: the
// folder is flushed too, or a power cut could bring the old name back. A
// folder that cannot be flushed still holds the new file.
void FlushFolderOf(const std::string& path) {
  const int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Whether `name` in `folder` still names the file open as fd: not removed,
// nor replaced by another file, since it was opened.
bool NamesFile(int folder, const char* name, int fd) {
  struct stat named, held;
  return fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &held) == 0 &&
         named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

uint64_t RandomBits() {
  uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) return bits;
  // Without the kernel's randomness (too soon after boot) the clock still
  // tells this process's saves apart; the exclusive creation catches a clash.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<uint64_t>(now.tv_sec) << 30 ^ static_cast<uint64_t>(now.tv_nsec);
}

// Every save has a temporary file of its own, named after the file, the
// saving process and random bits, so that saves of one file by several
// games at once never share one.
std::string TemporaryNameFor(const std::string& path) {
  char unique[kUniqueDigits + 1];
  std::snprintf(unique, sizeof unique, "%08x%016llx", static_cast<unsigned>(getpid()),
                static_cast<unsigned long long>(RandomBits()));
  return path + "." + unique + kTemporaryEnd;
}

bool IsTemporaryNameFor(const std::string& name, const std::string& fileName) {
  const size_t start = fileName.size() + 1;
  const size_t endLength = std::strlen(kTemporaryEnd);
  if (name.size() != start + kUniqueDigits + endLength || name.compare(0, fileName.size(), fileName) != 0 ||
      name[fileName.size()] != '.' || name.compare(start + kUniqueDigits, endLength, kTemporaryEnd) != 0) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<long>(start), name.begin() + static_cast<long>(start + kUniqueDigits),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// One of the folder's temporary files, removed when its save is over: a
// save holds a lock on its temporary file from its creation to its rename,
// so a file that can be locked is what a killed save left. Another game's
// live file, anything but a plain file, and every file on a file system
// without locks are left alone.
void RemoveIfLeftover(int folder, const char* name) {
  struct stat st;
  if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return;
  constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = openat(folder, name, O_RDONLY | kOpenFlags);
  if (fd < 0 && errno == EACCES) fd = openat(folder, name, O_WRONLY | kOpenFlags);  // a write-only file
  if (fd < 0) return;
  // The name must still be that of the file locked: had it been removed and
  // made again since, the new file would be another save's, under its lock.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 && NamesFile(folder, name, fd)) {
    unlinkat(folder, name, 0);
  }
  close(fd);
}

// What saves of the file killed part way left beside it. (A temporary file
// by the name an older game gave it, <file>.tmp, may be that game's save in
// progress, and is not ours to remove.)
void RemoveLeftovers(const std::string& path) {
  DIR* folder = opendir(FolderOf(path).c_str());
  if (!folder) return;
  const std::string fileName = NameOf(path);
  while (const dirent* entry = readdir(folder)) {
    if (IsTemporaryNameFor(entry->d_name, fileName)) RemoveIfLeftover(dirfd(folder), entry->d_name);
  }
  closedir(folder);
}

// The new file takes the old one's place with its permissions (the umask
// had its say at the creation) and its owner. A file shared with us by
// another user cannot be given back to them.
bool TakeOverPermissions(int fd, const struct stat& old) {
  struct stat made;
  bool same = fchmod(fd, old.st_mode & kPermissionBits) == 0 && fstat(fd, &made) == 0;
  if (same && (made.st_uid != old.st_uid || made.st_gid != old.st_gid)) {
    same = fchown(fd, old.st_uid, old.st_gid) == 0;
  }
  return same;
}

// The temporary file, created, locked and named `temporary`; or -1 when none
// can be made beside the file that could take its place as it is (then the
// file is written in place).
int MakeTemporary(const std::string& path, const struct stat* old, std::string& temporary) {
  const mode_t mode = old ? (old->st_mode & kPermissionBits) : kNewFileMode;
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    temporary = TemporaryNameFor(path);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return -1;
    // The lock is held until the rename. Where the file system has no locks
    // the save goes on without: no game removes a temporary file there.
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // Another game clearing leftovers may have locked the file first and
    // removed it; then it is gone and no longer this save's to rename.
    if (!NamesFile(AT_FDCWD, temporary.c_str(), fd)) {
      close(fd);
      continue;
    }
    if (!old || TakeOverPermissions(fd, *old)) return fd;
    unlink(temporary.c_str());
    close(fd);
    return -1;
  }
  return -1;
}

// The temporary file stays open, and so locked, until it has been renamed:
// only a save that is over leaves a file another game may remove.
bool SaveThroughTemporary(int fd, const std::string& temporary, const std::string& path,
                          const std::vector<unsigned char>& bytes) {
  // The data must be on the disk before the rename makes it the real file.
  const bool ok = WriteAll(fd, bytes.data(), bytes.size()) && fsync(fd) == 0 &&
                  rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  close(fd);
  if (ok) FlushFolderOf(path);
  return ok;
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
  RemoveLeftovers(target);
  std::string temporary;
  const int fd = MakeTemporary(target, exists ? &old : nullptr, temporary);
  if (fd >= 0) return SaveThroughTemporary(fd, temporary, target, bytes);
  // No temporary file here (a folder the game may not write to): the file
  // itself may still be writable, as it was for a plain write.
  return SaveInPlace(target.c_str(), exists, bytes);
}
