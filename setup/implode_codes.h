// The fixed code tables of the implode format, shared by our decoder (explode) and encoder.
//
// A stream starts with two bytes: the literal mode (0 binary, 1 ASCII) and the dictionary size
// as a bit count (4, 5 or 6 for 1024, 2048 or 4096 bytes). Then, bit by bit from the low end of
// each byte: a 0 bit is followed by a literal (eight plain bits in binary mode, a literal code in
// ASCII mode); a 1 bit by a length code with its extra bits and then a distance code with its low
// bits (two low bits for a length of 2, otherwise as many as the dictionary's bit count). The
// length 519 ends the stream.
//
// The three code sets are canonical prefix codes given by their code lengths, stored with every
// bit inverted and the first bit of the code read first. The lengths below are kept as runs: each
// byte holds a code length in its low four bits and the run's count minus one in its high four.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace setup {

enum class LiteralMode : uint8_t { kBinary = 0, kAscii = 1 };

inline constexpr unsigned kMinDictionaryBits = 4;
inline constexpr unsigned kMaxDictionaryBits = 6;
inline constexpr unsigned kMaxDictionarySize = 1u << (kMaxDictionaryBits + 6);  // 4096
inline constexpr unsigned kMinMatchLength = 2;
inline constexpr unsigned kMaxMatchLength = 518;
inline constexpr unsigned kEndOfStreamLength = 519;

inline constexpr unsigned kLengthSymbols = 16;
inline constexpr unsigned kDistanceSymbols = 64;
inline constexpr unsigned kLiteralSymbols = 256;

// Length symbol -> smallest length it stands for, and the count of extra bits that follow it.
inline constexpr std::array<uint16_t, kLengthSymbols> kLengthBase = {
    3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
inline constexpr std::array<uint8_t, kLengthSymbols> kLengthExtraBits = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};

inline constexpr std::array<uint8_t, 6> kLengthCodeRuns = {0x02, 0x23, 0x24, 0x35, 0x26, 0x17};
inline constexpr std::array<uint8_t, 7> kDistanceCodeRuns = {0x02, 0x14, 0x35, 0xE6, 0xF7, 0x97, 0xF8};
inline constexpr std::array<uint8_t, 98> kLiteralCodeRuns = {
    0x0B, 0x7C, 0x08, 0x07, 0x1C, 0x07, 0xBC, 0x0D, 0x4C, 0x04, 0x0A, 0x08, 0x0C, 0x0A, 0x0C,
    0x0A, 0x08, 0x17, 0x08, 0x09, 0x07, 0x06, 0x07, 0x08, 0x07, 0x06, 0x37, 0x08, 0x17, 0x18,
    0x0C, 0x0B, 0x07, 0x09, 0x0B, 0x0C, 0x06, 0x07, 0x16, 0x05, 0x07, 0x18, 0x06, 0x0B, 0x09,
    0x06, 0x07, 0x16, 0x07, 0x0B, 0x26, 0x07, 0x09, 0x08, 0x19, 0x0B, 0x08, 0x0B, 0x09, 0x0C,
    0x08, 0x0C, 0x05, 0x26, 0x05, 0x26, 0x05, 0x0B, 0x07, 0x05, 0x06, 0x15, 0x06, 0x0A, 0x35,
    0x08, 0x07, 0x18, 0x0A, 0x1B, 0x2C, 0xFD, 0xFD, 0xFD, 0xFC, 0xFC, 0xFC, 0x0D, 0x0C, 0x2D,
    0x0C, 0x2D, 0x0C, 0x3D, 0x0C, 0x2D, 0x2C, 0xAD};

// The number of symbols a run list describes, and whether its code lengths fill the code space
// exactly (so that every bit pattern decodes to some symbol).
template <size_t kRuns>
constexpr size_t RunSymbolCount(const std::array<uint8_t, kRuns>& runs) {
  size_t count = 0;
  for (uint8_t run : runs) count += (run >> 4u) + 1u;
  return count;
}
template <size_t kRuns>
constexpr bool RunsFillCodeSpace(const std::array<uint8_t, kRuns>& runs) {
  uint64_t space = 0;  // in units of 2^-15
  for (uint8_t run : runs) space += ((run >> 4u) + uint64_t{1}) << (15u - (run & 15u));
  return space == (uint64_t{1} << 15);
}
static_assert(RunSymbolCount(kLengthCodeRuns) == kLengthSymbols && RunsFillCodeSpace(kLengthCodeRuns));
static_assert(RunSymbolCount(kDistanceCodeRuns) == kDistanceSymbols && RunsFillCodeSpace(kDistanceCodeRuns));
static_assert(RunSymbolCount(kLiteralCodeRuns) == kLiteralSymbols && RunsFillCodeSpace(kLiteralCodeRuns));

// One symbol's code as it appears in the stream: `bits` holds the code in reading order starting
// at bit 0 (ready to be OR-ed into a little-endian bit buffer), `length` its bit count.
struct StreamCode {
  uint16_t bits = 0;
  uint8_t length = 0;
};

template <size_t kSymbols, size_t kRuns>
constexpr std::array<StreamCode, kSymbols> BuildStreamCodes(const std::array<uint8_t, kRuns>& runs) {
  std::array<uint8_t, kSymbols> lengths{};
  size_t symbol = 0;
  for (uint8_t run : runs) {
    for (unsigned i = 0; i <= (run >> 4u); ++i) lengths[symbol++] = static_cast<uint8_t>(run & 15u);
  }
  // Canonical assignment: shorter codes first, and in symbol order within one length.
  std::array<StreamCode, kSymbols> codes{};
  unsigned code = 0;
  for (unsigned length = 1; length <= 15; ++length) {
    for (size_t s = 0; s < kSymbols; ++s) {
      if (lengths[s] != length) continue;
      const unsigned inverted = ~code & ((1u << length) - 1u);
      unsigned reversed = 0;
      for (unsigned bit = 0; bit < length; ++bit) reversed |= ((inverted >> bit) & 1u) << (length - 1 - bit);
      codes[s] = StreamCode{static_cast<uint16_t>(reversed), static_cast<uint8_t>(length)};
      ++code;
    }
    code <<= 1;
  }
  return codes;
}

inline constexpr std::array<StreamCode, kLengthSymbols> kLengthCodes =
    BuildStreamCodes<kLengthSymbols>(kLengthCodeRuns);
inline constexpr std::array<StreamCode, kDistanceSymbols> kDistanceCodes =
    BuildStreamCodes<kDistanceSymbols>(kDistanceCodeRuns);
inline constexpr std::array<StreamCode, kLiteralSymbols> kLiteralCodes =
    BuildStreamCodes<kLiteralSymbols>(kLiteralCodeRuns);

inline constexpr unsigned kMaxLengthCodeBits = 7;
inline constexpr unsigned kMaxDistanceCodeBits = 8;
inline constexpr unsigned kMaxLiteralCodeBits = 13;

// Spot checks against the format's published codes: the length 3 is sent as "11", the length 2
// as "101", a distance symbol 0 as "11".
static_assert(kLengthCodes[0].bits == 0x03 && kLengthCodes[0].length == 2);
static_assert(kLengthCodes[1].bits == 0x05 && kLengthCodes[1].length == 3);
static_assert(kDistanceCodes[0].bits == 0x03 && kDistanceCodes[0].length == 2);
static_assert(kLiteralCodes[' '].length == 4);

}  // namespace setup
