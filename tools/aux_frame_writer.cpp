// Writing aux frames. Codes of a row: c with bit 0 set skips c >> 1 pixels (up to 127); otherwise
// (c >> 2) + 1 pixels (up to 64) are painted with the next byte (bit 1 set) or copied from the
// background (bit 1 clear). Pixels left alone at the end of a row are not written.
#include "tools/aux_frame_writer.h"

#include <algorithm>
#include <stdexcept>

namespace rktool {
namespace {

constexpr int kLongestSkip = 127;
constexpr int kLongestRun = 64;

void Le16(Bytes& out, int value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void AppendArea(Bytes& out, const AuxArea& area) {
  for (const int value : {area.x1, area.y1, area.x2, area.y2}) Le16(out, value);
}

Bytes EncodeRow(const int16_t* row, size_t width) {
  // The row ends after its last painted or restored pixel.
  size_t end = width;
  while (end > 0 && row[end - 1] == kAuxKeep) --end;
  Bytes codes;
  for (size_t x = 0; x < end;) {
    const int16_t pixel = row[x];
    size_t run = 1;
    const size_t longest = pixel == kAuxKeep ? kLongestSkip : kLongestRun;
    while (x + run < end && run < longest && row[x + run] == pixel) ++run;
    if (pixel == kAuxKeep) {
      codes.push_back(static_cast<uint8_t>(run << 1 | 1));
    } else if (pixel == kAuxRestore) {
      codes.push_back(static_cast<uint8_t>((run - 1) << 2));
    } else {
      codes.push_back(static_cast<uint8_t>((run - 1) << 2 | 2));
      codes.push_back(static_cast<uint8_t>(pixel));
    }
    x += run;
  }
  return codes;
}

}  // namespace

Bytes EncodeAuxRows(const AuxFrameSpec& frame) {
  if (frame.pixels.size() != size_t{frame.width} * frame.height) {
    throw std::invalid_argument("aux frame: the pixels are not width x height");
  }
  Bytes rows;
  for (size_t y = 0; y < frame.height; ++y) {
    const Bytes codes = EncodeRow(frame.pixels.data() + y * frame.width, frame.width);
    Le16(rows, static_cast<int>(codes.size()));
    Append(rows, codes);
  }
  return rows;
}

Bytes BuildAuxFrame(const AuxFrameSpec& frame) {
  std::vector<Bytes> children;
  if (frame.picture) {
    Bytes picture;
    for (const int value : {1, int{frame.x_offset}, int{frame.y_offset}, int{frame.width}, int{frame.height}}) {
      Le16(picture, value);
    }
    Append(picture, EncodeAuxRows(frame));
    children.push_back(MakeBlock("AXFD", picture));
  }
  if (!frame.changed.empty()) {
    Bytes changed;
    Le16(changed, static_cast<int>(frame.changed.size()));
    for (const AuxArea& area : frame.changed) AppendArea(changed, area);
    children.push_back(MakeBlock("AXUR", changed));
    if (frame.erase) {
      Bytes erase;
      AppendArea(erase, *frame.erase);
      children.push_back(MakeBlock("AXER", erase));
    }
  }
  return MakeContainer("AUXD", children);
}

Bytes BuildAuxFrames(const std::vector<AuxFrameSpec>& frames) {
  std::vector<Bytes> blocks;
  blocks.reserve(frames.size());
  for (const AuxFrameSpec& frame : frames) blocks.push_back(BuildAuxFrame(frame));
  const Bytes wrap = MakeWrapGroup(blocks);
  return MakeBlock("AKAX", wrap);
}

}  // namespace rktool
