// The sound mixer, heard through its output: sounds are played on the
// headless kit, the mixed stream is captured and measured sample by sample.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_decode.h"
#include "platform/audio_mixer.h"
#include "platform/headless.h"
#include "platform/internal.h"
#include "platform/kit.h"
#include "tests/tone_ogg.h"

namespace {

namespace fs = std::filesystem;

constexpr double kFull = 32767.0;

// ------------------------------------------------------------ sound files

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutTag(std::vector<uint8_t>& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

// A WAV file of interleaved samples in -1..1: 8-bit unsigned, 16-bit signed
// or 32-bit float PCM.
std::vector<uint8_t> WavBytes(int channels, int bits, int rate, const std::vector<float>& samples) {
  std::vector<uint8_t> data;
  for (float v : samples) {
    if (bits == 8) {
      data.push_back(static_cast<uint8_t>(std::lround(std::clamp(v * 128.0f + 128.0f, 0.0f, 255.0f))));
    } else if (bits == 16) {
      Put16(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.0f))));
    } else {
      uint32_t word;
      std::memcpy(&word, &v, 4);
      Put32(data, word);
    }
  }
  std::vector<uint8_t> b;
  PutTag(b, "RIFF");
  Put32(b, static_cast<uint32_t>(36 + data.size()));
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put32(b, 16);
  Put16(b, bits == 32 ? 3 : 1);
  Put16(b, static_cast<uint32_t>(channels));
  Put32(b, static_cast<uint32_t>(rate));
  Put32(b, static_cast<uint32_t>(rate * channels * bits / 8));
  Put16(b, static_cast<uint32_t>(channels * bits / 8));
  Put16(b, static_cast<uint32_t>(bits));
  PutTag(b, "data");
  Put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

std::vector<float> Constant(int frames, float v) { return std::vector<float>(frames, v); }

std::vector<float> Stereo(int frames, float left, float right) {
  std::vector<float> s;
  for (int i = 0; i < frames; ++i) {
    s.push_back(left);
    s.push_back(right);
  }
  return s;
}

// Distinct values, so that a position in the output names the source frame.
std::vector<float> Ramp(int frames) {
  std::vector<float> s;
  for (int i = 0; i < frames; ++i) s.push_back(0.05f + 0.9f * static_cast<float>(i) / frames);
  return s;
}

// ------------------------------------------------------------ the harness

class HeadlessAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("tambrel_audio_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    headless::Enable();
    ASSERT_EQ(KitInit(), 0);
    headless::CaptureAudio(true, 30.0);
  }

  void TearDown() override {
    KitEnd();
    headless::Disable();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = Path(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  int LoadWav(const std::string& name, int channels, int bits, int rate, const std::vector<float>& s) {
    return LoadSoundFile(WriteFile(name, WavBytes(channels, bits, rate, s)).c_str());
  }

  static void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      PumpWindowMessages();
      PresentFrame();
    }
  }

  // The output sample that a call made now, outside a tick, starts on: the
  // next one to be mixed.
  static int64_t NextSample() { return headless::NowNs() * kitimpl::kMixRate / 1000000000; }

  // Captures afresh from the next sample on.
  void RestartCapture() {
    headless::CaptureAudio(true, 30.0);
    captureBase_ = NextSample();
  }

  // One channel of the capture, indexed by output sample.
  std::vector<int16_t> Channel(int c) const {
    size_t frames = 0;
    const int16_t* s = headless::CapturedSamples(&frames);
    std::vector<int16_t> out(static_cast<size_t>(captureBase_), 0);
    for (size_t i = 0; i < frames; ++i) out.push_back(s[2 * i + c]);
    return out;
  }

  fs::path dir_;
  int64_t captureBase_ = 0;
};

int64_t FirstNonZero(const std::vector<int16_t>& v, int64_t from = 0) {
  for (int64_t i = from; i < static_cast<int64_t>(v.size()); ++i) {
    if (v[i] != 0) return i;
  }
  return -1;
}

int64_t LastNonZero(const std::vector<int16_t>& v) {
  for (int64_t i = static_cast<int64_t>(v.size()) - 1; i >= 0; --i) {
    if (v[i] != 0) return i;
  }
  return -1;
}

int PositiveCrossings(const std::vector<int16_t>& v, int64_t from, int64_t to) {
  int n = 0;
  for (int64_t i = from + 1; i <= to; ++i) {
    if (v[i - 1] < 0 && v[i] >= 0) ++n;
  }
  return n;
}

// ------------------------------------------------------------ rate

struct RateCase {
  int rate;  // 0: left at the file's own
  int64_t length;
  double step;  // source frames per output sample
};

TEST_F(HeadlessAudio, PlaybackRateResamplesTheSound) {
  // 40 cycles over 2,000 frames at 22,050 Hz.
  constexpr int kFrames = 2000;
  constexpr double kCyclesPerFrame = 0.02;
  std::vector<float> wave;
  for (int i = 0; i < kFrames; ++i) wave.push_back(0.5f * static_cast<float>(std::cos(2 * M_PI * kCyclesPerFrame * i)));
  const RateCase cases[] = {
      {0, 4000, 0.5}, {22050, 4000, 0.5}, {44100, 2000, 1.0}, {88200, 1000, 2.0}, {11025, 8000, 0.25},
  };
  int n = 0;
  for (const RateCase& c : cases) {
    SCOPED_TRACE("rate " + std::to_string(c.rate));
    const int h = LoadWav("wave" + std::to_string(n++) + ".wav", 1, 16, 22050, wave);
    ASSERT_GE(h, 0);
    if (c.rate) {
      ASSERT_EQ(SetSoundFrequency(c.rate, h), 0);
    }
    RestartCapture();
    const int64_t start = NextSample();
    ASSERT_EQ(PlaySoundHandle(h, kPlayBackground, 1), 0);
    Frames(16);
    const std::vector<int16_t> left = Channel(0);
    ASSERT_EQ(FirstNonZero(left), start);
    EXPECT_EQ(LastNonZero(left) - start + 1, c.length);
    // Every sample is the wave at its resampled position: the pitch is
    // rate / 22,050 times the recorded one.
    for (int64_t i = 0; i < c.length; i += 7) {
      const double expected = 0.5 * std::cos(2 * M_PI * kCyclesPerFrame * c.step * static_cast<double>(i)) * kFull;
      ASSERT_NEAR(left[start + i], expected, 0.004 * kFull) << "at " << i;
    }
    EXPECT_NEAR(PositiveCrossings(left, start, start + c.length), 40, 1);
    EXPECT_EQ(IsSoundPlaying(h), 0);
    DeleteSoundHandle(h, 0);
  }
}

// ------------------------------------------------------------ volume and pan

struct GainCase {
  int value;
  double left;
  double right;
};

TEST_F(HeadlessAudio, VolumeIsHundredthsOfADecibelBelowFull) {
  const GainCase cases[] = {
      {10000, 1, 1}, {8000, 0.1, 0.1}, {9500, 0.56234, 0.56234}, {6000, 0.01, 0.01},
      {0, 0, 0},     {13000, 1, 1},    {-50, 0, 0},
  };
  const int h = LoadWav("half.wav", 1, 16, 44100, Constant(600, 0.5f));
  ASSERT_GE(h, 0);
  for (const GainCase& c : cases) {
    SCOPED_TRACE("volume " + std::to_string(c.value));
    ASSERT_EQ(SetSoundVolume(c.value, h), 0);
    RestartCapture();
    const int64_t start = NextSample();
    PlaySoundHandle(h, kPlayBackground, 1);
    Frames(2);
    const std::vector<int16_t> left = Channel(0);
    const std::vector<int16_t> right = Channel(1);
    EXPECT_NEAR(left[start + 300], 0.5 * c.left * kFull, 1.5);
    EXPECT_NEAR(right[start + 300], 0.5 * c.right * kFull, 1.5);
    EXPECT_EQ(left[start + 600], 0);
  }
}

TEST_F(HeadlessAudio, PanTakesHundredthsOfADecibelOffTheOtherChannel) {
  const GainCase cases[] = {
      {0, 1, 1},         {-2000, 1, 0.1},   {2000, 0.1, 1},   {-600, 1, 0.50119},
      {-10000, 1, 0},    {10000, 0, 1},     {-15000, 1, 0},   {15000, 0, 1},
  };
  const int h = LoadWav("half.wav", 1, 16, 44100, Constant(600, 0.5f));
  ASSERT_GE(h, 0);
  for (const GainCase& c : cases) {
    SCOPED_TRACE("pan " + std::to_string(c.value));
    ASSERT_EQ(SetSoundPan(c.value, h), 0);
    RestartCapture();
    const int64_t start = NextSample();
    PlaySoundHandle(h, kPlayBackground, 1);
    Frames(2);
    EXPECT_NEAR(Channel(0)[start + 300], 0.5 * c.left * kFull, 1.5);
    EXPECT_NEAR(Channel(1)[start + 300], 0.5 * c.right * kFull, 1.5);
  }
}

TEST_F(HeadlessAudio, SoundsAddUpAndClipAtFullScale) {
  const int a = LoadWav("a.wav", 1, 16, 44100, Constant(2000, 0.3f));
  const int b = LoadWav("b.wav", 1, 16, 44100, Constant(2000, 0.8f));
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  SetSoundVolume(8000, b);  // 0.08
  const int64_t start = NextSample();
  PlaySoundHandle(a, 1, 1);
  PlaySoundHandle(b, 1, 1);
  Frames(1);
  EXPECT_NEAR(Channel(0)[start + 100], 0.38 * kFull, 2);
  SetSoundVolume(10000, b);
  const int64_t again = NextSample();
  PlaySoundHandle(b, 1, 1);
  Frames(1);
  EXPECT_EQ(Channel(0)[again + 100], 32767);
}

// ------------------------------------------------------------ start, stop, state

TEST_F(HeadlessAudio, PlayingAgainStartsOverFromTheBeginning) {
  const std::vector<float> ramp = Ramp(3000);
  const int h = LoadWav("ramp.wav", 1, 16, 44100, ramp);
  ASSERT_GE(h, 0);
  const int64_t first = NextSample();
  PlaySoundHandle(h, 1, 1);
  Frames(2);
  ASSERT_EQ(IsSoundPlaying(h), 1);
  const int64_t second = NextSample();
  ASSERT_GT(second, first);
  PlaySoundHandle(h, 1, 1);
  Frames(6);
  const std::vector<int16_t> left = Channel(0);
  EXPECT_EQ(FirstNonZero(left), first);
  for (int j = 0; j < 3000; j += 50) {
    ASSERT_NEAR(left[second + j], ramp[j] * kFull, 1.5) << "at " << j;
  }
  EXPECT_EQ(LastNonZero(left), second + 2999);
}

TEST_F(HeadlessAudio, StopSilencesAtOnceAndPlayingStateFollows) {
  const int h = LoadWav("long.wav", 1, 16, 44100, Constant(3000, 0.5f));
  ASSERT_GE(h, 0);
  EXPECT_EQ(IsSoundPlaying(h), 0);
  PlaySoundHandle(h, 1, 1);
  EXPECT_EQ(IsSoundPlaying(h), 1);
  Frames(2);
  EXPECT_EQ(IsSoundPlaying(h), 1);
  const int64_t stopAt = NextSample();
  EXPECT_EQ(StopSoundHandle(h), 0);
  EXPECT_EQ(IsSoundPlaying(h), 0);
  Frames(6);
  const std::vector<int16_t> left = Channel(0);
  EXPECT_NE(left[stopAt - 1], 0);
  EXPECT_EQ(FirstNonZero(left, stopAt), -1);
  EXPECT_EQ(StopSoundHandle(h), 0);  // stopping a silent sound is fine

  // Played to its end, it stops by itself.
  PlaySoundHandle(h, 1, 1);
  Frames(4);
  EXPECT_EQ(IsSoundPlaying(h), 1);
  Frames(2);
  EXPECT_EQ(IsSoundPlaying(h), 0);
}

// ------------------------------------------------------------ handles

TEST_F(HeadlessAudio, RefusesNoneUnknownAndReleasedHandles) {
  const std::function<int(int)> ops[] = {
      [](int h) { return PlaySoundHandle(h, 1, 1); },
      [](int h) { return StopSoundHandle(h); },
      [](int h) { return IsSoundPlaying(h); },
      [](int h) { return SetSoundPan(100, h); },
      [](int h) { return SetSoundVolume(5000, h); },
      [](int h) { return SetSoundFrequency(22050, h); },
      [](int h) { return DeleteSoundHandle(h, 0); },
  };
  const int released = LoadWav("a.wav", 1, 16, 44100, Constant(100, 0.5f));
  ASSERT_GE(released, 0);
  ASSERT_EQ(DeleteSoundHandle(released, 0), 0);
  // Whatever takes the freed slot, the old handle stays dead.
  const int next = LoadWav("b.wav", 1, 16, 44100, Constant(100, 0.5f));
  ASSERT_GE(next, 0);
  EXPECT_NE(next, released);
  for (int bad : {-1, -7, 123456789, released}) {
    for (const auto& op : ops) EXPECT_EQ(op(bad), -1) << "handle " << bad;
  }
  EXPECT_EQ(IsSoundPlaying(next), 0);
  EXPECT_EQ(PlaySoundHandle(next, 1, 1), 0);
  Frames(1);
  EXPECT_EQ(SetSoundFrequency(0, next), -1);
  EXPECT_EQ(SetSoundFrequency(-5, next), -1);
}

TEST_F(HeadlessAudio, DeletingAPlayingSoundStopsItAndTheTableRefills) {
  const int h = LoadWav("a.wav", 1, 16, 44100, Constant(5000, 0.5f));
  ASSERT_GE(h, 0);
  PlaySoundHandle(h, 1, 1);
  Frames(1);
  const int64_t at = NextSample();
  EXPECT_EQ(DeleteSoundHandle(h, 0), 0);
  Frames(2);
  EXPECT_EQ(FirstNonZero(Channel(0), at), -1);

  // The table is fixed: once full, loading fails cleanly, and a freed slot
  // can be used again.
  const std::string path = WriteFile("tiny.wav", WavBytes(1, 8, 8000, Constant(10, 0.5f)));
  std::vector<int> handles;
  for (int i = 0; i < kitimpl::kMaxSoundSlots + 5; ++i) {
    const int k = LoadSoundFile(path.c_str());
    if (k < 0) break;
    handles.push_back(k);
  }
  EXPECT_EQ(static_cast<int>(handles.size()), kitimpl::kMaxSoundSlots);
  EXPECT_EQ(LoadSoundFile(path.c_str()), -1);
  ASSERT_EQ(DeleteSoundHandle(handles[100], 0), 0);
  EXPECT_GE(LoadSoundFile(path.c_str()), 0);
}

TEST_F(HeadlessAudio, ShuttingTheKitDownReleasesEverySound) {
  const int h = LoadWav("a.wav", 1, 16, 44100, Constant(100, 0.5f));
  ASSERT_GE(h, 0);
  PlaySoundHandle(h, 1, 1);
  KitEnd();
  headless::Enable();
  ASSERT_EQ(KitInit(), 0);
  EXPECT_EQ(IsSoundPlaying(h), -1);
  EXPECT_EQ(PlaySoundHandle(h, 1, 1), -1);
}

// ------------------------------------------------------------ file formats

struct FormatCase {
  const char* name;
  std::vector<uint8_t> bytes;
  int64_t length;  // output samples at the file's own rate
  double left;
  double right;
};

TEST_F(HeadlessAudio, LoadsWavOfEveryLayoutAndOggVorbis) {
  const FormatCase cases[] = {
      {"mono8.wav", WavBytes(1, 8, 11025, Constant(500, 0.5f)), 2000, 0.5, 0.5},
      {"mono16.wav", WavBytes(1, 16, 44100, Constant(300, -0.25f)), 300, -0.25, -0.25},
      {"stereo16.wav", WavBytes(2, 16, 22050, Stereo(400, 0.5f, -0.25f)), 800, 0.5, -0.25},
      {"stereo8.wav", WavBytes(2, 8, 44100, Stereo(400, -0.5f, 0.25f)), 400, -0.5, 0.25},
      {"float32.wav", WavBytes(2, 32, 44100, Stereo(256, 0.25f, 0.75f)), 256, 0.25, 0.75},
      // Recognised by content, not by name.
      {"really_a_wav.ogg", WavBytes(1, 16, 44100, Constant(300, 0.5f)), 300, 0.5, 0.5},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int h = LoadSoundFile(WriteFile(c.name, c.bytes).c_str());
    ASSERT_GE(h, 0);
    RestartCapture();
    const int64_t start = NextSample();
    PlaySoundHandle(h, 1, 1);
    Frames(4);
    const std::vector<int16_t> left = Channel(0);
    const std::vector<int16_t> right = Channel(1);
    EXPECT_EQ(FirstNonZero(left), start);
    EXPECT_EQ(LastNonZero(left) - start + 1, c.length);
    EXPECT_NEAR(left[start + c.length / 2], c.left * kFull, 0.01 * kFull);
    EXPECT_NEAR(right[start + c.length / 2], c.right * kFull, 0.01 * kFull);
  }

  const int ogg = LoadSoundFile(WriteFile("tone.ogg", fixture::ToneOgg()).c_str());
  ASSERT_GE(ogg, 0);
  RestartCapture();
  const int64_t start = NextSample();
  PlaySoundHandle(ogg, 1, 1);
  Frames(20);
  const std::vector<int16_t> left = Channel(0);
  // 2,756 frames at 11,025 Hz: four output samples each.
  const int64_t last = LastNonZero(left);
  EXPECT_NEAR(static_cast<double>(last - start), 2756.0 * 4, 8 * 4);
  int peak = 0;
  for (int64_t i = start; i <= last; ++i) peak = std::max(peak, std::abs(static_cast<int>(left[i])));
  EXPECT_NEAR(peak, 0.5 * kFull, 0.08 * kFull);
  // 441 Hz over a quarter second.
  EXPECT_NEAR(PositiveCrossings(left, start, last), 110, 3);
}

TEST_F(HeadlessAudio, RefusesMissingShortCorruptAndOversizedFiles) {
  const std::vector<uint8_t> good = WavBytes(1, 16, 22050, Constant(1000, 0.5f));
  const std::vector<uint8_t> ogg = fixture::ToneOgg();
  std::vector<uint8_t> truncatedData(good.begin(), good.begin() + 44 + 1000);
  std::vector<uint8_t> noChannels = good;
  noChannels[22] = 0;
  std::vector<uint8_t> badCodec = good;
  badCodec[20] = 0x55;  // MPEG layer 3, which we do not decode
  std::vector<uint8_t> noData(good.begin(), good.begin() + 36);
  std::vector<uint8_t> oggHeaderDamaged = ogg;
  for (int i = 40; i < 80; ++i) oggHeaderDamaged[i] ^= 0x5a;
  std::vector<uint8_t> oggAudioDamaged = ogg;
  for (size_t i = ogg.size() - 400; i < ogg.size() - 300; ++i) oggAudioDamaged[i] ^= 0xa5;
  std::vector<uint8_t> garbage(1000);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 37 + 11);

  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"empty.wav", {}},
      {"riff_only.wav", {'R', 'I', 'F', 'F'}},
      {"header_only.wav", std::vector<uint8_t>(good.begin(), good.begin() + 12)},
      {"no_data_chunk.wav", noData},
      {"truncated_data.wav", truncatedData},
      {"zero_channels.wav", noChannels},
      {"unknown_codec.wav", badCodec},
      {"garbage.wav", garbage},
      {"ogg_cut_short.ogg", std::vector<uint8_t>(ogg.begin(), ogg.begin() + 60)},
      {"ogg_headers_only.ogg", std::vector<uint8_t>(ogg.begin(), ogg.begin() + ogg.size() / 3)},
      {"ogg_header_damaged.ogg", oggHeaderDamaged},
      {"ogg_audio_damaged.ogg", oggAudioDamaged},
  };
  for (const auto& [name, bytes] : cases) {
    EXPECT_EQ(LoadSoundFile(WriteFile(name, bytes).c_str()), -1) << name;
  }
  EXPECT_EQ(LoadSoundFile(Path("missing.wav").c_str()), -1);
  EXPECT_EQ(LoadSoundFile(dir_.string().c_str()), -1);
  EXPECT_EQ(LoadSoundFile(""), -1);
  EXPECT_EQ(LoadSoundFile(nullptr), -1);

  // A file over the size limit is refused before it is read (sparse, so
  // nothing is written).
  const std::string huge = WriteFile("huge.wav", good);
  fs::resize_file(huge, kitimpl::kMaxSoundFileBytes + 1);
  EXPECT_EQ(LoadSoundFile(huge.c_str()), -1);

  EXPECT_GE(LoadSoundFile(WriteFile("good.wav", good).c_str()), 0);
}

// A RIFF WAVE file put together chunk by chunk, each chunk's header
// claiming `claimed` bytes whatever it holds; riffSize 0 means the true one.
struct Chunk {
  const char* id;
  uint32_t claimed;
  std::vector<uint8_t> payload;
  bool pad = true;  // the even-length pad after an odd payload
};

std::vector<uint8_t> RiffBytes(const std::vector<Chunk>& chunks, uint32_t riffSize = 0) {
  std::vector<uint8_t> body;
  PutTag(body, "WAVE");
  for (const Chunk& c : chunks) {
    PutTag(body, c.id);
    Put32(body, c.claimed);
    body.insert(body.end(), c.payload.begin(), c.payload.end());
    if (c.pad && c.payload.size() % 2) body.push_back(0);
  }
  std::vector<uint8_t> b;
  PutTag(b, "RIFF");
  Put32(b, riffSize ? riffSize : static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// fmt chunk payload: PCM (1) or mu-law (7), channels, rate, bits.
std::vector<uint8_t> Fmt(int tag, int channels, int rate, int bits) {
  std::vector<uint8_t> f;
  Put16(f, static_cast<uint32_t>(tag));
  Put16(f, static_cast<uint32_t>(channels));
  Put32(f, static_cast<uint32_t>(rate));
  Put32(f, static_cast<uint32_t>(rate * channels * bits / 8));
  Put16(f, static_cast<uint32_t>(channels * bits / 8));
  Put16(f, static_cast<uint32_t>(bits));
  return f;
}

// A few hundred bytes whose headers claim megabytes or gigabytes must be
// refused from their sizes alone, before any decoder allocates what they
// claim; sizes that fit, odd chunks and trailing bytes are ordinary files.
TEST_F(HeadlessAudio, WavWhoseChunksClaimMoreThanTheFileHoldsIsRefused) {
  const std::vector<uint8_t> pcm = Fmt(1, 1, 22050, 16);
  const std::vector<uint8_t> samples(200, 0x10);
  const uint32_t size = static_cast<uint32_t>(samples.size());
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool loads;
  };
  const Case cases[] = {
      {"fits", RiffBytes({{"fmt ", 16, pcm}, {"data", size, samples}}), true},
      {"data claims 4 GB", RiffBytes({{"fmt ", 16, pcm}, {"data", 0xfffffff0u, samples}}), false},
      {"mu-law data claims 73 MB", RiffBytes({{"fmt ", 16, Fmt(7, 1, 8000, 8)}, {"data", 73000000, std::vector<uint8_t>(731, 0x7f)}}), false},
      {"data one byte short", RiffBytes({{"fmt ", 16, pcm}, {"data", size + 1, samples}}), false},
      {"fmt claims 1 MB", RiffBytes({{"fmt ", 1u << 20, pcm}, {"data", size, samples}}), false},
      {"a chunk before fmt claims 2 GB", RiffBytes({{"LIST", 0x80000000u, {1, 2, 3, 4}}, {"fmt ", 16, pcm}, {"data", size, samples}}), false},
      {"RIFF size past the end", RiffBytes({{"fmt ", 16, pcm}, {"data", size, samples}}, 0x7fffffffu), false},
      {"RIFF size too small for WAVE", RiffBytes({{"fmt ", 16, pcm}, {"data", size, samples}}, 3), false},
      {"odd chunk with its pad", RiffBytes({{"LIST", 3, {1, 2, 3}}, {"fmt ", 16, pcm}, {"data", size, samples}}), true},
      {"odd data without the last pad", RiffBytes({{"fmt ", 16, pcm}, {"data", 201, std::vector<uint8_t>(201, 0x10), false}}), true},
      {"a chunk after the data", RiffBytes({{"fmt ", 16, pcm}, {"data", size, samples}, {"LIST", 4, {1, 2, 3, 4}}}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kitimpl::WavChunkSizesFit(c.bytes.data(), c.bytes.size()), c.loads);
    const int h = LoadSoundFile(WriteFile("chunks.wav", c.bytes).c_str());
    EXPECT_EQ(h >= 0, c.loads);
  }
  // Bytes past the RIFF size are not part of the file's chunks.
  std::vector<uint8_t> trailing = RiffBytes({{"fmt ", 16, pcm}, {"data", size, samples}});
  trailing.insert(trailing.end(), {'j', 'u', 'n', 'k', 0xff, 0xff, 0xff, 0xff});
  EXPECT_TRUE(kitimpl::WavChunkSizesFit(trailing.data(), trailing.size()));
  EXPECT_GE(LoadSoundFile(WriteFile("trailing.wav", trailing).c_str()), 0);
}

// ------------------------------------------------------------ music ticks

struct TickScript {
  int sound = -1;
  int playTick = 0;     // tick on which the sound starts
  int stopTick = 0;     // 0: never
  int rate = 0;         // set in the same tick as the start, 0: untouched
  int volume = -1;      // likewise, -1: untouched
  int ticks = 0;
  int playingRightAfterStart = -1;
};

void ScriptTick(unsigned, uintptr_t user) {
  auto* s = reinterpret_cast<TickScript*>(user);
  ++s->ticks;
  if (s->ticks == s->playTick) {
    // As the sequencer starts a sample.
    if (IsSoundPlaying(s->sound) == 1) StopSoundHandle(s->sound);
    if (s->rate) SetSoundFrequency(s->rate, s->sound);
    if (s->volume >= 0) SetSoundVolume(s->volume, s->sound);
    PlaySoundHandle(s->sound, 1, 1);
    s->playingRightAfterStart = IsSoundPlaying(s->sound);
  }
  if (s->ticks == s->stopTick) StopSoundHandle(s->sound);
}

int64_t TickSample(int tick) {
  const int64_t ns = int64_t{tick} * 17000000;
  return ns * kitimpl::kMixRate / 1000000000 + kitimpl::kScheduleLatencyFrames;
}

TEST_F(HeadlessAudio, StartsInATickFallOnTheTicksOwnSample) {
  for (int tick : {1, 3, 10, 59}) {
    SCOPED_TRACE("tick " + std::to_string(tick));
    KitEnd();
    headless::Enable();
    ASSERT_EQ(KitInit(), 0);
    RestartCapture();
    TickScript script;
    script.sound = LoadWav("a.wav", 1, 16, 44100, Constant(300, 0.5f));
    ASSERT_GE(script.sound, 0);
    script.playTick = tick;
    ASSERT_NE(timeSetEvent(17, 17, ScriptTick, reinterpret_cast<uintptr_t>(&script), kTimePeriodic), 0u);
    Frames(tick * 17 / 16 + 6);
    EXPECT_EQ(script.playingRightAfterStart, 1);  // scheduled counts as playing
    EXPECT_EQ(FirstNonZero(Channel(0)), TickSample(tick));
    EXPECT_EQ(LastNonZero(Channel(0)), TickSample(tick) + 299);
  }
}

TEST_F(HeadlessAudio, StopsInATickFallOnTheTicksOwnSample) {
  TickScript script;
  script.sound = LoadWav("a.wav", 1, 16, 44100, Constant(10000, 0.5f));
  ASSERT_GE(script.sound, 0);
  script.playTick = 2;
  script.stopTick = 5;
  ASSERT_NE(timeSetEvent(17, 17, ScriptTick, reinterpret_cast<uintptr_t>(&script), kTimePeriodic), 0u);
  Frames(12);
  const std::vector<int16_t> left = Channel(0);
  EXPECT_EQ(FirstNonZero(left), TickSample(2));
  EXPECT_EQ(LastNonZero(left), TickSample(5) - 1);
}

TEST_F(HeadlessAudio, RateAndVolumeSetInATickApplyFromTheRestartOn) {
  // Playing at full volume and the file's rate; the tick restarts it at
  // twice the rate and 20 dB down, all on one sample.
  const std::vector<float> ramp = Ramp(20000);
  TickScript script;
  script.sound = LoadWav("ramp.wav", 1, 16, 44100, ramp);
  ASSERT_GE(script.sound, 0);
  script.playTick = 4;
  script.rate = 88200;
  script.volume = 8000;
  PlaySoundHandle(script.sound, 1, 1);
  ASSERT_NE(timeSetEvent(17, 17, ScriptTick, reinterpret_cast<uintptr_t>(&script), kTimePeriodic), 0u);
  Frames(10);
  const std::vector<int16_t> left = Channel(0);
  const int64_t at = TickSample(4);
  EXPECT_NEAR(left[at - 1], ramp[at - 1] * kFull, 1.5);
  for (int j = 0; j < 200; ++j) {
    ASSERT_NEAR(left[at + j], 0.1 * ramp[2 * j] * kFull, 1.5) << "at " << j;
  }
}

// ------------------------------------------------------------ capture

// The file as read back: its header fields and its samples.
struct WavFile {
  std::vector<uint8_t> bytes;
  uint32_t U32(size_t at) const {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
  }
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); }
};

WavFile ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
}

TEST_F(HeadlessAudio, TheWavStreamSavesTheMixedSound) {
  const int h = LoadWav("a.wav", 2, 16, 44100, Stereo(500, 0.5f, -0.25f));
  ASSERT_GE(h, 0);
  const std::string path = Path("out.wav");
  ASSERT_TRUE(headless::StartWav(path));
  PlaySoundHandle(h, 1, 1);
  Frames(3);
  size_t frames = 0;
  const int16_t* captured = headless::CapturedSamples(&frames);
  ASSERT_EQ(frames, 3 * 735u);
  const std::vector<int16_t> mixed(captured, captured + 2 * frames);
  ASSERT_TRUE(headless::EndWav());

  const WavFile file = ReadWav(path);
  ASSERT_EQ(file.bytes.size(), 44 + frames * 4);
  EXPECT_EQ(std::memcmp(file.bytes.data(), "RIFF", 4), 0);
  EXPECT_EQ(file.U32(4), file.bytes.size() - 8);
  EXPECT_EQ(std::memcmp(file.bytes.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(file.U16(20), 1);      // PCM
  EXPECT_EQ(file.U16(22), 2);      // stereo
  EXPECT_EQ(file.U32(24), 44100u);
  EXPECT_EQ(file.U16(34), 16);
  EXPECT_EQ(file.U32(40), frames * 4);
  EXPECT_EQ(std::memcmp(file.bytes.data() + 44, mixed.data(), frames * 4), 0);
  EXPECT_EQ(static_cast<int16_t>(file.U16(44 + 4 * 10)), std::lround(0.5 * kFull));
  EXPECT_EQ(static_cast<int16_t>(file.U16(44 + 4 * 10 + 2)), std::lround(-0.25 * kFull));

  // What we write, we read.
  EXPECT_GE(LoadSoundFile(path.c_str()), 0);
}

// The file is written as the sound is mixed, so it holds the whole run
// however little the capture in memory keeps.
TEST_F(HeadlessAudio, TheWavStreamHoldsMoreThanTheCaptureKeeps) {
  headless::CaptureAudio(true, 0.01);
  const std::string path = Path("long.wav");
  ASSERT_TRUE(headless::StartWav(path));
  Frames(120);
  ASSERT_TRUE(headless::EndWav());
  const WavFile file = ReadWav(path);
  EXPECT_EQ(file.bytes.size(), 44 + 120 * 735 * 4u);
  EXPECT_EQ(file.U32(40), 120 * 735 * 4u);
}

TEST_F(HeadlessAudio, AWavStreamThatCannotBeOpenedSaysWhy) {
  const headless::OutputStatus status = headless::StartWav(Path("no/such/dir/out.wav"));
  EXPECT_EQ(status.error, ENOENT);
  EXPECT_EQ(status.fate, nullptr) << "no file was made";
  Frames(2);
  EXPECT_TRUE(headless::EndWav()) << "nothing left to finish";
}

TEST_F(HeadlessAudio, CaptureKeepsNoMoreThanItsLimit) {
  headless::CaptureAudio(true, 0.01);
  Frames(3);
  size_t frames = 0;
  headless::CapturedSamples(&frames);
  EXPECT_EQ(frames, 441u);
  headless::CaptureAudio(false);
  Frames(3);
  headless::CapturedSamples(&frames);
  EXPECT_EQ(frames, 441u);
}

// ------------------------------------------------------------ threads

std::string WriteTempWav(const std::string& tag, const std::vector<uint8_t>& bytes) {
  const std::string path = ::testing::TempDir() + "tambrel_" + tag + "_" + std::to_string(getpid()) + ".wav";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Sound calls from the main thread and another thread at once while the
// main thread mixes offline.
TEST(AudioThreaded, SoundCallsFromTwoThreadsAtOnceHeadless) {
  headless::Enable();
  ASSERT_EQ(KitInit(), 0);
  const std::string path = WriteTempWav("threaded", WavBytes(1, 16, 22050, Constant(3000, 0.25f)));
  const int shared = LoadSoundFile(path.c_str());
  const int own = LoadSoundFile(path.c_str());
  ASSERT_GE(shared, 0);
  ASSERT_GE(own, 0);
  std::atomic<bool> done{false};
  std::thread other([&] {
    for (int i = 0; !done; ++i) {
      const int h = i % 2 ? shared : own;
      if (IsSoundPlaying(h) == 1) StopSoundHandle(h);
      SetSoundFrequency(11025 + (i % 7) * 5000, h);
      SetSoundVolume(9000 + i % 1000, h);
      PlaySoundHandle(h, 1, 1);
    }
  });
  for (int frame = 0; frame < 300; ++frame) {
    PumpWindowMessages();
    PlaySoundHandle(shared, 1, 1);
    SetSoundPan((frame % 3 - 1) * 500, shared);
    const int extra = LoadSoundFile(path.c_str());
    EXPECT_GE(extra, 0);
    PlaySoundHandle(extra, 1, 1);
    PresentFrame();
    DeleteSoundHandle(extra, 0);
  }
  done = true;
  other.join();
  EXPECT_GE(IsSoundPlaying(shared), 0);
  KitEnd();
  headless::Disable();
  std::remove(path.c_str());
}

struct RealTick {
  int sound = -1;
  std::atomic<int> ticks{0};
};

void RealTickPlay(unsigned, uintptr_t user) {
  auto* r = reinterpret_cast<RealTick*>(user);
  const int n = r->ticks.fetch_add(1);
  if (IsSoundPlaying(r->sound) == 1) StopSoundHandle(r->sound);
  SetSoundFrequency(n % 2 ? 22050 : 44100, r->sound);
  SetSoundVolume(n % 3 ? 10000 : 9500, r->sound);
  PlaySoundHandle(r->sound, 1, 1);
}

// The real-time mixer on SDL's audio thread (the dummy device, which runs
// its callback on a thread of its own as a sound card would), fed from the
// music timer's thread and the main thread at once.
TEST(AudioThreaded, RealMixerTakesCallsFromTimerAndMainThread) {
  const char* oldAudio = std::getenv("SDL_AUDIODRIVER");
  const char* oldVideo = std::getenv("SDL_VIDEODRIVER");
  const std::string savedAudio = oldAudio ? oldAudio : "";
  const std::string savedVideo = oldVideo ? oldVideo : "";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  headless::Disable();
  const bool up = KitInit() == 0;
  auto restore = [&] {
    if (oldAudio) setenv("SDL_AUDIODRIVER", savedAudio.c_str(), 1); else unsetenv("SDL_AUDIODRIVER");
    if (oldVideo) setenv("SDL_VIDEODRIVER", savedVideo.c_str(), 1); else unsetenv("SDL_VIDEODRIVER");
  };
  if (!up) {
    restore();
    GTEST_SKIP() << "no dummy video or audio driver";
  }
  headless::CaptureAudio(true, 30.0);
  const std::string path = WriteTempWav("real", WavBytes(1, 16, 22050, Constant(800, 0.25f)));
  RealTick tick;
  tick.sound = LoadSoundFile(path.c_str());
  const int effect = LoadSoundFile(path.c_str());
  ASSERT_GE(tick.sound, 0);
  ASSERT_GE(effect, 0);
  const unsigned id = timeSetEvent(5, 5, RealTickPlay, reinterpret_cast<uintptr_t>(&tick), kTimePeriodic);
  ASSERT_NE(id, 0u);
  for (int i = 0; i < 150; ++i) {
    PlaySoundHandle(effect, 1, 1);
    SetSoundPan((i % 5 - 2) * 1000, effect);
    const int extra = LoadSoundFile(path.c_str());
    EXPECT_GE(extra, 0);
    PlaySoundHandle(extra, 1, 1);
    IsSoundPlaying(tick.sound);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    DeleteSoundHandle(extra, 0);
  }
  EXPECT_EQ(timeKillEvent(id), 0);
  EXPECT_GT(tick.ticks.load(), 0);
  // Some sound has come out of the real callback.
  size_t frames = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool heard = false;
  while (!heard && std::chrono::steady_clock::now() < give_up) {
    const int16_t* s = headless::CapturedSamples(&frames);
    for (size_t i = 0; i < 2 * frames && !heard; ++i) heard = s[i] != 0;
    if (!heard) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(heard);
  KitEnd();
  headless::CaptureAudio(false);
  restore();
  std::remove(path.c_str());
}

// SDL's audio thread reads SDL's hint table as it starts, and that table
// has no lock: loading sounds right after the device opens must not write
// to it. Each round starts a fresh audio thread; ThreadSanitizer sees a
// write made meanwhile.
TEST(AudioThreaded, LoadingSoundsAsTheDeviceStartsLeavesSdlHintsAlone) {
  const char* oldAudio = std::getenv("SDL_AUDIODRIVER");
  const char* oldVideo = std::getenv("SDL_VIDEODRIVER");
  const std::string savedAudio = oldAudio ? oldAudio : "";
  const std::string savedVideo = oldVideo ? oldVideo : "";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  headless::Disable();
  const std::string path = WriteTempWav("hints", WavBytes(1, 16, 22050, Constant(800, 0.25f)));
  constexpr int kRounds = 30;
  bool up = true;
  for (int round = 0; round < kRounds && up; ++round) {
    up = KitInit() == 0;
    if (!up) break;
    for (int i = 0; i < 5; ++i) EXPECT_GE(LoadSoundFile(path.c_str()), 0);
    KitEnd();
  }
  if (oldAudio) setenv("SDL_AUDIODRIVER", savedAudio.c_str(), 1); else unsetenv("SDL_AUDIODRIVER");
  if (oldVideo) setenv("SDL_VIDEODRIVER", savedVideo.c_str(), 1); else unsetenv("SDL_VIDEODRIVER");
  std::remove(path.c_str());
  if (!up) GTEST_SKIP() << "no dummy video or audio driver";
}

// Without a sound device the game runs silent: the handles still work and a
// started sound still ends after its length (on the steady clock).
TEST(SilentAudio, HandlesWorkWithoutADevice) {
  const char* oldAudio = std::getenv("SDL_AUDIODRIVER");
  const char* oldVideo = std::getenv("SDL_VIDEODRIVER");
  const std::string savedAudio = oldAudio ? oldAudio : "";
  const std::string savedVideo = oldVideo ? oldVideo : "";
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  headless::Disable();
  const bool up = KitInit() == 0;
  if (oldAudio) setenv("SDL_AUDIODRIVER", savedAudio.c_str(), 1); else unsetenv("SDL_AUDIODRIVER");
  if (oldVideo) setenv("SDL_VIDEODRIVER", savedVideo.c_str(), 1); else unsetenv("SDL_VIDEODRIVER");
  if (!up) GTEST_SKIP() << "no dummy video driver";
  const std::string path = WriteTempWav("silent", WavBytes(1, 16, 44100, Constant(441, 0.5f)));  // 10 ms
  const int h = LoadSoundFile(path.c_str());
  std::remove(path.c_str());
  ASSERT_GE(h, 0);
  EXPECT_EQ(SetSoundVolume(9000, h), 0);
  EXPECT_EQ(SetSoundFrequency(22050, h), 0);
  EXPECT_EQ(SetSoundPan(-500, h), 0);
  EXPECT_EQ(PlaySoundHandle(h, 1, 1), 0);
  EXPECT_EQ(IsSoundPlaying(h), 1);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (IsSoundPlaying(h) == 1 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(IsSoundPlaying(h), 0);
  EXPECT_EQ(PlaySoundHandle(h, 1, 1), 0);
  EXPECT_EQ(StopSoundHandle(h), 0);
  EXPECT_EQ(IsSoundPlaying(h), 0);
  EXPECT_EQ(DeleteSoundHandle(h, 0), 0);
  EXPECT_EQ(IsSoundPlaying(h), -1);
  KitEnd();
}

// ------------------------------------------------------------ the device's clock

// A device seen only through its callbacks. Its own clock is exact: buffer
// k's first frame is wanted at start + k * 512 / rate, and the frame ahead
// of it is heard then. Callbacks arrive late by a random amount up to
// lateMs, every `spikeEvery`-th one a further spikeMs late, and `burst`
// buffers at a time are asked for back to back (the group's later buffers
// early, as a card with room for several does).
struct ClockCase {
  const char* name;
  double rate;
  double lateMs;
  int burst;
  int spikeEvery;  // 0: no spikes
  double spikeMs;
};

struct SimulatedDevice {
  explicit SimulatedDevice(const ClockCase& c) : c(c), rng(12345) {}
  const ClockCase& c;
  std::mt19937 rng;
  int64_t startNs = 1'000'000'000;
  int64_t k = 0;
  int64_t shiftNs = 0;  // a stall moves the device's clock

  double Uniform() { return static_cast<double>(rng()) / 4294967296.0; }
  int64_t WantedNs(int64_t buffer) const {
    return startNs + shiftNs + static_cast<int64_t>(buffer * kitimpl::kDeviceBufferFrames * 1e9 / c.rate);
  }
  // The steady-clock time of the next callback.
  int64_t Next() {
    const int64_t group = k / c.burst * c.burst;
    double late = Uniform() * c.lateMs;
    if (c.spikeEvery > 0 && k % c.spikeEvery == c.spikeEvery - 1) late += c.spikeMs;
    const int64_t ns = WantedNs(group) + static_cast<int64_t>(late * 1e6) + (k - group) * 20000;
    ++k;
    return ns;
  }
  // The sample the device really plays at steady time ns.
  double HeardAt(int64_t ns) const {
    return static_cast<double>(ns - startNs - shiftNs) * 1e-9 * c.rate - kitimpl::kDeviceBufferFrames;
  }
};

constexpr ClockCase kClockCases[] = {
    {"card on time", 44100.0, 0.0, 1, 0, 0},
    {"card late up to 2 ms", 44100.0 * (1 + 20e-6), 2.0, 1, 0, 0},
    {"card 100 ppm slow, pairs", 44100.0 * (1 - 100e-6), 1.0, 2, 0, 0},
    {"card, some callbacks 15 ms late", 44100.0, 1.0, 1, 37, 15.0},
    {"device 4 % fast, late up to 1 ms", 45900.0, 1.0, 1, 0, 0},
};

// Where a start scheduled now would land, against where it should. After
// the first seconds that difference may sit anywhere within a millisecond
// (a constant latency), but from one step (119 ms) to the next it must move
// by well under a millisecond, or the steps would come unevenly; and the
// line never falls behind the newest callback (no start lands on a sample
// already mixed).
TEST(DeviceClock, FollowsTheDevicesRateAndIgnoresLateCallbacks) {
  constexpr int kStepCallbacks = 10;  // about one step of the sequencer
  for (const ClockCase& c : kClockCases) {
    SCOPED_TRACE(c.name);
    SimulatedDevice device(c);
    kitimpl::DeviceClock clock;
    clock.Reset();
    std::vector<double> error;
    for (int n = 0; n < 1200; ++n) {  // some 14 s
      const int64_t ns = device.Next();
      const int64_t first = int64_t{n} * kitimpl::kDeviceBufferFrames;
      const kitimpl::DeviceLine& line = clock.Observe(ns, kitimpl::kDeviceBufferFrames);
      ASSERT_GE(line.SampleAt(ns), first - kitimpl::kDeviceBufferFrames) << "callback " << n;
      const int64_t probe = ns + 30'000'000;
      if (n >= 300) error.push_back(static_cast<double>(line.SampleAt(probe)) - device.HeardAt(probe));
    }
    EXPECT_NEAR(clock.line().rate, c.rate, c.rate * 30e-6);
    EXPECT_EQ(clock.restarts(), 0u);
    double worstStep = 0;
    for (size_t i = kStepCallbacks; i < error.size(); ++i) {
      worstStep = std::max(worstStep, std::abs(error[i] - error[i - kStepCallbacks]));
    }
    EXPECT_LE(worstStep, 0.00025 * c.rate);
    // The line is that of the earliest callbacks: the device's own, give or
    // take a burst's early buffers.
    const double burstAhead = (c.burst - 1) * kitimpl::kDeviceBufferFrames;
    EXPECT_GE(*std::min_element(error.begin(), error.end()), burstAhead - 0.001 * c.rate);
    EXPECT_LE(*std::max_element(error.begin(), error.end()), burstAhead + 0.001 * c.rate);
  }
}

// A stall (the machine stopped the device's thread, or the card ran dry)
// moves the device's clock. A long one starts the fit afresh from there,
// keeping the rate it had learnt, instead of averaging the old and the new
// timing; a short one is eased out without uneven steps and without ever
// falling behind the device.
TEST(DeviceClock, StallsAreStartedAfreshOrEasedOut) {
  struct Stall {
    int64_t ms;
    bool afresh;
  };
  for (const Stall stall : {Stall{60, true}, Stall{500, true}, Stall{20, false}}) {
    SCOPED_TRACE("stall of " + std::to_string(stall.ms) + " ms");
    const ClockCase c{"", 45900.0, 1.0, 1, 0, 0};
    SimulatedDevice device(c);
    kitimpl::DeviceClock clock;
    clock.Reset();
    int n = 0;
    for (; n < 400; ++n) clock.Observe(device.Next(), kitimpl::kDeviceBufferFrames);
    device.shiftNs = stall.ms * 1'000'000;
    std::vector<double> error;
    for (; n < 2400; ++n) {
      const int64_t ns = device.Next();
      const int64_t first = int64_t{n} * kitimpl::kDeviceBufferFrames;
      const kitimpl::DeviceLine& line = clock.Observe(ns, kitimpl::kDeviceBufferFrames);
      ASSERT_GE(line.SampleAt(ns), first - kitimpl::kDeviceBufferFrames) << "callback " << n;
      const int64_t probe = ns + 30'000'000;
      error.push_back(static_cast<double>(line.SampleAt(probe)) - device.HeardAt(probe));
    }
    EXPECT_EQ(clock.restarts(), stall.afresh ? 1u : 0u);
    EXPECT_NEAR(clock.line().rate, c.rate, c.rate * 30e-6);
    if (stall.afresh) {
      for (size_t i = 40; i < error.size(); ++i) {
        ASSERT_NEAR(error[i], 0.0, 0.0005 * c.rate) << "callback " << 400 + i;
      }
    } else {
      // While the stall is inside the window it also bends the slope, so
      // the steps are only held to a millisecond here: still far from the
      // stall itself (20 ms) landing on one step.
      for (size_t i = 10; i < error.size(); ++i) {
        ASSERT_LE(std::abs(error[i] - error[i - 10]), 0.001 * c.rate) << "callback " << 400 + i;
      }
      EXPECT_NEAR(error.back(), 0.0, 0.0005 * c.rate);
    }
  }
}

}  // namespace
