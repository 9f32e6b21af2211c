// Full-screen pictures and the stage panels: the title (also the menu's
// background), the four frames of the noise transition, and the three
// panels that pulse behind the battle field (the DJ, the DJ's decks and
// the pilot).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/font.h"

namespace assetgen {

namespace {

constexpr double kPiS = 3.14159265358979323846;
const Rgb kInk{16, 14, 28};

Rgb Vertical(Rgb top, Rgb bottom, int y, int y0, int y1) {
  return Mix(top, bottom, std::clamp((y - y0) / double(std::max(1, y1 - y0)), 0.0, 1.0));
}

void BlitScaled(Canvas& dst, const Canvas& src, int x0, int y0, int k) {
  for (int y = 0; y < src.Height() * k; ++y)
    for (int x = 0; x < src.Width() * k; ++x)
      if (!src.IsKey(x / k, y / k)) dst.Set(x0 + x, y0 + y, src.Get(x / k, y / k));
}

// Doubles a picture, rounding off the stair steps of diagonals (the
// classic Scale2x rule), so blocky letters grow into smooth ones.
Canvas Scale2x(const Canvas& src) {
  const int w = src.Width(), h = src.Height();
  Canvas out(w * 2, h * 2);
  auto at = [&](int x, int y) { return src.Get(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1)); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Rgb p = at(x, y), a = at(x, y - 1), b = at(x + 1, y), cl = at(x - 1, y), d = at(x, y + 1);
      Rgb e0 = (cl == a && !(cl == d) && !(a == b)) ? a : p;
      Rgb e1 = (a == b && !(a == cl) && !(b == d)) ? b : p;
      Rgb e2 = (d == cl && !(d == b) && !(cl == a)) ? cl : p;
      Rgb e3 = (b == d && !(b == a) && !(d == cl)) ? d : p;
      out.Put(2 * x, 2 * y, e0);
      out.Put(2 * x + 1, 2 * y, e1);
      out.Put(2 * x, 2 * y + 1, e2);
      out.Put(2 * x + 1, 2 * y + 1, e3);
    }
  return out;
}

void Starfield(Canvas& c, uint32_t seed, int count) {
  Random rng(seed);
  for (int i = 0; i < count; ++i) {
    int x = rng.Below(c.Width()), y = rng.Below(c.Height());
    double b = 0.3 + 0.7 * rng.Unit();
    Rgb col = Mix(Rgb{160, 190, 255}, Rgb{255, 230, 210}, rng.Unit());
    c.Blend(x, y, col, b);
    if (b > 0.93) {  // a few bright ones sparkle
      c.Blend(x - 1, y, col, 0.4), c.Blend(x + 1, y, col, 0.4);
      c.Blend(x, y - 1, col, 0.4), c.Blend(x, y + 1, col, 0.4);
    }
  }
}

}  // namespace

// The title: deep space, a ringed planet, the ship racing a fan of bullets,
// an equaliser along the floor, and the name in chrome.
Canvas PaintTitle() {
  Canvas c(480, 272, {0, 0, 0});
  for (int y = 0; y < 272; ++y)
    for (int x = 0; x < 480; ++x) {
      double t = y / 271.0;
      c.Set(x, y, t < 0.6 ? Mix(Rgb{6, 4, 22}, Rgb{30, 10, 58}, t / 0.6) : Mix(Rgb{30, 10, 58}, Rgb{70, 14, 70}, (t - 0.6) / 0.4));
    }
  c.Glow(120, 70, 160, {60, 20, 90}, 0.6);
  c.Glow(400, 200, 140, {20, 40, 100}, 0.6);
  Starfield(c, 0x57a25u, 420);

  // A ringed planet low on the left.
  c.FillEllipse(44, 238, 92, 92, [](int x, int y) {
    double lx = (x - 10) / 120.0, ly = (y - 170) / 120.0;
    double d = std::sqrt(lx * lx + ly * ly);
    Rgb band = ((y / 9) % 2) ? Rgb{120, 60, 140} : Rgb{150, 80, 150};
    return Mix(Mix(band, Rgb{255, 190, 220}, 0.25), Rgb{20, 6, 40}, std::clamp(d, 0.0, 1.0));
  });
  for (int i = 0; i < 2000; ++i) {
    double a = i / 2000.0 * 2 * kPiS;
    for (double r = 118; r < 132; r += 1.0) {
      int x = static_cast<int>(44 + std::cos(a) * r), y = static_cast<int>(238 + std::sin(a) * r * 0.22);
      bool front = std::sin(a) > 0;
      if (front || std::hypot(x - 44.0, y - 238.0) > 92) c.Blend(x, y, Rgb{220, 170, 230}, 0.35);
    }
  }

  // An equaliser along the bottom edge.
  for (int i = 0; i < 48; ++i) {
    int h = static_cast<int>(10 + 26 * std::fabs(std::sin(i * 0.7) * std::cos(i * 0.23)));
    for (int y = 272 - h; y < 272; y += 3)
      for (int x = i * 10 + 1; x < i * 10 + 9; ++x)
        c.Blend(x, y, Mix(Rgb{255, 80, 180}, Rgb{80, 220, 255}, (272.0 - y) / 36.0), 0.55);
  }

  // The ship and a fan of bullets coming at it.
  Canvas ship = PaintShip(1);
  c.Glow(52, 166, 30, {255, 140, 40}, 0.5);
  BlitScaled(c, ship, 56, 142, 2);
  for (int k = 0; k < 3; ++k) {
    Canvas shot = PaintPlayerShot();
    c.Blit(shot, 160 + k * 44, 156);
  }
  for (int w = 0; w < 4; ++w) {
    Canvas b = PaintBullet(w);
    for (int j = 0; j < 5; ++j) {
      double a = kPiS + (j - 2) * 0.18 + (w - 1.5) * 0.05;
      double r = 40 + w * 26;
      int bx = static_cast<int>(470 + std::cos(a) * (r + 60)), by = static_cast<int>(150 + std::sin(a) * (r + 40));
      // Clear of the name above, and of the best score and the menu entry
      // that the menu draws at the lower right.
      bool clear = by > 112 && !(bx + 12 > 378 && by + 12 > 170) && !(bx + 12 > 272 && by + 12 > 204);
      if (clear) c.Blit(b, bx - 24, by);
    }
  }

  // The name, in chrome: sky above the horizon line, sunset below it.
  const std::string name = "TAMBREL";
  const int y0 = 30;
  Canvas small(60, 15);
  const int sw = TextWidth(name, kSmall, 1, 5);
  DrawText(small, (60 - sw) / 2, 1, name, kSmall, 1, 5, {{0, 0, 0}, {0, 0, 0}});
  Canvas logo = Scale2x(Scale2x(Scale2x(small)));  // 480 x 120, letters 40 x 56
  for (int y = 0; y < logo.Height(); ++y)
    for (int x = 0; x < logo.Width(); ++x) {
      if (logo.IsKey(x, y)) continue;
      double t = (y - 8) / 56.0;
      Rgb col = t < 0.5 ? Mix(Rgb{255, 255, 255}, Rgb{110, 170, 255}, t / 0.5)
                        : Mix(Rgb{90, 30, 110}, Rgb{255, 150, 210}, (t - 0.5) / 0.5);
      if (std::fabs(t - 0.5) < 0.02) col = {255, 255, 255};
      // A bevel on the top and left edge of every stroke.
      if (logo.IsEmpty(x, y - 1) || logo.IsEmpty(x - 1, y)) col = Mix(col, Rgb{255, 255, 255}, 0.6);
      if (logo.IsEmpty(x, y + 1) || logo.IsEmpty(x + 1, y)) col = Mix(col, Rgb{20, 10, 40}, 0.5);
      logo.Set(x, y, col);
    }
  // Shadow, rim and glow.
  for (int y = 0; y < logo.Height(); ++y)
    for (int x = 0; x < logo.Width(); ++x)
      if (!logo.IsKey(x, y)) c.Blend(x + 5, y0 + y + 5, Rgb{10, 0, 20}, 0.8);
  Canvas rim = logo;
  rim.Outline(kInk);
  rim.Outline(Rgb{255, 90, 200});
  c.Blit(rim, 0, y0);
  c.Blit(logo, 0, y0);

  const std::string tag = "SHOOT 'EM UP AGAINST THE BEAT";
  int tw = TextWidth(tag, kMedium, 2, 8);
  Canvas line(480, 12);
  DrawText(line, (480 - tw) / 2, 1, tag, kMedium, 2, 8, {{200, 250, 255}, {90, 180, 255}});
  line.Outline(kInk);
  c.Blit(line, 0, y0 + 72);
  return c;
}

// Static between screens: blocky grey snow with scan lines, a rolling
// bright band and a tint that changes from frame to frame.
Canvas PaintNoise(int frame) {
  Canvas c(480, 272, {0, 0, 0});
  Random rng(0x7015e + frame * 7919);
  const Rgb tints[4] = {{150, 180, 255}, {255, 150, 230}, {150, 255, 230}, {255, 255, 255}};
  const int band = 40 + frame * 60;
  for (int by = 0; by < 272; by += 2) {
    int shift = (rng.Unit() < 0.06) ? rng.Below(30) : 0;  // torn lines
    double rowGain = 0.7 + 0.3 * rng.Unit();
    for (int bx = 0; bx < 480; bx += 2) {
      double v = rng.Unit() * rowGain;
      double near = std::exp(-std::pow((by - band) / 18.0, 2));
      v = std::min(1.0, v * (0.75 + 0.9 * near));
      Rgb col = Scale(tints[frame], v);
      for (int y = by; y < by + 2; ++y)
        for (int x = bx; x < bx + 2; ++x) c.Set((x + shift) % 480, y, y % 2 ? Scale(col, 0.7) : col);
    }
  }
  return c;
}

namespace {

// The DJ, from the chest up: headphones on, one hand raised to the beat.
void PaintDj(Canvas& c) {
  const Rgb body{44, 22, 78}, rim{210, 70, 220}, glass{80, 230, 255};
  const double w = c.Width(), h = c.Height();
  c.FillPolygon({w * 0.12, h, w * 0.2, h * 0.66, w * 0.38, h * 0.58, w * 0.62, h * 0.58, w * 0.8, h * 0.66, w * 0.88, h},
                body);
  c.FillPolygon({w * 0.78, h * 0.7, w * 0.86, h * 0.66, w * 0.95, h * 0.16, w * 0.88, h * 0.13}, body);  // the arm
  c.FillEllipse(w * 0.915, h * 0.12, 11, 10, body);                                                     // the fist
  c.FillRect(static_cast<int>(w * 0.44), static_cast<int>(h * 0.48), static_cast<int>(w * 0.12), static_cast<int>(h * 0.14), body);
  c.FillEllipse(w * 0.5, h * 0.34, w * 0.12, h * 0.19, body);  // the head
  // Headphones: band and cups.
  for (int i = 0; i < 200; ++i) {
    double a = kPiS + i / 200.0 * kPiS;
    for (double r = w * 0.135; r < w * 0.155; r += 0.5)
      c.Set(static_cast<int>(w * 0.5 + std::cos(a) * r), static_cast<int>(h * 0.33 + std::sin(a) * r * 1.25), rim);
  }
  c.FillEllipse(w * 0.37, h * 0.36, 8, 13, Rgb{30, 14, 50});
  c.FillEllipse(w * 0.63, h * 0.36, 8, 13, Rgb{30, 14, 50});
  // Shades.
  c.FillRect(static_cast<int>(w * 0.41), static_cast<int>(h * 0.3), static_cast<int>(w * 0.18), 7, glass);
  c.Outline(rim);
}

// Twin turntables and a mixer, seen from the front and a little above.
void PaintDecks(Canvas& c) {
  const double w = c.Width(), h = c.Height();
  const Rgb desk{40, 40, 70}, edge{110, 120, 200}, vinyl{14, 14, 22}, label{220, 60, 140}, led{80, 255, 160};
  c.FillPolygon({w * 0.08, h * 0.3, w * 0.92, h * 0.3, w, h * 0.75, 0, h * 0.75}, [&](int, int y) {
    return Mix(Rgb{60, 60, 100}, desk, (y - h * 0.3) / (h * 0.45));
  });
  c.FillRect(0, static_cast<int>(h * 0.75), static_cast<int>(w), static_cast<int>(h * 0.25), Rgb{26, 24, 46});
  for (int k = 0; k < 2; ++k) {
    double cx = k == 0 ? w * 0.25 : w * 0.75, cy = h * 0.52;
    c.FillEllipse(cx, cy, w * 0.19, h * 0.16, vinyl);
    for (double r = 0.4; r < 1.0; r += 0.15)
      for (int i = 0; i < 120; ++i) {
        double a = i / 120.0 * 2 * kPiS;
        c.Set(static_cast<int>(cx + std::cos(a) * w * 0.19 * r), static_cast<int>(cy + std::sin(a) * h * 0.16 * r),
              Rgb{40, 40, 60});
      }
    c.FillEllipse(cx, cy, w * 0.06, h * 0.05, label);
    c.Line(static_cast<int>(cx + w * 0.17), static_cast<int>(cy - h * 0.12), static_cast<int>(cx + w * 0.08),
           static_cast<int>(cy + h * 0.02), edge);  // the tone arm
  }
  for (int i = 0; i < 3; ++i) {  // the mixer's faders
    int x = static_cast<int>(w * 0.44 + i * w * 0.05);
    c.FillRect(x, static_cast<int>(h * 0.38), 2, static_cast<int>(h * 0.3), Rgb{10, 10, 20});
    c.FillRect(x - 2, static_cast<int>(h * (0.45 + 0.07 * i)), 6, 4, edge);
  }
  for (int i = 0; i < 8; ++i) c.Set(static_cast<int>(w * 0.1 + i * w * 0.1), static_cast<int>(h * 0.82), led);
  c.Outline(edge);
}

// The pilot in profile, facing the battle: a flight helmet with its visor
// down, a stripe over the crown, the air hose and the suit's collar.
void PaintPilot(Canvas& c) {
  const double w = c.Width(), h = c.Height();
  const Rgb suit{30, 52, 92}, suitDark{16, 26, 52}, shell{70, 96, 150}, shellDark{28, 40, 76};
  const Rgb rim{70, 200, 255}, stripe{220, 50, 70};
  // Shoulders and chest, a collar ring at the neck.
  c.FillPolygon({0, h, w * 0.02, h * 0.78, w * 0.25, h * 0.66, w * 0.62, h * 0.66, w * 0.86, h * 0.8, w * 0.95, h},
                [&](int, int y) { return Vertical(suit, suitDark, y, static_cast<int>(h * 0.66), static_cast<int>(h)); });
  c.FillPolygon({w * 0.22, h * 0.7, w * 0.42, h * 0.86, w * 0.38, h * 0.92, w * 0.18, h * 0.76}, Rgb{60, 80, 120});
  c.FillEllipse(w * 0.47, h * 0.66, w * 0.2, h * 0.06, Rgb{50, 60, 90});
  // The helmet shell, lit from the front.
  const double hx = w * 0.47, hy = h * 0.37, rx = w * 0.27, ry = h * 0.31;
  c.FillEllipse(hx, hy, rx, ry, [&](int x, int y) {
    double t = std::clamp((hx + rx - x) / (2 * rx) * 0.8 + (y - (hy - ry)) / (2 * ry) * 0.5, 0.0, 1.0);
    return Mix(shell, shellDark, t);
  });
  // The crown stripe.
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x) {
      double dx = (x + 0.5 - hx) / rx, dy = (y + 0.5 - hy) / ry;
      double d = dx * dx + dy * dy;
      if (d < 1.0 && dy < -0.2 && std::fabs(dx + dy * 0.2 - 0.05) < 0.09) c.Set(x, y, stripe);
    }
  // The visor: dark glass over the face, a cyan glint across it.
  c.FillPolygon({hx + rx * 0.05, hy - ry * 0.35, hx + rx * 0.98, hy - ry * 0.25, hx + rx * 1.02, hy + ry * 0.35,
                 hx + rx * 0.6, hy + ry * 0.62, hx + rx * 0.05, hy + ry * 0.45},
                [&](int x, int y) {
                  double t = (x - hx) / rx - (y - hy) / ry * 0.6;
                  return std::fabs(t - 0.55) < 0.08 ? Rgb{150, 240, 255} : Mix(Rgb{30, 70, 120}, Rgb{6, 14, 34}, std::clamp(t, 0.0, 1.0));
                });
  // The ear cup and the air hose down to the chest.
  c.FillEllipse(hx - rx * 0.25, hy + ry * 0.1, rx * 0.2, ry * 0.22, Rgb{24, 30, 56});
  c.FillEllipse(hx - rx * 0.25, hy + ry * 0.1, rx * 0.1, ry * 0.11, stripe);
  for (int i = 0; i < 14; ++i)
    c.FillEllipse(hx + rx * (0.55 - i * 0.02), hy + ry * (0.62 + i * 0.07), 3.2, 3.2, i % 2 ? Rgb{26, 28, 46} : Rgb{40, 44, 70});
  c.Outline(rim);
}

// Pushes a panel back behind the battle: darker, with scan lines, so the
// bullets and the ship always read in front of it.
void Backdrop(Canvas& c, double level) {
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x)
      if (!c.IsKey(x, y)) c.Set(x, y, Scale(c.Get(x, y), level * (y % 2 ? 0.7 : 1.0)));
}

}  // namespace

Canvas PaintStagePanel(const std::string& name, int width, int height) {
  Canvas c(width, height);
  if (name == "dj_player") PaintDj(c);
  else if (name == "dj_set") PaintDecks(c);
  else PaintPilot(c);
  Backdrop(c, 0.6);
  return c;
}

}  // namespace assetgen
