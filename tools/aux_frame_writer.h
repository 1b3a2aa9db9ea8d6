// Writing a costume's auxiliary frames: pictures the interpreter paints straight into the room view
// beside the actor, each with the areas it changes and the area to erase later, as the AUXD blocks
// of an AKAX block.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/block_writer.h"

namespace rktool {

// Pixels of an aux frame: a palette index paints, kAuxKeep leaves the room's pixel alone and
// kAuxRestore brings the room's clean background back.
inline constexpr int16_t kAuxKeep = -1;
inline constexpr int16_t kAuxRestore = -2;

// A rectangle relative to the actor's position, all four sides inclusive.
struct AuxArea {
  int16_t x1 = 0;
  int16_t y1 = 0;
  int16_t x2 = 0;
  int16_t y2 = 0;
};

struct AuxFrameSpec {
  int16_t x_offset = 0;  // of the picture's top-left corner from the actor's position
  int16_t y_offset = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<int16_t> pixels;  // width x height, row by row
  bool picture = true;          // false: a frame without its picture (which the interpreter warns of)
  std::vector<AuxArea> changed;
  std::optional<AuxArea> erase;  // written only with changed areas, which the interpreter requires
};

// The rows of a picture in codec 1: per row a 16-bit byte count, then skip, paint and copy codes.
// Throws std::invalid_argument when the pixels are not width x height.
Bytes EncodeAuxRows(const AuxFrameSpec& frame);
// An AUXD block: AXFD (codec 1), and AXUR and AXER when given.
Bytes BuildAuxFrame(const AuxFrameSpec& frame);
// An AKAX block whose WRAP group numbers the frames from 0.
Bytes BuildAuxFrames(const std::vector<AuxFrameSpec>& frames);

}  // namespace rktool
