// The costume writer and the cel encoders.
#include "tools/costume_writer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "common/byte_writer.h"

namespace rktool {
namespace {

// A cue record's layer mask has one bit per layer, layer 0 in the top bit (0x8000) and layer 15 in
// the bottom one, so there are 16 layers.
constexpr int32_t kLayers = 16;
// EncodeBitPackedCel throws for a width or height above this.
constexpr int32_t kLargestBitPackedCel = 255;
// The longest run one length byte carries: the column codec's long form and the bit-packed repeat
// code's 8-bit count both stop here and start a new code for the rest.
constexpr int32_t kLongestRun = 255;
constexpr int32_t kRepeatWorthIt = 14;   // a repeat code (13 bits) beats single-bit codes from here
// Both codes keep the count minus one above two tag bits, so 64 is the most one byte holds: (63 <<
// 2) | 2 = 254.
constexpr int32_t kLongestRowRun = 64;   // repeat and literal codes
// A skip code keeps the count above one tag bit, so 127 is the most one byte holds: (127 << 1) | 1
// = 255.
constexpr int32_t kLongestRowSkip = 127;

// How many low bits of a column codec byte hold the run length, the rest holding the colour: 32
// entries leave 3 run bits and 5 colour bits, 64 leave 2 and 6, any other size 4 and 4.
int32_t RunShift(int32_t palette_size) {
  if (palette_size == 32) return 3;
  if (palette_size == 64) return 2;
  return 4;
}

// Bits from the low end of each byte upwards.
class BitWriter {
 public:
  // Writes the low count bits of value, lowest first, appending a zero byte each time the last one
  // is full; Put(3, 2) then Put(4, 3) writes the bits 1, 1, 0, 0, 1, so the byte becomes 0x13.
  void Put(uint32_t value, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      if (filled_ == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() = static_cast<uint8_t>(bytes_.back() | (1 << filled_));
      filled_ = (filled_ + 1) % 8;
    }
  }
  // Pads the result to at least two bytes, so a cel with no codes still yields two zero bytes; the
  // bytes are moved out, so Take is meant to be called once.
  Bytes Take() {
    while (bytes_.size() < 2) bytes_.push_back(0);
    return std::move(bytes_);
  }

 private:
  Bytes bytes_;
  // Bits already used in the last byte; 0 means the next bit needs a new byte.
  int32_t filled_ = 0;
};

// The fewest bits that can hold value: 0 needs 0, 1 needs 1, 5 needs 3, 255 needs 8.
int32_t BitsFor(int32_t value) {
  int32_t bits = 0;
  while ((1 << bits) <= value) ++bits;
  return bits;
}

// Every encoder indexes pixels as y * width + x, so the vector must hold exactly width x height
// values before any is read.
void CheckSize(const CelPixels& cel) {
  if (cel.width < 0 || cel.height < 0 || cel.pixels.size() != static_cast<size_t>(cel.width) * static_cast<size_t>(cel.height)) {
    throw std::invalid_argument("a cel's pixels do not match its size");
  }
}

// The row run-length codes of one row.
Bytes RowCodes(const uint8_t* row, int32_t width, uint8_t transparent) {
  Bytes codes;
  int32_t x = 0;
  // Counts equal pixels from `from` on, up to 64, the most a repeat code holds; the count always
  // includes the pixel itself.
  const auto same_run = [&](int32_t from) {
    int32_t n = 1;
    while (from + n < width && row[from + n] == row[from] && n < kLongestRowRun) ++n;
    return n;
  };
  while (x < width) {
    // Transparent pixels become a skip code with its low bit 1; a skip that reaches the row's end
    // writes nothing, so trailing transparency costs no bytes. With transparent 0, the row 0 0 7 7
    // 7 gives 0x05, then 0x0A 0x07.
    if (row[x] == transparent) {
      int32_t n = 1;
      while (x + n < width && row[x + n] == transparent && n < kLongestRowSkip) ++n;
      x += n;
      if (x < width) codes.push_back(static_cast<uint8_t>((n << 1) | 1));
      continue;
    }
    const int32_t run = same_run(x);
    // Three or more equal pixels become a repeat code (low bits 10) followed by the colour;
    // shorter runs cost no more as literals.
    if (run >= 3) {
      codes.push_back(static_cast<uint8_t>(((run - 1) << 2) | 2));
      codes.push_back(row[x]);
      x += run;
      continue;
    }
    // A literal code (low bits 00) and its raw pixels gather pixels until a transparent one, the
    // row's end, 64 pixels or the start of a run of three; n is at least 1, since row[x] passed
    // both tests above.
    int32_t n = 0;
    while (x + n < width && n < kLongestRowRun && row[x + n] != transparent && same_run(x + n) < 3) ++n;
    codes.push_back(static_cast<uint8_t>((n - 1) << 2));
    codes.insert(codes.end(), row + x, row + x + n);
    x += n;
  }
  return codes;
}

void AddBlock(std::vector<Bytes>& children, const char* id, const Bytes& payload) {
  children.push_back(MakeBlock(id, payload));
}

}  // namespace

// 256 >> RunShift gives 16, 32 or 64; pixel values must stay below it.
int32_t ColumnCodecColours(int32_t palette_size) { return 256 >> RunShift(palette_size); }

// Walks the cel column by column, each top to bottom, and lets a run carry on from the bottom of
// one column into the top of the next.
Bytes EncodeColumnCel(const CelPixels& cel, int32_t palette_size) {
  CheckSize(cel);
  const int32_t shift = RunShift(palette_size);
  const int32_t longest_short = (1 << shift) - 1;
  Bytes data;
  // A run that fits the run bits is one byte; a longer one is the colour with zero run bits plus a
  // length byte of up to 255, repeated. With 16 entries, 20 pixels of colour 3 give 0x30 20, and
  // 260 give 0x30 255 then 0x35.
  const auto emit = [&](uint8_t colour, int32_t length) {
    while (length > 0) {
      if (length <= longest_short) {
        data.push_back(static_cast<uint8_t>((colour << shift) | length));
        return;
      }
      const int32_t chunk = std::min(length, kLongestRun);
      data.push_back(static_cast<uint8_t>(colour << shift));
      data.push_back(static_cast<uint8_t>(chunk));
      length -= chunk;
    }
  };
  int32_t run = 0;
  uint8_t colour = 0;
  for (int32_t x = 0; x < cel.width; ++x) {
    for (int32_t y = 0; y < cel.height; ++y) {
      const uint8_t value = cel.pixels[static_cast<size_t>(y) * static_cast<size_t>(cel.width) + static_cast<size_t>(x)];
      if (value >= ColumnCodecColours(palette_size)) {
        throw std::invalid_argument("colour " + std::to_string(value) + " does not fit a palette of " +
                                    std::to_string(palette_size) + " entries");
      }
      if (run > 0 && value != colour) {
        emit(colour, run);
        run = 0;
      }
      colour = value;
      ++run;
    }
  }
  // Flushes the last run; an empty cel leaves run at 0 and yields no bytes.
  emit(colour, run);
  return data;
}

Bytes EncodeBitPackedCel(const CelPixels& cel) {
  CheckSize(cel);
  if (cel.width > kLargestBitPackedCel || cel.height > kLargestBitPackedCel) {
    throw std::invalid_argument("a bit-packed cel is at most 255 x 255 pixels");
  }
  const std::vector<uint8_t>& pixels = cel.pixels;
  // Literals are as wide as the highest pixel needs, so every pixel value fits one.
  const uint8_t highest = pixels.empty() ? 0 : *std::max_element(pixels.begin(), pixels.end());
  const int32_t bits = BitsFor(highest);
  uint8_t colour = pixels.empty() ? 0 : pixels[0];
  // The data begins with the literal width and the first pixel; each later pixel then costs one
  // code in the bit stream.
  Bytes data = {static_cast<uint8_t>(bits), colour};
  BitWriter stream;
  const auto count = static_cast<int64_t>(pixels.size());
  // i is the pixel whose colour is current; each pass encodes pixel i + 1 onwards.
  for (int64_t i = 0; i + 1 < count;) {
    const uint8_t next = pixels[static_cast<size_t>(i + 1)];
    if (next == colour) {
      int64_t run = 1;
      while (i + run + 1 < count && pixels[static_cast<size_t>(i + run + 1)] == colour && run < kLongestRun) ++run;
      // The repeat code is 11, then 100 in the delta field, then the 8-bit count: delta value 4
      // stands for a difference of 0, which the delta code never needs because equal pixels take
      // this branch. Shorter runs give a single 0 bit and are counted again from the next pixel.
      if (run >= kRepeatWorthIt) {
        stream.Put(3, 2);
        stream.Put(4, 3);
        stream.Put(static_cast<uint32_t>(run), 8);
        i += run;
        continue;
      }
      stream.Put(0, 1);
      ++i;
      continue;
    }
    // The difference wraps to a signed byte: colour 3 to 1 gives -2, stored as 2 in the 3-bit
    // field; colour 250 to 2 gives 8, out of range, so a literal (bits 1, 0, then the value) is
    // written.
    const int32_t difference = static_cast<int8_t>(static_cast<uint8_t>(next - colour));
    if (difference >= -4 && difference <= 3) {
      stream.Put(3, 2);
      stream.Put(static_cast<uint32_t>(difference + 4), 3);
    } else {
      stream.Put(1, 2);
      stream.Put(next, bits);
    }
    colour = next;
    ++i;
  }
  const Bytes bytes = stream.Take();
  data.insert(data.end(), bytes.begin(), bytes.end());
  return data;
}

// Each row is a 16-bit little-endian byte count followed by its codes; a wholly transparent row
// has count 0.
Bytes EncodeRowRunLengthCel(const CelPixels& cel, uint8_t transparent) {
  CheckSize(cel);
  common::ByteWriter data;
  for (int32_t y = 0; y < cel.height; ++y) {
    const Bytes codes = RowCodes(cel.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(cel.width),
                                 cel.width, transparent);
    data.U16LE(static_cast<uint16_t>(codes.size()));
    data.Bytes(codes);
  }
  return data.bytes();
}

Bytes BuildCostume(const CostumeSource& costume) {
  if (costume.palette.empty() || costume.palette.size() > 64) {
    throw std::invalid_argument("a costume palette has 1 to 64 entries, not " + std::to_string(costume.palette.size()));
  }
  // The cue table has a slot for every number up to the highest cue, and numbers with no cue keep
  // offset 0; the map is sorted, so begin() holds the lowest number.
  const int32_t cue_count = costume.cues.empty() ? 0 : costume.cues.rbegin()->first + 1;
  if (!costume.cues.empty() && (costume.cues.begin()->first < 0 || cue_count > 65535)) {
    throw std::invalid_argument("cue numbers lie in 0 to 65534");
  }
  // Ten bytes: 0, the flags, the cue count, 0, the codec.
  common::ByteWriter header;
  header.U16LE(0);
  header.U16LE(costume.flags);
  header.U16LE(static_cast<uint16_t>(cue_count));
  header.U16LE(0);
  header.U16LE(costume.codec);

  // The cue table, then the records it points to, offsets counted from the block's data.
  common::ByteWriter records;
  std::vector<uint16_t> offsets(static_cast<size_t>(cue_count), 0);
  const size_t table_bytes = 2 * static_cast<size_t>(cue_count);
  for (const auto& [cue, layers] : costume.cues) {
    // Offsets count from the start of the AKCH payload, past the table: with cues 0 and 2 the
    // table takes 6 bytes, so cue 0's record sits at 6.
    const size_t offset = table_bytes + records.bytes().size();
    if (offset > 0xFFFF) throw std::invalid_argument("the cue table outgrows its 16-bit offsets");
    offsets[static_cast<size_t>(cue)] = static_cast<uint16_t>(offset);
    uint16_t mask = 0;
    for (int32_t layer = 0; layer < kLayers; ++layer) {
      // Layer 0 sets 0x8000 and layer 15 sets 0x0001; the entries below follow the same order, so
      // the n-th set bit from the top matches the n-th entry.
      if (layers.layers[static_cast<size_t>(layer)]) mask = static_cast<uint16_t>(mask | (0x8000u >> layer));
    }
    records.U16LE(mask);
    for (const auto& layer : layers.layers) {
      if (!layer) continue;
      records.U8(layer->command);
      // Commands 1, 4 and 5 name no sequence and take one byte; the others add the start and
      // length, five bytes in all.
      if (layer->command == 1 || layer->command == 4 || layer->command == 5) continue;
      records.U16LE(layer->start);
      records.U16LE(layer->length);
    }
  }
  common::ByteWriter cue_table;
  for (const uint16_t offset : offsets) cue_table.U16LE(offset);
  cue_table.Bytes(records.bytes());

  common::ByteWriter cel_offsets;
  common::ByteWriter cel_headers;
  Bytes cel_data;
  // Each cel adds a 6-byte AKOF entry (its AKCD data offset as 32 bits, its AKCI header offset as
  // 16 bits) and a 12-byte AKCI header; negative positions are stored as their 16-bit two's
  // complement.
  for (const CostumeCel& cel : costume.cels) {
    // The check runs before the offset is written, so the last header may start at up to 0xFFFF.
    if (cel_headers.bytes().size() > 0xFFFF) throw std::invalid_argument("too many cels for 16-bit header offsets");
    cel_offsets.U32LE(static_cast<uint32_t>(cel_data.size()));
    cel_offsets.U16LE(static_cast<uint16_t>(cel_headers.bytes().size()));
    cel_headers.U16LE(static_cast<uint16_t>(cel.width));
    cel_headers.U16LE(static_cast<uint16_t>(cel.height));
    cel_headers.U16LE(static_cast<uint16_t>(cel.x));
    cel_headers.U16LE(static_cast<uint16_t>(cel.y));
    cel_headers.U16LE(static_cast<uint16_t>(cel.move_x));
    cel_headers.U16LE(static_cast<uint16_t>(cel.move_y));
    cel_data.insert(cel_data.end(), cel.data.begin(), cel.data.end());
  }

  std::vector<Bytes> children;
  AddBlock(children, "AKHD", header.bytes());
  AddBlock(children, "AKPL", costume.palette);
  AddBlock(children, "AKCH", cue_table.bytes());
  AddBlock(children, "AKSQ", costume.sequences);
  if (!costume.sequence_map.empty()) {
    common::ByteWriter map;
    for (const SequenceFrames& entry : costume.sequence_map) {
      map.U16LE(entry.start);
      map.U16LE(entry.offset);
      map.U16LE(entry.count);
    }
    AddBlock(children, "AKSF", map.bytes());
  }
  if (!costume.frame_tables.empty()) {
    common::ByteWriter tables;
    for (const uint16_t entry : costume.frame_tables) tables.U16LE(entry);
    AddBlock(children, "AKFO", tables.bytes());
  }
  AddBlock(children, "AKOF", cel_offsets.bytes());
  AddBlock(children, "AKCI", cel_headers.bytes());
  AddBlock(children, "AKCD", cel_data);
  // aux_frames is already a whole AKAX block and goes in as it is, last.
  if (!costume.aux_frames.empty()) children.push_back(costume.aux_frames);
  return MakeContainer("AKOS", children);
}

}  // namespace rktool
