// Implode: our encoder of the implode format (the code tables are in setup/implode_codes.h).
//
// Matches are found with hash chains over three-byte prefixes, limited to the dictionary window;
// a separate table of the last place of every byte pair finds the two-byte matches, which the
// format allows only within 256 bytes. A match is used only when its code is shorter than the
// literals it replaces, and one step of lazy matching lets a longer match that starts one byte
// later win over the current one.
#include "tools/implode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace rktool {
namespace {

using setup::kDistanceCodes;
using setup::kLengthBase;
using setup::kLengthCodes;
using setup::kLengthExtraBits;
using setup::kLiteralCodes;
using setup::kMaxMatchLength;
using setup::StreamCode;

constexpr size_t kNoPosition = std::numeric_limits<size_t>::max();
// The hash tables grow with the input up to this many bits, so small members stay cheap.
constexpr unsigned kMaxHashBits = 15;
constexpr unsigned kMinHashBits = 8;
constexpr unsigned kMaxPairDistance = 256;  // 64 distance symbols with two low bits each
// A match at least this long is taken at once, without looking one byte further.
constexpr unsigned kLazyLimit = 32;
constexpr unsigned kEndSymbol = 15;

// Length -> the length symbol that covers it.
constexpr std::array<uint8_t, setup::kEndOfStreamLength + 1> BuildLengthSymbols() {
  std::array<uint8_t, setup::kEndOfStreamLength + 1> symbols{};
  for (unsigned symbol = 0; symbol < setup::kLengthSymbols; ++symbol) {
    const unsigned first = kLengthBase[symbol];
    for (unsigned length = first; length < first + (1u << kLengthExtraBits[symbol]); ++length) {
      symbols[length] = static_cast<uint8_t>(symbol);
    }
  }
  return symbols;
}
constexpr auto kLengthSymbolOf = BuildLengthSymbols();
static_assert(kLengthSymbolOf[2] == 1 && kLengthSymbolOf[3] == 0 && kLengthSymbolOf[519] == kEndSymbol);

class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void Put(uint32_t bits, unsigned count) {
    pending_ |= uint64_t{bits} << pending_count_;
    pending_count_ += count;
    while (pending_count_ >= 8) {
      out_.push_back(static_cast<uint8_t>(pending_));
      pending_ >>= 8;
      pending_count_ -= 8;
    }
  }
  void Put(StreamCode code) { Put(code.bits, code.length); }
  // Pads the last byte with zero bits.
  void Finish() {
    if (pending_count_ != 0) out_.push_back(static_cast<uint8_t>(pending_));
    pending_ = 0;
    pending_count_ = 0;
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t pending_ = 0;
  unsigned pending_count_ = 0;
};

struct Match {
  unsigned length = 0;
  size_t distance = 0;
};

class MatchFinder {
 public:
  MatchFinder(std::span<const uint8_t> input, unsigned dictionary_size, unsigned max_chain)
      : input_(input), dictionary_size_(dictionary_size), max_chain_(max_chain),
        hash_bits_(std::clamp<unsigned>(static_cast<unsigned>(std::bit_width(input.size())), kMinHashBits, kMaxHashBits)),
        head_(size_t{1} << hash_bits_, kNoPosition),
        previous_(std::min<size_t>(setup::kMaxDictionarySize, std::bit_ceil(input.size() + 1)), kNoPosition),
        last_pair_(size_t{1} << hash_bits_, kNoPosition) {}

  // Puts every position before end into the tables.
  void InsertUntil(size_t end) {
    for (; inserted_ < end; ++inserted_) Insert(inserted_);
  }

  // The longest earlier match for the bytes at position (every position before it inserted).
  Match Find(size_t position) const {
    const size_t remaining = input_.size() - position;
    const unsigned limit = static_cast<unsigned>(std::min<size_t>(kMaxMatchLength, remaining));
    Match best;
    if (remaining >= 3) {
      size_t candidate = head_[Hash(position)];
      for (unsigned tries = 0; candidate != kNoPosition && tries < max_chain_; ++tries) {
        const size_t distance = position - candidate;
        if (distance > dictionary_size_) break;
        const unsigned length = MatchLength(candidate, position, limit, best.length);
        if (length >= 3 && length > best.length) {
          best = Match{length, distance};
          if (length == limit) break;
        }
        const size_t next = previous_[candidate & (previous_.size() - 1)];
        if (next == kNoPosition || next >= candidate) break;
        candidate = next;
      }
    }
    if (best.length < 3 && remaining >= 2) {
      // The pair table is hashed too, so the bytes are compared before the match is taken.
      const size_t candidate = last_pair_[PairHash(position)];
      if (candidate != kNoPosition && position - candidate <= kMaxPairDistance &&
          input_[candidate] == input_[position] && input_[candidate + 1] == input_[position + 1]) {
        best = Match{2, position - candidate};
      }
    }
    return best;
  }

 private:
  void Insert(size_t position) {
    if (position + 3 <= input_.size()) {
      const uint32_t hash = Hash(position);
      previous_[position & (previous_.size() - 1)] = head_[hash];
      head_[hash] = position;
    }
    if (position + 2 <= input_.size()) last_pair_[PairHash(position)] = position;
  }

  uint32_t Hash(size_t position) const {
    const uint32_t bytes = input_[position] | (uint32_t{input_[position + 1]} << 8) |
                           (uint32_t{input_[position + 2]} << 16);
    return (bytes * 2654435761u) >> (32 - hash_bits_);
  }
  uint32_t PairHash(size_t position) const {
    const uint32_t bytes = input_[position] | (uint32_t{input_[position + 1]} << 8);
    return (bytes * 2246822519u) >> (32 - hash_bits_);
  }

  // Length of the common run at the two positions, up to limit; 0 when it cannot beat `beat`.
  unsigned MatchLength(size_t earlier, size_t position, unsigned limit, unsigned beat) const {
    const uint8_t* a = input_.data() + earlier;
    const uint8_t* b = input_.data() + position;
    if (beat >= limit || a[beat] != b[beat]) return 0;
    unsigned length = 0;
    while (length + 8 <= limit) {
      uint64_t x = 0;
      uint64_t y = 0;
      std::memcpy(&x, a + length, 8);
      std::memcpy(&y, b + length, 8);
      if (x != y) {
        if constexpr (std::endian::native == std::endian::little) {
          return length + static_cast<unsigned>(std::countr_zero(x ^ y)) / 8;
        }
        break;
      }
      length += 8;
    }
    while (length < limit && a[length] == b[length]) ++length;
    return length;
  }

  std::span<const uint8_t> input_;
  unsigned dictionary_size_;
  unsigned max_chain_;
  unsigned hash_bits_;
  std::vector<size_t> head_;
  std::vector<size_t> previous_;
  std::vector<size_t> last_pair_;
  size_t inserted_ = 0;
};

class Encoder {
 public:
  Encoder(std::span<const uint8_t> input, const ImplodeOptions& options, std::vector<uint8_t>& out)
      : input_(input), ascii_(options.literal_mode == setup::LiteralMode::kAscii),
        dictionary_bits_(static_cast<unsigned>(std::countr_zero(options.dictionary_size)) - 6),
        finder_(input, options.dictionary_size, std::max(1u, options.max_chain)), bits_(out) {}

  void Run() {
    bits_.Put(ascii_ ? 1 : 0, 8);
    bits_.Put(dictionary_bits_, 8);
    size_t position = 0;
    while (position < input_.size()) {
      finder_.InsertUntil(position);
      const Match match = Find(position);
      if (!Pays(match, position)) {
        PutLiteral(input_[position++]);
        continue;
      }
      if (match.length < kLazyLimit && position + 1 < input_.size()) {
        finder_.InsertUntil(position + 1);
        const Match next = Find(position + 1);
        if (next.length > match.length && Pays(next, position + 1)) {
          PutLiteral(input_[position++]);
          cached_ = next;
          cached_at_ = position;
          continue;
        }
      }
      PutMatch(match);
      position += match.length;
    }
    PutEnd();
    bits_.Finish();
  }

 private:
  Match Find(size_t position) {
    if (cached_at_ == position) return cached_;
    return finder_.Find(position);
  }

  unsigned LiteralBits(uint8_t byte) const { return ascii_ ? 1u + kLiteralCodes[byte].length : 9u; }

  unsigned MatchBits(const Match& match) const {
    const unsigned symbol = kLengthSymbolOf[match.length];
    const unsigned low_bits = LowBits(match.length);
    const size_t distance_symbol = (match.distance - 1) >> low_bits;
    return 1u + kLengthCodes[symbol].length + kLengthExtraBits[symbol] +
           kDistanceCodes[distance_symbol].length + low_bits;
  }

  // True when the match is shorter to send than the literals it covers.
  bool Pays(const Match& match, size_t position) const {
    if (match.length < setup::kMinMatchLength) return false;
    const unsigned match_bits = MatchBits(match);
    // A match costs at most 30 bits, so only its first few bytes need adding up.
    unsigned literal_bits = 0;
    for (unsigned i = 0; i < match.length && literal_bits <= match_bits; ++i) {
      literal_bits += LiteralBits(input_[position + i]);
    }
    return match_bits < literal_bits;
  }

  unsigned LowBits(unsigned length) const { return length == 2 ? 2 : dictionary_bits_; }

  void PutLiteral(uint8_t byte) {
    if (ascii_) {
      const StreamCode code = kLiteralCodes[byte];
      bits_.Put(static_cast<uint32_t>(code.bits) << 1, 1u + code.length);
    } else {
      bits_.Put(static_cast<uint32_t>(byte) << 1, 9);
    }
  }

  void PutLength(unsigned length) {
    const unsigned symbol = kLengthSymbolOf[length];
    bits_.Put(1, 1);
    bits_.Put(kLengthCodes[symbol]);
    bits_.Put(length - kLengthBase[symbol], kLengthExtraBits[symbol]);
  }

  void PutMatch(const Match& match) {
    PutLength(match.length);
    const unsigned low_bits = LowBits(match.length);
    const size_t distance = match.distance - 1;
    bits_.Put(kDistanceCodes[distance >> low_bits]);
    bits_.Put(static_cast<uint32_t>(distance & ((size_t{1} << low_bits) - 1)), low_bits);
  }

  void PutEnd() { PutLength(setup::kEndOfStreamLength); }

  std::span<const uint8_t> input_;
  bool ascii_;
  unsigned dictionary_bits_;
  MatchFinder finder_;
  BitWriter bits_;
  Match cached_;
  size_t cached_at_ = kNoPosition;
};

}  // namespace

bool IsValidDictionarySize(unsigned size) { return size == 1024 || size == 2048 || size == 4096; }

std::vector<uint8_t> Implode(std::span<const uint8_t> input, const ImplodeOptions& options) {
  if (!IsValidDictionarySize(options.dictionary_size)) {
    throw std::invalid_argument("the dictionary size must be 1024, 2048 or 4096");
  }
  std::vector<uint8_t> out;
  out.reserve(input.size() / 2 + 16);
  Encoder(input, options, out).Run();
  return out;
}

}  // namespace rktool
