// Text pictures of the HUD and the menu, all in the game's pixel font:
// messages and result words (10 high), labels and console rows (7 high),
// small digits, the seven-segment clock digits, menu items and arrows.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/font.h"

namespace assetgen {

namespace {

const Rgb kInk{16, 14, 28};

struct MessageStyle {
  const char* text;
  TextPaint paint;
};

// What each message says, and its colours (top to bottom of the letters).
const std::map<std::string, MessageStyle>& Messages() {
  static const TextPaint white{{255, 255, 255}, {150, 185, 235}};
  static const std::map<std::string, MessageStyle> m = {
      {"ready", {"READY", {{150, 245, 255}, {30, 120, 255}}}},
      {"go", {"GO", {{255, 250, 150}, {255, 120, 20}}}},
      {"time_up", {"TIME UP", {{255, 230, 140}, {240, 110, 30}}}},
      {"player1_win", {"PLAYER1 WIN", {{255, 245, 170}, {230, 160, 20}}}},
      {"player2_win", {"PLAYER2 WIN", {{255, 180, 235}, {220, 40, 150}}}},
      {"game_over", {"GAME OVER", {{255, 160, 140}, {210, 20, 30}}}},
      {"reco_end", {"RECORDING END", {{190, 255, 170}, {40, 190, 60}}}},
      {"bonus", {"BONUS", white}},
      {"bomb_r", {"BOMB", white}},
      {"player", {"PLAYER", white}},
      {"defeat", {"DEFEAT", white}},
      {"score", {"SCORE", {{255, 245, 170}, {230, 160, 20}}}},
      {"result", {"RESULT", {{150, 245, 255}, {30, 120, 255}}}},
      {"x", {"*", white}},
      {"equal", {"=", white}},
      {"hiscore", {"HISCORE", {{255, 245, 170}, {230, 160, 20}}}},
      {"time", {"TIME", white}},
      {"min", {":", white}},
  };
  return m;
}

// Seven-segment layout: a (top), b, c (right), d (bottom), e, f (left), g.
constexpr const char* kSegments[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg",
                                       "acdfg",  "acdefg", "abc", "abcdefg", "abcdfg"};

}  // namespace

Canvas PaintMessage(const std::string& name, int width) {
  Canvas c(width, 10);
  const MessageStyle& s = Messages().at(name);
  DrawTextFitted(c, 0, 0, width, s.text, kMedium, 2, 10, s.paint);
  c.Outline(kInk);
  return c;
}

Canvas PaintLabel(const std::string& name, int width, int height) {
  Canvas c(width, height);
  if (name == "mute_bar") {
    // One gauge segment: hot at the top, deep red below.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        c.Set(x, y, Mix(Rgb{255, 230, 120}, Rgb{220, 40, 20}, y / double(height - 1)));
    return c;
  }
  if (name == "mute_y") {
    // The overload is on: the label lights up, yellow on red.
    c.FillRect(0, 0, width, height, {170, 20, 20});
    DrawTextFitted(c, 0, 0, width, "MUTE", kSmall, 1, 3, {{255, 255, 90}, {255, 200, 40}});
    return c;
  }
  const char* text = name == "hp" ? "HP" : name == "bomb" ? "BOMB" : "MUTE";
  TextPaint paint = name == "mute" ? TextPaint{{150, 150, 165}, {110, 110, 130}}
                                   : TextPaint{{255, 255, 255}, {170, 200, 240}};
  DrawTextFitted(c, 0, 0, width, text, kSmall, 1, 3, paint);
  return c;
}

// Normal rows are quiet blue-grey letters; the row under the cursor is dark
// letters on a lit bar.
Canvas PaintConsoleRow(const std::string& name, bool highlighted) {
  Canvas c(37, 7);
  if (highlighted) {
    c.FillRect(0, 0, 37, 7, {255, 214, 40});
    DrawTextFitted(c, 0, 0, 37, name, kSmall, 1, 3, {{30, 20, 40}, {60, 30, 20}});
  } else {
    DrawTextFitted(c, 0, 0, 37, name, kSmall, 1, 3, {{160, 180, 225}, {100, 120, 170}});
  }
  return c;
}

Canvas PaintDigit(int digit) {
  Canvas c(10, 10);
  DrawText(c, 0, 0, std::to_string(digit), kMedium, 0, 10, {{255, 255, 255}, {160, 195, 240}});
  c.Outline(kInk);
  return c;
}

// The match clock: slanted seven-segment digits, lit amber, with the unlit
// segments faintly visible.
Canvas PaintClockDigit(int digit) {
  Canvas c(30, 30);
  const double t = 4.0;                     // segment thickness
  const double left = 6, right = 24, top = 2.5, midY = 15, bottom = 27.5;
  auto slant = [](double x, double y) { return x - (y - 15) * 0.12; };
  auto hseg = [&](double y, double x0, double x1) {
    return std::vector<double>{slant(x0, y), y, slant(x0 + t / 2, y - t / 2), y - t / 2, slant(x1 - t / 2, y - t / 2),
                               y - t / 2, slant(x1, y), y, slant(x1 - t / 2, y + t / 2), y + t / 2,
                               slant(x0 + t / 2, y + t / 2), y + t / 2};
  };
  auto vseg = [&](double x, double y0, double y1) {
    return std::vector<double>{slant(x, y0), y0, slant(x + t / 2, y0 + t / 2), y0 + t / 2, slant(x + t / 2, y1 - t / 2),
                               y1 - t / 2, slant(x, y1), y1, slant(x - t / 2, y1 - t / 2), y1 - t / 2,
                               slant(x - t / 2, y0 + t / 2), y0 + t / 2};
  };
  const double g = 1.0;  // gap between segments
  std::map<char, std::vector<double>> seg = {
      {'a', hseg(top, left + g, right - g)},      {'g', hseg(midY, left + g, right - g)},
      {'d', hseg(bottom, left + g, right - g)},   {'f', vseg(left, top + g, midY - g)},
      {'b', vseg(right, top + g, midY - g)},      {'e', vseg(left, midY + g, bottom - g)},
      {'c', vseg(right, midY + g, bottom - g)},
  };
  const std::string lit = kSegments[digit];
  for (auto& [name, poly] : seg)
    if (lit.find(name) != std::string::npos)
      c.FillPolygon(poly, [](int, int y) { return Mix(Rgb{255, 250, 190}, Rgb{255, 150, 20}, y / 29.0); });
  c.Outline(kInk);
  // Unlit segments glow faintly behind, like a real display; drawn after
  // the rim so they stay a shadow rather than a shape.
  for (auto& [name, poly] : seg)
    if (lit.find(name) == std::string::npos)
      c.FillPolygon(poly, [&](int x, int y) { return c.IsKey(x, y) ? Rgb{30, 20, 22} : c.Get(x, y); });
  return c;
}

namespace {

void PaintIcon(Canvas& c, int mode, int cx, int cy) {
  const Rgb cyan{120, 230, 255}, pink{255, 110, 190}, red{255, 60, 60}, gold{255, 214, 40};
  switch (mode) {
    case 0:
    case 1: {  // a small ship, cyan for the replay, gold for the endless battle
      Rgb col = mode == 0 ? cyan : gold;
      c.FillPolygon({cx - 8.0, cy - 5.0, cx + 9.0, cy + 0.0, cx - 8.0, cy + 5.0, cx - 4.0, cy + 0.0}, col);
      c.FillPolygon({cx - 9.0, cy - 1.5, cx - 5.0, cy - 1.5, cx - 5.0, cy + 1.5, cx - 9.0, cy + 1.5}, Rgb{255, 140, 40});
      if (mode == 1) {
        c.FrameRect(cx - 11, cy - 9, 23, 19, Scale(col, 0.6));
      }
      break;
    }
    case 2:  // record
      c.FillEllipse(cx + 0.5, cy + 0.5, 7, 7, Rgb{255, 255, 255});
      c.FillEllipse(cx + 0.5, cy + 0.5, 5.5, 5.5, red);
      break;
    case 3:  // a note
      c.FillEllipse(cx - 2.5, cy + 5, 4, 3, pink);
      c.FillRect(cx + 1, cy - 8, 2, 13, pink);
      c.FillPolygon({cx + 3.0, cy - 8.0, cx + 8.0, cy - 4.0, cx + 8.0, cy - 1.0, cx + 3.0, cy - 5.0}, pink);
      break;
    case 4:  // versus
      DrawText(c, cx - 9, cy - 3, "VS", kSmall, 1, 3, {{255, 255, 255}, {255, 120, 120}});
      c.FrameRect(cx - 11, cy - 6, 22, 13, red);
      break;
    default: {  // power
      for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) {
          double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy - 1);
          double a = std::atan2(y + 0.5 - cy - 1, x + 0.5 - cx);
          if (d > 5 && d < 7.2 && !(a < -1.0 && a > -2.15)) c.Set(x, y, red);
        }
      c.FillRect(cx - 1, cy - 8, 2, 8, red);
      break;
    }
  }
}

struct ItemText {
  const char* title;
  const char* subtitle;
};
constexpr ItemText kItems[6] = {
    {"SHOOTING PL", "PILOT VS RECORDED DJ"}, {"SHOOTING LP", "ENDLESS SURVIVAL"},
    {"MUSIC RC", "RECORD A DJ SET"},          {"MUSIC LP", "FREE DJ PLAY"},
    {"TAISEN", "PILOT VS DJ"},                {"GAME END", "QUIT"},
};

}  // namespace

// A menu entry: a slanted plate that runs off the right edge of the
// screen, the mode's icon, its name and a line saying what it is.
Canvas PaintMenuItem(int mode, int width) {
  Canvas c(width, 32);
  c.FillPolygon({12, 2, double(width), 2, double(width), 30, 0, 30},
                [&](int x, int y) {
                  Rgb v = Mix(Rgb{38, 44, 110}, Rgb{14, 12, 40}, (y - 2) / 28.0);
                  return Mix(v, Rgb{70, 30, 100}, std::clamp(x / double(width), 0.0, 1.0) * 0.5);
                });
  for (int x = 12; x < width; ++x) c.Set(x, 2, {140, 230, 255});
  for (int x = 0; x < width; ++x) c.Set(x, 29, {255, 110, 190});
  PaintIcon(c, mode, 20, 15);
  const int textX = 34, textW = width - textX - 4;
  DrawTextFitted(c, textX, 5, textW, kItems[mode].title, kLarge, 2, 10, {{255, 255, 255}, {150, 200, 255}});
  DrawTextFitted(c, textX, 21, textW, kItems[mode].subtitle, kSmall, 1, 4, {{255, 170, 220}, {200, 120, 200}});
  c.Outline(kInk);
  return c;
}

// Left and right arrows under the menu entry.
Canvas PaintArrows() {
  Canvas c(100, 16);
  auto shade = [](int, int y) { return Mix(Rgb{180, 245, 255}, Rgb{40, 140, 255}, y / 15.0); };
  c.FillPolygon({2, 8, 16, 1, 16, 15}, shade);
  c.FillPolygon({98, 8, 84, 1, 84, 15}, shade);
  DrawTextFitted(c, 20, 5, 60, "SELECT", kSmall, 1, 3, {{200, 210, 235}, {140, 150, 190}});
  c.Outline(kInk);
  return c;
}

}  // namespace assetgen
