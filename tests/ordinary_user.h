// File permissions seen as a player sees them. Root reads and writes
// whatever a file's mode says, so a test of how the game treats a locked
// file runs that part in a child process as an ordinary user: the current
// folder is handed to that user, who then sets up the files, runs the code
// and sends back what it found. Without root the child keeps its own user.
//
//   struct Found { bool saved; bool kept; };          // trivially copyable
//   Found found{};
//   ASSERT_TRUE(fixture::AsOrdinaryUser(found, [] { ...; return Found{...}; }));
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <type_traits>

namespace fixture {

// The user the child becomes when the tests run as root.
inline bool BecomeOrdinaryUser() {
  if (geteuid() != 0) return true;
  const passwd* nobody = getpwnam("nobody");
  const uid_t uid = nobody ? nobody->pw_uid : 65534;
  const gid_t gid = nobody ? nobody->pw_gid : 65534;
  return chown(".", uid, gid) == 0 && setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0 &&
         geteuid() != 0;
}

// Runs body in a child process as an ordinary user, in the current folder
// with a umask of 022, and copies its result into `result`. false when the
// child could not become that user or did not report back.
template <typename Result>
bool AsOrdinaryUser(Result& result, const std::function<Result()>& body) {
  static_assert(std::is_trivially_copyable_v<Result>, "the result crosses a pipe");
  int ends[2];
  if (pipe(ends) != 0) return false;
  const pid_t child = fork();
  if (child < 0) {
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  if (child == 0) {
    close(ends[0]);
    umask(022);
    if (!BecomeOrdinaryUser()) _exit(1);
    const Result found = body();
    const bool sent = write(ends[1], &found, sizeof found) == static_cast<ssize_t>(sizeof found);
    // _exit: the child must not run the test program's exit handlers.
    _exit(sent ? 0 : 1);
  }
  close(ends[1]);
  Result found{};
  size_t got = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&found);
  for (;;) {
    const ssize_t n = read(ends[0], bytes + got, sizeof found - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (got != sizeof found || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  std::memcpy(&result, &found, sizeof found);
  return true;
}

}  // namespace fixture
