// Building the blocks of a room object: its code block (OBCD: the CDHD header, the VERB table and
// scripts, the OBNA name) and its image block (OBIM: the IMHD header with one hotspot per state,
// then an IM0x block with the strips of each state's picture).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/block_writer.h"
#include "tools/room_image_writer.h"

namespace rktool {

struct ObjectCodeSpec {
  int32_t number = 0;
  int32_t x = 0;       // the box in room pixels; the interpreter keeps them in 8-pixel units
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t parent_state = 0;  // the header's flags byte
  uint8_t parent = 0;
  uint8_t direction = 0;     // low two bits: the direction an actor takes when walking to it
  Bytes verbs{};             // a whole VERB block; empty: an empty verb table
  std::string name{};        // empty: no OBNA block
};

// Throws std::invalid_argument for numbers that do not fit their fields.
Bytes BuildObjectCode(const ObjectCodeSpec& spec);

struct ObjectImageSpec {
  int32_t number = 0;
  int32_t width = 0;   // in pixels, as the header records them
  int32_t height = 0;
  bool or_zplanes = false;
  std::vector<std::pair<int16_t, int16_t>> hotspots{};  // one per state from state 1
  std::map<int32_t, IndexedPicture> states{};           // state (0 to 15) -> picture
  std::optional<uint8_t> transparent{};                 // the room's transparent colour
};

// Each state's picture as strips (SMAP). Throws std::invalid_argument for a state outside 0..15
// or a picture whose width is not a multiple of 8.
Bytes BuildObjectImage(const ObjectImageSpec& spec);

}  // namespace rktool
