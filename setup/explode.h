// Explode: our decoder of the implode format that the installer archive's members are packed in.
// It streams: packed bytes come from a read callback, unpacked bytes leave through a write
// callback in order, and memory stays bounded (one dictionary window plus two buffers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace setup {

enum class ExplodeStatus {
  kOk,
  kBadHeader,       // the literal mode is not 0 or 1, or the dictionary size not 4, 5 or 6 bits
  kTruncated,       // the packed bytes ended before the end-of-stream code
  kDistanceTooFar,  // a copy reaches back before the first unpacked byte
  kReadError,       // the read callback reported a failure
  kWriteError,      // the write callback refused the bytes
  kOutputLimit,     // more bytes would come out than the caller allowed
};

// A short English description of a status, for tools and logs.
const char* ExplodeStatusText(ExplodeStatus status);

// Fills the buffer with up to its size of packed bytes and returns the count: 0 at the end of the
// input, nullopt on a read error.
using ExplodeRead = std::function<std::optional<size_t>(std::span<uint8_t> buffer)>;
// Takes the next unpacked bytes; returns false when they could not be written.
using ExplodeWrite = std::function<bool(std::span<const uint8_t> bytes)>;

struct ExplodeResult {
  ExplodeStatus status = ExplodeStatus::kOk;
  uint64_t bytes_written = 0;  // unpacked bytes handed to the write callback
  bool ok() const { return status == ExplodeStatus::kOk; }
};

inline constexpr uint64_t kNoOutputLimit = std::numeric_limits<uint64_t>::max();

// Unpacks one stream. The read callback may be asked for more bytes than the stream holds (it
// reads ahead in blocks), so a caller that shares its input with other data hands out only the
// stream's own bytes. Never writes more than max_output bytes.
ExplodeResult Explode(const ExplodeRead& read, const ExplodeWrite& write,
                      uint64_t max_output = kNoOutputLimit);

// Whole-buffer form: unpacks packed and appends the bytes to out.
ExplodeResult ExplodeBuffer(std::span<const uint8_t> packed, std::vector<uint8_t>& out,
                            uint64_t max_output = kNoOutputLimit);

}  // namespace setup
