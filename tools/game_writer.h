// Building a game's index and data files from its rooms and their resources. The data file holds
// one LFLF block per room; the room's region starts at that block's payload, and each glob lies in
// it at its directory offset. A sound is stored as a SOUN block around its sound block.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/block_writer.h"
#include "tools/index_writer.h"

namespace rktool {

struct ResourceSource {
  Directory directory = Directory::Scripts;
  int32_t number = 0;  // rooms and room images are numbered by their room
  Bytes block;         // the glob: one whole block (for a sound, the DIGI, TALK or MIDI block)
};

struct RoomSource {
  int32_t number = 0;  // 1 to 255
  std::string name;    // at most 8 characters
  std::vector<ResourceSource> resources;
};

struct ObjectSource {
  int32_t number = 0;
  uint8_t state = 0;
  uint8_t owner = 0;
  uint8_t room = 0;
  uint32_t classes = 0;
};

struct GameSource {
  DataKeys keys;
  std::vector<RoomSource> rooms;
  std::vector<ObjectSource> objects;
  std::vector<ArrayEntry> arrays;
  // Maxima given outright; the others are the highest number used plus one, or the default.
  std::array<std::optional<uint16_t>, common::kMaximaCount> maxima;
};

// Counts the interpreter needs even when the game names none of the things they count.
inline constexpr std::array<uint16_t, common::kMaximaCount> kDefaultMaxima = {
    100, 0, 256, 50, 50, 0, 50, 10, 50, 2, 2, 2, 2, 2, 2, 2};

struct GameFiles {
  Bytes index;  // scrambled
  Bytes data;   // scrambled
  IndexContents contents;
};

// Throws std::invalid_argument naming the problem (a duplicate, a number out of range, a block
// whose ID does not fit its resource type).
GameFiles BuildGameFiles(const GameSource& game);

// The block ID a resource of the directory must have; empty for sounds, whose ID is free.
std::string_view ExpectedBlockId(Directory directory);

}  // namespace rktool
