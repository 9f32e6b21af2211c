#include "game/datafile.h"

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

long ReadWordFile(const char* path, uint32_t* words, size_t maxWords) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return -1;
  long count = 0;
  unsigned char bytes[4];
  while (static_cast<size_t>(count) < maxWords && std::fread(bytes, 1, 4, file) == 4) {
    words[count++] = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                     static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  }
  std::fclose(file);
  return count;
}

bool WriteWordFileAtomically(const char* path, const uint32_t* words, size_t count) {
  const std::string temporary = std::string(path) + ".tmp";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  bool ok = true;
  for (size_t i = 0; i < count && ok; ++i) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(words[i]),
                                    static_cast<unsigned char>(words[i] >> 8),
                                    static_cast<unsigned char>(words[i] >> 16),
                                    static_cast<unsigned char>(words[i] >> 24)};
    ok = std::fwrite(bytes, 1, 4, file) == 4;
  }
  ok = std::fflush(file) == 0 && ok;
  // The data must be on the disk before the rename makes it the real file.
  ok = ok && fsync(fileno(file)) == 0;
  ok = std::fclose(file) == 0 && ok;
  if (ok) ok = std::rename(temporary.c_str(), path) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}
