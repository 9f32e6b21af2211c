// Reading the files the game is given: plain files only, opened without
// blocking.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/kit.h"

namespace {

// Fresh memory costs a page fault for every 4 KiB page first touched, and
// on a virtual machine a fault can cost tens of microseconds: reading a
// 64 MiB sound spent 0.3 s faulting and a few milliseconds copying. Huge
// pages need 512 times fewer faults. Only the whole huge pages inside the
// buffer are advised; where the system has none to give, nothing changes.
void AdviseHugePages(std::vector<uint8_t>& bytes) {
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  const uintptr_t start = reinterpret_cast<uintptr_t>(bytes.data());
  const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (start + bytes.capacity()) & ~(kHugePage - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

// Reads until the end of the file or `limit` bytes; false on an I/O error.
// The file's size at opening is only a hint: it may grow or shrink since.
bool ReadUpTo(int fd, size_t sizeHint, size_t limit, std::vector<uint8_t>& bytes) {
  constexpr size_t kFirstGrowth = 4096;
  // One byte more sees a longer file.
  bytes.reserve(std::min(sizeHint + 1, limit));
  AdviseHugePages(bytes);
  bytes.resize(std::min(sizeHint + 1, limit));
  size_t got = 0;
  while (got < limit) {
    if (got == bytes.size()) bytes.resize(std::min(limit, bytes.size() * 2 + kFirstGrowth));
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return true;
}

// A plain file is read blocking: a network or FUSE file system that honours
// O_NONBLOCK could otherwise answer a read with EAGAIN.
bool ClearNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

long ReadPlainFile(const char* path, std::vector<uint8_t>& bytes, size_t maxBytes, LongerFile longer) {
  bytes.clear();
  if (path == nullptr || path[0] == '\0') return kFileMissing;
  // Without O_NONBLOCK, opening a pipe waits for a writer, for ever if none
  // comes; with it the open returns at once and fstat tells what it is.
  // O_NOCTTY: a terminal opened here must not become the game's.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? kFileMissing : kFileUnreadable;
  struct stat st;
  long result = kFileUnreadable;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ClearNonBlocking(fd)) {
    const size_t size = static_cast<size_t>(st.st_size);
    const bool refuseLonger = longer == LongerFile::kRefuse;
    // A file already longer than allowed is refused unread. One that grows
    // after the fstat is still caught by reading one byte past the limit
    // (where there is a byte past it).
    if (!(refuseLonger && size > maxBytes)) {
      const size_t limit = refuseLonger && maxBytes < SIZE_MAX ? maxBytes + 1 : maxBytes;
      const bool read = ReadUpTo(fd, size, limit, bytes);
      if (read && bytes.size() <= maxBytes) result = static_cast<long>(bytes.size());
    }
  }
  close(fd);
  if (result < 0) {
    bytes.clear();
    bytes.shrink_to_fit();
  }
  return result;
}
