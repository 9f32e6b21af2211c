#include "platform/ogg_structure.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace kitimpl {

namespace {

constexpr size_t kPageHeaderBytes = 27;  // before the segment table
constexpr size_t kMaxPageHeaderBytes = kPageHeaderBytes + 255;
constexpr uint8_t kContinued = 0x01, kFirstPage = 0x02;
constexpr uint32_t kCodebookSync = 0x564342;

// A run of a packet's bytes in the file.
struct Span {
  size_t at, length;
};

// A packet's bits, least significant first, read where they lie in the
// file's pages.
class PacketBits {
 public:
  PacketBits(const uint8_t* data, const std::vector<Span>& spans) : data_(data), spans_(spans) {}

  // false past the packet's end, as libvorbis's reader fails there.
  bool Read(int bits, uint32_t& value) {
    value = 0;
    for (int i = 0; i < bits; ++i) {
      while (span_ < spans_.size() && byte_ == spans_[span_].length) {
        ++span_;
        byte_ = 0;
      }
      if (span_ == spans_.size()) return false;
      const uint8_t b = data_[spans_[span_].at + byte_];
      value |= static_cast<uint32_t>((b >> bit_) & 1) << i;
      if (++bit_ == 8) {
        bit_ = 0;
        ++byte_;
      }
    }
    return true;
  }
  uint32_t Read(int bits, bool& ok) {
    uint32_t v = 0;
    ok = ok && Read(bits, v);
    return v;
  }
  bool Skip(uint64_t bits) {
    bits += bit_;
    bit_ = static_cast<int>(bits % 8);
    uint64_t bytes = bits / 8;
    while (span_ < spans_.size()) {
      const size_t left = spans_[span_].length - byte_;
      if (bytes < left || (bytes == left && bit_ == 0)) {
        byte_ += static_cast<size_t>(bytes);
        return true;
      }
      bytes -= left;
      ++span_;
      byte_ = 0;
    }
    return bytes == 0 && bit_ == 0;
  }
  // Whether the packet starts with this type and "vorbis".
  bool Tagged(int type) {
    bool ok = true;
    if (Read(8, ok) != static_cast<uint32_t>(type)) return false;
    for (const char* c = "vorbis"; *c; ++c) {
      if (Read(8, ok) != static_cast<uint8_t>(*c)) return false;
    }
    return ok;
  }

 private:
  const uint8_t* data_;
  const std::vector<Span>& spans_;
  size_t span_ = 0, byte_ = 0;
  int bit_ = 0;
};

int BitsFor(uint32_t v) {
  int n = 0;
  for (; v != 0; v >>= 1) ++n;
  return n;
}

// The values of a type 1 lookup table: the largest v with v^dimensions no
// more than the entries.
uint64_t ImplicitLookupValues(uint32_t entries, uint32_t dimensions) {
  if (dimensions == 0 || entries == 0) return 0;
  if (dimensions == 1) return entries;
  // Two dimensions or more keep the values below 4,096, and each try
  // stops as soon as the power passes the entries.
  auto fits = [&](uint64_t v) {
    uint64_t acc = 1;
    for (uint32_t d = 0; d < dimensions; ++d) {
      acc *= v;
      if (acc > entries) return false;
    }
    return true;
  };
  uint64_t v = 1;
  while (fits(v + 1)) ++v;
  return v;
}

// Walks the setup header's codebooks: their entries one by one, and with
// the floats their lookup tables unpack to, added to the file's. Stops at
// the first bound passed; where the header cannot be read on, libvorbis
// refuses it too, and only what was read so far is judged.
LoadRefusal CheckCodebooks(PacketBits& bits, const OggBounds& bounds, OggFigures& figures) {
  if (!bits.Tagged(5)) return LoadRefusal::kNone;
  bool ok = true;
  const uint32_t books = bits.Read(8, ok) + 1;
  auto weight = [&figures] { return figures.codebookEntries + figures.lookupValues; };
  for (uint32_t b = 0; ok && b < books; ++b) {
    if (bits.Read(24, ok) != kCodebookSync) break;
    const uint32_t dimensions = bits.Read(16, ok);
    const uint32_t entries = bits.Read(24, ok);
    if (!ok) break;
    figures.largestCodebook = std::max(figures.largestCodebook, entries);
    figures.codebookEntries += entries;
    if (entries > bounds.codebookEntries) return LoadRefusal::kCodebookTooLarge;
    if (weight() > bounds.codebookWeight) return LoadRefusal::kCodebooksTooLarge;
    // The codeword lengths: only used entries get a lookup vector.
    uint64_t used = entries;
    if (bits.Read(1, ok) == 0) {
      const bool sparse = bits.Read(1, ok) != 0;
      used = 0;
      for (uint32_t e = 0; ok && e < entries; ++e) {
        if (!sparse || bits.Read(1, ok) != 0) {
          bits.Read(5, ok);
          ++used;
        }
      }
    } else {
      // The ordered form: a first length, then how many have each length
      // up to 32; a count past the entries is cut short, as libvorbis does.
      uint32_t length = bits.Read(5, ok) + 1;
      for (uint32_t e = 0; ok && e < entries; ++length) {
        const uint32_t count = bits.Read(BitsFor(entries - e), ok);
        if (length > 32) ok = false;
        e += std::min(count, entries - e);
      }
    }
    const uint32_t lookup = bits.Read(4, ok);
    if (!ok || lookup > 2) break;
    if (lookup == 0) continue;
    bits.Skip(32 + 32);  // the minimum and the step
    const uint32_t valueBits = bits.Read(4, ok) + 1;
    bits.Read(1, ok);  // sequential
    const uint64_t stored =
        lookup == 1 ? ImplicitLookupValues(entries, dimensions) : uint64_t{entries} * dimensions;
    // Unpacked, the table holds a float for each dimension of each used
    // entry, and libvorbis first keeps each stored value as a long.
    figures.lookupValues += used * dimensions + stored;
    if (weight() > bounds.codebookWeight) return LoadRefusal::kCodebooksTooLarge;
    if (!ok || !bits.Skip(stored * valueBits)) break;
  }
  return LoadRefusal::kNone;
}

LoadRefusal CheckComments(PacketBits& bits, const OggBounds& bounds, OggFigures& figures) {
  if (!bits.Tagged(3)) return LoadRefusal::kNone;
  bool ok = true;
  const uint32_t vendor = bits.Read(32, ok);
  if (!ok || !bits.Skip(uint64_t{vendor} * 8)) return LoadRefusal::kNone;
  const uint32_t comments = bits.Read(32, ok);
  if (!ok) return LoadRefusal::kNone;
  figures.comments = std::max(figures.comments, comments);
  return comments > bounds.comments ? LoadRefusal::kTooManyVorbisComments : LoadRefusal::kNone;
}

// One logical stream's first three packets, gathered as libogg gathers
// them: pages in sequence, a page that continues a packet the stream does
// not have skips that packet's rest, and a missing page ends the headers
// (libvorbisfile then refuses the stream).
struct Stream {
  uint32_t serial = 0;
  int64_t nextPage = -1;
  int packets = 0;  // complete so far
  bool open = false;  // the last segment taken ended a packet's run of 255
  bool done = false;
  std::vector<Span> packet;
};

struct Page {
  size_t at, header, body;
  const uint8_t* bytes;
  uint8_t flags() const { return bytes[5]; }
  uint32_t serial() const { return Le32(bytes + 14); }
  uint32_t sequence() const { return Le32(bytes + 18); }
  static uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
  }
};

// What starts at `at`: a page libogg would take (a capture pattern, a
// whole header and body within the file, a matching checksum) and its
// length, or why not. libogg waits for more where the file ends inside
// what could be a page, and so stops there.
enum class Found { kPage, kNoCapture, kNotAPage, kEnd };
Found PageAt(const uint8_t* data, size_t size, size_t at, size_t& length) {
  if (size - at < kPageHeaderBytes) return Found::kEnd;
  if (std::memcmp(data + at, "OggS", 4) != 0) return Found::kNoCapture;
  const size_t header = kPageHeaderBytes + data[at + 26];
  if (size - at < header) return Found::kEnd;
  size_t body = 0;
  for (size_t i = kPageHeaderBytes; i < header; ++i) body += data[at + i];
  if (size - at - header < body) return Found::kEnd;
  uint8_t copy[kMaxPageHeaderBytes];
  std::memcpy(copy, data + at, header);
  ogg_page page{copy, static_cast<long>(header), const_cast<uint8_t*>(data + at + header), static_cast<long>(body)};
  ogg_page_checksum_set(&page);
  if (std::memcmp(copy + 22, data + at + 22, 4) != 0) return Found::kNotAPage;
  length = header + body;
  return Found::kPage;
}

class Walk {
 public:
  Walk(const uint8_t* data, const OggBounds& bounds, OggFigures& figures)
      : data_(data), bounds_(bounds), figures_(figures) {}

  LoadRefusal TakePage(const Page& page) {
    if (page.flags() & kFirstPage) {
      if (++figures_.streams > bounds_.streams) return LoadRefusal::kTooManyOggStreams;
      // A stream begun again under a serial in use: libvorbisfile may read
      // it afresh (a new link) or as more of the stream it has (the same
      // link), so both readings are walked.
      Stream fresh;
      fresh.serial = page.serial();
      streams_.push_back(fresh);
    }
    for (Stream& s : streams_) {
      if (s.done || s.serial != page.serial()) continue;
      const LoadRefusal refusal = TakeSegments(s, page);
      if (refusal != LoadRefusal::kNone) return refusal;
    }
    return LoadRefusal::kNone;
  }

 private:
  LoadRefusal TakeSegments(Stream& s, const Page& page) {
    if (page.bytes[4] != 0) return LoadRefusal::kNone;  // a version libogg drops
    const uint32_t sequence = page.sequence();
    if (s.nextPage >= 0 && sequence != s.nextPage) {
      s.done = true;
      return LoadRefusal::kNone;
    }
    s.nextPage = int64_t{sequence} + 1;
    size_t segment = 0, at = page.at + page.header;
    const size_t segments = page.header - kPageHeaderBytes;
    if ((page.flags() & kContinued) && !s.open) {
      while (segment < segments) {
        const uint8_t lacing = page.bytes[kPageHeaderBytes + segment++];
        at += lacing;
        if (lacing < 255) break;
      }
    }
    for (; segment < segments && !s.done; ++segment) {
      const uint8_t lacing = page.bytes[kPageHeaderBytes + segment];
      if (!s.packet.empty() && s.packet.back().at + s.packet.back().length == at) {
        s.packet.back().length += lacing;
      } else {
        s.packet.push_back({at, lacing});
      }
      at += lacing;
      s.open = lacing == 255;
      if (s.open) continue;
      const LoadRefusal refusal = TakePacket(s);
      if (refusal != LoadRefusal::kNone) return refusal;
      s.packet.clear();
    }
    return LoadRefusal::kNone;
  }

  LoadRefusal TakePacket(Stream& s) {
    PacketBits bits(data_, s.packet);
    switch (s.packets++) {
      case 0:
        // Not Vorbis: some other stream, which libvorbisfile passes by.
        s.done = !bits.Tagged(1);
        return LoadRefusal::kNone;
      case 1:
        return CheckComments(bits, bounds_, figures_);
      default:
        s.done = true;
        return CheckCodebooks(bits, bounds_, figures_);
    }
  }

  const uint8_t* data_;
  const OggBounds& bounds_;
  OggFigures& figures_;
  std::vector<Stream> streams_;
};

// Whether a valid page starts anywhere in [from, to), or more stray
// capture patterns than are checked.
bool HidesPage(const uint8_t* data, size_t size, size_t from, size_t to, int& strays) {
  static constexpr uint8_t kCapture[] = {'O', 'g', 'g', 'S'};
  for (size_t at = from; at < to; ++at) {
    const uint8_t* found = static_cast<const uint8_t*>(memmem(data + at, size - at, kCapture, 4));
    if (found == nullptr || static_cast<size_t>(found - data) >= to) return false;
    at = static_cast<size_t>(found - data);
    size_t length = 0;
    if (++strays > kMaxStrayCaptures || PageAt(data, size, at, length) == Found::kPage) return true;
  }
  return false;
}

}  // namespace

LoadRefusal CheckOggStructure(const uint8_t* data, size_t size, const OggBounds& bounds, OggFigures* figures) {
  OggFigures scratch;
  OggFigures& found = figures ? *figures : scratch;
  found = OggFigures();
  Walk walk(data, bounds, found);
  // Pages as libogg finds them from the file's start: where no page
  // starts, the search goes on at the next 'O'. vorbisfile also seeks, to
  // the end and into the middle to find where each chained stream begins,
  // and takes up pages from wherever it lands: it sees no other pages than
  // the walk's as long as none starts inside one of them or in a cut-off
  // rest.
  int strays = 0;
  size_t at = 0;
  while (at < size) {
    size_t length = 0;
    const Found what = PageAt(data, size, at, length);
    if (what == Found::kEnd) {
      return HidesPage(data, size, at + 1, size, strays) ? LoadRefusal::kUnusable : LoadRefusal::kNone;
    }
    if (what != Found::kPage) {
      if (what == Found::kNotAPage && ++strays > kMaxStrayCaptures) return LoadRefusal::kUnusable;
      const void* next = std::memchr(data + at + 1, 'O', size - at - 1);
      at = next ? static_cast<size_t>(static_cast<const uint8_t*>(next) - data) : size;
      continue;
    }
    const size_t header = kPageHeaderBytes + data[at + 26];
    const LoadRefusal refusal = walk.TakePage({at, header, length - header, data + at});
    if (refusal != LoadRefusal::kNone) return refusal;
    if (HidesPage(data, size, at + 1, at + length, strays)) return LoadRefusal::kUnusable;
    at += length;
  }
  return LoadRefusal::kNone;
}

}  // namespace kitimpl
