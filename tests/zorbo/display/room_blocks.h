// Rooms for tests, built from a short description: the room's data block (RMDA) with its header,
// code, walk boxes, local scripts, palette and transparent colour, and its image block (RMIM).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/game_writer.h"
#include "tools/room_image_writer.h"

namespace room_test {

struct RoomSpec {
  int32_t number = 1;
  int32_t width = 640;
  int32_t height = 480;
  int32_t header_width = -1;  // the width RMHD gives, when it differs from the picture's
  std::string exit_code{};   // assembly text of EXCD; empty: no exit code
  std::string entry_code{};  // of ENCD
  std::map<int32_t, std::string> local_scripts{};  // LSCR blocks by script number (bytes 0..255)
  rktool::Bytes boxes{};       // BOXD payload; empty: no BOXD
  rktool::Bytes box_matrix{};  // BOXM payload
  rktool::Bytes scales{};      // SCAL payload; empty: no SCAL
  std::optional<uint8_t> transparent{};  // TRNS
  bool palettes = true;      // PALS with one palette
  int32_t zplanes = 0;
  std::vector<rktool::PlaneMask> zplane_masks{};  // the z-planes' masks; empty: one pixel set per plane
  bool image = true;         // IM00 in the room image
  bool image_header = true;  // RMIH in the room image
  std::vector<rktool::Bytes> objects{};  // OBCD and OBIM blocks, in this order after the palettes
  int32_t object_count = -1;  // the count RMHD gives; -1: the number of OBCD blocks
  // BOXD and BOXM payloads of box sets 2, 3, ..., after the palettes.
  std::vector<std::pair<rktool::Bytes, rktool::Bytes>> more_box_sets{};
};

// The room's picture: a pattern that differs between neighbouring strips and rows.
rktool::IndexedPicture RoomPicture(int32_t width, int32_t height);
// Palette 0 of every test room: entry i is (i, 255 - i, i / 2).
uint8_t PaletteComponent(int32_t index, int32_t component);

rktool::Bytes RoomData(const RoomSpec& spec);
rktool::Bytes RoomImage(const RoomSpec& spec);

// A game of these rooms, with the global scripts (assembly text by number) stored in the first
// room, 200 variables and room for 63 global scripts.
rktool::GameSource RoomGame(const std::vector<RoomSpec>& rooms, const std::map<int32_t, std::string>& scripts);

}  // namespace room_test
