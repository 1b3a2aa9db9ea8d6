// Writing costume resources: the encoders of the three cel codecs (they follow the interpreter's
// decoders: the column codec's run byte split by palette size, the bit-packed codec's bit order,
// the row run-length codes), and the AKOS block from a costume's palette, cues, sequences and cels.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "tools/block_writer.h"

namespace rktool {

// A cel's pixels row by row (index y * width + x).
struct CelPixels {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

// The column run-length codec: values are costume palette indexes, 0 transparent, each below
// the limit the palette size sets (32 and 64 entries: 32 and 64, any other size: 16). Throws
// std::invalid_argument for a value beyond it.
Bytes EncodeColumnCel(const CelPixels& cel, int32_t palette_size);
// The largest colour index the column codec stores for a palette size.
int32_t ColumnCodecColours(int32_t palette_size);

// The bit-packed codec: values are screen colours. Cels are at most 255 x 255 (std::invalid_argument
// otherwise).
Bytes EncodeBitPackedCel(const CelPixels& cel);

// The row run-length codec: values are screen colours; pixels of the transparent colour are
// skipped.
Bytes EncodeRowRunLengthCel(const CelPixels& cel, uint8_t transparent);

// One cel of a costume: its header and encoded data.
struct CostumeCel {
  int32_t width = 0;
  int32_t height = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t move_x = 0;
  int32_t move_y = 0;
  Bytes data;
};

// What a cue tells one layer: command 1 turns it off, 4 hides and 5 shows it; any other command
// is the layer mode (2 loop, 3 hold, 6 run, 8 run without drawing) for the sequence at start,
// whose last token lies length bytes further on.
struct CueLayer {
  uint8_t command = 6;
  uint16_t start = 0;
  uint16_t length = 0;
};

struct CostumeCue {
  std::array<std::optional<CueLayer>, 16> layers;
};

// A sequence's frame table for the frame-jump instruction: entries of the frame tables (AKFO)
// from offset (in bytes) on.
struct SequenceFrames {
  uint16_t start = 0;
  uint16_t offset = 0;
  uint16_t count = 0;
};

struct CostumeSource {
  uint16_t flags = 0;     // bit 0: not mirrored when facing left
  uint16_t codec = 1;     // 1, 16 or 32
  Bytes palette;          // AKPL: 1 to 64 screen colours; entry 0 is the transparent one
  std::map<int32_t, CostumeCue> cues;  // by cue number: animation x 4 + direction
  Bytes sequences;        // AKSQ
  std::vector<SequenceFrames> sequence_map;  // AKSF; none when empty
  std::vector<uint16_t> frame_tables;        // AKFO; none when empty
  std::vector<CostumeCel> cels;
  Bytes aux_frames;  // the AKAX block (BuildAuxFrames of tools/aux_frame_writer.h); none when empty
};

// The AKOS block. Throws std::invalid_argument for a palette of no or more than 64 entries, a cue
// number outside 0 to 65534, or data that outgrows the format's 16-bit offsets.
Bytes BuildCostume(const CostumeSource& costume);

}  // namespace rktool
