// The row run-length decoder.
#include "zorbo/display/row_codec.h"

#include <algorithm>
#include <cstring>

namespace zorbo {

std::optional<RunLengthRow> NextRunLengthRow(std::span<const uint8_t> data, size_t at) {
  // Two count bytes must remain after at; testing at against the size first also keeps data.size()
  // - at from wrapping when at lies past the end.
  if (at > data.size() || data.size() - at < 2) return std::nullopt;
  // The count is little-endian: bytes 0x05 0x01 give 261 code bytes.
  const size_t count = size_t{data[at]} | (size_t{data[at + 1]} << 8);
  at += 2;
  if (count > data.size() - at) return std::nullopt;
  return RunLengthRow{data.subspan(at, count), at + count};
}

void DrawRunLengthRow(std::span<const uint8_t> codes, std::span<uint8_t> target, int32_t start_column,
                      const uint8_t* colours, uint8_t* drawn) {
  // x counts pixels of the whole row; the target holds columns start_column onwards.
  const int64_t end = int64_t{start_column} + static_cast<int64_t>(target.size());
  int64_t x = 0;
  size_t at = 0;
  while (at < codes.size() && x < end) {
    const uint8_t code = codes[at++];
    if ((code & 1) != 0) {
      // A skip only moves x, so the target keeps its pixels there; code 7 skips 3 pixels.
      x += code >> 1;
      continue;
    }
    // Code 0x0A gives n = 3 with bit 1 set: the next byte is drawn 3 times.
    const int64_t count = (code >> 2) + 1;
    const bool repeat = (code & 2) != 0;
    // A repeat needs one more byte and a literal needs count bytes; when they are missing the row
    // ends here.
    if (repeat ? at >= codes.size() : codes.size() - at < static_cast<size_t>(count)) return;
    // The run covers x to x + count - 1, clipped to the visible columns; with start_column 10,
    // width 4 and a run at x = 8 of 5 pixels, first is 10 and last 13, so target[0..2] gets the
    // run's pixels 2 to 4.
    const int64_t first = std::max<int64_t>(x, start_column);
    const int64_t last = std::min<int64_t>(x + count, end);
    if (first < last) {
      // Whole runs and stretches at a time: these rows are the bulk of every image drawn.
      const auto pixels = static_cast<size_t>(last - first);
      const auto i = static_cast<size_t>(first - start_column);
      const uint8_t* from = codes.data() + at + (repeat ? 0 : static_cast<size_t>(first - x));
      if (repeat) {
        std::memset(target.data() + i, colours != nullptr ? colours[*from] : *from, pixels);
      } else if (colours == nullptr) {
        std::memcpy(target.data() + i, from, pixels);
      } else {
        for (size_t k = 0; k < pixels; ++k) target[i + k] = colours[from[k]];
      }
      if (drawn != nullptr) std::memset(drawn + i, 1, pixels);
    }
    // The run's data is passed over whether or not any of it was visible.
    at += repeat ? 1 : static_cast<size_t>(count);
    x += count;
  }
}

}  // namespace zorbo
