#include "tools/crafted/crafted_sounds.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "tools/crafted/crafted.h"

namespace crafted {

namespace {

// ------------------------------------------------------------ Ogg pages

// Pages of one logical stream, gathered in memory.
class OggWriter {
 public:
  explicit OggWriter(uint32_t serial) { ogg_stream_init(&stream_, static_cast<int>(serial)); }
  ~OggWriter() { ogg_stream_clear(&stream_); }
  OggWriter(const OggWriter&) = delete;
  OggWriter& operator=(const OggWriter&) = delete;

  void Add(ogg_packet& packet) { ogg_stream_packetin(&stream_, &packet); }
  // Ends the page being filled, so that what follows starts a page.
  void Flush() {
    ogg_page page;
    while (ogg_stream_flush(&stream_, &page) != 0) Keep(page);
  }
  // Pages as libogg fills them.
  void PageOut() {
    ogg_page page;
    while (ogg_stream_pageout(&stream_, &page) != 0) Keep(page);
  }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  void Keep(const ogg_page& page) {
    bytes_.insert(bytes_.end(), page.header, page.header + page.header_len);
    bytes_.insert(bytes_.end(), page.body, page.body + page.body_len);
  }
  ogg_stream_state stream_;
  std::vector<uint8_t> bytes_;
};

// Bits written least significant first, as Vorbis packs its headers.
class Bits {
 public:
  Bits() { oggpack_writeinit(&buffer_); }
  ~Bits() { oggpack_writeclear(&buffer_); }
  Bits(const Bits&) = delete;
  Bits& operator=(const Bits&) = delete;

  Bits& Put(uint32_t value, int bits) {
    oggpack_write(&buffer_, value, bits);
    return *this;
  }
  Bits& Header(int type) {
    Put(static_cast<uint32_t>(type), 8);
    for (const char* c = "vorbis"; *c; ++c) Put(static_cast<uint8_t>(*c), 8);
    return *this;
  }
  // A packet of what was written; valid while this lives.
  ogg_packet Packet(int64_t number, bool first = false) {
    ogg_packet p{};
    p.packet = oggpack_get_buffer(&buffer_);
    p.bytes = oggpack_bytes(&buffer_);
    p.b_o_s = first ? 1 : 0;
    p.packetno = number;
    return p;
  }

 private:
  oggpack_buffer buffer_;
};

int BitsFor(uint32_t v) {
  int n = 0;
  for (; v != 0; v >>= 1) ++n;
  return n;
}

// ------------------------------------------------------------ hand-made Vorbis

constexpr uint32_t kHandMadeRate = 8000;
constexpr int kHandMadeBlockExponent = 8;  // blocks of 256 samples, both sizes
constexpr uint32_t kCodebookSync = 0x564342;

// The largest v with v^dimensions <= entries: the values of a type 1
// lookup table.
uint32_t LookupValues(uint32_t entries, uint16_t dimensions) {
  uint32_t v = 1;
  auto fits = [&](uint64_t x) {
    uint64_t acc = 1;
    for (int d = 0; d < dimensions; ++d) {
      acc *= x;
      if (acc > entries) return false;
    }
    return true;
  };
  while (fits(v + 1)) ++v;
  return v;
}

void PutCodebook(Bits& bits, const Codebook& book) {
  bits.Put(kCodebookSync, 24).Put(book.dimensions, 16).Put(book.entries, 24);
  // Ordered lengths: a entries of length k and the rest of length k + 1,
  // which fill the code tree exactly.
  int k = BitsFor(book.entries) - 1;
  uint32_t shorter = (uint32_t{2} << k) - book.entries;
  if (shorter == book.entries) {  // a power of two: every length k
    bits.Put(1, 1).Put(static_cast<uint32_t>(k - 1), 5).Put(book.entries, BitsFor(book.entries));
  } else {
    bits.Put(1, 1).Put(static_cast<uint32_t>(k - 1), 5).Put(shorter, BitsFor(book.entries));
    bits.Put(book.entries - shorter, BitsFor(book.entries - shorter));
  }
  if (!book.lookup) {
    bits.Put(0, 4);
    return;
  }
  bits.Put(1, 4).Put(0, 32).Put(0, 32).Put(0, 4).Put(0, 1);  // minimum, delta, 1-bit values, not sequential
  const uint32_t values = LookupValues(book.entries, book.dimensions);
  for (uint32_t i = 0; i < values; ++i) bits.Put(i & 1, 1);
}

void PutSetup(Bits& bits, const HandMadeVorbis& shape) {
  bits.Header(5).Put(static_cast<uint32_t>(shape.extra.size()), 8);  // books - 1
  PutCodebook(bits, Codebook{});  // the residue's classbook
  for (const Codebook& book : shape.extra) PutCodebook(bits, book);
  bits.Put(0, 6).Put(0, 16);  // one time-domain placeholder
  // One floor of type 1 without partitions, over half a block.
  bits.Put(0, 6).Put(1, 16).Put(0, 5).Put(0, 2).Put(kHandMadeBlockExponent - 1, 4);
  // One residue of type 0, one classification, no books.
  bits.Put(0, 6).Put(0, 16).Put(0, 24).Put(0, 24).Put(0, 24).Put(0, 6).Put(0, 8).Put(0, 3).Put(0, 1);
  // One mapping: one submap, no coupling.
  bits.Put(0, 6).Put(0, 16).Put(0, 1).Put(0, 1).Put(0, 2).Put(0, 8).Put(0, 8).Put(0, 8);
  // One mode: short blocks, mapping 0.
  bits.Put(0, 6).Put(0, 1).Put(0, 16).Put(0, 16).Put(0, 8);
  bits.Put(1, 1);  // framing
}

void AppendHandMade(std::vector<uint8_t>& out, const HandMadeVorbis& shape, uint32_t serial) {
  OggWriter writer(serial);
  {
    Bits id;
    id.Header(1).Put(0, 32).Put(1, 8).Put(kHandMadeRate, 32).Put(0, 32).Put(0, 32).Put(0, 32);
    id.Put(kHandMadeBlockExponent, 4).Put(kHandMadeBlockExponent, 4).Put(1, 1);
    ogg_packet p = id.Packet(0, true);
    writer.Add(p);
    writer.Flush();
  }
  {
    Bits comment;
    const char vendor[] = "crafted";
    comment.Header(3).Put(sizeof vendor - 1, 32);
    for (const char* c = vendor; *c; ++c) comment.Put(static_cast<uint8_t>(*c), 8);
    comment.Put(shape.comments + (shape.tag.empty() ? 0 : 1), 32);
    for (uint32_t i = 0; i < shape.comments; ++i) comment.Put(0, 32);
    if (!shape.tag.empty()) {
      comment.Put(static_cast<uint32_t>(shape.tag.size()), 32);
      for (uint8_t b : shape.tag) comment.Put(b, 8);
    }
    comment.Put(1, 1);
    ogg_packet p = comment.Packet(1);
    writer.Add(p);
    writer.PageOut();
  }
  {
    Bits setup;
    PutSetup(setup, shape);
    ogg_packet p = setup.Packet(2);
    writer.Add(p);
    writer.Flush();
  }
  // Audio packets whose floor is unused: silence. The first only starts
  // the overlap.
  uint8_t silence = 0;
  for (int i = 0; i < shape.audioPackets; ++i) {
    ogg_packet p{};
    p.packet = &silence;
    p.bytes = 1;
    p.packetno = 3 + i;
    p.granulepos = static_cast<ogg_int64_t>(i) * kHandMadeFramesPerPacket;
    p.e_o_s = i + 1 == shape.audioPackets ? 1 : 0;
    writer.Add(p);
  }
  writer.Flush();
  out.insert(out.end(), writer.bytes().begin(), writer.bytes().end());
}

// One page of `body` as a single run of segments, written by hand so that
// its serial and sequence are whatever the caller says.
void AppendPage(std::vector<uint8_t>& out, uint32_t serial, uint32_t sequence, uint8_t flags, int64_t granule,
                const std::vector<uint8_t>& body) {
  std::vector<uint8_t> header = {'O', 'g', 'g', 'S', 0, flags};
  for (int i = 0; i < 8; ++i) header.push_back(static_cast<uint8_t>(granule >> (8 * i)));
  for (uint32_t v : {serial, sequence, 0u}) {
    for (int i = 0; i < 4; ++i) header.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  header.push_back(static_cast<uint8_t>(body.size() / 255 + 1));
  header.insert(header.end(), body.size() / 255, 255);
  header.push_back(static_cast<uint8_t>(body.size() % 255));
  ogg_page page{header.data(), static_cast<long>(header.size()), const_cast<uint8_t*>(body.data()),
                static_cast<long>(body.size())};
  ogg_page_checksum_set(&page);
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), body.begin(), body.end());
}

// ------------------------------------------------------------ ADPCM WAVs

void Put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Tag(std::vector<uint8_t>& b, const char* text) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(text[i]));
}

// The block size encoders pick: 256 bytes a channel, doubled for each
// doubling of the rate past 11,025 Hz.
uint16_t UsualBlockAlign(int channels, uint32_t rate) {
  uint32_t perChannel = 256;
  for (uint32_t r = 11025 * 2; r <= rate; r *= 2) perChannel *= 2;
  return static_cast<uint16_t>(perChannel * static_cast<uint32_t>(channels));
}

struct AdpcmLayout {
  uint16_t tag;
  int channels;
  uint32_t rate;
  uint16_t blockAlign;
  uint32_t samplesPerBlock;
  std::vector<uint8_t> extra;  // the fmt chunk's extension after cbSize
  size_t headerBytesPerChannel;
};

// A block of `headerBytes` a channel, holding `headerSamples` whole samples,
// then 4-bit samples, two a byte.
AdpcmLayout Layout(uint16_t tag, int channels, uint32_t rate, uint16_t blockAlign, size_t headerBytes,
                   uint32_t headerSamples) {
  AdpcmLayout f{};
  f.tag = tag;
  f.channels = channels;
  f.rate = rate;
  f.blockAlign = blockAlign != 0 ? blockAlign : UsualBlockAlign(channels, rate);
  f.samplesPerBlock = static_cast<uint32_t>((f.blockAlign - headerBytes * channels) * 2 / channels) + headerSamples;
  f.headerBytesPerChannel = headerBytes;
  return f;
}

// xorshift: data that looks like sound to nobody, but decodes the same
// everywhere.
uint32_t NextRandom(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

std::vector<uint8_t> AdpcmWav(const AdpcmLayout& f, size_t blocks, size_t tail,
                              void (*blockHeader)(uint8_t* block, int channels, uint32_t random)) {
  const size_t dataBytes = blocks * f.blockAlign + tail;
  const size_t fmtBytes = 20 + f.extra.size();
  std::vector<uint8_t> b;
  b.reserve(64 + fmtBytes + dataBytes);
  Tag(b, "RIFF");
  Put(b, 0, 4);  // filled in below
  Tag(b, "WAVE");
  Tag(b, "fmt ");
  Put(b, static_cast<uint32_t>(fmtBytes), 4);
  Put(b, f.tag, 2);
  Put(b, static_cast<uint32_t>(f.channels), 2);
  Put(b, f.rate, 4);
  Put(b, static_cast<uint32_t>(uint64_t{f.rate} * f.blockAlign / f.samplesPerBlock), 4);
  Put(b, f.blockAlign, 2);
  Put(b, 4, 2);  // bits a sample
  Put(b, static_cast<uint32_t>(2 + f.extra.size()), 2);
  Put(b, f.samplesPerBlock, 2);
  b.insert(b.end(), f.extra.begin(), f.extra.end());
  Tag(b, "fact");
  Put(b, 4, 4);
  Put(b, static_cast<uint32_t>(blocks * f.samplesPerBlock), 4);
  Tag(b, "data");
  Put(b, static_cast<uint32_t>(dataBytes), 4);
  const size_t data = b.size();
  b.resize(data + dataBytes);
  uint32_t random = 0x2545F491u;
  for (size_t i = data; i < b.size(); ++i) b[i] = static_cast<uint8_t>(NextRandom(random));
  for (size_t at = data; at + f.headerBytesPerChannel * f.channels <= b.size(); at += f.blockAlign) {
    blockHeader(b.data() + at, f.channels, NextRandom(random));
  }
  if (dataBytes & 1) b.push_back(0);
  const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
  return b;
}

// ------------------------------------------------------------ the recipes

constexpr size_t kMaxSoundFile = size_t{64} << 20;  // the loader's limit, kMaxSoundFileBytes
constexpr uint32_t kHeaderSlack = 128;              // RIFF, fmt, fact and data headers, with room

std::vector<uint8_t> OneHugeCodebook() { return HandMadeOgg({.extra = {{.entries = 1u << 21}}, .audioPackets = 1}); }

std::vector<uint8_t> ManyLinks() { return ChainedOgg(40000, {.audioPackets = 1}); }

std::vector<uint8_t> ManyLargeCodebooks() {
  return HandMadeOgg({.extra = std::vector<Codebook>(255, {.entries = 1u << 19}), .audioPackets = 1});
}

// As many empty comments as keep the file within the loader's size limit:
// each costs its four length bytes, and each page of 65,025 bytes 282 more.
std::vector<uint8_t> ManyComments() {
  constexpr size_t kPageBody = 255 * 255, kPageHeader = 27 + 255;
  const size_t room = kMaxSoundFile - 4096;  // the other headers and pages
  const size_t packetBytes = room / (kPageBody + kPageHeader) * kPageBody;
  return HandMadeOgg({.comments = static_cast<uint32_t>(packetBytes / 4 - 8), .audioPackets = 1});
}

std::vector<uint8_t> HiddenCodebooks() {
  return HiddenStreamOgg({.extra = std::vector<Codebook>(255, {.entries = 1u << 19}), .audioPackets = 1});
}

// "OggS" over and over after an ordinary stream, to the loader's size
// limit: each a page header that claims about 9 KB and fails its checksum.
std::vector<uint8_t> StrayCaptures() {
  std::vector<uint8_t> out = HandMadeOgg({});
  const size_t start = out.size();
  out.resize(kMaxSoundFile / 4 * 4);
  for (size_t i = start; i < out.size(); ++i) out[i] = static_cast<uint8_t>("OggS"[(i - start) % 4]);
  return out;
}

std::vector<uint8_t> FullImaAdpcm() {
  const uint16_t align = UsualBlockAlign(2, 44100);
  return ImaAdpcmWav(2, 44100, (kMaxSoundFile - kHeaderSlack) / align, 0, align);
}

std::vector<uint8_t> FullMsAdpcm() {
  const uint16_t align = UsualBlockAlign(2, 44100);
  return MsAdpcmWav(2, 44100, (kMaxSoundFile - kHeaderSlack) / align, 0, align);
}

const Recipe kSoundRecipes[] = {
    {"ogg-codebook-2e21.ogg", Kind::kSound, "an Ogg with one codebook of 2^21 entries, all of length 21",
     OneHugeCodebook},
    {"ogg-40000-links.ogg", Kind::kSound, "an Ogg of 40,000 chained minimal streams", ManyLinks},
    {"ogg-255-codebooks.ogg", Kind::kSound, "an Ogg with 255 codebooks of 2^19 entries", ManyLargeCodebooks},
    {"ogg-16.7m-comments.ogg", Kind::kSound, "an Ogg with 16.7 million empty comments, just within 64 MiB",
     ManyComments},
    {"ogg-hidden-stream.ogg", Kind::kSound,
     "an Ogg whose second stream, 255 codebooks of 2^19 entries, hides inside a page's body",
     HiddenCodebooks},
    {"ogg-stray-captures.ogg", Kind::kSound, "an Ogg stream, then \"OggS\" repeated to 64 MiB", StrayCaptures},
    {"wav-ima-adpcm-64mib.wav", Kind::kSound, "a 64 MiB stereo IMA ADPCM WAV", FullImaAdpcm},
    {"wav-ms-adpcm-64mib.wav", Kind::kSound, "a 64 MiB stereo MS ADPCM WAV", FullMsAdpcm},
};

}  // namespace

std::vector<uint8_t> EncodedOgg(float quality, int channels, long rate, int frames) {
  vorbis_info info;
  vorbis_info_init(&info);
  std::vector<uint8_t> out;
  if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
    vorbis_info_clear(&info);
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  OggWriter writer(7);
  ogg_packet id, tags, setup;
  vorbis_analysis_headerout(&dsp, &comment, &id, &tags, &setup);
  writer.Add(id);
  writer.Add(tags);
  writer.Add(setup);
  writer.Flush();
  // A chirp from 200 Hz up, louder in the first channel.
  float** buffer = vorbis_analysis_buffer(&dsp, frames);
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(rate);
    const float s = static_cast<float>(std::sin(2 * std::numbers::pi * (200 + 2000 * t) * t));
    for (int c = 0; c < channels; ++c) buffer[c][i] = s * (c == 0 ? 0.6f : 0.3f);
  }
  vorbis_analysis_wrote(&dsp, frames);
  vorbis_analysis_wrote(&dsp, 0);
  ogg_packet packet;
  while (vorbis_analysis_blockout(&dsp, &block) == 1) {
    vorbis_analysis(&block, nullptr);
    vorbis_bitrate_addblock(&block);
    while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
      writer.Add(packet);
      writer.PageOut();
    }
  }
  writer.Flush();
  out = std::move(writer.bytes());
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

std::vector<uint8_t> HandMadeOgg(const HandMadeVorbis& shape, uint32_t serial) {
  std::vector<uint8_t> out;
  AppendHandMade(out, shape, serial);
  return out;
}

std::vector<uint8_t> ChainedOgg(int links, const HandMadeVorbis& shape) {
  std::vector<uint8_t> out;
  for (int i = 0; i < links; ++i) AppendHandMade(out, shape, static_cast<uint32_t>(i) + 1);
  return out;
}

std::vector<uint8_t> HiddenStreamOgg(const HandMadeVorbis& hidden) {
  // Where vorbisfile's search halves the file and lands: early in the page
  // holding the hidden stream, with the hidden stream after it.
  constexpr size_t kLeadIn = 61000, kGap = 130616;
  std::vector<uint8_t> out = HandMadeOgg({.audioPackets = 40}, 1);
  std::vector<uint8_t> body(kLeadIn, 'x');
  const std::vector<uint8_t> inside = HandMadeOgg(hidden, 2);
  body.insert(body.end(), inside.begin(), inside.end());
  AppendPage(out, 1, 1000, 0, -1, body);  // past the ordinary stream's own pages
  out.insert(out.end(), kGap, 'z');       // no page at all
  AppendPage(out, 2, 3, 0x04, 2 * kHandMadeFramesPerPacket, std::vector<uint8_t>(1, 0));
  return out;
}

std::vector<uint8_t> ImaAdpcmWav(int channels, uint32_t rate, size_t blocks, size_t tail, uint16_t blockAlign) {
  // Each channel's block header: a sample, a step index and a spare byte.
  return AdpcmWav(Layout(0x0011, channels, rate, blockAlign, 4, 1), blocks, tail,
                  [](uint8_t* block, int n, uint32_t random) {
                    for (int c = 0; c < n; ++c) {
                      block[4 * c + 2] = static_cast<uint8_t>((random + 37u * c) % 89);  // a step index in range
                      block[4 * c + 3] = 0;
                    }
                  });
}

std::vector<uint8_t> MsAdpcmWav(int channels, uint32_t rate, size_t blocks, size_t tail, uint16_t blockAlign) {
  AdpcmLayout f = Layout(0x0002, channels, rate, blockAlign, 7, 2);
  // The seven standard coefficient pairs.
  const int16_t coefficients[14] = {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232};
  Put(f.extra, 7, 2);
  for (int16_t c : coefficients) Put(f.extra, static_cast<uint16_t>(c), 2);
  // Each channel's block header starts with its predictor: the channels'
  // predictors, then their deltas and two samples each.
  return AdpcmWav(f, blocks, tail, [](uint8_t* block, int n, uint32_t random) {
    for (int c = 0; c < n; ++c) block[c] = static_cast<uint8_t>((random + 5u * c) % 7);  // a predictor
  });
}

std::span<const Recipe> SoundRecipes() { return kSoundRecipes; }

}  // namespace crafted
