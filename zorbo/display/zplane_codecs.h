// The z-plane strip codec: one byte (8 pixels of one plane) per row, with runs and literal groups,
// stored, OR-ed into a plane, or merged through a second stream of masks. Every access is bounded.
//
// A control byte c with bit 7 set repeats the next byte for c & 127 rows; otherwise the next c
// bytes are used one per row. A count of 0 lasts until the strip's rows are done, and a count
// larger than the rows left is cut to them (as the byte run-length codec cuts its runs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "zorbo/display/strip_codecs.h"

namespace zorbo {

enum class ZPlaneMode : uint8_t { Store, Or };

// Plane bytes of one strip: rows bytes at offset, offset + pitch, ...
struct PlaneColumn {
  std::span<uint8_t> plane;
  size_t offset = 0;
  int32_t rows = 0;
  int32_t pitch = 80;
};

bool ColumnFits(const PlaneColumn& column);

// Decodes one z-plane strip and stores or ORs each row's byte into the plane.
DecodeResult DecodeZPlaneStrip(std::span<const uint8_t> source, const PlaneColumn& column, ZPlaneMode mode);

// Decodes a z-plane strip z and a mask strip m in step, storing (plane & ~m) | (z & m).
DecodeResult DecodeZPlaneStripMerged(std::span<const uint8_t> zplane, std::span<const uint8_t> mask,
                                     const PlaneColumn& column);

}  // namespace zorbo
