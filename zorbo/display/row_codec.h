// The row run-length format shared by big charset glyphs, wiz images, costume cels and aux frames:
// rows top to bottom, each a 16-bit little-endian byte count followed by that many code bytes.
// A code c with bit 0 set skips c >> 1 pixels (left as they are); otherwise n = (c >> 2) + 1
// pixels follow, the next byte n times when bit 1 is set, else the next n bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zorbo {

// One row's codes and where the next row begins, or nothing when the row's count runs past the
// data.
struct RunLengthRow {
  std::span<const uint8_t> codes;
  size_t next = 0;
};
std::optional<RunLengthRow> NextRunLengthRow(std::span<const uint8_t> data, size_t at);

// Draws the visible part of one row: the pixels from start_column to start_column + width - 1 go to
// target[0 .. width - 1]; a run that begins left of start_column is split. Every drawn byte v is
// replaced by colours[v] when a colour table (256 entries) is given, and drawn[i] is set to 1 for
// every target[i] written when a flag row as long as the target is given. Codes that run past the
// row's end (a count or literal cut short) end the row; nothing is read or written outside it.
void DrawRunLengthRow(std::span<const uint8_t> codes, std::span<uint8_t> target, int32_t start_column,
                      const uint8_t* colours = nullptr, uint8_t* drawn = nullptr);

}  // namespace zorbo
