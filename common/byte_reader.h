// Bounds-checked reading of bytes from outside: files, resources, scripts. No read ever leaves
// the span it was given; a read past the end sets the error flag and yields zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace common {

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  ByteReader(const uint8_t* data, size_t size) : bytes_(data, size) {}

  size_t size() const { return bytes_.size(); }
  size_t position() const { return pos_; }
  size_t remaining() const { return bytes_.size() - pos_; }
  bool failed() const { return failed_; }
  bool at_end() const { return pos_ == bytes_.size(); }
  std::span<const uint8_t> bytes() const { return bytes_; }

  // Moves to an absolute position; a position past the end fails and leaves the reader at the end.
  bool Seek(size_t position) {
    if (position > bytes_.size()) return Fail();
    pos_ = position;
    return true;
  }
  bool Skip(size_t count) {
    if (count > remaining()) return Fail();
    pos_ += count;
    return true;
  }

  uint8_t U8() { return static_cast<uint8_t>(ReadLE(1)); }
  int8_t S8() { return static_cast<int8_t>(U8()); }
  uint16_t U16LE() { return static_cast<uint16_t>(ReadLE(2)); }
  int16_t S16LE() { return static_cast<int16_t>(U16LE()); }
  uint32_t U32LE() { return static_cast<uint32_t>(ReadLE(4)); }
  int32_t S32LE() { return static_cast<int32_t>(U32LE()); }
  uint16_t U16BE() { return static_cast<uint16_t>(ReadBE(2)); }
  uint32_t U32BE() { return static_cast<uint32_t>(ReadBE(4)); }

  // A sub-span of the next count bytes; empty (and failed) when fewer remain.
  std::span<const uint8_t> Bytes(size_t count) {
    if (count > remaining()) {
      Fail();
      return {};
    }
    auto out = bytes_.subspan(pos_, count);
    pos_ += count;
    return out;
  }
  bool CopyTo(void* destination, size_t count) {
    auto span = Bytes(count);
    if (span.size() != count) return false;
    if (count != 0) std::memcpy(destination, span.data(), count);
    return true;
  }
  // Text up to a 0 byte (consumed) or the end of the data.
  std::string CString() {
    std::string text;
    while (pos_ < bytes_.size()) {
      const uint8_t c = bytes_[pos_++];
      if (c == 0) return text;
      text.push_back(static_cast<char>(c));
    }
    return text;
  }

  uint8_t PeekU8(size_t offset = 0) const {
    return offset < remaining() ? bytes_[pos_ + offset] : 0;
  }

 private:
  bool Fail() {
    failed_ = true;
    pos_ = bytes_.size();
    return false;
  }
  uint64_t ReadLE(size_t count) {
    if (count > remaining()) {
      Fail();
      return 0;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i) value |= uint64_t{bytes_[pos_ + i]} << (8 * i);
    pos_ += count;
    return value;
  }
  uint64_t ReadBE(size_t count) {
    if (count > remaining()) {
      Fail();
      return 0;
    }
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i) value = (value << 8) | bytes_[pos_ + i];
    pos_ += count;
    return value;
  }

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace common
