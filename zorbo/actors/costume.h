// Reading costume resources (AKOS blocks): the child blocks, the header, the cel table and the
// cel headers. Costumes come from the data file, so every offset is checked against its block.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace zorbo {

struct Engine;

// The payloads of a costume's child blocks; an absent or damaged block is empty.
struct CostumeBlocks {
  std::span<const uint8_t> header;          // AKHD
  std::span<const uint8_t> palette;         // AKPL: one colour per byte
  std::span<const uint8_t> cues;            // AKCH: a 16-bit offset per cue
  std::span<const uint8_t> sequences;       // AKSQ: the layer programs
  std::span<const uint8_t> sequence_map;    // AKSF: (sequence start, AKFO offset, count) records
  std::span<const uint8_t> frame_tables;    // AKFO
  std::span<const uint8_t> cel_offsets;     // AKOF: per cel a 32-bit AKCD offset, a 16-bit AKCI offset
  std::span<const uint8_t> cel_headers;     // AKCI
  std::span<const uint8_t> cel_data;        // AKCD
};

// The cel codecs a costume can use.
enum CelCodec : int32_t {
  kCodecColumnRunLength = 1,
  kCodecBitPacked = 16,
  kCodecRowRunLength = 32,
};

struct CostumeHeader {
  uint16_t flags = 0;      // bit 0: cels are not mirrored when the actor faces left
  uint16_t cue_count = 0;
  uint16_t codec = 0;
};

inline constexpr uint16_t kHeaderNoMirror = 1;

// A cel header: the size and where the cel sits against the actor, and how far it moves it.
struct CelHeader {
  int32_t width = 0;
  int32_t height = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t move_x = 0;
  int32_t move_y = 0;
};

inline constexpr size_t kCelHeaderSize = 12;
inline constexpr size_t kCelOffsetEntrySize = 6;

struct CelRef {
  CelHeader header;
  std::span<const uint8_t> data;  // from the cel's first byte to the end of AKCD
};

// The children of an AKOS block given with its header.
CostumeBlocks FindCostumeBlocks(std::span<const uint8_t> costume);
CostumeHeader ReadCostumeHeader(const CostumeBlocks& blocks);
// The cel's header and data; nothing when the cel table does not reach it or its offsets point
// outside their blocks.
std::optional<CelRef> FindCel(const CostumeBlocks& blocks, int32_t cel);

// The costume glob of a number, loaded when absent, as a span cut to its block's length. Fatal
// when it cannot be had or is not a costume.
std::span<const uint8_t> CostumeGlob(Engine& engine, int32_t costume);

}  // namespace zorbo
