// The strip codecs: the codec table, a bounded bit reader that refills 56 bits at a time, a pixel
// sink that collects a chunk of pixels in the codec's order and writes it into the area, and one
// decoder per method.
#include "zorbo/display/strip_codecs.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <utility>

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
  [[gnu::always_inline]] void Refill() {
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
  uint32_t Peek() const { return static_cast<uint32_t>(buffer_); }
  uint64_t Peek64() const { return buffer_; }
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

inline void StoreWord(uint8_t* to, uint64_t word) { std::memcpy(to, &word, sizeof word); }

// Eight pixels of one colour at `to` and eight more after them.
inline void StoreTwoWords(uint8_t* to, uint64_t word) {
  StoreWord(to, word);
  StoreWord(to + 8, word);
}

// count pixels of one colour, as whole words that may reach up to 7 bytes past them.
inline void FillWords(uint8_t* to, uint64_t word, size_t count) {
  for (size_t i = 0; i < count; i += 8) StoreWord(to + i, word);
}

// The decoders produce pixels in the codec's order (rows or columns) into the chunk of this sink,
// with whole-word stores that may reach past the pixels they produce into the chunk's slack, and
// the sink writes each filled chunk into the area: rows a piece of a row at a time, columns down
// each column. The area was checked to fit its buffer once, so no pixel is checked on its own,
// and positions are indexes from the area's first pixel, so no pointer ever leaves the buffer.
template <bool kColumns, bool kTransparent>
class PixelSink {
 public:
  // A decoding pass fills the chunk up to kChunk pixels; its last step may go on with a run
  // (up to 15 + 255 pixels) and a word past it.
  static constexpr size_t kChunk = 4096;
  static constexpr size_t kSlack = 320;

  PixelSink(const PixelArea& area, uint8_t transparent_colour)
      : base_(area.buffer.data() + area.offset),
        width_(static_cast<size_t>(area.width)),
        height_(static_cast<size_t>(area.height)),
        pitch_(static_cast<size_t>(area.pitch)),
        transparent_(transparent_colour) {}
  PixelSink(const PixelSink&) = delete;
  PixelSink& operator=(const PixelSink&) = delete;

  size_t total() const { return width_ * height_; }
  uint8_t* chunk() { return chunk_; }

  // Whether Write(count) would write whole rows of 8 pixels, which PutRow can write one at a
  // time instead, starting from rows().
  bool WholeRows(size_t count) const { return width_ == 8 && x_ == 0 && count % 8 == 0; }
  struct Rows {
    uint8_t* to;
    const uint8_t* from;
    size_t pitch;
    uint8_t transparent;
  };
  Rows rows() const { return {base_ + row_, chunk_, pitch_, transparent_}; }
  // Row `row` of those: the chunk's pixels 8 * row to 8 * row + 7.
  static void PutRow(const Rows& rows, size_t row) {
    uint8_t* const to = rows.to + row * rows.pitch;
    uint64_t over;
    std::memcpy(&over, rows.from + 8 * row, 8);
    if constexpr (kTransparent) {
      uint64_t under;
      std::memcpy(&under, to, 8);
      over = OverTransparent(under, over, rows.transparent);
    }
    std::memcpy(to, &over, 8);
  }

  // Writes the chunk's first count pixels into the area, after those written before.
  void Write(size_t count) {
    if constexpr (kColumns) {
      WriteColumns(count);
    } else {
      WriteRows(count);
    }
  }

 private:
  void WriteRows(size_t count) {
    const uint8_t* from = chunk_;
    if (width_ == 8 && x_ == 0) {
      // Locals: the stores below may alias any member.
      uint8_t* const base = base_;
      const size_t pitch = pitch_;
      size_t row = row_;
      for (; count >= 8; count -= 8, from += 8, row += pitch) PutPiece(base + row, from, 8);
      row_ = row;
    }
    while (count != 0) {
      const size_t piece = std::min(count, width_ - x_);
      PutPiece(base_ + row_ + x_, from, piece);
      from += piece;
      count -= piece;
      x_ += piece;
      if (x_ == width_) {
        x_ = 0;
        row_ += pitch_;
      }
    }
  }

  void WriteColumns(size_t count) {
    const uint8_t* from = chunk_;
    if (width_ == 8 && x_ == 0 && y_ == 0 && count == total()) {
      // A whole strip of 8 columns: blocks of 8 x 8 pixels turned into rows. Rows below the last
      // whole block go down the columns as below.
      const size_t blocks_end = height_ & ~size_t{7};
      for (size_t y = 0; y < blocks_end; y += 8) WriteBlock(from + y, y);
      if (blocks_end == height_) return;
      for (; x_ < 8; ++x_) WriteColumnPiece(from + x_ * height_ + blocks_end, blocks_end, height_ - blocks_end);
      x_ = 8;
      return;
    }
    while (count != 0) {
      const size_t piece = std::min(count, height_ - y_);
      WriteColumnPiece(from, y_, piece);
      from += piece;
      count -= piece;
      y_ += piece;
      if (y_ == height_) {
        y_ = 0;
        ++x_;
      }
    }
  }

  // count pixels down the current column from row y.
  void WriteColumnPiece(const uint8_t* from, size_t y, size_t count) {
    uint8_t* const to = base_ + x_ + y * pitch_;
    const size_t pitch = pitch_;  // a local: the stores below may alias any member
    for (size_t i = 0; i < count; ++i) {
      const uint8_t pixel = from[i];
      uint8_t& target = to[i * pitch];
      if constexpr (kTransparent) {
        target = pixel == transparent_ ? target : pixel;
      } else {
        target = pixel;
      }
    }
  }

  // Rows y to y + 7 of a whole strip whose columns, each height_ pixels, begin at `from`. The
  // words hold pixels with the lowest byte first.
  void WriteBlock(const uint8_t* from, size_t y) {
    static_assert(std::endian::native == std::endian::little);
    uint64_t rows[8];  // first column by column, after the transposition row by row
    for (size_t x = 0; x < 8; ++x) std::memcpy(&rows[x], from + x * height_, 8);
    // Swaps ever larger sub-blocks across the diagonal: bytes, then pairs, then fours.
    constexpr uint64_t kLower[3] = {0x00FF00FF00FF00FF, 0x0000FFFF0000FFFF, 0x00000000FFFFFFFF};
    for (size_t level = 0; level < 3; ++level) {
      const size_t distance = size_t{1} << level;
      const size_t shift = 8 * distance;
      for (size_t i = 0; i < 8; ++i) {
        if (i & distance) continue;
        const uint64_t t = ((rows[i] >> shift) ^ rows[i + distance]) & kLower[level];
        rows[i + distance] ^= t;
        rows[i] ^= t << shift;
      }
    }
    for (size_t i = 0; i < 8; ++i) PutPiece(base_ + (y + i) * pitch_, reinterpret_cast<const uint8_t*>(&rows[i]), 8);
  }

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
  size_t width_;
  size_t height_;
  size_t pitch_;
  uint8_t transparent_;
  size_t row_ = 0;  // rows: offset of the current row
  size_t x_ = 0;    // rows: where the next piece begins in the row; columns: the current column
  size_t y_ = 0;    // columns: where the next piece begins in the column
  alignas(16) uint8_t chunk_[kChunk + kSlack];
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

// Byte run-length, one strip. FastRun takes every run that cannot pass the end of the pass or of
// the data without a check of its own; runs near either end go through CheckedRun with every
// check.
//
// Where a run starts depends on the control byte of the run before, so one strip alone waits on
// that chain of loads; DecodeRunLengthGroup fills the wait with the runs of other strips.
template <bool kTransparent>
class RunLengthDecoder {
 public:
  using Sink = PixelSink<false, kTransparent>;

  // Where the fast runs go on, kept in locals by the loops that call FastRun, since pixel stores
  // may alias any member. A unit is 8 pixels of room before the end of the pass and 9 bytes before
  // the end of the data: a short run takes one, a long one sixteen.
  struct Cursor {
    const uint8_t* in;
    uint8_t* to;
    size_t units;
  };

  RunLengthDecoder(std::span<const uint8_t> data, const PixelArea& area, uint8_t transparent_colour)
      : sink_(area, transparent_colour), in_(data.data()), end_(data.data() + data.size()), left_(sink_.total()) {
    BeginPass();
  }
  RunLengthDecoder(const RunLengthDecoder&) = delete;
  RunLengthDecoder& operator=(const RunLengthDecoder&) = delete;

  bool done() const { return done_; }
  DecodeResult result() const { return result_; }
  Cursor cursor() {
    return {in_, sink_.chunk() + at_, std::min((stop_ - at_) / 8, static_cast<size_t>(end_ - in_) / 9)};
  }
  void Resume(const Cursor& cursor) {
    in_ = cursor.in;
    at_ = static_cast<size_t>(cursor.to - sink_.chunk());
  }

  // One run without a check per pixel; false, having done nothing, where the cursor's units might
  // not cover it. A short run (up to 8 pixels: nearly every run of room art) is one word, chosen
  // by mask from the data's next 8 bytes and the repeated byte, without a branch on its kind; long
  // runs (up to 128 pixels) write and read whole 16-byte pieces.
  [[gnu::always_inline]] static bool FastRun(Cursor& cursor) {
    if (cursor.units == 0) return false;
    const uint8_t* const in = cursor.in;
    const uint32_t control = *in;
    const uint32_t count = (control >> 1) + 1;
    uint8_t* const to = cursor.to;
    if (count <= 8) [[likely]] {
      uint64_t copy_word;
      std::memcpy(&copy_word, in + 1, 8);
      const uint64_t repeat = in[1] * kEveryByte;
      const uint64_t copy = uint64_t{control & 1} - 1;  // all ones for a copy
      StoreWord(to, (copy_word & copy) | (repeat & ~copy));
      cursor.in = in + (control & 1 ? 2 : count + 1);
      cursor.units -= 1;
    } else {
      if (cursor.units < 16) return false;
      if (control & 1) {
        const uint64_t repeat = in[1] * kEveryByte;
        for (size_t i = 0; i < count; i += 16) StoreTwoWords(to + i, repeat);
        cursor.in = in + 2;
      } else {
        for (size_t i = 0; i < count; i += 16) std::memcpy(to + i, in + 1 + i, 16);
        cursor.in = in + count + 1;
      }
      cursor.units -= 16;
    }
    cursor.to = to + count;
    return true;
  }

  // The last chunk is left for WriteHeld, where it holds whole rows.
  void HoldLastWrite() { hold_ = true; }
  // The rows of a held last chunk: none if it was written.
  size_t HeldRows() const { return held_ ? at_ / 8 : 0; }
  typename Sink::Rows Held() const { return sink_.rows(); }

  // One run, fast where it can be.
  void Step() {
    if (done_) return;
    Cursor at = cursor();
    if (FastRun(at)) {
      Resume(at);
    } else {
      CheckedRun();
    }
  }

  // Fast runs as far as they go, then a checked one.
  void Run() {
    Cursor at = cursor();
    while (FastRun(at)) {
    }
    Resume(at);
    CheckedRun();
  }

 private:
  // A pass fills the chunk up to stop_: its end, or the area's last pixel. Between steps,
  // at_ < stop_ until the decoder is done.
  void BeginPass() {
    start_ = at_;
    stop_ = at_ + std::min(left_, Sink::kChunk - at_);
  }

  void CheckedRun() {
    if (at_ >= stop_) {
      EndPass();
      return;
    }
    if (end_ - in_ < 2) {
      Fail();
      return;
    }
    const size_t control = *in_;
    const size_t count = (control >> 1) + 1;
    // Never more pixels than the area lacks.
    const size_t cut = std::min(count, left_ - (at_ - start_));
    uint8_t* const to = sink_.chunk() + at_;
    if (control & 1) {
      FillWords(to, in_[1] * kEveryByte, cut);
      in_ += 2;
    } else {
      if (static_cast<size_t>(end_ - in_ - 1) < cut) {
        Fail();
        return;
      }
      std::memcpy(to, in_ + 1, cut);
      in_ += 1 + cut;
    }
    at_ += cut;
    if (at_ >= stop_) EndPass();
  }

  // A pass ends with the area's last pixel or with a full chunk, which the sink then takes.
  void EndPass() {
    left_ -= at_ - start_;
    if (left_ == 0) {
      Finish();
      return;
    }
    sink_.Write(at_);
    at_ = 0;
    BeginPass();
  }

  // The pixels decoded before the data ended are drawn all the same.
  void Fail() {
    result_ = DecodeResult::DataEnds;
    Finish();
  }

  void Finish() {
    held_ = hold_ && sink_.WholeRows(at_);
    if (!held_) sink_.Write(at_);
    done_ = true;
  }

  Sink sink_;
  const uint8_t* in_;
  const uint8_t* end_;
  size_t at_ = 0;
  size_t start_ = 0;
  size_t stop_ = 0;
  size_t left_;  // pixels the area lacked when the pass began
  DecodeResult result_ = DecodeResult::Ok;
  bool done_ = false;
  bool hold_ = false;
  bool held_ = false;
};

template <bool kTransparent>
DecodeResult FinishAlone(RunLengthDecoder<kTransparent>& decoder) {
  while (!decoder.done()) decoder.Run();
  return decoder.result();
}

template <bool kTransparent>
DecodeResult DecodeRunLength(std::span<const uint8_t> data, const PixelArea& area, uint8_t transparent_colour) {
  RunLengthDecoder<kTransparent> decoder(data, area, transparent_colour);
  return FinishAlone(decoder);
}

// Several strips at once, a run of each in turn, so that each one's chain of control bytes runs
// while the others' wait; when one ends, those left over end one by one.
template <bool kTransparent, size_t... kIndex>
void DecodeRunLengthGroup(StripJob* jobs, uint8_t transparent_colour, std::index_sequence<kIndex...>) {
  using Decoder = RunLengthDecoder<kTransparent>;
  std::optional<Decoder> decoders[sizeof...(kIndex)];
  (decoders[kIndex].emplace(jobs[kIndex].source.subspan(1), jobs[kIndex].area, transparent_colour), ...);
  (decoders[kIndex]->HoldLastWrite(), ...);
  while (!(decoders[kIndex]->done() || ...)) {
    typename Decoder::Cursor cursors[sizeof...(kIndex)] = {decoders[kIndex]->cursor()...};
    while ((Decoder::FastRun(cursors[kIndex]) && ...)) {
    }
    (decoders[kIndex]->Resume(cursors[kIndex]), ...);
    (decoders[kIndex]->Step(), ...);
  }
  ((jobs[kIndex].result = FinishAlone(*decoders[kIndex])), ...);
  // Row by row across the strips, which share the cache lines of each row when side by side;
  // from locals, since pixel stores may alias any member.
  using Sink = typename Decoder::Sink;
  const typename Sink::Rows held[] = {decoders[kIndex]->Held()...};
  const size_t counts[] = {decoders[kIndex]->HeldRows()...};
  const size_t rows = std::max({counts[kIndex]...});
  for (size_t row = 0; row < rows; ++row) ((row < counts[kIndex] ? Sink::PutRow(held[kIndex], row) : void()), ...);
}

// The bit methods' codes all begin with a 1 bit, a 0 bit keeping the colour.
enum class BitMethod : uint8_t { A, B, C };

// Pixels of one colour where the next 16 bits hold no code.
constexpr uint32_t kNoCodeWithin16Bits = 1u << 16;

// a where mask is all ones, b where it is zero: the kind of the next code is too irregular in room
// art for a branch predictor.
inline uint32_t Choose(uint32_t mask, uint32_t a, uint32_t b) { return b ^ ((a ^ b) & mask); }

// Literals one after another are the commonest codes where neighbouring pixels differ in the
// codec's order (columns of noisy art). After a literal that another follows, a step of a column
// decoder takes up to kLiteralRun more of them, kLiteralsPerRefill at a time with a fixed shift
// each: literals have at most 10 bits, and a refilled reader holds at least 56.
constexpr size_t kLiteralsPerRefill = 5;
constexpr size_t kLiteralRun = 13 * kLiteralsPerRefill;

[[gnu::always_inline]] inline size_t TakeLiterals(BitReader& in, uint8_t* to, uint32_t& colour, uint32_t mask,
                                                  uint32_t length) {
  size_t taken = 0;
  while (taken < kLiteralRun) {
    in.Refill();
    uint64_t code = in.Peek64();
    size_t now = 0;
    for (; now < kLiteralsPerRefill && (code & 3) == 1; ++now) {
      colour = static_cast<uint32_t>(code >> 2) & mask;
      to[taken + now] = static_cast<uint8_t>(colour);
      code >>= length;
    }
    in.Consume(static_cast<uint32_t>(now * length));
    taken += now;
    if (now < kLiteralsPerRefill) break;
  }
  return taken;
}

// One decoder for the three bit methods. Method A keeps a delta of +1 or -1; methods B and C
// share their codes but for the meaning of the three difference bits, and only B has runs.
//
// A step takes the run of 0 bits up to the next code (or 16 of them) at once, written as two words
// of the colour, then that one code without a branch on its kind.
template <BitMethod kMethod, bool kColumns>
class BitDecoder {
 public:
  BitDecoder(std::span<const uint8_t> data, uint32_t bits)
      : in_(data.data() + 1, data.data() + data.size()),
        colour_(data[0]),
        mask_((1u << bits) - 1),
        literal_length_(2 + bits) {}

  // Pixels a step produces at most while not exact (but for a method B run, which respects its
  // cap): a run of zero bits, one code and, in columns, the literals after it.
  static constexpr size_t kLongestStep = 16 + (kColumns ? kLiteralRun : 0);

  uint8_t colour() const { return static_cast<uint8_t>(colour_); }
  bool WithinData() const { return in_.WithinData(); }

  template <bool kExact>
  [[gnu::always_inline]] size_t Step(uint8_t* to, size_t cap) {
    in_.Refill();
    const uint32_t code = in_.Peek();
    const uint64_t word = colour_ * kEveryByte;
    StoreTwoWords(to, word);
    const auto zeros = static_cast<uint32_t>(std::countr_zero(code | kNoCodeWithin16Bits));
    if (kExact && zeros >= cap) {
      in_.Consume(static_cast<uint32_t>(cap));
      return cap;
    }
    if (zeros == 16) {
      in_.Consume(16);
      return 16;
    }
    in_.Consume(zeros);
    const uint32_t c = in_.Peek();
    const uint32_t literal = ((c >> 1) & 1) - 1;  // all ones for 1 0 and a literal
    if constexpr (kMethod == BitMethod::A) {
      // 1 1 0 steps by -delta; 1 1 1 flips delta and steps.
      const uint32_t flip = 0u - ((c >> 2) & 1);
      const uint32_t flipped = (delta_ ^ flip) - flip;
      delta_ = Choose(literal, 1, flipped);
      colour_ = Choose(literal, (c >> 2) & mask_, colour_ - flipped) & 0xFF;
      in_.Consume(c & 2 ? 3 : literal_length_);
    } else {
      if constexpr (kMethod == BitMethod::B) {
        // The run code 1 1 and d = 4 in one test: a branch that is rarely taken predicts well.
        constexpr uint32_t kRunCode = 0b10011;
        if ((c & 0x1F) == kRunCode) [[unlikely]] {
          const size_t count = std::min<size_t>(zeros + std::max<uint32_t>((c >> 5) & 0xFF, 1), cap);
          FillWords(to, word, count);
          in_.Consume(13);
          return count;
        }
      }
      // 1 1 and three bits d: method B adds d - 4; method C d - 4 below 4 and d - 3 from 4 on.
      const uint32_t d = (c >> 2) & 7;
      const uint32_t stepped = colour_ + d - 4 + (kMethod == BitMethod::C ? d >> 2 : 0);
      colour_ = Choose(literal, (c >> 2) & mask_, stepped) & 0xFF;
      in_.Consume(c & 2 ? 5 : literal_length_);
    }
    to[zeros] = static_cast<uint8_t>(colour_);
    if (!kExact && kColumns && literal != 0 && (in_.Peek() & 3) == 1) {
      // A literal leaves delta at 1, and so do those that follow.
      return zeros + 1 + TakeLiterals(in_, to + zeros + 1, colour_, mask_, literal_length_);
    }
    return zeros + 1;
  }

 private:
  BitReader in_;
  uint32_t colour_;     // below 256
  uint32_t delta_ = 1;  // method A: 1 or -1
  uint32_t mask_;
  uint32_t literal_length_;
};

// Runs a decoder's steps until every pixel of the area is produced, a chunk at a time. A step
// writes at `to` and returns how many pixels it produced, never more than `cap`, the pixels the
// area still lacks. Steps are fast while the decoder's kLongestStep pixels remain in the chunk; the
// exact steps near the end produce no pixel (and so read no code) beyond the area's last.

// The decoder is a local of this function, so that its state (bit buffer, colour) stays in
// registers although pixel stores may alias anything.
template <bool kColumns, bool kTransparent, typename Decoder>
DecodeResult ProducePixels(const PixelArea& area, uint8_t transparent_colour, Decoder decoder) {
  using Sink = PixelSink<kColumns, kTransparent>;
  Sink sink(area, transparent_colour);
  uint8_t* const chunk = sink.chunk();
  chunk[0] = decoder.colour();
  size_t at = 1;
  size_t left = sink.total() - 1;
  while (left != 0) {
    const size_t start = at;
    const size_t stop = at + std::min(left, Sink::kChunk - at);
    while (at < stop) {
      const size_t cap = left - (at - start);
      at += stop - at >= Decoder::kLongestStep ? decoder.template Step<false>(chunk + at, cap)
                                               : decoder.template Step<true>(chunk + at, cap);
    }
    left -= at - start;
    if (at >= Sink::kChunk) {
      sink.Write(at);
      at = 0;
    }
  }
  sink.Write(at);
  return decoder.WithinData() ? DecodeResult::Ok : DecodeResult::DataEnds;
}

template <bool kColumns, bool kTransparent>
DecodeResult DecodeMethodA(std::span<const uint8_t> data, const PixelArea& area, uint32_t bits,
                           uint8_t transparent_colour) {
  return ProducePixels<kColumns, kTransparent>(area, transparent_colour, BitDecoder<BitMethod::A, kColumns>(data, bits));
}

template <bool kMethodB, bool kTransparent>
DecodeResult DecodeMethodBC(std::span<const uint8_t> data, const PixelArea& area, uint32_t bits,
                            uint8_t transparent_colour) {
  constexpr BitMethod kMethod = kMethodB ? BitMethod::B : BitMethod::C;
  return ProducePixels<false, kTransparent>(area, transparent_colour, BitDecoder<kMethod, false>(data, bits));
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

namespace {

// Whether no pixel of one area is a pixel of the other: their spans of bytes do not meet, or with
// one pitch their columns do not (the strips of one picture side by side).
bool AreasApart(const PixelArea& a, const PixelArea& b) {
  const auto first = [](const PixelArea& area) { return reinterpret_cast<uintptr_t>(area.buffer.data()) + area.offset; };
  const auto end = [&](const PixelArea& area) {
    return first(area) + static_cast<uintptr_t>(area.height - 1) * static_cast<uintptr_t>(area.pitch) +
           static_cast<uintptr_t>(area.width);
  };
  if (end(a) <= first(b) || end(b) <= first(a)) return true;
  if (a.pitch != b.pitch) return false;
  if (first(b) < first(a)) return AreasApart(b, a);
  const auto pitch = static_cast<uintptr_t>(a.pitch);
  // b's first column, counted from a's along a row that repeats every pitch bytes.
  const uintptr_t column = (first(b) - first(a)) % pitch;
  return column >= static_cast<uintptr_t>(a.width) && column + static_cast<uintptr_t>(b.width) <= pitch;
}

// Run-length strips go together in groups of up to four: enough runs under way to cover the wait
// on each strip's next control byte.
constexpr size_t kGroup = 4;

// Whether the job can join a group of run-length strips: its area fits, is not empty and does
// not overlap the group's areas, whose pixels would otherwise land in a different order than one
// job after the other.
bool JoinsGroup(const StripJob& job, std::span<const StripJob> group) {
  if (job.source.empty() || ClassifyCodec(job.source[0]).method != StripMethod::RunLength || job.area.width <= 0 ||
      job.area.height <= 0 || !AreaFits(job.area)) {
    return false;
  }
  return std::all_of(group.begin(), group.end(), [&](const StripJob& member) {
    return member.source[0] == job.source[0] && AreasApart(member.area, job.area);
  });
}

template <bool kTransparent>
void DecodeRunLengthGroup(std::span<StripJob> group, uint8_t transparent_colour) {
  switch (group.size()) {
    case 2:
      return DecodeRunLengthGroup<kTransparent>(group.data(), transparent_colour, std::make_index_sequence<2>());
    case 3:
      return DecodeRunLengthGroup<kTransparent>(group.data(), transparent_colour, std::make_index_sequence<3>());
    default:
      return DecodeRunLengthGroup<kTransparent>(group.data(), transparent_colour, std::make_index_sequence<kGroup>());
  }
}

}  // namespace

void DecodeStrips(std::span<StripJob> jobs, uint8_t transparent_colour) {
  size_t i = 0;
  while (i < jobs.size()) {
    size_t size = 0;
    while (size < kGroup && i + size < jobs.size() && JoinsGroup(jobs[i + size], jobs.subspan(i, size))) ++size;
    const std::span<StripJob> group = jobs.subspan(i, std::max<size_t>(size, 1));
    if (size < 2) {
      group[0].result = DecodeStrip(group[0].source, group[0].area, transparent_colour);
    } else if (ClassifyCodec(group[0].source[0]).transparent) {
      DecodeRunLengthGroup<true>(group, transparent_colour);
    } else {
      DecodeRunLengthGroup<false>(group, transparent_colour);
    }
    i += group.size();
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
