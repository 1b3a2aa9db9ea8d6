// The strip codecs: the codec table, a bounded bit reader that refills 56 bits at a time, pixel
// writers (the run-length codec's through a small buffer of rows), and one decoder per method.
#include "zorbo/display/strip_codecs.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/byte_reader.h"

namespace zorbo {
namespace {

struct CodecRange {
  uint8_t first;
  uint8_t last;
  StripMethod method;
  bool columns;
  bool transparent;
  uint8_t bits_base;  // bits = codec byte - bits_base
};

constexpr CodecRange kCodecTable[] = {
    {1, 1, StripMethod::Raw, false, false, 0},             // raw rows
    {8, 8, StripMethod::RunLength, false, true, 0},        // byte run-length, transparent
    {9, 9, StripMethod::RunLength, false, false, 0},       // byte run-length
    {14, 18, StripMethod::BitA, true, false, 10},          // method A, columns
    {24, 28, StripMethod::BitA, false, false, 20},         // method A, rows
    {34, 38, StripMethod::BitA, true, true, 30},           // method A, columns, transparent
    {44, 48, StripMethod::BitA, false, true, 40},          // method A, rows, transparent
    {64, 68, StripMethod::BitB, false, false, 60},         // method B
    {84, 88, StripMethod::BitB, false, true, 80},          // method B, transparent
    {104, 108, StripMethod::BitB, false, false, 100},      // method B (second range)
    {124, 128, StripMethod::BitB, false, true, 120},       // method B, transparent (second range)
    {134, 138, StripMethod::BitC, false, false, 130},      // method C
    {144, 148, StripMethod::BitC, false, true, 140},       // method C, transparent
};
static_assert(std::size(kCodecTable) == 13);

// Method C's differences for the three bits d: -4 to -1, then +1 to +4.
constexpr int8_t kMethodCDelta[8] = {-4, -3, -2, -1, 1, 2, 3, 4};

uint64_t LoadLE64(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// Bits from the lowest bit of each byte upward. Past the end of the data the reader supplies
// zero bits and counts them, so that the decoders run without a check per code and only ask at
// the end whether any of those bits was actually used.
class BitReader {
 public:
  BitReader(const uint8_t* begin, const uint8_t* end) : p_(begin), end_(end) {}

  // Leaves 56 to 63 bits in the buffer.
  void Refill() {
    if (end_ - p_ >= 8) {
      buffer_ |= LoadLE64(p_) << count_;
      p_ += (63 - count_) >> 3;
      count_ |= 56;
      return;
    }
    while (count_ < 56) {
      uint64_t byte = 0;
      if (p_ < end_) {
        byte = *p_++;
      } else {
        ++padding_bytes_;
      }
      buffer_ |= byte << count_;
      count_ += 8;
    }
  }
  void RefillIfLow() {
    if (count_ < 16) Refill();
  }
  uint32_t Peek() const { return static_cast<uint32_t>(buffer_); }
  void Consume(uint32_t bits) {
    buffer_ >>= bits;
    count_ -= bits;
  }
  // True while no bit beyond the data has been consumed.
  bool WithinData() const { return padding_bytes_ * 8 <= count_; }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  uint64_t buffer_ = 0;
  uint32_t count_ = 0;
  uint64_t padding_bytes_ = 0;
};

constexpr uint64_t kEveryByte = 0x0101010101010101;

// Eight pixels of `from` over `to`, leaving the bytes where `from` holds the transparent colour.
inline uint64_t OverTransparent(uint64_t to, uint64_t from, uint8_t transparent) {
  const uint64_t x = from ^ (transparent * kEveryByte);
  // 0x80 in each byte of x that is zero, exactly (no carries between bytes).
  const uint64_t low7 = 0x7F7F7F7F7F7F7F7F;
  const uint64_t zero = ~(((x & low7) + low7) | x | low7);
  const uint64_t keep = (zero >> 7) * 0xFF;
  return (to & keep) | (from & ~keep);
}

// Collects the pixels of an area in rows order in a small buffer and writes them out a piece of
// a row at a time, so that a run costs a few 8-byte stores. The area was checked to fit its buffer
// once, so no pixel is checked on its own.
template <bool kTransparent>
class RowSink {
 public:
  RowSink(const PixelArea& area, uint8_t transparent_colour)
      : base_(area.buffer.data()),
        at_(area.offset),
        width_(static_cast<size_t>(area.width)),
        pitch_(static_cast<size_t>(area.pitch)),
        left_(width_ * static_cast<size_t>(area.height)),
        transparent_(transparent_colour) {}
  RowSink(const RowSink&) = delete;
  RowSink& operator=(const RowSink&) = delete;

  size_t left() const { return left_; }

  // Writes count pixels of one colour; count is at most left().
  void Fill(uint8_t colour, size_t count) {
    const uint64_t word = colour * kEveryByte;
    if (count <= 8 && count < kChunk - used_) {
      std::memcpy(chunk_ + used_, &word, 8);
      used_ += count;
      left_ -= count;
      return;
    }
    left_ -= count;
    while (count != 0) {
      const size_t piece = std::min(count, kChunk - used_);
      uint8_t* to = chunk_ + used_;
      // Whole words: the chunk has room for the last one to reach past the piece.
      for (size_t i = 0; i < piece; i += 8) std::memcpy(to + i, &word, 8);
      used_ += piece;
      count -= piece;
      if (used_ == kChunk) Flush();
    }
  }
  // Writes count pixels from `from`; count is at most left(). When `from` holds at least 16
  // bytes, a short piece is copied as 16 of them.
  void Copy(const uint8_t* from, size_t count, size_t readable) {
    if (count <= 16 && readable >= 16 && count < kChunk - used_) {
      std::memcpy(chunk_ + used_, from, 16);
      used_ += count;
      left_ -= count;
      return;
    }
    left_ -= count;
    while (count != 0) {
      const size_t piece = std::min(count, kChunk - used_);
      std::memcpy(chunk_ + used_, from, piece);
      used_ += piece;
      from += piece;
      count -= piece;
      if (used_ == kChunk) Flush();
    }
  }
  // Writes out what is collected (also when decoding stops early).
  void Flush() {
    const uint8_t* from = chunk_;
    size_t count = used_;
    used_ = 0;
    if (width_ == 8 && x_ == 0) {
      for (; count >= 8; count -= 8, from += 8, at_ += pitch_) PutPiece(base_ + at_, from, 8);
    }
    while (count != 0) {
      const size_t piece = std::min(count, width_ - x_);
      PutPiece(base_ + at_ + x_, from, piece);
      from += piece;
      count -= piece;
      x_ += piece;
      if (x_ == width_) {
        x_ = 0;
        at_ += pitch_;
      }
    }
  }

 private:
  static constexpr size_t kChunk = 4096;

  void PutPiece(uint8_t* to, const uint8_t* from, size_t count) const {
    if constexpr (!kTransparent) {
      std::memcpy(to, from, count);
    } else {
      for (; count >= 8; count -= 8, from += 8, to += 8) {
        uint64_t under;
        uint64_t over;
        std::memcpy(&under, to, 8);
        std::memcpy(&over, from, 8);
        under = OverTransparent(under, over, transparent_);
        std::memcpy(to, &under, 8);
      }
      for (size_t i = 0; i < count; ++i) {
        if (from[i] != transparent_) to[i] = from[i];
      }
    }
  }

  uint8_t* base_;
  size_t at_;  // the current row
  size_t width_;
  size_t pitch_;
  size_t left_;
  uint8_t transparent_;
  size_t x_ = 0;  // where the next piece begins in the current row
  size_t used_ = 0;
  uint8_t chunk_[kChunk + 16];  // room for the last word or piece to reach past its pixels
};

// Writes the pixels of an area one after another, row by row or column by column; Put and Fill
// say whether pixels remain. Positions are offsets, so no pointer ever leaves the buffer.
template <bool kColumns, bool kTransparent>
class PixelWriter {
 public:
  PixelWriter(const PixelArea& area, uint8_t transparent_colour)
      : base_(area.buffer.data()),
        origin_(area.offset),
        at_(area.offset),
        width_(static_cast<uint32_t>(area.width)),
        height_(static_cast<uint32_t>(area.height)),
        pitch_(static_cast<size_t>(area.pitch)),
        left_(size_t{width_} * height_),
        transparent_(transparent_colour) {}

  size_t left() const { return left_; }

  bool Put(uint8_t colour) {
    const size_t index = kColumns ? at_ : at_ + step_;
    if (!kTransparent || colour != transparent_) base_[index] = colour;
    Advance();
    return --left_ != 0;
  }
  bool Fill(uint8_t colour, size_t count) {
    count = std::min(count, left_);
    if constexpr (kColumns) {
      for (size_t i = 1; i < count; ++i) Put(colour);
      return Put(colour);
    } else {
      // Row by row, a piece of a row at a time.
      left_ -= count;
      while (count != 0) {
        const size_t piece = std::min<size_t>(count, width_ - step_);
        if (!kTransparent || colour != transparent_) std::memset(base_ + at_ + step_, colour, piece);
        count -= piece;
        step_ += static_cast<uint32_t>(piece);
        if (step_ == width_) {
          step_ = 0;
          at_ += pitch_;
        }
      }
      return left_ != 0;
    }
  }

 private:
  void Advance() {
    if constexpr (kColumns) {
      if (++step_ == height_) {
        step_ = 0;
        at_ = origin_ + ++column_;
      } else {
        at_ += pitch_;
      }
    } else {
      if (++step_ == width_) {
        step_ = 0;
        at_ += pitch_;
      }
    }
  }

  uint8_t* base_;
  size_t origin_;
  size_t at_;        // rows: the current row; columns: the current pixel
  uint32_t width_;
  uint32_t height_;
  size_t pitch_;
  size_t left_;
  uint8_t transparent_;
  uint32_t step_ = 0;    // rows: x within the row (added to at_); columns: y within the column
  uint32_t column_ = 0;
};

DecodeResult DecodeRaw(common::ByteReader& in, const PixelArea& area) {
  const size_t width = static_cast<size_t>(area.width);
  for (int32_t y = 0; y < area.height; ++y) {
    auto row = in.Bytes(width);
    if (in.failed()) return DecodeResult::DataEnds;
    std::memcpy(area.buffer.data() + area.offset + static_cast<size_t>(y) * static_cast<size_t>(area.pitch), row.data(),
                width);
  }
  return DecodeResult::Ok;
}

template <bool kTransparent>
DecodeResult DecodeRunLength(std::span<const uint8_t> data, const PixelArea& area, uint8_t transparent_colour) {
  RowSink<kTransparent> out(area, transparent_colour);
  const uint8_t* in = data.data();
  const uint8_t* const end = in + data.size();
  DecodeResult result = DecodeResult::Ok;
  while (out.left() != 0) {
    if (in == end) {
      result = DecodeResult::DataEnds;
      break;
    }
    const uint8_t control = *in++;
    const size_t count = std::min<size_t>((control >> 1) + 1u, out.left());
    if (control & 1) {
      if (in == end) {
        result = DecodeResult::DataEnds;
        break;
      }
      out.Fill(*in++, count);
    } else {
      if (static_cast<size_t>(end - in) < count) {
        result = DecodeResult::DataEnds;
        break;
      }
      out.Copy(in, count, static_cast<size_t>(end - in));
      in += count;
    }
  }
  out.Flush();
  return result;
}

// Picks one of three colours by masks of all ones or all zeros, without a branch: the codes of
// room art change too irregularly for a branch predictor.
inline uint8_t SelectColour(bool take_a, uint8_t a, bool take_b, uint8_t b, uint8_t otherwise) {
  const uint32_t mask_a = 0u - static_cast<uint32_t>(take_a);
  const uint32_t mask_b = 0u - static_cast<uint32_t>(take_b);
  return static_cast<uint8_t>((a & mask_a) | (b & mask_b) | (otherwise & ~(mask_a | mask_b)));
}

template <bool kColumns, bool kTransparent>
DecodeResult DecodeMethodA(std::span<const uint8_t> data, const PixelArea& area, uint32_t bits,
                           uint8_t transparent_colour) {
  BitReader in(data.data() + 1, data.data() + data.size());
  PixelWriter<kColumns, kTransparent> out(area, transparent_colour);
  const uint32_t mask = (1u << bits) - 1;
  uint8_t colour = data[0];
  uint8_t delta = 1;  // kept modulo 256: -1 is 255
  // Code lengths by the three lowest bits: x0 one bit, 01 two bits and a literal, 011 and 111
  // three bits.
  const auto literal_length = static_cast<uint8_t>(2 + bits);
  const uint8_t length[8] = {1, literal_length, 1, 3, 1, literal_length, 1, 3};
  while (out.Put(colour)) {
    in.RefillIfLow();
    const uint32_t code = in.Peek();
    const uint32_t kind = code & 7;
    const auto literal = static_cast<uint8_t>((code >> 2) & mask);
    const auto flipped = static_cast<uint8_t>(kind == 7 ? -delta : delta);
    const bool is_literal = (kind & 3) == 1;
    const bool is_step = (kind & 3) == 3;
    colour = SelectColour(is_literal, literal, is_step, static_cast<uint8_t>(colour - flipped), colour);
    delta = SelectColour(is_literal, 1, false, 0, flipped);
    in.Consume(length[kind]);
  }
  return in.WithinData() ? DecodeResult::Ok : DecodeResult::DataEnds;
}

// Methods B and C share their header and codes; only B has runs, and the meaning of the three
// difference bits differs.
template <bool kMethodB, bool kTransparent>
DecodeResult DecodeMethodBC(std::span<const uint8_t> data, const PixelArea& area, uint32_t bits,
                            uint8_t transparent_colour) {
  BitReader in(data.data() + 1, data.data() + data.size());
  PixelWriter<false, kTransparent> out(area, transparent_colour);
  const uint32_t mask = (1u << bits) - 1;
  uint8_t colour = data[0];
  const auto literal_length = static_cast<uint8_t>(2 + bits);
  const uint8_t length[4] = {1, literal_length, 1, 5};  // by the two lowest bits, as in method A
  bool more = out.Put(colour);
  while (more) {
    in.RefillIfLow();
    const uint32_t code = in.Peek();
    const uint32_t kind = code & 3;
    const uint32_t d = (code >> 2) & 7;
    if constexpr (kMethodB) {
      // The run code 1, 1, d = 4 in one test: a branch that is rarely taken predicts well.
      constexpr uint32_t kRunCode = 0b10011;
      if ((code & 0x1F) == kRunCode) [[unlikely]] {
        // A run writes its pixels itself; the next code follows at once.
        const uint32_t n = (code >> 5) & 0xFF;
        in.Consume(13);
        more = out.Fill(colour, std::max<uint32_t>(n, 1));
        continue;
      }
    }
    const auto literal = static_cast<uint8_t>((code >> 2) & mask);
    const auto stepped = static_cast<uint8_t>(kMethodB ? colour + d - 4 : colour + kMethodCDelta[d]);
    colour = SelectColour(kind == 1, literal, kind == 3, stepped, colour);
    in.Consume(length[kind]);
    more = out.Put(colour);
  }
  return in.WithinData() ? DecodeResult::Ok : DecodeResult::DataEnds;
}

DecodeResult DecodeBits(std::span<const uint8_t> data, const PixelArea& area, const StripCodec& codec,
                        uint8_t transparent_colour) {
  if (data.empty()) return DecodeResult::DataEnds;
  const auto bits = static_cast<uint32_t>(codec.bits);
  switch (codec.method) {
    case StripMethod::BitA:
      if (codec.columns) {
        return codec.transparent ? DecodeMethodA<true, true>(data, area, bits, transparent_colour)
                                 : DecodeMethodA<true, false>(data, area, bits, transparent_colour);
      }
      return codec.transparent ? DecodeMethodA<false, true>(data, area, bits, transparent_colour)
                               : DecodeMethodA<false, false>(data, area, bits, transparent_colour);
    case StripMethod::BitB:
      return codec.transparent ? DecodeMethodBC<true, true>(data, area, bits, transparent_colour)
                               : DecodeMethodBC<true, false>(data, area, bits, transparent_colour);
    case StripMethod::BitC:
      return codec.transparent ? DecodeMethodBC<false, true>(data, area, bits, transparent_colour)
                               : DecodeMethodBC<false, false>(data, area, bits, transparent_colour);
    default:
      return DecodeResult::Ok;
  }
}

}  // namespace

StripCodec ClassifyCodec(uint8_t codec_byte) {
  for (const CodecRange& range : kCodecTable) {
    if (codec_byte >= range.first && codec_byte <= range.last) {
      return {range.method, range.columns, range.transparent, codec_byte - range.bits_base};
    }
  }
  return {};
}

bool AreaFits(const PixelArea& area) {
  if (area.width <= 0 || area.height <= 0) return true;
  if (area.width > area.pitch) return false;
  const uint64_t last = uint64_t{area.offset} + uint64_t(area.height - 1) * uint64_t(area.pitch) + uint64_t(area.width);
  return last <= area.buffer.size();
}

DecodeResult DecodeStrip(std::span<const uint8_t> source, const PixelArea& area, uint8_t transparent_colour) {
  if (!AreaFits(area)) return DecodeResult::OutsideTarget;
  if (source.empty()) return DecodeResult::DataEnds;
  const StripCodec codec = ClassifyCodec(source[0]);
  if (codec.method == StripMethod::None || area.width <= 0 || area.height <= 0) return DecodeResult::Ok;
  common::ByteReader in(source.subspan(1));
  switch (codec.method) {
    case StripMethod::Raw:
      return DecodeRaw(in, area);
    case StripMethod::RunLength:
      return codec.transparent ? DecodeRunLength<true>(source.subspan(1), area, transparent_colour)
                               : DecodeRunLength<false>(source.subspan(1), area, transparent_colour);
    default:
      return DecodeBits(source.subspan(1), area, codec, transparent_colour);
  }
}

DecodeResult DecodeBmap(std::span<const uint8_t> source, const PixelArea& area) {
  if (!AreaFits(area)) return DecodeResult::OutsideTarget;
  if (source.empty()) return DecodeResult::DataEnds;
  StripCodec codec = ClassifyCodec(source[0]);
  if (codec.method != StripMethod::BitC || area.width <= 0 || area.height <= 0) return DecodeResult::Ok;
  codec.transparent = false;
  return DecodeBits(source.subspan(1), area, codec, 0);
}

}  // namespace zorbo
