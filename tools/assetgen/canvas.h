// A plain RGB picture and the few drawing operations the painters need.
// Everything is integer or double arithmetic on fixed seeds, so the same
// source always paints the same pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};
constexpr bool operator==(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The colour the game's kit treats as see-through.
constexpr Rgb kKey{0, 255, 128};

Rgb Mix(Rgb a, Rgb b, double t);        // t 0 gives a, 1 gives b
Rgb Scale(Rgb c, double f);             // brightness, clamped
Rgb Hex(uint32_t rrggbb);

class Canvas {
 public:
  Canvas(int width, int height, Rgb fill = kKey);
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  Rgb Get(int x, int y) const { return px_[y * width_ + x]; }
  void Set(int x, int y, Rgb c) {
    if (Inside(x, y)) px_[y * width_ + x] = Safe(c);
  }
  // Blends c over the pixel with coverage a (0..1); a key pixel counts as
  // black underneath, so soft edges never tint toward the key colour.
  void Blend(int x, int y, Rgb c, double a);
  bool IsKey(int x, int y) const { return Get(x, y) == kKey; }
  // True for the key colour and for every place outside the picture.
  bool IsEmpty(int x, int y) const { return !Inside(x, y) || IsKey(x, y); }
  // Makes a pixel see-through (Set never paints the key by accident).
  void Clear(int x, int y) {
    if (Inside(x, y)) px_[y * width_ + x] = kKey;
  }
  void Put(int x, int y, Rgb c) { c == kKey ? Clear(x, y) : Set(x, y, c); }

  void Fill(Rgb c);
  void FillRect(int x, int y, int w, int h, Rgb c);
  void FrameRect(int x, int y, int w, int h, Rgb c);
  void Line(int x0, int y0, int x1, int y1, Rgb c);
  // Filled shapes take a shader: colour as a function of the pixel.
  template <class Shader>
  void FillEllipse(double cx, double cy, double rx, double ry, Shader shade);
  void FillEllipse(double cx, double cy, double rx, double ry, Rgb c) {
    FillEllipse(cx, cy, rx, ry, [c](int, int) { return c; });
  }
  template <class Shader>
  void FillPolygon(const std::vector<double>& xy, Shader shade);
  void FillPolygon(const std::vector<double>& xy, Rgb c) {
    FillPolygon(xy, [c](int, int) { return c; });
  }
  // Soft round glow: adds light falling off from the centre.
  void Glow(double cx, double cy, double radius, Rgb c, double strength);
  // A one-pixel dark rim around every opaque pixel that touches the key.
  void Outline(Rgb c);
  // Copies src with its key pixels left out.
  void Blit(const Canvas& src, int x, int y);

  const std::vector<Rgb>& Pixels() const { return px_; }

 private:
  // A painted pixel must never come out as the key by accident.
  static Rgb Safe(Rgb c) { return c == kKey ? Rgb{0, 254, 128} : c; }
  int width_, height_;
  std::vector<Rgb> px_;
};

template <class Shader>
void Canvas::FillEllipse(double cx, double cy, double rx, double ry, Shader shade) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      if (dx * dx + dy * dy <= 1.0) Set(x, y, shade(x, y));
    }
  }
}

template <class Shader>
void Canvas::FillPolygon(const std::vector<double>& xy, Shader shade) {
  const size_t n = xy.size() / 2;
  for (int y = 0; y < height_; ++y) {
    double sy = y + 0.5;
    std::vector<double> xs;
    for (size_t i = 0; i < n; ++i) {
      double x0 = xy[2 * i], y0 = xy[2 * i + 1];
      double x1 = xy[2 * ((i + 1) % n)], y1 = xy[2 * ((i + 1) % n) + 1];
      if ((y0 <= sy && y1 > sy) || (y1 <= sy && y0 > sy)) xs.push_back(x0 + (sy - y0) / (y1 - y0) * (x1 - x0));
    }
    for (size_t i = 0; i + 1 < xs.size(); ++i)
      for (size_t j = i + 1; j < xs.size(); ++j)
        if (xs[j] < xs[i]) std::swap(xs[i], xs[j]);
    for (size_t i = 0; i + 1 < xs.size(); i += 2)
      for (int x = 0; x < width_; ++x)
        if (x + 0.5 >= xs[i] && x + 0.5 < xs[i + 1]) Set(x, y, shade(x, y));
  }
}

// A small deterministic generator (xorshift), so pictures and sounds never
// depend on the C library's rand.
class Random {
 public:
  explicit Random(uint32_t seed) : s_(seed ? seed : 0x9e3779b9u) {}
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  double Unit() { return (Next() >> 8) * (1.0 / 16777216.0); }   // 0..1
  double Signed() { return Unit() * 2.0 - 1.0; }                  // -1..1
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

 private:
  uint32_t s_;
};

// Encoders; both return the whole file.
std::vector<uint8_t> EncodeBmp(const Canvas& c);
std::vector<uint8_t> EncodeJpeg(const Canvas& c, int quality);

}  // namespace assetgen
