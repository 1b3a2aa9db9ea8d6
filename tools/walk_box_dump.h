// The walk boxes as `rktool dump` shows them: read back from a room's BOXD and BOXM blocks (by
// the kit's own reader, not the interpreter's), listed as text, and drawn over the room's picture.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "tools/indexed_png.h"
#include "tools/walk_box_writer.h"

namespace rktool {

struct DumpedBox {
  int32_t number = 0;
  std::array<std::array<int32_t, 2>, 4> corners{};
  int32_t zplane = 0;
  int32_t flags = 0;
  int32_t scale = 0;
};

struct DumpedBoxes {
  std::vector<DumpedBox> boxes;  // boxes 1 to count - 1
  std::string damage;            // what was wrong with the block, or empty
};

// From a BOXD payload; boxes that do not fit the payload are left out and reported as damage.
DumpedBoxes ReadDumpedBoxes(std::span<const uint8_t> payload);
// From a BOXM payload: each box's entries from box 0; a list cut short ends the reading.
BoxMatrix ReadDumpedMatrix(std::span<const uint8_t> payload);

// "box 1  (0,300) (639,300) (639,479) (0,479)  z-plane 0  scale 255  rule 1, closed"
std::string DescribeBox(const DumpedBox& box);
// "1: 2-3 via 2, 4 via 4" for each box with entries.
void PrintMatrix(const BoxMatrix& matrix, const std::string& indent, std::ostream& out);

// The room's picture with the boxes tinted, outlined and numbered (as the interpreter's own
// point-in-box test sees them). Palette entries are added for the colours when there is room.
IndexedImage DrawBoxes(const IndexedImage& room, const std::vector<DumpedBox>& boxes);

}  // namespace rktool
