// The asset generator: every picture, sound and data file of the game's
// working folder is made by the code in this folder, from fixed seeds, so
// the tree under build/game/ is reproducible from source.
//
// Organisation:
//   catalog.cpp      the one table of every picture: path, size, painter
//   sounds.cpp       the one table of every sound: path, rate, level, synthesis
//   dj_script.*      the two DJ performances, planned on the game's own console
//   paint_field.cpp  ship, boss, turret, bullets, shots, explosions, flashes, lock
//   paint_hud.cpp    messages, labels, console rows, digits, menu items, arrows
//   paint_scenes.cpp title, noise frames, stage panels
//   canvas.*         RGB canvas, shapes, outline, BMP and JPEG encoders
//   font.*           the 5x7 pixel font and its larger cuts
//   synth.h          oscillators, filter, envelopes
//   wav.cpp          normalising, the clipping check, WAV encoding
//   files.cpp        atomic writes; files kept when they already exist
//   main.cpp         writes the tree
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/assetgen/canvas.h"

namespace assetgen {

enum class ImageFormat { kBmp, kJpeg };

struct ImageJob {
  std::string path;  // relative to the game folder
  int width, height;
  ImageFormat format;
  std::function<Canvas()> paint;
};

struct SoundJob {
  std::string path;
  int rate;            // Hz, written into the file
  double peak;         // normalised peak, below 1.0
  std::function<std::vector<double>(int rate)> synth;
};

std::vector<ImageJob> ImageCatalog();
std::vector<SoundJob> SoundCatalog();

// ---- painters (see the files named above)
Canvas PaintShip(int frame);           // 0 level, 1-2 banking up, 3-4 banking down
Canvas PaintBlast(int size, int frame, int frames, uint32_t seed);
Canvas PaintBoss();
Canvas PaintTurret();
Canvas PaintBullet(int colour);
Canvas PaintMuzzleFlash(int colour);
Canvas PaintPlayerShot();
Canvas PaintLock();

Canvas PaintMessage(const std::string& name, int width);
Canvas PaintLabel(const std::string& name, int width, int height);
Canvas PaintConsoleRow(const std::string& name, bool highlighted);
Canvas PaintDigit(int digit);
Canvas PaintClockDigit(int digit);
Canvas PaintMenuItem(int mode, int width);
Canvas PaintArrows();

Canvas PaintTitle();
Canvas PaintNoise(int frame);
Canvas PaintStagePanel(const std::string& name, int width, int height);

// Bullet colours by number (0..3); the flashes use the same table.
Rgb BulletColour(int colour);

// ---- data files
constexpr int kReplayWords = 11590;
// The two DJ performances (dj_script.cpp); empty when a move could not be
// made as planned. checkpoints, when given, receives the game's state
// before every move.
struct DjCheckpoint;
std::vector<uint32_t> BattlePerformance(std::vector<DjCheckpoint>* checkpoints = nullptr);
std::vector<uint32_t> FirstPerformance(std::vector<DjCheckpoint>* checkpoints = nullptr);

// ---- files
// Writes bytes to path through a temporary file beside it and a rename, so
// an interrupted run leaves the old file or the new one, never half of one.
// flush also forces the data to the disk before the rename, which makes the
// file survive a power cut; the pictures and sounds skip it for speed, as
// the next build makes them again.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, bool flush);
// The same, but never replaces an existing file; true when the file now
// exists (written now or kept).
bool WriteFileIfMissing(const std::string& path, const std::vector<uint8_t>& bytes);
bool MakeDirectories(const std::string& path);

std::vector<uint8_t> EncodeWav16(const std::vector<int16_t>& samples, int rate);
// Scales a sound so its largest magnitude is peak (below 1.0) and converts
// it to 16-bit; fails (returns false) on silence, non-finite values or a
// result that would touch full scale.
bool NormaliseTo16(const std::vector<double>& in, double peak, std::vector<int16_t>& out);

}  // namespace assetgen
