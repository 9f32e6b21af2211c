// The battle field's sprites: the pilot's ship and its shot, the boss and
// its turret, the four bullet colours with their muzzle flashes, the
// explosions and the lock marker. Every sprite faces right (angle 0) and
// leaves the see-through colour wherever it is empty.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/assetgen/assetgen.h"

namespace assetgen {

namespace {

constexpr double kPiF = 3.14159265358979323846;
const Rgb kInk{16, 14, 28};  // the dark rim around sprites

Rgb Vertical(Rgb top, Rgb bottom, int y, int y0, int y1) {
  return Mix(top, bottom, std::clamp((y - y0) / double(std::max(1, y1 - y0)), 0.0, 1.0));
}

// A bright ball lit from the upper left.
void Sphere(Canvas& c, double cx, double cy, double r, Rgb dark, Rgb lit) {
  c.FillEllipse(cx, cy, r, r, [&](int x, int y) {
    double lx = (x + 0.5 - (cx - r * 0.35)) / r, ly = (y + 0.5 - (cy - r * 0.35)) / r;
    double d = std::sqrt(lx * lx + ly * ly);
    return Mix(lit, dark, std::clamp(d / 1.3, 0.0, 1.0));
  });
}

// A thick line as a polygon.
void Bar(Canvas& c, double x0, double y0, double x1, double y1, double w, Rgb top, Rgb bottom) {
  double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
  double nx = -dy / len * w / 2, ny = dx / len * w / 2;
  int ya = static_cast<int>(std::min(y0, y1) - w), yb = static_cast<int>(std::max(y0, y1) + w);
  c.FillPolygon({x0 + nx, y0 + ny, x1 + nx, y1 + ny, x1 - nx, y1 - ny, x0 - nx, y0 - ny},
                [&](int, int y) { return Vertical(top, bottom, y, ya, yb); });
}

}  // namespace

Rgb BulletColour(int colour) {
  static const Rgb kColours[4] = {
      {70, 215, 255},   // 0 hi-hat: cyan
      {255, 214, 40},   // 1 snare: yellow
      {255, 64, 160},   // 2 kick: magenta
      {96, 255, 96},    // 3 bass: green
  };
  return kColours[colour & 3];
}

// ------------------------------------------------------------------ ship

// Five bank frames: 0 level; 1 and 2 rolling one way (the upper wing
// foreshortens, the lower one shows its full span and its lit top), 3 and 4
// the other way.
Canvas PaintShip(int frame) {
  const double banks[5] = {0.0, 0.5, 1.0, -0.5, -1.0};
  const double b = banks[frame];
  Canvas c(45, 24);
  const double mid = 12.0;
  const Rgb hullLit{225, 232, 245}, hullDark{88, 98, 130}, wingLit{170, 180, 210}, wingDark{60, 66, 98};
  const Rgb stripe{230, 40, 60};

  // Wings: the one turned toward us grows, the other shrinks.
  double upSpan = 8.5 * (1.0 - 0.6 * b), downSpan = 8.5 * (1.0 + 0.3 * b);
  if (b < 0) {
    upSpan = 8.5 * (1.0 - 0.3 * b);
    downSpan = 8.5 * (1.0 + 0.6 * b);
  }
  auto wing = [&](double dir, double span, bool near) {
    Rgb lit = near ? wingLit : Scale(wingLit, 0.75), dark = near ? wingDark : Scale(wingDark, 0.7);
    c.FillPolygon({9, mid + dir * 2, 25, mid + dir * 2, 14, mid + dir * (2 + span), 8, mid + dir * (2 + span)},
                  [&](int, int y) { return Vertical(lit, dark, static_cast<int>(std::fabs(y - mid)), 2, 11); });
    // A red stripe near the tip.
    c.FillPolygon({9.5, mid + dir * (span - 0.5), 14.2, mid + dir * (span - 0.5), 13.2, mid + dir * (span + 1.0),
                   8.6, mid + dir * (span + 1.0)},
                  stripe);
  };
  bool upNear = b < 0;
  wing(-1, upSpan, upNear);
  wing(+1, downSpan, !upNear);

  // Engine pods and the exhaust.
  c.Glow(4, mid, 6, {255, 150, 40}, 1.6);
  c.FillEllipse(3.5, mid, 2.5, 1.6, Rgb{255, 250, 210});

  // The hull: a long wedge, lit from above; the roll moves the light.
  const double shade = 0.5 - 0.35 * b;
  std::vector<double> hull = {5, mid - 3, 16, mid - 5, 31, mid - 4.5, 40, mid - 2, 44.5, mid,
                              40, mid + 2, 31, mid + 4.5, 16, mid + 5, 5, mid + 3};
  c.FillPolygon(hull, [&](int x, int y) {
    double t = (y + 0.5 - (mid - 5)) / 10.0;
    Rgb base = t < shade ? Mix(hullLit, Mix(hullLit, hullDark, 0.4), t / std::max(0.05, shade))
                         : Mix(Mix(hullLit, hullDark, 0.4), hullDark, (t - shade) / std::max(0.05, 1 - shade));
    if (x > 37) base = Mix(base, Rgb{250, 250, 255}, 0.15);
    return base;
  });
  // A keel line and the red nose stripe.
  c.Line(8, static_cast<int>(mid + 1 + b), 38, static_cast<int>(mid + 1 + b), Scale(hullDark, 0.8));
  c.FillPolygon({35, mid - 2.8, 37, mid - 2.8, 39, mid + 2.8, 37, mid + 2.8}, stripe);
  // The canopy sits over the pilot, on the hull's lit side.
  double cy = mid - 2.2 + 1.2 * b;
  c.FillEllipse(27.5, cy, 5.5, 2.0, [&](int x, int y) {
    return Mix(Rgb{200, 255, 255}, Rgb{20, 110, 170}, std::clamp((x - 22) / 11.0 + (y - cy) / 4.0, 0.0, 1.0));
  });
  c.Set(25, static_cast<int>(cy) - 1, {255, 255, 255});
  c.Outline(kInk);
  return c;
}

// ------------------------------------------------------------ explosions

// An explosion at its frame of `frames`: a fireball that grows, burns from
// white through orange to red, breaks up and leaves thinning smoke.
Canvas PaintBlast(int size, int frame, int frames, uint32_t seed) {
  Canvas c(size, size);
  Random rng(seed);
  const double p = (frame + 0.5) / frames;  // 0..1 through the explosion
  const double half = size / 2.0;
  struct Puff {
    double x, y, r;
  };
  std::vector<Puff> puffs;
  for (int i = 0; i < 9; ++i) {
    double a = rng.Unit() * 2 * kPiF, d = (i == 0 ? 0 : 0.25 + 0.45 * rng.Unit());
    puffs.push_back({std::cos(a) * d, std::sin(a) * d, i == 0 ? 0.55 : 0.28 + 0.2 * rng.Unit()});
  }
  const double grow = 0.45 + 0.6 * std::sqrt(p);
  const double heatFade = 1.0 - 0.85 * p;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double u = (x + 0.5 - half) / half, v = (y + 0.5 - half) / half;
      double field = 0;
      for (const Puff& pf : puffs) {
        double d = std::hypot(u - pf.x * grow, v - pf.y * grow) / (pf.r * grow);
        field = std::max(field, 1.0 - d);
      }
      if (field <= 0) continue;
      // Late in the blast the middle burns out first.
      double hollow = std::clamp((p - 0.45) * 2.0, 0.0, 1.0);
      double centre = 1.0 - std::hypot(u, v) / grow;
      double heat = field * heatFade * (1.0 - hollow * std::clamp(centre * 1.6, 0.0, 0.9));
      double grain = 0.85 + 0.3 * rng.Unit();
      heat *= grain;
      Rgb col;
      if (heat > 0.55) col = Mix(Rgb{255, 230, 120}, Rgb{255, 255, 240}, (heat - 0.55) / 0.45);
      else if (heat > 0.32) col = Mix(Rgb{250, 120, 20}, Rgb{255, 230, 120}, (heat - 0.32) / 0.23);
      else if (heat > 0.16) col = Mix(Rgb{170, 30, 20}, Rgb{250, 120, 20}, (heat - 0.16) / 0.16);
      else if (heat > 0.05 && field > 0.12) col = Mix(Rgb{60, 50, 56}, Rgb{170, 30, 20}, (heat - 0.05) / 0.11);
      else continue;
      c.Set(x, y, col);
    }
  }
  // Sparks flung outward.
  for (int i = 0; i < size / 3; ++i) {
    double a = rng.Unit() * 2 * kPiF, d = (0.5 + 0.5 * rng.Unit()) * grow * 1.1;
    int sx = static_cast<int>(half + std::cos(a) * d * half), sy = static_cast<int>(half + std::sin(a) * d * half);
    if (p < 0.85 && c.Inside(sx, sy)) c.Set(sx, sy, p < 0.5 ? Rgb{255, 250, 200} : Rgb{255, 160, 60});
  }
  return c;
}

// ------------------------------------------------------------------ boss

// The boss: a heavy core ship facing left, with four turret sockets on its
// front at the places its turrets are bolted to.
Canvas PaintBoss() {
  Canvas c(144, 96);
  const Rgb steelLit{186, 196, 214}, steel{112, 122, 148}, steelDark{46, 52, 74}, trim{210, 50, 60};
  // The turrets' centres: their 16x16 corners sit at these offsets + 8.
  const double sockets[4][2] = {{36, 12}, {8, 32}, {8, 64}, {36, 84}};

  // Exhaust and the rear engine block.
  c.Glow(141, 48, 14, {255, 130, 40}, 1.4);
  c.FillRect(117, 30, 23, 36, {0, 0, 0});
  c.FillPolygon({116, 30, 136, 32, 140, 40, 140, 56, 136, 64, 116, 66}, [&](int, int y) {
    return Vertical(steel, steelDark, y, 30, 66);
  });
  for (int y = 36; y <= 60; y += 6) c.FillRect(136, y, 6, 3, {255, 200, 90});

  // Struts from the hull to the sockets.
  Bar(c, 52, 24, sockets[0][0], sockets[0][1], 7, steel, steelDark);
  Bar(c, 40, 38, sockets[1][0], sockets[1][1], 8, steel, steelDark);
  Bar(c, 40, 58, sockets[2][0], sockets[2][1], 8, steel, steelDark);
  Bar(c, 52, 72, sockets[3][0], sockets[3][1], 7, steel, steelDark);

  // The long band through the ship.
  c.FillPolygon({26, 34, 134, 32, 134, 64, 26, 62}, [&](int, int y) {
    return Vertical(steelLit, steelDark, y, 32, 64);
  });
  for (int x = 34; x < 130; x += 12) c.Line(x, 35, x, 61, Scale(steelDark, 0.8));

  // The hull.
  std::vector<double> hull = {62, 6, 108, 6, 123, 20, 123, 76, 108, 90, 62, 90, 46, 74, 46, 22};
  c.FillPolygon(hull, [&](int x, int y) {
    Rgb v = Vertical(steelLit, steelDark, y, 6, 90);
    return Mix(v, steel, std::clamp((x - 46) / 160.0, 0.0, 0.35));
  });
  // Armour plates and seams.
  c.Line(62, 6, 46, 22, Scale(steelLit, 1.1));
  c.Line(62, 6, 108, 6, Scale(steelLit, 1.1));
  for (int y : {22, 74}) c.Line(48, y, 121, y, steelDark);
  c.Line(100, 8, 100, 88, steelDark);
  c.Line(112, 12, 112, 84, steelDark);
  c.FillRect(102, 24, 8, 4, trim);
  c.FillRect(102, 68, 8, 4, trim);
  for (int i = 0; i < 5; ++i) {
    c.Set(104 + i % 2 * 4, 34 + i * 7, steelLit);
  }

  // The core: a glowing eye in a dark housing.
  c.FillEllipse(70, 48, 21, 21, steelDark);
  c.FillEllipse(70, 48, 18, 18, Rgb{12, 14, 30});
  c.Glow(70, 48, 22, {60, 140, 255}, 0.7);
  Sphere(c, 70, 48, 13, {20, 60, 190}, {200, 245, 255});
  c.FillEllipse(66, 44, 3.5, 2.5, Rgb{255, 255, 255});
  // Vents above and below the core.
  for (int i = 0; i < 4; ++i) {
    c.FillRect(80 + i * 5, 14, 3, 7, Rgb{20, 22, 40});
    c.FillRect(80 + i * 5, 75, 3, 7, Rgb{20, 22, 40});
  }

  // The sockets: a lit rim, a dark well and a red ready light.
  for (const auto& s : sockets) {
    c.FillEllipse(s[0], s[1], 10.5, 10.5, steelDark);
    c.FillEllipse(s[0], s[1], 9.5, 9.5, [&](int x, int y) {
      double a = std::atan2(y + 0.5 - s[1], x + 0.5 - s[0]);
      return Mix(steelLit, steel, (std::sin(a) + 1) / 2);
    });
    c.FillEllipse(s[0], s[1], 7.5, 7.5, Rgb{14, 12, 24});
    c.Glow(s[0], s[1], 7, {255, 40, 40}, 0.8);
  }
  c.Outline(kInk);
  return c;
}

// The turret, barrel to the right; the game turns it.
Canvas PaintTurret() {
  Canvas c(16, 16);
  Bar(c, 8, 8, 15.5, 8, 4, Rgb{150, 160, 180}, Rgb{50, 56, 76});
  c.FillRect(14, 6, 2, 4, Rgb{230, 230, 240});
  Sphere(c, 7.5, 8, 5.5, {60, 66, 96}, {225, 232, 250});
  c.FillEllipse(7.5, 8, 2.2, 2.2, Rgb{255, 60, 50});
  c.Set(7, 7, {255, 200, 190});
  c.Outline(kInk);
  return c;
}

// ------------------------------------------------------- bullets, flashes

// A glowing orb with a four-point spark, so its spin shows.
Canvas PaintBullet(int colour) {
  Canvas c(12, 12);
  const Rgb col = BulletColour(colour);
  c.FillEllipse(6, 6, 5.2, 5.2, [&](int x, int y) {
    double d = std::hypot(x + 0.5 - 6, y + 0.5 - 6) / 5.2;
    return Mix(Rgb{255, 255, 255}, col, std::clamp((d - 0.2) / 0.6, 0.0, 1.0));
  });
  for (int i = 2; i <= 9; ++i) {
    if (i == 5 || i == 6) continue;
    c.Set(i, 5, Mix(col, {255, 255, 255}, 0.7));
    c.Set(5, i, Mix(col, {255, 255, 255}, 0.7));
  }
  c.Set(3, 3, Scale(col, 0.55));
  c.Set(8, 8, Scale(col, 0.55));
  c.Outline(Scale(col, 0.3));
  return c;
}

// A star-shaped burst in the bullet colour, centred where the turret is.
Canvas PaintMuzzleFlash(int colour) {
  Canvas c(32, 32);
  const Rgb col = BulletColour(colour);
  Random rng(0xf1a5u + colour);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      double dx = x + 0.5 - 16, dy = y + 0.5 - 16;
      double r = std::hypot(dx, dy), a = std::atan2(dy, dx);
      double ray = std::pow(std::fabs(std::cos(4 * a)), 6.0);  // eight rays
      double reach = 5.5 + 9.5 * ray;
      if (r > reach) continue;
      double t = r / reach;
      Rgb px = t < 0.35 ? Mix(Rgb{255, 255, 255}, Mix(col, {255, 255, 255}, 0.5), t / 0.35)
                        : Mix(Mix(col, {255, 255, 255}, 0.5), Scale(col, 0.7), (t - 0.35) / 0.65);
      c.Set(x, y, px);
    }
  }
  return c;
}

// The pilot's shot: a crescent of light running right around a hot bolt.
Canvas PaintPlayerShot() {
  Canvas c(32, 22);
  const Rgb edge{40, 120, 255}, mid{120, 220, 255}, hot{255, 255, 255};
  for (int y = 0; y < 22; ++y) {
    for (int x = 0; x < 32; ++x) {
      double ox = (x + 0.5 - 16) / 12.0, oy = (y + 0.5 - 11) / 10.0;
      double ix = (x + 0.5 - 10) / 12.0, iy = (y + 0.5 - 11) / 8.0;
      double outer = ox * ox + oy * oy, inner = ix * ix + iy * iy;
      if (outer <= 1.0 && inner > 1.0) c.Set(x, y, Mix(mid, edge, std::clamp((outer - 0.4) / 0.6, 0.0, 1.0)));
    }
  }
  c.FillEllipse(17, 11, 11, 2.6, [&](int x, int) { return Mix(mid, hot, std::clamp((x - 6) / 20.0, 0.0, 1.0)); });
  c.FillEllipse(22, 11, 5, 1.4, hot);
  c.Outline(Rgb{10, 30, 90});
  return c;
}

// The lock marker: four corner brackets and a centre pip.
Canvas PaintLock() {
  Canvas c(16, 16);
  const Rgb col{255, 70, 50}, hi{255, 210, 80};
  for (int i = 0; i < 5; ++i) {
    for (int t = 0; t < 2; ++t) {
      c.Set(1 + i, 1 + t, col), c.Set(1 + t, 1 + i, col);
      c.Set(14 - i, 1 + t, col), c.Set(14 - t, 1 + i, col);
      c.Set(1 + i, 14 - t, col), c.Set(1 + t, 14 - i, col);
      c.Set(14 - i, 14 - t, col), c.Set(14 - t, 14 - i, col);
    }
  }
  c.Set(7, 7, hi), c.Set(8, 7, hi), c.Set(7, 8, hi), c.Set(8, 8, hi);
  c.Set(7, 5, col), c.Set(8, 5, col), c.Set(7, 10, col), c.Set(8, 10, col);
  c.Set(5, 7, col), c.Set(5, 8, col), c.Set(10, 7, col), c.Set(10, 8, col);
  c.Outline(Rgb{40, 0, 0});
  return c;
}

}  // namespace assetgen
