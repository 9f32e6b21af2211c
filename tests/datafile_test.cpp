// The data files' reader and writer against the file system as a player
// has it: missing, locked and unreadable files, folders the game may not
// write to, leftovers of a crash. Run as an ordinary user (see
// ordinary_user.h), so that the permissions mean what they say.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "game/datafile.h"
#include "tests/fixture_files.h"
#include "tests/ordinary_user.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kName = "data.dat";
constexpr size_t kMaxBytes = 64;

// A save's temporary file: the file's name, 24 lowercase hexadecimal digits
// and .tmp.
bool IsTemporaryName(const std::string& name) {
  const std::string start = std::string(kName) + ".";
  constexpr size_t kDigits = 24;
  if (name.size() != start.size() + kDigits + 4 || !name.starts_with(start) || !name.ends_with(".tmp")) return false;
  return name.find_first_not_of("0123456789abcdef", start.size()) == start.size() + kDigits;
}

// A plain file by a temporary's name in the folder.
bool TemporaryLeftIn(const fs::path& folder) {
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (IsTemporaryName(entry.path().filename().string()) && entry.is_regular_file() && !entry.is_symlink()) {
      return true;
    }
  }
  return false;
}

const std::vector<uint32_t> kOld = {0x11111111, 0x22222222};
const std::vector<uint32_t> kNew = {0xA1A2A3A4, 0xB1B2B3B4};

using fixture::WordBytes;

void WriteOld(const std::string& path, mode_t mode, std::vector<uint32_t> words = kOld) {
  fixture::WriteWords(path, words);
  chmod(path.c_str(), mode);
}

// What the folder held after the code ran, as the child saw it.
struct Found {
  bool answer;
  bool exists;
  bool isFolder;
  bool isLink;
  mode_t mode;  // permission bits of the file (through a link)
  size_t size;
  uint8_t bytes[kMaxBytes];
  bool temporaryLeft;  // a plain file by the temporary's name

  std::vector<uint8_t> Content() const { return {bytes, bytes + std::min(size, kMaxBytes)}; }
};

Found Look(bool answer, const char* path = kName) {
  Found f{};
  f.answer = answer;
  struct stat st;
  f.isLink = lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
  f.exists = stat(path, &st) == 0;
  if (f.exists) {
    f.isFolder = S_ISDIR(st.st_mode);
    f.mode = st.st_mode & 07777;
    if (!f.isFolder) {
      chmod(path, st.st_mode | S_IRUSR);  // to look inside a locked file
      const std::vector<uint8_t> content = fixture::ReadBytes(path);
      chmod(path, st.st_mode);
      f.size = content.size();
      std::copy_n(content.begin(), std::min(content.size(), kMaxBytes), f.bytes);
    }
  }
  f.temporaryLeft = TemporaryLeftIn(".");
  return f;
}

enum class Holds { kNew, kOld, kNothing, kFolder };

struct SaveCase {
  const char* name;
  void (*arrange)();
  bool saved;
  Holds holds;
  mode_t mode;  // afterwards, when it holds a file
};

// Words go through a temporary file and a rename wherever the folder allows
// one; where it does not, a file that may be written is written in place;
// a file that may not be written is left alone, as a plain write would
// have failed on it.
TEST(SaveWordFile, FollowsTheFilesOwnPermissions) {
  const SaveCase cases[] = {
      {"no file yet", [] {}, true, Holds::kNew, 0644},
      {"a file", [] { WriteOld(kName, 0644); }, true, Holds::kNew, 0644},
      {"a private file keeps its mode", [] { WriteOld(kName, 0600); }, true, Holds::kNew, 0600},
      {"a read-only file", [] { WriteOld(kName, 0444); }, false, Holds::kOld, 0444},
      {"a file with no permissions", [] { WriteOld(kName, 0); }, false, Holds::kOld, 0},
      {"a file in a read-only folder",
       [] {
         WriteOld(kName, 0644);
         chmod(".", 0555);
       },
       true, Holds::kNew, 0644},
      {"a longer file in a read-only folder",
       [] {
         WriteOld(kName, 0644, {1, 2, 3, 4, 5});
         chmod(".", 0555);
       },
       true, Holds::kNew, 0644},
      {"no file in a read-only folder", [] { chmod(".", 0555); }, false, Holds::kNothing, 0},
      {"the name is a folder", [] { fs::create_directory(kName); }, false, Holds::kFolder, 0},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::ScratchFolder folder;
    Found found{};
    ASSERT_TRUE(fixture::AsOrdinaryUser<Found>(found, [&c] {
      c.arrange();
      const bool answer = SaveWordFile(kName, kNew.data(), kNew.size());
      chmod(".", 0755);
      return Look(answer);
    }));
    EXPECT_EQ(found.answer, c.saved);
    EXPECT_FALSE(found.temporaryLeft);
    switch (c.holds) {
      case Holds::kNew:
        EXPECT_EQ(found.Content(), WordBytes(kNew));
        EXPECT_EQ(found.mode, c.mode);
        break;
      case Holds::kOld:
        EXPECT_EQ(found.Content(), WordBytes(kOld));
        EXPECT_EQ(found.mode, c.mode);
        break;
      case Holds::kNothing:
        EXPECT_FALSE(found.exists);
        break;
      case Holds::kFolder:
        EXPECT_TRUE(found.isFolder);
        break;
    }
  }
}

// A link (a player keeping the file elsewhere) stays a link; the file it
// names gets the words.
TEST(SaveWordFile, WritesThroughALink) {
  fixture::ScratchFolder folder;
  Found found{};
  ASSERT_TRUE(fixture::AsOrdinaryUser<Found>(found, [] {
    fs::create_directory("elsewhere");
    WriteOld("elsewhere/data.dat", 0600);
    fs::create_symlink("elsewhere/data.dat", kName);
    return Look(SaveWordFile(kName, kNew.data(), kNew.size()));
  }));
  EXPECT_TRUE(found.answer);
  EXPECT_TRUE(found.isLink);
  EXPECT_EQ(found.Content(), WordBytes(kNew));
  EXPECT_EQ(found.mode, 0600u);
  EXPECT_FALSE(TemporaryLeftIn(folder.path() / "elsewhere"));
}

// A file another user shares with the player (writable by all) cannot be
// handed back to its owner once replaced, so it is written in place and
// stays theirs.
TEST(SaveWordFile, ASharedFileKeepsItsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  fixture::ScratchFolder folder;
  WriteOld(kName, 0666);  // root's, as the test runs as root
  struct Shared {
    bool answer;
    uid_t owner;
    bool holdsNew;
  } found{};
  ASSERT_TRUE(fixture::AsOrdinaryUser<Shared>(found, [] {
    const bool answer = SaveWordFile(kName, kNew.data(), kNew.size());
    struct stat st {};
    stat(kName, &st);
    return Shared{answer, st.st_uid, fixture::ReadBytes(kName) == WordBytes(kNew)};
  }));
  EXPECT_TRUE(found.answer);
  EXPECT_TRUE(found.holdsNew);
  EXPECT_EQ(found.owner, 0u);
  EXPECT_FALSE(TemporaryLeftIn(folder.path()));
}

// What might stand beside the file when a save begins. A killed save's
// temporary file (one whose lock can be taken) is removed; nothing else is,
// above all not the temporary file of another game saving at that moment,
// which holds its lock.
TEST(SaveWordFile, RemovesOnlyWhatAKilledSaveLeft) {
  struct Beside {
    const char* name;
    const char* what;
    void (*make)(const char* name);
    bool kept;
  };
  static int liveSave = -1;  // the other game's open, locked temporary file
  const Beside beside[] = {
      {"data.dat.00001234a1b2c3d4e5f60718.tmp", "a killed save's file", [](const char* n) { WriteOld(n, 0644, {7}); },
       false},
      {"data.dat.00001234000000000000000a.tmp", "a killed save's read-only file",
       [](const char* n) { WriteOld(n, 0444, {7}); }, false},
      {"data.dat.00001234000000000000000b.tmp", "a killed save's write-only file",
       [](const char* n) { WriteOld(n, 0200, {7}); }, false},
      {"data.dat.00004321a1b2c3d4e5f60718.tmp", "another game's save in progress",
       [](const char* n) {
         WriteOld(n, 0644, {7});
         liveSave = open(n, O_RDONLY | O_CLOEXEC);
         flock(liveSave, LOCK_EX);
       },
       true},
      {"data.dat.tmp", "an older game's temporary file", [](const char* n) { WriteOld(n, 0644, {7}); }, true},
      {"data.dat.00001234000000000000000c.tmp", "a folder", [](const char* n) { fs::create_directory(n); }, true},
      {"data.dat.00001234000000000000000d.tmp", "a pipe", [](const char* n) { mkfifo(n, 0644); }, true},
      {"data.dat.00001234000000000000000e.tmp", "a link to a file",
       [](const char* n) {
         WriteOld("linked", 0644, {7});
         fs::create_symlink("linked", n);
       },
       true},
      {"data.dat.00001234A1B2C3D4E5F60718.tmp", "capital digits", [](const char* n) { WriteOld(n, 0644, {7}); }, true},
      {"data.dat.1234.tmp", "too few digits", [](const char* n) { WriteOld(n, 0644, {7}); }, true},
      {"other.dat.00001234a1b2c3d4e5f60718.tmp", "another file's", [](const char* n) { WriteOld(n, 0644, {7}); }, true},
  };
  constexpr size_t kCount = std::size(beside);
  struct Found {
    bool saved;
    bool holdsNew;
    bool kept[kCount];
    bool linkedKept;
  } found{};
  fixture::ScratchFolder folder;
  ASSERT_TRUE(fixture::AsOrdinaryUser<Found>(found, [&beside] {
    WriteOld(kName, 0644);
    for (const Beside& b : beside) b.make(b.name);
    Found f{};
    f.saved = SaveWordFile(kName, kNew.data(), kNew.size());
    f.holdsNew = fixture::ReadBytes(kName) == WordBytes(kNew);
    for (size_t i = 0; i < kCount; ++i) f.kept[i] = fs::symlink_status(beside[i].name).type() != fs::file_type::not_found;
    f.linkedKept = fixture::ReadBytes("linked") == WordBytes({7});
    return f;
  }));
  EXPECT_TRUE(found.saved);
  EXPECT_TRUE(found.holdsNew);
  for (size_t i = 0; i < kCount; ++i) EXPECT_EQ(found.kept[i], beside[i].kept) << beside[i].what;
  EXPECT_TRUE(found.linkedKept) << "the file a link by a temporary's name leads to";
}

struct LimitCase {
  const char* name;
  bool oldFile;
  rlim_t limit;  // bytes a file may reach
};

// Under a limit on the size of the files the game may write (ulimit -f),
// with its signal ignored as the game does, a save fails as a write fails:
// the old file stays whole and nothing is left beside it.
TEST(SaveWordFile, AFileSizeLimitFailsTheSave) {
  const LimitCase cases[] = {
      {"no room at all", true, 0},
      {"room for half the file", true, 4},
      {"no file yet", false, 0},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::ScratchFolder folder;
    Found found{};
    ASSERT_TRUE(fixture::AsOrdinaryUser<Found>(found, [&c] {
      if (c.oldFile) WriteOld(kName, 0644);
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{c.limit, c.limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(1);
      return Look(SaveWordFile(kName, kNew.data(), kNew.size()));
    }));
    EXPECT_FALSE(found.answer);
    EXPECT_FALSE(found.temporaryLeft);
    EXPECT_EQ(found.exists, c.oldFile);
    if (c.oldFile) {
      EXPECT_EQ(found.Content(), WordBytes(kOld));
    }
  }
}

struct ReadCase {
  const char* name;
  void (*arrange)();
  long answer;
};

// Only a file that is not there is missing; one that is there but cannot be
// read says so, and leaves the words as they were.
TEST(ReadWordFile, TellsAMissingFileFromAnUnreadableOne) {
  const ReadCase cases[] = {
      {"no file", [] {}, kFileMissing},
      {"no permissions", [] { WriteOld(kName, 0); }, kFileUnreadable},
      {"write-only", [] { WriteOld(kName, 0200); }, kFileUnreadable},
      {"a folder", [] { fs::create_directory(kName); }, kFileUnreadable},
      {"a readable file", [] { WriteOld(kName, 0444); }, 2},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::ScratchFolder folder;
    struct Read {
      long answer;
      uint32_t words[3];
    } read{};
    ASSERT_TRUE(fixture::AsOrdinaryUser<Read>(read, [&c] {
      c.arrange();
      Read r{0, {5, 6, 7}};
      r.answer = ReadWordFile(kName, r.words, 3);
      return r;
    }));
    EXPECT_EQ(read.answer, c.answer);
    const bool took = c.answer > 0;
    EXPECT_EQ(read.words[0], took ? kOld[0] : 5u);
    EXPECT_EQ(read.words[1], took ? kOld[1] : 6u);
    EXPECT_EQ(read.words[2], 7u) << "a word the file does not hold is left as it was";
  }
}

}  // namespace
