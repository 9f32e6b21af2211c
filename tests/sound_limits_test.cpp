// What a sound file may ask of the libraries that decode it: the Ogg
// walk's bounds on streams, comments and codebooks, and an ADPCM WAV's
// length judged from its layout before SDL decodes it. Each crafted file is
// refused with its one line or loads within its bounds; ordinary files load
// exactly as the libraries decode them.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio_decode.h"
#include "platform/kit.h"
#include "platform/load_budget.h"
#include "platform/ogg_structure.h"
#include "tests/fixture_files.h"
#include "tests/headless_kit.h"
#include "tools/crafted/crafted_sounds.h"

namespace {

using crafted::Codebook;
using crafted::HandMadeVorbis;
using kitimpl::LoadRefusal;

// ------------------------------------------------------------ references

struct Memory {
  const std::vector<uint8_t>* bytes;
  size_t pos = 0;
};

// What vorbisfile alone decodes: every sample, interleaved, no check made.
std::vector<float> PlainVorbisDecode(const std::vector<uint8_t>& ogg) {
  Memory source{&ogg};
  ov_callbacks callbacks{};
  callbacks.read_func = [](void* to, size_t size, size_t count, void* from) -> size_t {
    auto* m = static_cast<Memory*>(from);
    const size_t n = std::min(size * count, m->bytes->size() - m->pos);
    std::memcpy(to, m->bytes->data() + m->pos, n);
    m->pos += n;
    return size ? n / size : 0;
  };
  callbacks.seek_func = [](void* from, ogg_int64_t offset, int whence) -> int {
    auto* m = static_cast<Memory*>(from);
    const ogg_int64_t base = whence == SEEK_SET   ? 0
                             : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->pos)
                                                  : static_cast<ogg_int64_t>(m->bytes->size());
    if (base + offset < 0 || base + offset > static_cast<ogg_int64_t>(m->bytes->size())) return -1;
    m->pos = static_cast<size_t>(base + offset);
    return 0;
  };
  callbacks.tell_func = [](void* from) -> long { return static_cast<long>(static_cast<Memory*>(from)->pos); };
  OggVorbis_File vf;
  std::vector<float> samples;
  if (ov_open_callbacks(&source, &vf, nullptr, 0, callbacks) != 0) return samples;
  for (;;) {
    float** block = nullptr;
    int link = 0;
    const long got = ov_read_float(&vf, &block, 4096, &link);
    if (got <= 0) break;
    const int channels = ov_info(&vf, link)->channels;
    for (long i = 0; i < got; ++i) {
      for (int c = 0; c < channels; ++c) samples.push_back(block[c][i]);
    }
  }
  ov_clear(&vf);
  return samples;
}

// What SDL alone decodes a WAV to, as the loader's floats.
std::vector<float> PlainSdlDecode(const std::vector<uint8_t>& wav, int& channels) {
  SDL_AudioSpec spec;
  Uint8* raw = nullptr;
  Uint32 length = 0;
  std::vector<float> samples;
  if (SDL_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1, &spec, &raw, &length) ==
      nullptr) {
    return samples;
  }
  EXPECT_EQ(spec.format, AUDIO_S16SYS);
  channels = spec.channels;
  for (Uint32 i = 0; i + 1 < length; i += 2) {
    int16_t s;
    std::memcpy(&s, raw + i, 2);
    samples.push_back(static_cast<float>(s) / 32768.0f);
  }
  SDL_FreeWAV(raw);
  return samples;
}

struct Decoded {
  LoadRefusal refusal;
  std::vector<float> samples;
  int channels = 0;
};

Decoded Decode(const std::vector<uint8_t>& file, size_t room = SIZE_MAX) {
  kitimpl::DecodedSound out;
  Decoded d{kitimpl::DecodeSound(file.data(), file.size(), room, out), {}, out.channels};
  d.samples.assign(out.samples, out.samples + out.frames * out.channels);
  std::free(out.samples);
  return d;
}

// ------------------------------------------------------------ crafted files

std::string Told(const std::string& name, const std::string& what) {
  return "Tambrel: " + name + " not loaded: " + what;
}

std::string BudgetLine(const std::string& name, size_t room) {
  char text[160];
  std::snprintf(text, sizeof text,
                "decoded, it needs more than the %.1f MiB left of the %.0f MiB that all sounds may take",
                static_cast<double>(room) / (1 << 20), static_cast<double>(room) / (1 << 20));
  return Told(name, text);
}

// Two streams chained: the first ordinary, the second as shaped.
std::vector<uint8_t> SecondStreamShaped(const HandMadeVorbis& second) {
  std::vector<uint8_t> chain = crafted::HandMadeOgg({});
  const std::vector<uint8_t> more = crafted::HandMadeOgg(second, 2);
  chain.insert(chain.end(), more.begin(), more.end());
  return chain;
}

// An ordinary stream followed by `n` capture patterns whose would-be pages
// fail their checksums: what damage leaves, and what a file can repeat
// millions of times, each one a checksum to compute.
std::vector<uint8_t> StrayCapturesAfter(int n) {
  std::vector<uint8_t> ogg = crafted::HandMadeOgg({});
  for (int i = 0; i < n; ++i) {
    const uint8_t header[27] = {'O', 'g', 'g', 'S'};
    ogg.insert(ogg.end(), std::begin(header), std::end(header));
  }
  return ogg;
}

// Codebooks of exactly `entries` entries in all, the stream's own
// two-entry book among them, none past the one-book bound.
std::vector<Codebook> BooksOf(uint64_t entries) {
  std::vector<Codebook> books;
  for (entries -= 2; entries > 0;) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(entries, kitimpl::kMaxCodebookEntries));
    books.push_back({.entries = n});
    entries -= n;
  }
  return books;
}

// An MS ADPCM WAV whose first block asks for a predictor it does not have,
// which SDL finds only while decoding.
std::vector<uint8_t> MsAdpcmBrokenInItsFirstBlock(size_t blocks) {
  std::vector<uint8_t> wav = crafted::MsAdpcmWav(1, 22050, blocks);
  const size_t data = static_cast<size_t>(std::search(wav.begin(), wav.end(), std::begin("data"),
                                                      std::begin("data") + 4) - wav.begin());
  wav[data + 8] = 200;
  return wav;
}

class SoundLimits : public HeadlessKitTest {
 protected:
  void TearDown() override {
    HeadlessKitTest::TearDown();
    kitimpl::SoundBudget().SetLimit(kitimpl::kSoundBudgetBytes);
  }
  fixture::ScratchFolder folder_;
};

TEST_F(SoundLimits, EachCraftedFileIsRefusedWithItsLineOrLoadsAsTheLibrariesDecodeIt) {
  using kitimpl::kMaxCodebookEntries;
  using kitimpl::kMaxCodebookWeight;
  const std::string streams = "an Ogg of more than " + std::to_string(kitimpl::kMaxOggStreams) + " streams";
  const std::string comments =
      "an Ogg Vorbis stream of more than " + std::to_string(kitimpl::kMaxVorbisComments) + " comments";
  const std::string book = "an Ogg Vorbis codebook of more than " + std::to_string(kMaxCodebookEntries) + " entries";
  const std::string books = "Ogg Vorbis codebooks of more than " + std::to_string(kMaxCodebookWeight) +
                            " entries and lookup values in all";
  // A lookup table of 4,096 entries in d dimensions, with its own entries,
  // the stream's classbook and its one stored value, weighs 4,099 + 4,096 d.
  const uint16_t widest = static_cast<uint16_t>((kMaxCodebookWeight - 4099) / 4096);
  const std::vector<uint8_t> ima = crafted::ImaAdpcmWav(2, 22050, 6, 100);
  const size_t imaBytes = kitimpl::SoundBytes(6 * 1017, 2);
  struct Row {
    const char* name;
    std::vector<uint8_t> file;
    LoadRefusal expected;
    std::string line;  // after the file's name; empty for none
    size_t room = 0;   // 0: the usual budget
  };
  const Row rows[] = {
      {"most-streams.ogg", crafted::ChainedOgg(kitimpl::kMaxOggStreams, {}), LoadRefusal::kNone, ""},
      {"a-stream-more.ogg", crafted::ChainedOgg(kitimpl::kMaxOggStreams + 1, {}),
       LoadRefusal::kTooManyOggStreams, streams},
      {"most-comments.ogg", crafted::HandMadeOgg({.comments = kitimpl::kMaxVorbisComments}), LoadRefusal::kNone,
       ""},
      {"a-comment-more.ogg", crafted::HandMadeOgg({.comments = kitimpl::kMaxVorbisComments + 1}),
       LoadRefusal::kTooManyVorbisComments, comments},
      {"largest-codebook.ogg", crafted::HandMadeOgg({.extra = {{.entries = kMaxCodebookEntries}}}),
       LoadRefusal::kNone, ""},
      {"an-entry-more.ogg", crafted::HandMadeOgg({.extra = {{.entries = kMaxCodebookEntries + 1}}}),
       LoadRefusal::kCodebookTooLarge, book},
      {"most-entries.ogg", crafted::HandMadeOgg({.extra = BooksOf(kMaxCodebookWeight)}), LoadRefusal::kNone, ""},
      {"an-entry-more-in-all.ogg", crafted::HandMadeOgg({.extra = BooksOf(kMaxCodebookWeight + 1)}),
       LoadRefusal::kCodebooksTooLarge, books},
      {"widest-lookup.ogg",
       crafted::HandMadeOgg({.extra = {{.entries = 4096, .dimensions = widest, .lookup = true}}}),
       LoadRefusal::kNone, ""},
      {"a-dimension-more.ogg",
       crafted::HandMadeOgg(
           {.extra = {{.entries = 4096, .dimensions = static_cast<uint16_t>(widest + 1), .lookup = true}}}),
       LoadRefusal::kCodebooksTooLarge, books},
      // Every stream's headers are walked, not only the first's.
      {"second-stream-codebook.ogg", SecondStreamShaped({.extra = {{.entries = kMaxCodebookEntries + 1}}}),
       LoadRefusal::kCodebookTooLarge, book},
      // A whole stream inside a page's body: vorbisfile, seeking, finds it
      // as a second link; the walk from the file's start would not.
      {"hidden-stream.ogg", crafted::HiddenStreamOgg({.extra = {{.entries = kMaxCodebookEntries + 1}}}),
       LoadRefusal::kUnusable, ""},
      {"most-stray-captures.ogg", StrayCapturesAfter(kitimpl::kMaxStrayCaptures), LoadRefusal::kNone, ""},
      {"a-stray-capture-more.ogg", StrayCapturesAfter(kitimpl::kMaxStrayCaptures + 1), LoadRefusal::kUnusable, ""},
      {"ima-adpcm.wav", ima, LoadRefusal::kNone, "", imaBytes},
      {"ima-adpcm-past-the-room.wav", ima, LoadRefusal::kOverBudget, "budget", imaBytes - 1},
      // SDL decodes all eight channels to 16 bits, 67 MB, before they are
      // mixed down to the 34 MB of stereo kept.
      {"ima-adpcm-8-channels.wav", crafted::ImaAdpcmWav(8, 44100, 2056), LoadRefusal::kUnusable, ""},
      // SDL refuses this file only once it decodes it: refused for the
      // budget, it was judged before.
      {"ms-adpcm-broken.wav", MsAdpcmBrokenInItsFirstBlock(4), LoadRefusal::kUnusable, ""},
      {"ms-adpcm-broken-past-the-room.wav", MsAdpcmBrokenInItsFirstBlock(4), LoadRefusal::kOverBudget, "budget",
       kitimpl::SoundBytes(4 * 1012, 1) - 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const size_t room = row.room ? row.room : kitimpl::kSoundBudgetBytes;
    kitimpl::SoundBudget().SetLimit(room);
    const Decoded decoded = Decode(row.file, room);
    EXPECT_EQ(decoded.refusal, row.expected);
    // An Ogg is refused by the walk, before vorbisfile has read anything.
    const bool ogg = row.file[0] == 'O';
    if (ogg) {
      EXPECT_EQ(kitimpl::CheckOggStructure(row.file.data(), row.file.size()), row.expected);
    }
    fixture::WriteBytes(row.name, row.file);
    ::testing::internal::CaptureStderr();
    const int sound = LoadSoundFile(row.name);
    const std::string told = ::testing::internal::GetCapturedStderr();
    if (row.expected == LoadRefusal::kNone) {
      EXPECT_GE(sound, 0);
      EXPECT_EQ(told, "");
      int channels = 0;
      const std::vector<float> reference = ogg ? PlainVorbisDecode(row.file) : PlainSdlDecode(row.file, channels);
      ASSERT_FALSE(reference.empty());
      EXPECT_EQ(decoded.samples, reference);
      EXPECT_EQ(DeleteSoundHandle(sound, 0), 0);
    } else {
      EXPECT_EQ(sound, -1);
      if (sound >= 0) DeleteSoundHandle(sound, 0);  // so that the rows after have their room
      EXPECT_TRUE(decoded.samples.empty());
      const std::string line =
          row.line.empty() ? "" : (row.line == "budget" ? BudgetLine(row.name, room) : Told(row.name, row.line)) + "\n";
      EXPECT_EQ(told, line);
    }
  }
}

// ------------------------------------------------------------ ordinary files

// Every quality libvorbisenc offers, mono and stereo, 8 to 48 kHz: each
// file loads sample for sample as vorbisfile decodes it.
TEST(OrdinarySounds, EveryOggLibvorbisencWritesLoadsAsVorbisfileDecodesIt) {
  const long rates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
  for (int tenth = -1; tenth <= 10; ++tenth) {
    for (int channels = 1; channels <= 2; ++channels) {
      for (long rate : rates) {
        SCOPED_TRACE(::testing::Message() << "quality " << tenth / 10.0 << ", " << channels << " channels, "
                                          << rate << " Hz");
        const std::vector<uint8_t> ogg = crafted::EncodedOgg(tenth / 10.0f, channels, rate, 2000);
        ASSERT_FALSE(ogg.empty());
        const Decoded decoded = Decode(ogg);
        ASSERT_EQ(decoded.refusal, LoadRefusal::kNone);
        EXPECT_EQ(decoded.channels, channels);
        EXPECT_EQ(decoded.samples, PlainVorbisDecode(ogg));
      }
    }
  }
}

// ADPCM WAVs as encoders lay them out, whole or with a cut-off last block,
// and with the samples a block left to SDL to work out: each loads as SDL
// decodes it, and the length judged beforehand is the length SDL decodes.
TEST(OrdinarySounds, AdpcmWavsLoadAsSdlDecodesThemAndTheirLengthIsKnownBefore) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  std::vector<uint8_t> unstated = crafted::ImaAdpcmWav(1, 11025, 5, 33);
  unstated[12 + 8 + 18] = unstated[12 + 8 + 19] = 0;  // the fmt chunk comes first
  const Case cases[] = {
      {"IMA mono 8 kHz", crafted::ImaAdpcmWav(1, 8000, 7)},
      {"IMA stereo 44.1 kHz, cut off", crafted::ImaAdpcmWav(2, 44100, 3, 301)},
      {"IMA mono, samples a block unstated", unstated},
      {"MS mono 22.05 kHz", crafted::MsAdpcmWav(1, 22050, 5)},
      {"MS stereo 48 kHz, cut off", crafted::MsAdpcmWav(2, 48000, 4, 77)},
      {"MS stereo, blocks of 512 bytes", crafted::MsAdpcmWav(2, 44100, 9, 0, 512)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int sdlChannels = 0;
    const std::vector<float> reference = PlainSdlDecode(c.file, sdlChannels);
    ASSERT_FALSE(reference.empty());
    kitimpl::WavDecoding stated;
    ASSERT_TRUE(kitimpl::WavDecodedLength(c.file.data(), c.file.size(), stated));
    EXPECT_EQ(stated.channels, sdlChannels);
    EXPECT_EQ(stated.frames * stated.channels, static_cast<int64_t>(reference.size()));
    const Decoded decoded = Decode(c.file);
    ASSERT_EQ(decoded.refusal, LoadRefusal::kNone);
    EXPECT_EQ(decoded.samples, reference);
  }
}

}  // namespace
