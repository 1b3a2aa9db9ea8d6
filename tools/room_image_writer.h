// Building a room image (the RMIM block) from an indexed picture and up to three z-plane masks:
// RMIH with the plane count, then IM00 with the strips (SMAP, or one BMAP picture) and ZP01..ZP03.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tools/block_writer.h"

namespace rktool {

// Palette indexes row by row.
struct IndexedPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

// One z-plane: a byte per picture pixel, non-zero where the background lies in front of actors.
using PlaneMask = std::vector<uint8_t>;

struct RoomImageOptions {
  bool bitmap = false;  // one BMAP picture instead of strips (only for rooms 640 pixels wide)
};

// The RMIM block. Throws std::invalid_argument for a width that is not a multiple of 8 within
// 8..2560, a height outside 1..65535, more than three masks, a mask of the wrong size, or a
// z-plane block that outgrows its 16-bit offsets.
Bytes BuildRoomImage(const IndexedPicture& picture, std::span<const PlaneMask> masks = {},
                     const RoomImageOptions& options = {});

// The strips' SMAP block of a picture (each strip encoded with its smallest codec). With a
// transparent colour, a strip holding that colour is encoded with a transparent codec, so that
// those pixels leave what lies under them (object images over the room).
Bytes BuildStripMap(const IndexedPicture& picture, std::optional<uint8_t> transparent = std::nullopt);

// A ZP block from one mask of the picture's size.
Bytes BuildZPlaneBlock(const IndexedPicture& picture, const PlaneMask& mask, int32_t plane);

}  // namespace rktool
