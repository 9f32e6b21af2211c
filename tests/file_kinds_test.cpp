// Names that are not plain files where the game expects its files: a pipe
// (with no writer, so that opening it for reading would wait for ever), a
// socket, a folder, links to a pipe and to endless devices. Each reads as an
// unreadable file, at once: pictures and sounds get no handle, the data
// files leave their defaults, and the game runs on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/datafile.h"
#include "game/flow.h"
#include "game/pads.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "tests/fixture_files.h"
#include "tests/headless_driver.h"
#include "tests/ordinary_user.h"

namespace {

namespace fs = std::filesystem;

// A read that blocks would hang the test rather than fail it; this turns
// the hang into a failure that names the case.
constexpr unsigned kHangGuardSeconds = 60;
const char* gGuardedCase = "";

void OnHang(int) {
  const char message[] = "blocked reading a name that is not a plain file: ";
  (void)!write(2, message, sizeof message - 1);
  (void)!write(2, gGuardedCase, std::strlen(gGuardedCase));
  (void)!write(2, "\n", 1);
  _exit(1);
}

class HangGuard {
 public:
  explicit HangGuard(const char* what) {
    gGuardedCase = what;
    signal(SIGALRM, OnHang);
    alarm(kHangGuardSeconds);
  }
  ~HangGuard() { alarm(0); }
  HangGuard(const HangGuard&) = delete;
  HangGuard& operator=(const HangGuard&) = delete;
};

// What can stand at a path. Each maker puts it at `path`, whose folder
// exists and which is free.
struct Kind {
  const char* name;
  void (*make)(const fs::path& path, const std::vector<uint8_t>& plainBytes);
  bool plain;
};

void MakeSocket(const fs::path& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  ASSERT_LT(name.size(), sizeof address.sun_path) << name;
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  // The socket file stays when its listener is gone; opening it still fails.
  close(fd);
}

const Kind kKinds[] = {
    {"plain file", [](const fs::path& p, const std::vector<uint8_t>& bytes) { fixture::WriteBytes(p, bytes); },
     true},
    {"pipe with no writer", [](const fs::path& p, const std::vector<uint8_t>&) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
     false},
    {"socket", [](const fs::path& p, const std::vector<uint8_t>&) { MakeSocket(p); }, false},
    {"folder", [](const fs::path& p, const std::vector<uint8_t>&) { fs::create_directory(p); }, false},
    {"link to a pipe",
     [](const fs::path& p, const std::vector<uint8_t>&) {
       const fs::path pipe = p.string() + ".pipe";
       ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
       fs::create_symlink(pipe.filename(), p);
     },
     false},
    {"link to /dev/zero (a character device)",
     [](const fs::path& p, const std::vector<uint8_t>&) { fs::create_symlink("/dev/zero", p); }, false},
    {"link to /dev/urandom", [](const fs::path& p, const std::vector<uint8_t>&) { fs::create_symlink("/dev/urandom", p); },
     false},
};

// ------------------------------------------------------------ the one reader

TEST(ReadPlainFile, OnlyAPlainFileIsRead) {
  fixture::ScratchFolder folder;
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const fs::path path = folder.path() / "f";
    fs::remove_all(path);
    fs::remove_all(path.string() + ".pipe");
    kind.make(path, bytes);
    for (LongerFile longer : {LongerFile::kRefuse, LongerFile::kTakeStart}) {
      HangGuard guard(kind.name);
      std::vector<uint8_t> got = {9, 9};
      const long answer = ReadPlainFile(path.c_str(), got, 1 << 20, longer);
      if (kind.plain) {
        EXPECT_EQ(answer, 5);
        EXPECT_EQ(got, bytes);
      } else {
        EXPECT_EQ(answer, kFileUnreadable);
        EXPECT_TRUE(got.empty());
      }
    }
  }
}

TEST(ReadPlainFile, MissingNamesAreMissing) {
  fixture::ScratchFolder folder;
  fs::create_symlink("nowhere", "dangling");
  fixture::WriteBytes("file", {1});
  for (const char* path : {"absent", "dangling", "file/below", ""}) {
    SCOPED_TRACE(path);
    std::vector<uint8_t> got;
    EXPECT_EQ(ReadPlainFile(path, got, 16, LongerFile::kRefuse), kFileMissing);
  }
}

struct LengthCase {
  size_t fileBytes;
  size_t maxBytes;
  LongerFile longer;
  long answer;
};

TEST(ReadPlainFile, LengthLimit) {
  constexpr size_t kMax = 10000;
  const LengthCase cases[] = {
      {0, kMax, LongerFile::kRefuse, 0},
      {kMax, kMax, LongerFile::kRefuse, kMax},
      {kMax + 1, kMax, LongerFile::kRefuse, kFileUnreadable},
      {0, kMax, LongerFile::kTakeStart, 0},
      {kMax - 1, kMax, LongerFile::kTakeStart, kMax - 1},
      {kMax + 1, kMax, LongerFile::kTakeStart, kMax},
      {kMax * 50, kMax, LongerFile::kTakeStart, kMax},
      // No limit at all: the byte past it must not wrap round to none.
      {5, SIZE_MAX, LongerFile::kRefuse, 5},
      {5, SIZE_MAX, LongerFile::kTakeStart, 5},
  };
  fixture::ScratchFolder folder;
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fileBytes << " bytes of at most " << c.maxBytes << ", "
                                    << (c.longer == LongerFile::kRefuse ? "refuse" : "start"));
    std::vector<uint8_t> bytes(c.fileBytes);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    fixture::WriteBytes("f", bytes);
    std::vector<uint8_t> got;
    ASSERT_EQ(ReadPlainFile("f", got, c.maxBytes, c.longer), c.answer);
    if (c.answer >= 0) {
      EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin()));
    }
  }
}

// The bytes this process has read so far, as the kernel counts them; -1
// where it does not.
long long BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = -1;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// A picture or sound longer than allowed is refused by its size, before a
// byte of it is read: a sparse file of a gigabyte would otherwise cost a
// read of the whole limit. (How long that takes is the start-up
// benchmark's business; here the kernel's count of bytes read tells.)
TEST(ReadPlainFile, ALongerFileIsRefusedUnread) {
  constexpr size_t kMax = 1 << 20;
  constexpr off_t kSparseBytes = off_t{1} << 30;
  fixture::ScratchFolder folder;
  const int fd = open("f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, kSparseBytes), 0);
  close(fd);
  const long long before = BytesReadSoFar();
  if (before < 0) GTEST_SKIP() << "no count of bytes read in /proc/self/io";
  std::vector<uint8_t> got;
  EXPECT_EQ(ReadPlainFile("f", got, kMax, LongerFile::kRefuse), kFileUnreadable);
  EXPECT_LT(BytesReadSoFar() - before, static_cast<long long>(kMax));
}

// ------------------------------------------------------------ every reader

// Each of the game's readers, on a name of each kind: the plain file is
// taken, everything else is unreadable as a whole.
TEST(FileKinds, EveryReaderTakesOnlyAPlainFile) {
  struct Reader {
    const char* name;
    std::vector<uint8_t> plainBytes;
    bool (*readsAsUnreadable)(const char* path);
  };
  const Reader readers[] = {
      {"picture", fixture::BmpBytes(3, 2, [](int, int) { return 0x102030u; }),
       [](const char* path) { return LoadGraphFile(path) == -1; }},
      {"sound", fixture::WavBytes(22050, fixture::SquareWave(2000, 20, 6000)),
       [](const char* path) { return LoadSoundFile(path) == -1; }},
      {"data file", {1, 0, 0, 0, 2, 0, 0, 0},
       [](const char* path) {
         uint32_t words[2] = {7, 7};
         return ReadWordFile(path, words, 2) == kFileUnreadable && words[0] == 7 && words[1] == 7;
       }},
  };
  headless::Enable();
  ASSERT_EQ(KitInit(), 0);
  fixture::ScratchFolder folder;
  for (const Reader& reader : readers) {
    for (const Kind& kind : kKinds) {
      SCOPED_TRACE(testing::Message() << reader.name << ", " << kind.name);
      const fs::path path = folder.path() / "f";
      fs::remove_all(path);
      fs::remove_all(path.string() + ".pipe");
      kind.make(path, reader.plainBytes);
      HangGuard guard(kind.name);
      EXPECT_EQ(reader.readsAsUnreadable(path.c_str()), !kind.plain);
    }
  }
  KitEnd();
  headless::Disable();
}

// ------------------------------------------------------------ the one writer

// A save over a name of each kind, as a player (not root, who could write
// into /dev): a plain file gets the words; anything else stays what it was,
// through a link too, and the save leaves nothing beside it.
TEST(FileKinds, ASaveReplacesOnlyAPlainFile) {
  const std::vector<uint32_t> oldWords = {1, 2}, newWords = {3, 4};
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    fixture::ScratchFolder folder;
    struct Found {
      bool made;
      bool saved;
      mode_t typeBefore, typeAfter;              // of the name itself
      mode_t targetTypeBefore, targetTypeAfter;  // through a link
      bool holdsNew;
      bool sameNames;  // the folder holds the same names afterwards
    } found{};
    HangGuard guard(kind.name);
    ASSERT_TRUE(fixture::AsOrdinaryUser<Found>(found, [&] {
      Found f{};
      auto names = [] {
        std::vector<std::string> all;
        for (const auto& entry : fs::directory_iterator(".")) all.push_back(entry.path().filename().string());
        std::sort(all.begin(), all.end());
        return all;
      };
      kind.make("f", fixture::WordBytes(oldWords));
      struct stat st {};
      f.made = lstat("f", &st) == 0;
      f.typeBefore = st.st_mode & S_IFMT;
      f.targetTypeBefore = stat("f", &st) == 0 ? st.st_mode & S_IFMT : 0;
      const std::vector<std::string> before = names();
      f.saved = SaveWordFile("f", newWords.data(), newWords.size());
      f.typeAfter = lstat("f", &st) == 0 ? st.st_mode & S_IFMT : 0;
      f.targetTypeAfter = stat("f", &st) == 0 ? st.st_mode & S_IFMT : 0;
      f.holdsNew = f.typeAfter == S_IFREG && fixture::ReadWords("f") == newWords;
      f.sameNames = names() == before;
      return f;
    }));
    ASSERT_TRUE(found.made);
    EXPECT_EQ(found.saved, kind.plain);
    EXPECT_EQ(found.holdsNew, kind.plain);
    EXPECT_EQ(found.typeAfter, found.typeBefore);
    EXPECT_EQ(found.targetTypeAfter, found.targetTypeBefore);
    EXPECT_TRUE(found.sameNames) << "a temporary file was left, or the name was replaced";
  }
}

// ------------------------------------------------------------ the whole game

constexpr uint32_t kDjWord = kPadButton3;  // a button no screen acts on
constexpr int32_t kOldBests[2] = {1234, 5678};

// A game folder in which one file is replaced by a name of some kind.
struct GameFile {
  const char* path;
  GameMode mode;  // the match whose start reads it (or any, for start-up files)
  std::vector<uint8_t> plainBytes;  // empty: the generated file
};

// `first`, its last word repeated up to `count` words, as file bytes.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> first, size_t count) {
  std::vector<uint32_t> words(first);
  words.resize(count, words.back());
  return fixture::WordBytes(words);
}

// The driver from the title into `mode`'s match and some frames of it.
std::vector<uint32_t> IntoMatch(GameMode mode) {
  std::vector<uint32_t> pad = {0, kPadStart, 0};
  for (int i = 0; i < mode; ++i) {
    pad.push_back(kPadRight);
    pad.push_back(0);
  }
  pad.push_back(kPadA);
  return pad;
}

constexpr long kFrames = 90;

struct DriverRun {
  int exitCode;
  std::vector<headlessrun::StateLine> lines;
  std::string err;
};

DriverRun RunDriverIn(const fs::path& work, GameMode mode) {
  const fs::path pad = work.parent_path() / "pad1.bin";
  const fs::path state = work.parent_path() / "state.jsonl";
  const fs::path err = work.parent_path() / "err.txt";
  fixture::WriteWords(pad, IntoMatch(mode));
  using headlessrun::Quote;
  // The guard: a driver that blocks is ended, and its status says so.
  const std::string command = "timeout -k 5 " + std::to_string(kHangGuardSeconds) + " " + Quote(TAMBREL_HEADLESS) +
                              " --workdir " + Quote(work.string()) + " --frames " + std::to_string(kFrames) +
                              " --seed 3 --pad1 " + Quote(pad.string()) + " --state " + Quote(state.string()) +
                              " >/dev/null 2>" + Quote(err.string());
  const int status = std::system(command.c_str());
  DriverRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, headlessrun::ReadStateLines(state), ""};
  const std::vector<uint8_t> errBytes = fixture::ReadBytes(err);
  run.err.assign(errBytes.begin(), errBytes.end());
  return run;
}

// For every file the game reads and every kind of name in its place, the
// driver runs its frames into the match that reads the file; the data
// files then hold their defaults, and what stood there still does. (These
// frames end before any save: a save over each kind is tried above.)
TEST(FileKinds, TheGameRunsOnPastEveryKind) {
  const std::vector<GameFile> files = {
      {"image/bg/tb_title.jpg", shooting_pl, {}},
      {"image/player01.bmp", shooting_pl, {}},
      {"sound/ouch.wav", shooting_pl, {}},
      {"sound/909b.wav", shooting_pl, {}},
      {"hiscore.dat", shooting_pl, Words({kOldBests[0], kOldBests[1]}, 2)},
      {"replay.dat", shooting_pl, Words({kDjWord}, kReplayWords)},
      {"battle.dat", shooting_lp, Words({kDjWord}, kReplayWords)},
  };
  const fs::path game = TAMBREL_GAME_DIR;
  if (!fs::exists(game / "image")) GTEST_SKIP() << "no generated game folder at " << game;
  for (const GameFile& file : files) {
    for (const Kind& kind : kKinds) {
      SCOPED_TRACE(testing::Message() << file.path << " as " << kind.name);
      fixture::ScratchFolder folder;
      const fs::path work = folder.path() / "game";
      fs::copy(game, work, fs::copy_options::recursive);
      const fs::path target = work / file.path;
      std::vector<uint8_t> plain = file.plainBytes.empty() ? fixture::ReadBytes(target) : file.plainBytes;
      fs::remove(target);
      kind.make(target, plain);

      const DriverRun run = RunDriverIn(work, file.mode);
      ASSERT_EQ(run.exitCode, 0) << run.err;
      ASSERT_EQ(run.lines.size(), static_cast<size_t>(kFrames)) << "the driver did not finish its frames";
      const headlessrun::StateLine& last = run.lines.back();
      ASSERT_EQ(last["CurrentScreen"], kScreenPlaying) << "the match did not start";
      ASSERT_EQ(last["CurrentMode"], file.mode);

      const std::string name = fs::path(file.path).filename().string();
      if (name == "hiscore.dat") {
        const std::vector<long long>& best = last.values.at("BestScores");
        const std::vector<long long> expected =
            kind.plain ? std::vector<long long>{kOldBests[0], kOldBests[1]} : std::vector<long long>{0, 0};
        EXPECT_EQ(best, expected);
      }
      if (name == "replay.dat" || name == "battle.dat") {
        EXPECT_EQ(last["DjNow"], kind.plain ? kDjWord : 0u) << "the DJ's word of a playing frame";
      }
      // What stood there is left as it was.
      struct stat after;
      ASSERT_EQ(lstat(target.c_str(), &after), 0);
      if (kind.plain) {
        EXPECT_TRUE(S_ISREG(after.st_mode));
      } else {
        EXPECT_FALSE(S_ISREG(after.st_mode));
      }
    }
  }
}

}  // namespace
