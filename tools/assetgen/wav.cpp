/*
 * Turns synthesized double samples into a 16-bit mono PCM WAV. FadeTail tapers a buffer's end in
 * place, NormaliseTo16 scales to a chosen peak and converts, and EncodeWav16 writes the 44-byte
 * header and the little-endian samples.
 */
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/assetgen/assetgen.h"
#include "tools/assetgen/synth.h"

namespace assetgen {

void FadeTail(std::vector<double>& s, double seconds, int rate) {
  size_t n = static_cast<size_t>(seconds * rate);
  if (n > s.size()) n = s.size();
  // i counts back from the last sample, so the last sample gets 0 and sample n-1 from the end gets
  // (n-1)/n; with n = 4 the gains are 0, .25, .5 and .75.
  for (size_t i = 0; i < n; ++i) s[s.size() - 1 - i] *= static_cast<double>(i) / n;
}

bool NormaliseTo16(const std::vector<double>& in, double peak, std::vector<int16_t>& out) {
  // NaN peak fails these comparisons too.
  if (in.empty() || !(peak > 0.0 && peak < 1.0)) return false;
  double max = 0.0;
  for (double v : in) {
    if (!std::isfinite(v)) return false;
    max = std::fmax(max, std::fabs(v));
  }
  // Near-silence is refused rather than scaled by a huge gain.
  if (max < 1e-9) return false;
  // With peak 0.5 and max 2, gain is 8191.75, so a sample of 2 becomes 16384.
  const double gain = peak * 32767.0 / max;
  // On a later refusal out keeps this size with partly written contents.
  out.resize(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    long v = std::lround(in[i] * gain);
    // Full scale is what a clipped sample looks like; refuse it.
    if (v >= 32767 || v <= -32767) return false;
    out[i] = static_cast<int16_t>(v);
  }
  return true;
}

std::vector<uint8_t> EncodeWav16(const std::vector<int16_t>& samples, int rate) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
  };
  auto u16 = [&](uint32_t v) {
    out.push_back(v & 0xff);
    out.push_back((v >> 8) & 0xff);
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xffff);
    u16(v >> 16);
  };
  tag("RIFF");
  // Counts the 36 header bytes after this field plus the data.
  u32(36 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono: the sequencer pans each sample itself
  u32(static_cast<uint32_t>(rate));
  // Bytes per second: two bytes per mono 16-bit frame.
  u32(static_cast<uint32_t>(rate) * 2);
  u16(2);
  u16(16);
  tag("data");
  u32(dataBytes);
  // The cast keeps the two's-complement bits; u16 writes the low byte first.
  for (int16_t s : samples) u16(static_cast<uint16_t>(s));
  return out;
}

}  // namespace assetgen
