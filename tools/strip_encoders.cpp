// Encoders for the strip codecs and z-plane strips.
#include "tools/strip_encoders.h"

#include <algorithm>
#include <array>
#include <limits>

namespace rktool {
namespace {

enum class Method : uint8_t { None, Raw, RunLength, BitA, BitB, BitC };

struct CodecKind {
  Method method = Method::None;
  bool columns = false;
  bool transparent = false;
  // bits is the codec byte minus its range's base; for example, codec 26 falls in 24..28 with base
  // 20, so it uses 6 bits.
  int32_t bits = 0;
};

// The codec table as the encoders see it (the same ranges the interpreter dispatches on).
CodecKind KindOf(uint8_t codec) {
  struct Range {
    uint8_t first, last;
    Method method;
    bool columns, transparent;
    uint8_t base;
  };
  static constexpr Range kRanges[] = {
      {1, 1, Method::Raw, false, false, 0},          {8, 8, Method::RunLength, false, true, 0},
      {9, 9, Method::RunLength, false, false, 0},    {14, 18, Method::BitA, true, false, 10},
      {24, 28, Method::BitA, false, false, 20},      {34, 38, Method::BitA, true, true, 30},
      {44, 48, Method::BitA, false, true, 40},       {64, 68, Method::BitB, false, false, 60},
      {84, 88, Method::BitB, false, true, 80},       {104, 108, Method::BitB, false, false, 100},
      {124, 128, Method::BitB, false, true, 120},    {134, 138, Method::BitC, false, false, 130},
      {144, 148, Method::BitC, false, true, 140},
  };
  for (const Range& r : kRanges) {
    if (codec >= r.first && codec <= r.last) return {r.method, r.columns, r.transparent, codec - r.base};
  }
  // A byte outside every range gives Method::None, which EncodeStrip rejects.
  return {};
}

class BitWriter {
 public:
  explicit BitWriter(Bytes& out) : out_(out) {}
  // Bits are queued lowest first: bit 0 of value is the next bit in the stream. Whole bytes are
  // emitted once 8 or more are queued. The callers pass at most 13 bits, so the 64-bit buffer
  // cannot overflow.
  void Put(uint32_t value, int32_t bits) {
    buffer_ |= uint64_t{value} << count_;
    count_ += bits;
    while (count_ >= 8) {
      out_.push_back(static_cast<uint8_t>(buffer_));
      buffer_ >>= 8;
      count_ -= 8;
    }
  }
  // A partly filled last byte is written with its unused high bits zero.
  void Flush() {
    if (count_ > 0) out_.push_back(static_cast<uint8_t>(buffer_));
    buffer_ = 0;
    count_ = 0;
  }

 private:
  Bytes& out_;
  uint64_t buffer_ = 0;
  int32_t count_ = 0;
};

// Column codecs walk x on the outside and y on the inside. For a 2-row block the order is (0,0),
// (0,1), (1,0), (1,1), and so on.
std::vector<uint8_t> InCodecOrder(const PixelBlock& block, bool columns) {
  if (!columns) return {block.pixels.begin(), block.pixels.end()};
  std::vector<uint8_t> order;
  order.reserve(block.pixels.size());
  for (int32_t x = 0; x < block.width; ++x) {
    for (int32_t y = 0; y < block.height; ++y) order.push_back(block.pixels[static_cast<size_t>(y * block.width + x)]);
  }
  return order;
}

// Counts how many bytes starting at `at` equal values[at], capped at limit. It is always at least
// 1, so `at` must lie inside values.
size_t RunAt(std::span<const uint8_t> values, size_t at, size_t limit) {
  size_t run = 1;
  while (at + run < values.size() && run < limit && values[at + run] == values[at]) ++run;
  return run;
}

// Runs of at least three equal bytes as (control, byte), the rest in literal groups; the control
// byte holds the count in the given way.
template <typename MakeControl>
void EncodeRuns(Bytes& out, std::span<const uint8_t> values, size_t max_count, MakeControl control) {
  constexpr size_t kMinRun = 3;
  size_t at = 0;
  while (at < values.size()) {
    const size_t run = RunAt(values, at, max_count);
    if (run >= kMinRun) {
      out.push_back(control(run, true));
      out.push_back(values[at]);
      at += run;
      continue;
    }
    size_t end = at;
    while (end < values.size() && end - at < max_count && RunAt(values, end, kMinRun) < kMinRun) ++end;
    // Makes sure each pass advances at least one byte.
    if (end == at) end = at + 1;
    out.push_back(control(end - at, false));
    out.insert(out.end(), values.begin() + static_cast<ptrdiff_t>(at), values.begin() + static_cast<ptrdiff_t>(end));
    at = end;
  }
}

std::optional<Bytes> EncodeMethodA(uint8_t codec, std::span<const uint8_t> order, int32_t bits) {
  const uint32_t mask = (1u << bits) - 1;
  // The first pixel is stored whole after the codec byte; every later pixel gets a bit code.
  Bytes out{codec, order[0]};
  BitWriter writer(out);
  uint8_t colour = order[0];
  uint8_t delta = 1;
  for (size_t i = 1; i < order.size(); ++i) {
    const uint8_t pixel = order[i];
    // Read in stream order: 0 means the same colour, 1 1 0 means colour - delta, 1 1 1 means
    // colour + delta and flips delta's sign, and 1 0 means a literal of `bits` bits.
    if (pixel == colour) {
      writer.Put(0, 1);
    } else if (pixel == static_cast<uint8_t>(colour - delta)) {
      writer.Put(0b011, 3);
    } else if (pixel == static_cast<uint8_t>(colour + delta)) {
      writer.Put(0b111, 3);
      delta = static_cast<uint8_t>(-delta);
    } else {
      // A literal must fit the codec's bits; with 4 bits the mask is 15, so pixel 20 fails the
      // codec.
      if (pixel > mask) return std::nullopt;
      writer.Put(0b01 | (uint32_t{pixel} << 2), 2 + bits);
      // A literal resets delta to 1.
      delta = 1;
    }
    colour = pixel;
  }
  writer.Flush();
  return out;
}

// Difference codes: method B's three bits d give d - 4 (d = 4 is a run); method C's give -4..-1
// for d < 4 and +1..+4 for d >= 4.
std::optional<uint32_t> DifferenceCode(bool method_b, int32_t difference) {
  // Method B takes -4..3 without 0 because code 4 marks a run; -1 gives 3. In method C, +2 gives
  // 5.
  if (method_b) {
    if (difference >= -4 && difference <= 3 && difference != 0) return static_cast<uint32_t>(difference + 4);
    return std::nullopt;
  }
  if (difference >= -4 && difference <= -1) return static_cast<uint32_t>(difference + 4);
  if (difference >= 1 && difference <= 4) return static_cast<uint32_t>(difference + 3);
  return std::nullopt;
}

std::optional<Bytes> EncodeMethodBC(uint8_t codec, std::span<const uint8_t> order, int32_t bits, bool method_b) {
  constexpr size_t kRunCodeBits = 13;
  const uint32_t mask = (1u << bits) - 1;
  Bytes out{codec, order[0]};
  BitWriter writer(out);
  uint8_t colour = order[0];
  size_t i = 1;
  while (i < order.size()) {
    if (method_b) {
      // A run costs 13 bits; single "same colour" codes cost one bit per pixel.
      size_t run = 0;
      while (i + run < order.size() && run < 255 && order[i + run] == colour) ++run;
      if (run > kRunCodeBits) {
        // In stream order this is 1 1, then 4 in three bits, then the count in 8 bits: 13 bits in
        // all. The cap of 255 keeps the count within 8 bits. Runs of 13 or fewer pixels cost no
        // more as single one-bit codes.
        writer.Put(0b11 | (4u << 2) | (static_cast<uint32_t>(run) << 5), 13);
        i += run;
        continue;
      }
    }
    const uint8_t pixel = order[i];
    if (pixel == colour) {
      writer.Put(0, 1);
    } else if (auto d = DifferenceCode(method_b, static_cast<int8_t>(pixel - colour))) {
      // In stream order this is 1 1, then the three bits of the difference code.
      writer.Put(0b11 | (*d << 2), 5);
    } else {
      if (pixel > mask) return std::nullopt;
      writer.Put(0b01 | (uint32_t{pixel} << 2), 2 + bits);
    }
    colour = pixel;
    ++i;
  }
  writer.Flush();
  return out;
}

}  // namespace

std::optional<Bytes> EncodeStrip(uint8_t codec, const PixelBlock& block) {
  const CodecKind kind = KindOf(codec);
  // An empty block or a codec outside the table gives nothing. Every later encoder relies on order
  // having at least one pixel.
  if (kind.method == Method::None || block.width <= 0 || block.height <= 0) return std::nullopt;
  if (block.pixels.size() != static_cast<size_t>(block.width) * static_cast<size_t>(block.height)) return std::nullopt;
  const std::vector<uint8_t> order = InCodecOrder(block, kind.columns);
  switch (kind.method) {
    case Method::Raw: {
      Bytes out{codec};
      out.insert(out.end(), order.begin(), order.end());
      return out;
    }
    case Method::RunLength: {
      Bytes out{codec};
      EncodeRuns(out, order, 128, [](size_t count, bool run) {
        // The count is stored minus one above a run flag: a run of 5 gives (4 << 1) | 1 = 9, and a
        // literal group of 128 gives 254.
        return static_cast<uint8_t>(((count - 1) << 1) | (run ? 1 : 0));
      });
      return out;
    }
    case Method::BitA:
      return EncodeMethodA(codec, order, kind.bits);
    case Method::BitB:
      return EncodeMethodBC(codec, order, kind.bits, true);
    case Method::BitC:
      return EncodeMethodBC(codec, order, kind.bits, false);
    default:
      return std::nullopt;
  }
}

// Tries raw (opaque only), byte run-length, and every base with 4 to 8 bits. On equal sizes the
// earlier codec wins because of the strict `<`. The result is empty only when every codec fails,
// for example when the pixel count does not match width * height.
Bytes EncodeStripSmallest(const PixelBlock& block, bool transparent) {
  static constexpr uint8_t kOpaqueBases[] = {10, 20, 60, 130};
  static constexpr uint8_t kTransparentBases[] = {30, 40, 80, 140};
  std::optional<Bytes> best;
  auto consider = [&](uint8_t codec) {
    auto encoded = EncodeStrip(codec, block);
    if (encoded && (!best || encoded->size() < best->size())) best = std::move(encoded);
  };
  if (!transparent) consider(1);
  consider(transparent ? 8 : 9);
  for (const uint8_t base : transparent ? std::span<const uint8_t>(kTransparentBases) : std::span<const uint8_t>(kOpaqueBases)) {
    for (uint8_t bits = 4; bits <= 8; ++bits) consider(static_cast<uint8_t>(base + bits));
  }
  return best.value_or(Bytes{});
}

Bytes EncodeBmap(const PixelBlock& block) {
  std::optional<Bytes> best;
  for (uint8_t bits = 4; bits <= 8; ++bits) {
    // This covers codecs 134 to 138, method C opaque.
    auto encoded = EncodeStrip(static_cast<uint8_t>(130 + bits), block);
    if (encoded && (!best || encoded->size() < best->size())) best = std::move(encoded);
  }
  return best.value_or(Bytes{});
}

// Unlike strips, there is no codec byte in front.
Bytes EncodeZPlaneStrip(std::span<const uint8_t> rows) {
  Bytes out;
  EncodeRuns(out, rows, 127, [](size_t count, bool run) {
    // The count sits in the low 7 bits, hence the limit of 127: a run of 10 gives 0x8A.
    return static_cast<uint8_t>(count | (run ? 0x80 : 0));
  });
  return out;
}

}  // namespace rktool
