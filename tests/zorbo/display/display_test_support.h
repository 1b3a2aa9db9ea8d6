// Helpers of the display tests: bit streams written out by hand, screen-sized buffers, and
// random pictures made of runs, small steps and literals.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/fatal_message.h"
#include "zorbo/shell/errors.h"

namespace display_test {

// Packs bits given in stream order ('0' and '1'; anything else is ignored) into bytes, the first
// bit into the lowest bit of the first byte.
inline std::vector<uint8_t> BitsInStreamOrder(std::string_view bits) {
  std::vector<uint8_t> bytes;
  int count = 0;
  for (const char c : bits) {
    if (c != '0' && c != '1') continue;
    if (count % 8 == 0) bytes.push_back(0);
    if (c == '1') bytes.back() |= static_cast<uint8_t>(1u << (count % 8));
    ++count;
  }
  return bytes;
}

// A field of n bits, lowest bit first, as a string of stream-order bits.
inline std::string Field(uint32_t value, int bits) {
  std::string text;
  for (int i = 0; i < bits; ++i) text.push_back(((value >> i) & 1) ? '1' : '0');
  return text;
}

inline std::vector<uint8_t> Concat(std::vector<uint8_t> head, const std::vector<uint8_t>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Pixels below 2^bits that mix long runs, steps of -4..+4 and jumps, as room art does.
inline std::vector<uint8_t> RandomArt(std::mt19937& random, size_t count, int bits) {
  const int limit = 1 << bits;
  std::vector<uint8_t> pixels(count);
  int colour = static_cast<int>(random() % static_cast<unsigned>(limit));
  for (size_t i = 0; i < count; ++i) {
    const unsigned choice = random() % 16;
    if (choice < 2) {
      colour = static_cast<int>(random() % static_cast<unsigned>(limit));
    } else if (choice < 6) {
      colour = std::clamp(colour + static_cast<int>(random() % 9) - 4, 0, limit - 1);
    }
    if (choice == 15) {
      const size_t run = std::min<size_t>(random() % 300, count - i - 1);
      for (size_t k = 0; k < run; ++k) pixels[i++] = static_cast<uint8_t>(colour);
    }
    pixels[i] = static_cast<uint8_t>(colour);
  }
  return pixels;
}

using test_support::FatalMessage;

}  // namespace display_test
