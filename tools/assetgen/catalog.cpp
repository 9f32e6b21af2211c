// The one table of every picture the game loads, with the size that the
// game's layouts rely on and the painter that makes it. To add a picture,
// add a line here (path, size, format, painter) and, if it needs one, a
// painter in paint_*.cpp; main.cpp checks the painted size against the
// line, and tests/assets_test.cpp holds its own list of what the game loads.
#include <string>

#include "tools/assetgen/assetgen.h"

namespace assetgen {

namespace {

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Message images are 10 high; widths as the HUD places them.
struct Sized {
  const char* name;
  int width;
};
constexpr Sized kMessages[] = {
    {"ready", 58},  {"go", 22},     {"time_up", 82}, {"player1_win", 128}, {"player2_win", 128},
    {"game_over", 106}, {"reco_end", 154}, {"bonus", 58}, {"bomb_r", 46}, {"player", 70},
    {"defeat", 70}, {"score", 58},  {"result", 70},  {"x", 10},            {"equal", 10},
    {"hiscore", 82},
};
constexpr const char* kConsoleRows[] = {"mldsnd", "mldflt", "mldeft", "drmsnd", "drmptn", "drmeft"};
constexpr Sized kMenuItems[] = {{"shooting_pl", 204}, {"shooting_lp", 204}, {"music_rc", 180},
                                {"music_lp", 180},    {"taisen", 124},      {"gameend", 128}};

}  // namespace

// Stage panels at the size they cover with no pulse.
constexpr int kPanelSizes[3][2] = {{216, 162}, {140, 126}, {140, 120}};

std::vector<ImageJob> ImageCatalog() {
  std::vector<ImageJob> jobs;
  auto add = [&](std::string path, int w, int h, std::function<Canvas()> paint) {
    ImageFormat f = path.size() > 4 && path.substr(path.size() - 4) == ".jpg" ? ImageFormat::kJpeg
                                                                               : ImageFormat::kBmp;
    jobs.push_back({std::move(path), w, h, f, std::move(paint)});
  };

  // Backgrounds.
  add("image/bg/tb_title.jpg", 480, 272, [] { return PaintTitle(); });
  const char* panels[3] = {"dj_player", "dj_set", "game_player"};
  for (int i = 0; i < 3; ++i) {
    std::string name = panels[i];
    int w = kPanelSizes[i][0], h = kPanelSizes[i][1];
    add("image/bg/" + name + ".bmp", w, h, [name, w, h] { return PaintStagePanel(name, w, h); });
  }
  for (int i = 0; i < 4; ++i) add("image/bg/noise" + Two(i + 1) + ".jpg", 480, 272, [i] { return PaintNoise(i); });

  // The field.
  for (int i = 0; i < 5; ++i) add("image/player" + Two(i + 1) + ".bmp", 45, 24, [i] { return PaintShip(i); });
  for (int i = 0; i < 5; ++i)
    add("image/blast" + Two(i + 1) + ".bmp", 48, 48, [i] { return PaintBlast(48, i, 5, 0x5eed01u); });
  add("image/bigcore.bmp", 144, 96, [] { return PaintBoss(); });
  for (int i = 0; i < 5; ++i)
    add("image/b_blast" + Two(i + 1) + ".bmp", 86, 86, [i] { return PaintBlast(86, i, 5, 0xb055u); });
  for (int i = 0; i < 4; ++i)
    add("image/explosion" + Two(i + 1) + ".bmp", 32, 32, [i] { return PaintBlast(32, i, 4, 0x417u); });
  const char* flashes[4] = {"flashs", "flash", "flash2", "flash3"};
  for (int i = 0; i < 4; ++i) add(std::string("image/") + flashes[i] + ".bmp", 32, 32, [i] { return PaintMuzzleFlash(i); });
  add("image/lock.bmp", 16, 16, [] { return PaintLock(); });
  add("image/core.bmp", 16, 16, [] { return PaintTurret(); });
  const char* shots[4] = {"shots", "shot", "shot2", "shot3"};
  for (int i = 0; i < 4; ++i) add(std::string("image/") + shots[i] + ".bmp", 12, 12, [i] { return PaintBullet(i); });
  add("image/pl_shot.bmp", 32, 22, [] { return PaintPlayerShot(); });

  // HUD and menu.
  for (const Sized& m : kMessages) {
    std::string name = m.name;
    int w = m.width;
    add("image/font/" + name + ".bmp", w, 10, [name, w] { return PaintMessage(name, w); });
  }
  add("image/font/time.bmp", 46, 10, [] { return PaintMessage("time", 46); });
  add("image/font/min.bmp", 10, 10, [] { return PaintMessage("min", 10); });
  for (const char* name : {"mute", "mute_y", "hp", "bomb"})
    add(std::string("image/font/") + name + ".bmp", 25, 7, [name] { return PaintLabel(name, 25, 7); });
  add("image/font/mute_bar.bmp", 3, 7, [] { return PaintLabel("mute_bar", 3, 7); });
  for (const char* row : kConsoleRows) {
    std::string name = row;
    add("image/font/" + name + ".bmp", 37, 7, [name] { return PaintConsoleRow(name, false); });
    add("image/font/" + name + "_b.bmp", 37, 7, [name] { return PaintConsoleRow(name, true); });
  }
  for (int d = 0; d < 10; ++d) {
    add("image/font/" + std::to_string(d) + ".bmp", 10, 10, [d] { return PaintDigit(d); });
    add("image/font/" + std::to_string(d) + "_time.bmp", 30, 30, [d] { return PaintClockDigit(d); });
  }
  for (int i = 0; i < 6; ++i) {
    int w = kMenuItems[i].width;
    add(std::string("image/font/") + kMenuItems[i].name + ".bmp", w, 32, [i, w] { return PaintMenuItem(i, w); });
  }
  add("image/font/sayuu.bmp", 100, 16, [] { return PaintArrows(); });
  return jobs;
}

}  // namespace assetgen
