// The real game binary, where no display can be had: the kit cannot start,
// so the program must say why and give up with -1 rather than run blind.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

TEST(GameBinary, WithoutADisplayItSaysWhyAndReturnsMinusOne) {
  const std::string command = std::string("cd '") + TAMBREL_GAME_DIR +
                              "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
                              "SDL_AUDIODRIVER=dummy '" TAMBREL_GAME_BINARY "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 256> buffer;
  while (std::fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 255) << output;  // -1 from main
  EXPECT_NE(output.find("Tambrel: cannot start"), std::string::npos) << output;
}

}  // namespace
