// Several games saving one file in one folder at once (two windows, or a
// window and the headless driver), while a reader looks at the file and the
// savers are killed at any moment. The file must hold a whole save at every
// look and after every kill, and no save may take or undo another's.
//
// The verdict does not depend on timing: the savers run a fixed number of
// saves, the kills come after a number of reads drawn from a fixed seed,
// and a correct save leaves nothing to see whichever way they interleave.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "game/datafile.h"
#include "tests/fixture_files.h"

namespace {

constexpr const char* kName = "hiscore.dat";
constexpr uint32_t kSavers = 2;
constexpr size_t kFileBytes = 8;

// Saver s saves {s, n} at its n-th save; the first file is saver 0's.
// Exits 0 when every save said it saved, else 1; with saves < 0 it saves
// until it is killed, at the latest when the test dies.
pid_t StartSaver(uint32_t id, long saves) {
  const pid_t pid = fork();
  if (pid < 0) std::abort();  // a pid of -1 must never reach kill()
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  bool allSaved = true;
  for (long n = 0; saves < 0 || n < saves; ++n) {
    const uint32_t words[2] = {id, static_cast<uint32_t>(n)};
    allSaved = SaveWordFile(kName, words, 2) && allSaved;
  }
  _exit(allSaved ? 0 : 1);
}

enum class Look { kWhole, kEmpty, kBroken };

// One look at the file as another game's start-up would take it: whole
// when it holds 8 bytes that one of the savers wrote.
Look LookAtFile() {
  const int fd = open(kName, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Look::kBroken;
  unsigned char bytes[kFileBytes + 1];
  size_t got = 0;
  for (ssize_t n; got < sizeof bytes && (n = read(fd, bytes + got, sizeof bytes - got)) > 0;) {
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (got == 0) return Look::kEmpty;
  // The savers' ids are small: a whole file's first word is below kSavers + 1.
  const bool whole = got == kFileBytes && bytes[0] <= kSavers && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0;
  return whole ? Look::kWhole : Look::kBroken;
}

struct Looks {
  long reads = 0, empty = 0, broken = 0;
  // false when the file was not whole.
  bool Take() {
    ++reads;
    const Look look = LookAtFile();
    empty += look == Look::kEmpty;
    broken += look == Look::kBroken;
    return look == Look::kWhole;
  }
};

// Every name in the folder but the file itself: what saves left behind.
std::vector<std::string> OthersInFolder() {
  std::vector<std::string> names;
  DIR* folder = opendir(".");
  if (!folder) return {"(the folder cannot be listed)"};
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != ".." && name != kName) names.push_back(name);
  }
  closedir(folder);
  return names;
}

void WriteFirstFile() {
  const uint32_t words[2] = {0, 0};
  ASSERT_TRUE(SaveWordFile(kName, words, 2));
}

constexpr long kSavesEach = 1000;

// Two games saving over and over while a third looks: every look finds a
// whole file, every save says it saved, and nothing is left beside it.
TEST(SaveRace, ConcurrentSavesAlwaysLeaveAWholeFile) {
  fixture::ScratchFolder folder;
  WriteFirstFile();
  pid_t savers[kSavers];
  for (uint32_t s = 0; s < kSavers; ++s) savers[s] = StartSaver(s + 1, kSavesEach);
  Looks looks;
  int running = kSavers;
  int failedSavers = 0;
  while (running > 0) {
    looks.Take();
    for (pid_t& pid : savers) {
      int status = 0;
      if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
        failedSavers += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        pid = 0;
        --running;
      }
    }
  }
  std::printf("%u savers of %ld saves each: %ld reads, %ld of them an empty file, %ld otherwise broken\n", kSavers,
              kSavesEach, looks.reads, looks.empty, looks.broken);
  EXPECT_EQ(looks.empty + looks.broken, 0) << "of " << looks.reads << " reads";
  EXPECT_EQ(failedSavers, 0) << "a save said it failed: another one took or removed its file";
  EXPECT_EQ(LookAtFile(), Look::kWhole);
  EXPECT_EQ(OthersInFolder(), std::vector<std::string>{});
}

constexpr int kKillRounds = 20;
constexpr long kMostReadsBeforeKill = 40000;

// The savers are killed together after a drawn number of reads, or as soon
// as a read finds the file broken (where a broken save is likeliest to be
// caught for good). Whatever a kill leaves, the next save clears it away.
TEST(SaveRace, KilledSaversLeaveAWholeFile) {
  fixture::ScratchFolder folder;
  WriteFirstFile();
  std::mt19937 draw(7);
  Looks looks;
  int emptyAfterKill = 0, brokenAfterKill = 0;
  for (int round = 0; round < kKillRounds; ++round) {
    pid_t savers[kSavers];
    for (uint32_t s = 0; s < kSavers; ++s) savers[s] = StartSaver(s + 1, -1);
    const long reads = std::uniform_int_distribution<long>(0, kMostReadsBeforeKill)(draw);
    for (long r = 0; r < reads && looks.Take(); ++r) {
    }
    for (pid_t pid : savers) kill(pid, SIGKILL);
    for (pid_t pid : savers) waitpid(pid, nullptr, 0);
    const Look left = LookAtFile();
    if (left != Look::kWhole) {
      (left == Look::kEmpty ? emptyAfterKill : brokenAfterKill) += 1;
      ADD_FAILURE() << "round " << round << ": the kill left " << (left == Look::kEmpty ? "an empty" : "a broken")
                    << " file";
      WriteFirstFile();
    }
  }
  std::printf("%d kills: %d left an empty file, %d an otherwise broken one; %ld reads, %ld empty, %ld broken\n",
              kKillRounds, emptyAfterKill, brokenAfterKill, looks.reads, looks.empty, looks.broken);
  EXPECT_EQ(looks.empty + looks.broken, 0) << "of " << looks.reads << " reads";
  const uint32_t words[2] = {kSavers, 0};
  ASSERT_TRUE(SaveWordFile(kName, words, 2));
  EXPECT_EQ(OthersInFolder(), std::vector<std::string>{}) << "a killed save's leftovers stay after a save";
}

}  // namespace
