// Loading the images and the effect sounds: every file name, the order
// (the see-through colour first), missing files, loading only once, and
// the four effect operations.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/assets.h"
#include "platform/headless.h"
#include "platform/kit.h"
#include "tests/fixture_files.h"

namespace {

namespace fs = std::filesystem;

// The colour each test BMP puts at its 0,0 pixel; after loading it must come out see-through,
// whatever colour was set before.
constexpr uint32_t kSeeThrough = 0x00ff80;

// A 16 x 16 baseline colour JPEG.
const unsigned char kSmallJpeg[] = {
    0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00,
    0x01, 0x00, 0x01, 0x00, 0x00, 0xff, 0xdb, 0x00, 0x43, 0x00, 0x10, 0x0b, 0x0c, 0x0e, 0x0c,
    0x0a, 0x10, 0x0e, 0x0d, 0x0e, 0x12, 0x11, 0x10, 0x13, 0x18, 0x28, 0x1a, 0x18, 0x16, 0x16,
    0x18, 0x31, 0x23, 0x25, 0x1d, 0x28, 0x3a, 0x33, 0x3d, 0x3c, 0x39, 0x33, 0x38, 0x37, 0x40,
    0x48, 0x5c, 0x4e, 0x40, 0x44, 0x57, 0x45, 0x37, 0x38, 0x50, 0x6d, 0x51, 0x57, 0x5f, 0x62,
    0x67, 0x68, 0x67, 0x3e, 0x4d, 0x71, 0x79, 0x70, 0x64, 0x78, 0x5c, 0x65, 0x67, 0x63, 0xff,
    0xdb, 0x00, 0x43, 0x01, 0x11, 0x12, 0x12, 0x18, 0x15, 0x18, 0x2f, 0x1a, 0x1a, 0x2f, 0x63,
    0x42, 0x38, 0x42, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
    0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
    0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
    0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x10,
    0x00, 0x10, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xff, 0xc4, 0x00,
    0x15, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x05, 0xff, 0xc4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xc4, 0x00,
    0x15, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x04, 0x06, 0xff, 0xc4, 0x00, 0x14, 0x11, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xda, 0x00,
    0x0c, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3f, 0x00, 0x96, 0x00, 0x4a, 0x67,
    0xff, 0xd9
};




// At 22050 Hz, 11025 frames make half a second of sound, long enough to still be playing when a
// test checks it right after starting it.
void WriteWav(const fs::path& path, uint32_t frames) {
  fixture::WriteBytes(path, fixture::WavBytes(22050, fixture::SquareWave(frames, 20, 6000)));
}

// Every image entry of the game and the file it must come from.
struct ImageEntry {
  // Points at the game's global handle, so the test can read and reset it directly.
  int* handle;
  std::string path;
};

// 1 title + 3 panels + 4 noise + 16 messages + 7 labels + 12 console rows + 10 digits + 10 clock
// digits + 7 menu items gives the 70 entries the first test expects.
std::vector<ImageEntry> AllImageEntries() {
  std::vector<ImageEntry> e;
  e.push_back({&TitleImage, "image/bg/tb_title.jpg"});
  const char* panels[] = {"dj_player", "dj_set", "game_player"};
  for (int i = 0; i < 3; ++i) e.push_back({&StagePanelImages[i], std::string("image/bg/") + panels[i] + ".bmp"});
  for (int i = 0; i < 4; ++i) e.push_back({&NoiseImages[i], "image/bg/noise0" + std::to_string(i + 1) + ".jpg"});
  const char* messages[] = {"ready",  "go",     "time_up", "player1_win", "player2_win", "game_over",
                            "reco_end", "bonus", "bomb_r", "player",     "defeat",      "score",
                            "result", "x",      "equal",   "hiscore"};
  for (int i = 0; i < 16; ++i) e.push_back({&MessageImages[i], std::string("image/font/") + messages[i] + ".bmp"});
  const char* labels[] = {"time", "min", "mute", "mute_y", "mute_bar", "hp", "bomb"};
  for (int i = 0; i < 7; ++i) e.push_back({&LabelImages[i], std::string("image/font/") + labels[i] + ".bmp"});
  const char* rows[] = {"mldsnd", "mldflt", "mldeft", "drmsnd", "drmptn", "drmeft"};
  for (int r = 0; r < 6; ++r) {
    // Each console row has two pictures side by side: the normal one at index 2r and its "_b" form
    // at 2r + 1.
    e.push_back({&ConsoleRowImages[2 * r], std::string("image/font/") + rows[r] + ".bmp"});
    e.push_back({&ConsoleRowImages[2 * r + 1], std::string("image/font/") + rows[r] + "_b.bmp"});
  }
  for (int d = 0; d < 10; ++d) e.push_back({&DigitImages[d], "image/font/" + std::to_string(d) + ".bmp"});
  for (int d = 0; d < 10; ++d) {
    e.push_back({&ClockDigitImages[d], "image/font/" + std::to_string(d) + "_time.bmp"});
  }
  const char* menu[] = {"shooting_pl", "shooting_lp", "music_rc", "music_lp", "taisen", "gameend", "sayuu"};
  for (int i = 0; i < 7; ++i) e.push_back({&MenuImages[i], std::string("image/font/") + menu[i] + ".bmp"});
  return e;
}

struct SoundEntry {
  int* handle;
  const char* path;
  void (*play)();
};

// Each sound is paired with the operation that plays it, so the tests can check that each
// operation starts only its own handle.
std::vector<SoundEntry> AllSoundEntries() {
  return {{&EffectSounds.confirm, "sound/beauty.wav", PlayConfirmSound},
          {&EffectSounds.bossDown, "sound/wonder.wav", PlayBossDownSound},
          {&EffectSounds.shipHit, "sound/ouch.wav", PlayShipHitSound},
          {&EffectSounds.cursor, "sound/1b.wav", PlayCursorSound}};
}

// Only the ".jpg" ending counts; every other entry is treated as a BMP.
bool IsJpeg(const std::string& path) { return path.ends_with(".jpg"); }

// A fresh headless kit in an empty scratch working folder; every handle
// back to "none", as in a program that has not loaded anything yet.
class Assets : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Enable();
    ASSERT_EQ(KitInit(), 0);
    // The handles are globals that outlive a test, so each test starts with all of them at -1.
    ResetHandles();
  }

  void TearDown() override {
    KitEnd();
    headless::Disable();
    // Reset again after KitEnd so that no handle from an ended kit stays behind for the next test.
    ResetHandles();
  }

  static void ResetHandles() {
    for (const ImageEntry& e : AllImageEntries()) *e.handle = -1;
    EffectSounds = {-1, -1, -1, -1};
  }

  // Every BMP of the game, each told apart by its width (the entry's place
  // in the list, plus one), with a see-through pixel at 0,0; the JPEGs all
  // alike; the four effect sounds.
  static void WriteEveryFile() {
    const std::vector<ImageEntry> entries = AllImageEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
      if (IsJpeg(entries[i].path)) {
        fixture::WriteBytes(entries[i].path, std::vector<unsigned char>(std::begin(kSmallJpeg), std::end(kSmallJpeg)));
      } else {
        // Width i + 1 makes each BMP unique, so a loaded width shows which file an entry really
        // read; only 0,0 carries the see-through colour, and the pixel below it is plain.
        fixture::WriteBmp(entries[i].path, static_cast<int>(i) + 1, 2,
                 [](int x, int y) { return x == 0 && y == 0 ? kSeeThrough : 0x405060u; });
      }
    }
    for (const SoundEntry& s : AllSoundEntries()) WriteWav(s.path, 11025);
  }

  static void RemoveEveryFile() {
    fs::remove_all("image");
    fs::remove_all("sound");
  }

  static int Width(int image) {
    int width = -1;
    int height = -1;
    // A failed size query gives -1, which no expected width matches.
    return GetGraphSize(image, &width, &height) == 0 ? width : -1;
  }

  fixture::ScratchFolder folder_;
};

TEST_F(Assets, EveryImageComesFromItsOwnFile) {
  WriteEveryFile();
  LoadAllImages();
  const std::vector<ImageEntry> entries = AllImageEntries();
  // Catches an entry added to or dropped from the list.
  EXPECT_EQ(entries.size(), 70u);
  for (size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].path);
    ASSERT_NE(*entries[i].handle, -1);
    // Every JPEG is the same 16-pixel-wide file, so only BMP widths prove which file was read; the
    // JPEGs get their own test.
    EXPECT_EQ(Width(*entries[i].handle), IsJpeg(entries[i].path) ? 16 : static_cast<int>(i) + 1);
  }
}

// The JPEGs look alike, so each is put down alone.
TEST_F(Assets, EachJpegEntryHasItsOwnFile) {
  const std::vector<ImageEntry> entries = AllImageEntries();
  for (const ImageEntry& alone : entries) {
    if (!IsJpeg(alone.path)) continue;
    SCOPED_TRACE(alone.path);
    RemoveEveryFile();
    // Only this one JPEG exists, so exactly its entry should load; if two entries shared a path,
    // both would load and the check would fail.
    fixture::WriteBytes(alone.path, std::vector<unsigned char>(std::begin(kSmallJpeg), std::end(kSmallJpeg)));
    ResetHandles();
    LoadAllImages();
    for (const ImageEntry& e : entries) EXPECT_EQ(*e.handle != -1, e.handle == alone.handle) << e.path;
  }
}

TEST_F(Assets, EachEffectHasItsOwnFileAndOperation) {
  for (const SoundEntry& alone : AllSoundEntries()) {
    SCOPED_TRACE(alone.path);
    RemoveEveryFile();
    // Only this one effect file is written; the others are missing and their handles must stay -1.
    WriteWav(alone.path, 11025);
    ResetHandles();
    LoadEffectSounds();
    for (const SoundEntry& s : AllSoundEntries()) EXPECT_EQ(*s.handle != -1, s.handle == alone.handle) << s.path;
    // Playing the effects whose files are missing does nothing.
    for (const SoundEntry& s : AllSoundEntries()) s.play();
    // Only the effect whose file exists can be playing after all four operations have run.
    EXPECT_EQ(IsSoundPlaying(*alone.handle), 1);
    StopSoundHandle(*alone.handle);
  }
}

TEST_F(Assets, EachPlayOperationStartsOnlyItsEffect) {
  WriteEveryFile();
  LoadEffectSounds();
  const std::vector<SoundEntry> sounds = AllSoundEntries();
  for (const SoundEntry& played : sounds) {
    SCOPED_TRACE(played.path);
    // Stop everything first, so the one effect found playing must come from the operation just
    // called.
    for (const SoundEntry& s : sounds) StopSoundHandle(*s.handle);
    played.play();
    for (const SoundEntry& s : sounds) EXPECT_EQ(IsSoundPlaying(*s.handle), s.handle == played.handle ? 1 : 0) << s.path;
  }
  // Two different effects in one frame both sound.
  for (const SoundEntry& s : sounds) StopSoundHandle(*s.handle);
  PlayShipHitSound();
  PlayBossDownSound();
  // After a frame passes, both effects must still be playing: one does not cut off the other.
  PresentFrame();
  EXPECT_EQ(IsSoundPlaying(EffectSounds.shipHit), 1);
  EXPECT_EQ(IsSoundPlaying(EffectSounds.bossDown), 1);
}

// The see-through colour is set before the first image is loaded, whatever
// it was before, so every image of the game skips it.
TEST_F(Assets, SeeThroughColourHoldsForEveryImage) {
  WriteEveryFile();
  // A different colour is set on purpose; LoadAllImages must replace it with its own before the
  // first load.
  SetTransparentColor(255, 0, 255);
  LoadAllImages();
  for (const ImageEntry& e : AllImageEntries()) {
    if (IsJpeg(e.path)) continue;
    SCOPED_TRACE(e.path);
    ClearDrawTarget();
    DrawGraph(10, 10, *e.handle, 1);
    // Drawn with transparency, the see-through pixel at 0,0 leaves the cleared screen black, while
    // the plain pixel below it is drawn.
    EXPECT_EQ(headless::Pixels()[10 * kScreenWidth + 10] & 0xffffffu, 0u);
    EXPECT_EQ(headless::Pixels()[11 * kScreenWidth + 10] & 0xffffffu, 0x405060u);
    DrawGraph(10, 10, *e.handle, 0);
    // Drawn without transparency, the key colour itself shows, so the image still holds that
    // colour.
    EXPECT_EQ(headless::Pixels()[10 * kScreenWidth + 10] & 0xffffffu, kSeeThrough);
  }
}

struct MissingCase {
  const char* path;
};

// A missing or broken file leaves its own entry at -1 and nothing else.
TEST_F(Assets, MissingOrBrokenFilesLeaveOnlyTheirEntryEmpty) {
  const MissingCase cases[] = {{"image/bg/tb_title.jpg"}, {"image/bg/noise04.jpg"},
                               {"image/font/ready.bmp"},  {"image/font/5.bmp"},
                               {"image/font/drmeft_b.bmp"}, {"image/font/sayuu.bmp"},
                               {"sound/1b.wav"},          {"sound/beauty.wav"}};
  for (bool broken : {false, true}) {
    for (const MissingCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.path << (broken ? " broken" : " missing"));
      RemoveEveryFile();
      WriteEveryFile();
      if (broken) {
        // The "BM" start with nothing after it makes a file that exists but cannot be decoded.
        fixture::WriteBytes(c.path, {'B', 'M', 1, 2, 3});
      } else {
        fs::remove(c.path);
      }
      ResetHandles();
      LoadAllImages();
      LoadEffectSounds();
      // Exactly the damaged or removed file's entry is -1; all its neighbours still load.
      for (const ImageEntry& e : AllImageEntries()) EXPECT_EQ(*e.handle == -1, e.path == c.path) << e.path;
      for (const SoundEntry& s : AllSoundEntries()) EXPECT_EQ(*s.handle == -1, std::string(s.path) == c.path) << s.path;
    }
  }
}

TEST_F(Assets, NothingAtAllStillRuns) {
  // With no files at all, loading must not stop the program, and every play operation on a -1
  // handle must do nothing.
  LoadAllImages();
  LoadEffectSounds();
  for (const ImageEntry& e : AllImageEntries()) EXPECT_EQ(*e.handle, -1) << e.path;
  for (const SoundEntry& s : AllSoundEntries()) {
    EXPECT_EQ(*s.handle, -1) << s.path;
    s.play();
  }
}

// The game's own generated assets carry every name the loaders ask for,
// and the menu items have the sizes the menu's layout is built on.
TEST_F(Assets, GeneratedAssetsAreComplete) {
  const fs::path game = TAMBREL_GAME_DIR;
  // Skipped rather than failed when the build has not generated the game's assets.
  if (!fs::exists(game / "image") || !fs::exists(game / "sound")) {
    GTEST_SKIP() << "no generated assets in " << game;
  }
  // Links in the scratch folder let the loaders' relative "image/" and "sound/" paths reach the
  // generated files.
  fs::create_directory_symlink(game / "image", "image");
  fs::create_directory_symlink(game / "sound", "sound");
  LoadAllImages();
  LoadEffectSounds();
  for (const ImageEntry& e : AllImageEntries()) EXPECT_NE(*e.handle, -1) << e.path;
  for (const SoundEntry& s : AllSoundEntries()) EXPECT_NE(*s.handle, -1) << s.path;
  const int widths[7] = {204, 204, 180, 180, 124, 128};
  // Only the first six menu items are checked against the layout widths; each must be 32 pixels
  // high.
  for (int i = 0; i < 6; ++i) {
    int width = 0;
    int height = 0;
    ASSERT_EQ(GetGraphSize(MenuImages[i], &width, &height), 0);
    EXPECT_EQ(width, widths[i]) << i;
    EXPECT_EQ(height, 32) << i;
  }
  int width = 0;
  int height = 0;
  ASSERT_EQ(GetGraphSize(TitleImage, &width, &height), 0);
  // The title fills the whole screen.
  EXPECT_EQ(width, kScreenWidth);
  EXPECT_EQ(height, kScreenHeight);
}

}  // namespace
