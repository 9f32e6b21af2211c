// Where the game works: the folder that holds its pictures and sounds,
// whether it was started there or anywhere else.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/game_folder.h"
#include "platform/kit.h"
#include "tests/fixture_files.h"
#include "tests/game_run.h"

namespace {

namespace fs = std::filesystem;

// Entries made in a folder: "name/" a folder, "name@" a link to a folder,
// "name" an ordinary file.
void Fill(const fs::path& folder, const std::vector<std::string>& entries) {
  // The folder is made even when there are no entries, so an empty case still has a real folder to
  // look at.
  fs::create_directories(folder);
  for (const std::string& entry : entries) {
    // For "image/" or "image@" this drops the marker and leaves "image"; plain files use the whole
    // entry at the bottom branch.
    const std::string name = entry.substr(0, entry.size() - 1);
    if (entry.back() == '/') {
      fs::create_directory(folder / name);
    } else if (entry.back() == '@') {
      // The link points at a real folder beside it, so "image@" gives real-image/ and image
      // linking to it.
      fs::create_directories(folder / ("real-" + name));
      fs::create_directory_symlink(folder / ("real-" + name), folder / name);
    } else {
      // An ordinary one-byte file, which bears the folder's name but is not a folder.
      fixture::WriteBytes(folder / entry, {0});
    }
  }
}

TEST(GameFolder, TheCurrentFolderFirstThenTheGameFolderBesideTheProgram) {
  enum Pick { kCurrent, kBeside, kNone };
  struct Case {
    const char* what;
    std::vector<std::string> current;
    std::vector<std::string> beside;
    bool programKnown;
    Pick pick;
  };
  // Each case sets what the current folder and the game folder beside the program hold, and which
  // of the two, if either, must be chosen.
  const Case cases[] = {
      {"both hold the files", {"image/", "sound/"}, {"image/", "sound/"}, true, kCurrent},
      {"only the current folder", {"image/", "sound/"}, {}, true, kCurrent},
      {"links to the folders count", {"image@", "sound@"}, {}, true, kCurrent},
      {"started elsewhere", {}, {"image/", "sound/"}, true, kBeside},
      {"half a game here is not the game", {"image/"}, {"image/", "sound/"}, true, kBeside},
      {"files named like the folders are not them", {"image", "sound"}, {"image/", "sound/"}, true, kBeside},
      {"neither", {"sound/"}, {"image/"}, true, kNone},
      {"the program's path unknown", {}, {"image/", "sound/"}, false, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::ScratchFolder scratch;
    const std::string current = (scratch.path() / "here").string();
    Fill(current, c.current);
    Fill(scratch.path() / "bin" / "game", c.beside);
    // An unknown program path is given as an empty string, and the case expects no folder at all.
    const std::string beside =
        kitimpl::GameFolderBeside(c.programKnown ? (scratch.path() / "bin" / "tambrel").string() : "");
    // Indexed by Pick: kCurrent gives the current folder, kBeside the game folder beside
    // bin/tambrel, and kNone the empty string.
    const std::string expected[] = {current, (scratch.path() / "bin" / "game").string(), ""};
    EXPECT_EQ(kitimpl::ChooseGameFolder(current, beside), expected[c.pick]);
  }
}

TEST(GameFolder, EnteringItMovesOnlyWhenTheCurrentFolderLacksTheFiles) {
  {
    fixture::ScratchFolder empty;
    EXPECT_EQ(EnterGameFolder(), 0);
    // This program lives where the game does, beside the built game folder.
    EXPECT_TRUE(fs::equivalent(fs::current_path(), TAMBREL_GAME_DIR)) << fs::current_path();
  }
  {
    // This folder links image/ and sound/ and is already entered, so EnterGameFolder must leave
    // the current folder where it is.
    gamerun::GameFolder folder;
    EXPECT_EQ(EnterGameFolder(), 0);
    EXPECT_EQ(fs::current_path(), folder.path());
  }
}

}  // namespace
