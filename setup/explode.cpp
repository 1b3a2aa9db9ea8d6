// Explode: our decoder of the implode format (the code tables and the stream layout are described
// in setup/implode_codes.h).
//
// The decoder keeps up to 64 bits of input in a bit buffer, refilled from a block of packed bytes,
// and decodes each prefix code with one look-up in a table indexed by the next bits. Unpacked bytes
// go into an output buffer whose first 4096 bytes hold the dictionary window; when it fills, the
// new bytes are handed to the write callback and the last 4096 bytes slide to the front. Every
// symbol checks that the bits it uses were really there, and every copy that its distance lies in
// the bytes already produced, so a damaged stream ends with a status instead of a wrong access.
#include "setup/explode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include "setup/implode_codes.h"

namespace setup {
namespace {

// A decode table entry holds the symbol in its upper bits and the code's bit count in the low four.
template <unsigned kBits, size_t kSymbols>
constexpr std::array<uint16_t, size_t{1} << kBits> BuildDecodeTable(
    const std::array<StreamCode, kSymbols>& codes) {
  std::array<uint16_t, size_t{1} << kBits> table{};
  for (size_t symbol = 0; symbol < kSymbols; ++symbol) {
    const StreamCode code = codes[symbol];
    for (size_t index = code.bits; index < table.size(); index += size_t{1} << code.length) {
      table[index] = static_cast<uint16_t>((symbol << 4) | code.length);
    }
  }
  return table;
}

constexpr auto kLengthTable = BuildDecodeTable<kMaxLengthCodeBits>(kLengthCodes);
constexpr auto kDistanceTable = BuildDecodeTable<kMaxDistanceCodeBits>(kDistanceCodes);
constexpr auto kLiteralTable = BuildDecodeTable<kMaxLiteralCodeBits>(kLiteralCodes);

constexpr size_t kInputBlock = 16384;
constexpr size_t kOutputBlock = 65536;
constexpr size_t kWindow = kMaxDictionarySize;
constexpr size_t kFlushAt = kWindow + kOutputBlock;
// Room past the flush mark for one longest copy, plus the overrun of copying in 8-byte steps.
constexpr size_t kOutputCapacity = kFlushAt + kMaxMatchLength + 8;
// The most bits one symbol can use: flag, length code and extra bits, distance code and low bits.
constexpr unsigned kMaxSymbolBits = 1 + kMaxLengthCodeBits + 8 + kMaxDistanceCodeBits + kMaxDictionaryBits;
static_assert(kMaxSymbolBits <= 32);

uint64_t LoadLittleEndian64(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

class Exploder {
 public:
  Exploder(const ExplodeRead& read, const ExplodeWrite& write, uint64_t max_output)
      : read_(read), write_(write), max_output_(max_output) {}

  ExplodeResult Run() {
    const ExplodeStatus status = Decode();
    return ExplodeResult{status, bytes_written_};
  }

 private:
  ExplodeStatus Decode() {
    if (!Refill()) return ExplodeStatus::kReadError;
    if (bit_count_ < 16) return ExplodeStatus::kTruncated;
    const unsigned literal_mode = Take(8);
    const unsigned dictionary_bits = Take(8);
    if (literal_mode > 1) return ExplodeStatus::kBadHeader;
    if (dictionary_bits < kMinDictionaryBits || dictionary_bits > kMaxDictionaryBits) {
      return ExplodeStatus::kBadHeader;
    }
    const bool ascii = literal_mode == static_cast<unsigned>(LiteralMode::kAscii);
    for (;;) {
      if (out_pos_ >= kFlushAt && !Flush()) return ExplodeStatus::kWriteError;
      if (bit_count_ < kMaxSymbolBits && !Refill()) return ExplodeStatus::kReadError;
      if (bit_count_ == 0) return ExplodeStatus::kTruncated;
      if ((bits_ & 1u) == 0) {
        const ExplodeStatus status = DecodeLiteral(ascii);
        if (status != ExplodeStatus::kOk) return status;
        continue;
      }
      unsigned length = 0;
      if (!DecodeLength(length)) return ExplodeStatus::kTruncated;
      if (length == kEndOfStreamLength) break;
      const ExplodeStatus status = DecodeCopy(length, length == 2 ? 2 : dictionary_bits);
      if (status != ExplodeStatus::kOk) return status;
    }
    return Flush() ? ExplodeStatus::kOk : ExplodeStatus::kWriteError;
  }

  ExplodeStatus DecodeLiteral(bool ascii) {
    unsigned literal = 0;
    unsigned used = 0;
    if (ascii) {
      const uint16_t entry = kLiteralTable[(bits_ >> 1) & ((1u << kMaxLiteralCodeBits) - 1)];
      literal = entry >> 4;
      used = 1 + (entry & 15u);
    } else {
      literal = static_cast<unsigned>(bits_ >> 1) & 0xFFu;
      used = 9;
    }
    if (used > bit_count_) return ExplodeStatus::kTruncated;
    if (produced_ == max_output_) return ExplodeStatus::kOutputLimit;
    Drop(used);
    out_[out_pos_++] = static_cast<uint8_t>(literal);
    ++produced_;
    return ExplodeStatus::kOk;
  }

  // Reads the flag bit, the length code and its extra bits.
  bool DecodeLength(unsigned& length) {
    const uint16_t entry = kLengthTable[(bits_ >> 1) & ((1u << kMaxLengthCodeBits) - 1)];
    const unsigned symbol = entry >> 4;
    const unsigned code_bits = 1 + (entry & 15u);
    const unsigned extra_bits = kLengthExtraBits[symbol];
    if (code_bits + extra_bits > bit_count_) return false;
    const unsigned extra = static_cast<unsigned>(bits_ >> code_bits) & ((1u << extra_bits) - 1);
    length = kLengthBase[symbol] + extra;
    Drop(code_bits + extra_bits);
    return true;
  }

  // Reads the distance code and its low bits, then copies length bytes from that far back.
  ExplodeStatus DecodeCopy(unsigned length, unsigned low_bits) {
    const uint16_t entry = kDistanceTable[bits_ & ((1u << kMaxDistanceCodeBits) - 1)];
    const unsigned code_bits = entry & 15u;
    if (code_bits + low_bits > bit_count_) return ExplodeStatus::kTruncated;
    const unsigned low = static_cast<unsigned>(bits_ >> code_bits) & ((1u << low_bits) - 1);
    const size_t distance = ((size_t{entry} >> 4) << low_bits | low) + 1;
    Drop(code_bits + low_bits);
    // out_pos_ counts every byte produced so far, up to the window kept in front of it.
    if (distance > out_pos_) return ExplodeStatus::kDistanceTooFar;
    if (max_output_ - produced_ < length) return ExplodeStatus::kOutputLimit;
    Copy(distance, length);
    produced_ += length;
    return ExplodeStatus::kOk;
  }

  void Copy(size_t distance, size_t length) {
    uint8_t* to = out_.data() + out_pos_;
    const uint8_t* from = to - distance;
    out_pos_ += length;
    if (distance >= 8) {
      // Each 8-byte step reads only bytes written before it; the last step may run up to 7 bytes
      // past the copy's end, into the spare room that later bytes overwrite.
      for (size_t done = 0; done < length; done += 8) std::memcpy(to + done, from + done, 8);
      return;
    }
    for (size_t i = 0; i < length; ++i) to[i] = from[i];
  }

  unsigned Take(unsigned count) {
    const unsigned value = static_cast<unsigned>(bits_) & ((1u << count) - 1);
    Drop(count);
    return value;
  }
  void Drop(unsigned count) {
    bits_ >>= count;
    bit_count_ -= count;
  }

  // Tops the bit buffer up to at least 56 bits while input lasts. The 8-byte step may leave the
  // following input bits above bit_count_ already in place; adding the same bytes there again later
  // changes nothing, so that is harmless. Returns false on a read error.
  bool Refill() {
    while (bit_count_ < 56) {
      if (in_end_ - in_pos_ >= 8) {
        bits_ |= LoadLittleEndian64(in_.data() + in_pos_) << bit_count_;
        const unsigned taken = (63 - bit_count_) >> 3;
        in_pos_ += taken;
        bit_count_ += taken * 8;
        continue;
      }
      if (in_pos_ == in_end_) {
        if (in_done_) return true;
        if (!FillInput()) return false;
        continue;
      }
      bits_ |= uint64_t{in_[in_pos_++]} << bit_count_;
      bit_count_ += 8;
    }
    return true;
  }

  bool FillInput() {
    const std::optional<size_t> count = read_(std::span<uint8_t>(in_.data(), kInputBlock));
    if (!count) return false;
    in_pos_ = 0;
    in_end_ = std::min(*count, kInputBlock);
    if (in_end_ == 0) in_done_ = true;
    return true;
  }

  bool Flush() {
    const size_t count = out_pos_ - flush_from_;
    if (count != 0) {
      if (!write_(std::span<const uint8_t>(out_.data() + flush_from_, count))) return false;
      bytes_written_ += count;
    }
    if (out_pos_ > kWindow) {
      std::memmove(out_.data(), out_.data() + out_pos_ - kWindow, kWindow);
      out_pos_ = kWindow;
    }
    flush_from_ = out_pos_;
    return true;
  }

  const ExplodeRead& read_;
  const ExplodeWrite& write_;
  const uint64_t max_output_;

  std::array<uint8_t, kInputBlock> in_{};
  size_t in_pos_ = 0;
  size_t in_end_ = 0;
  bool in_done_ = false;
  uint64_t bits_ = 0;
  unsigned bit_count_ = 0;

  std::array<uint8_t, kOutputCapacity> out_{};
  size_t out_pos_ = 0;
  size_t flush_from_ = 0;
  uint64_t produced_ = 0;
  uint64_t bytes_written_ = 0;
};

}  // namespace

const char* ExplodeStatusText(ExplodeStatus status) {
  switch (status) {
    case ExplodeStatus::kOk: return "ok";
    case ExplodeStatus::kBadHeader: return "not an implode stream (bad literal mode or dictionary size)";
    case ExplodeStatus::kTruncated: return "the stream ends before its end code";
    case ExplodeStatus::kDistanceTooFar: return "a copy reaches back before the start of the data";
    case ExplodeStatus::kReadError: return "read error";
    case ExplodeStatus::kWriteError: return "write error";
    case ExplodeStatus::kOutputLimit: return "the unpacked data is larger than allowed";
  }
  return "unknown status";
}

ExplodeResult Explode(const ExplodeRead& read, const ExplodeWrite& write, uint64_t max_output) {
  auto exploder = std::make_unique<Exploder>(read, write, max_output);
  return exploder->Run();
}

ExplodeResult ExplodeBuffer(std::span<const uint8_t> packed, std::vector<uint8_t>& out,
                            uint64_t max_output) {
  size_t taken = 0;
  const ExplodeRead read = [&](std::span<uint8_t> buffer) -> std::optional<size_t> {
    const size_t count = std::min(buffer.size(), packed.size() - taken);
    if (count != 0) std::memcpy(buffer.data(), packed.data() + taken, count);
    taken += count;
    return count;
  };
  const ExplodeWrite write = [&](std::span<const uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
  };
  return Explode(read, write, max_output);
}

}  // namespace setup
