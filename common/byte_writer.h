// Appending numbers and bytes to a growing buffer, the counterpart of ByteReader for writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace common {

// Owns a vector that only grows at its end; each number goes in as a fixed count of bytes, so a
// value's offset is the size() read just before writing it.
class ByteWriter {
 public:
  std::vector<uint8_t>& bytes() { return bytes_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  size_t size() const { return bytes_.size(); }

  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16LE(uint16_t v) { PutLE(v, 2); }
  void U32LE(uint32_t v) { PutLE(v, 4); }
  void U16BE(uint16_t v) { PutBE(v, 2); }
  void U32BE(uint32_t v) { PutBE(v, 4); }
  void Bytes(std::span<const uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
  void Text(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  void Zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }

  // Overwrites four bytes already written, for lengths known only at the end.
  void PatchU32BE(size_t offset, uint32_t v) {
    // Big-endian: i = 0 takes bits 24 to 31, so 0x00000102 patches as 00 00 01 02; at() throws
    // std::out_of_range when offset + 3 lies past the written bytes instead of growing the buffer.
    for (int i = 0; i < 4; ++i) bytes_.at(offset + i) = static_cast<uint8_t>(v >> (24 - 8 * i));
  }
  void PatchU32LE(size_t offset, uint32_t v) {
    // Little-endian counterpart: 0x00000102 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i) bytes_.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
  }

 private:
  // Only the low count bytes of v go out, lowest first: U16LE(0x1234) appends 34 12.
  void PutLE(uint32_t v, int count) {
    for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  // The same bytes, highest first: U16BE(0x1234) appends 12 34.
  void PutBE(uint32_t v, int count) {
    for (int i = count - 1; i >= 0; --i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }

  std::vector<uint8_t> bytes_;
};

}  // namespace common
