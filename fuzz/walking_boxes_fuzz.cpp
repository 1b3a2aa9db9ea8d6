// Fuzzes a room's walk boxes from hostile box data and box matrices: every box read, points fitted
// into the boxes, routes through the matrix and whole walk paths between points. A fatal error is
// an expected end; the paths must stay bounded whatever the matrix says.
//
// Input: two points (x, y as signed 16-bit values each), the length of the BOXD payload (16 bits),
// then the BOXD payload and the BOXM payload.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/byte_reader.h"
#include "zorbo/actors/walk_boxes.h"
#include "zorbo/shell/errors.h"

namespace {

std::vector<uint8_t> Block(const char* id, std::span<const uint8_t> payload) {
  const auto length = static_cast<uint32_t>(payload.size() + 8);
  std::vector<uint8_t> block(id, id + 4);
  for (int shift = 24; shift >= 0; shift -= 8) block.push_back(static_cast<uint8_t>(length >> shift));
  block.insert(block.end(), payload.begin(), payload.end());
  return block;
}

void UseTheBoxes(const zorbo::WalkBoxes& boxes, zorbo::BoxPoint from, zorbo::BoxPoint to) {
  for (int32_t box = 0; box < boxes.count(); ++box) {
    boxes.Corners(box);
    boxes.Scale(box);
    boxes.Contains(box, from);
    boxes.NextBox(box, boxes.count() - 1 - box);
  }
  const zorbo::BoxPlacement start = boxes.Adjust(from, false);
  const zorbo::BoxPlacement end = boxes.Adjust(to, true);
  const zorbo::WalkPath path = boxes.PlanPath({start.x, start.y}, start.box, {end.x, end.y}, end.box, false);
  if (path.points.size() > static_cast<size_t>(boxes.count()) + 1) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  common::ByteReader reader(data, size);
  const zorbo::BoxPoint from{reader.S16LE(), reader.S16LE()};
  const zorbo::BoxPoint to{reader.S16LE(), reader.S16LE()};
  const size_t split = reader.U16LE();
  if (reader.failed()) return 0;
  const std::span<const uint8_t> rest = reader.Bytes(reader.remaining());
  const size_t cut = split < rest.size() ? split : rest.size();
  const std::vector<uint8_t> box_data = Block("BOXD", rest.first(cut));
  const std::vector<uint8_t> box_matrix = Block("BOXM", rest.subspan(cut));
  try {
    UseTheBoxes(zorbo::WalkBoxes(box_data, box_matrix), from, to);
  } catch (const zorbo::FatalError&) {
  }
  return 0;
}
