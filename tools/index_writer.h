// Writing the index file: room names, maxima, the seven directories, room offsets, master object
// lists and global arrays, as the twelve blocks the interpreter expects, scrambled with the game's
// data key and with its room names masked.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/data_format.h"
#include "tools/block_writer.h"

namespace rktool {

// The sixteen maxima in their stored order, by the names the manifest and dump use.
inline constexpr std::array<const char*, common::kMaximaCount> kMaximaNames = {
    "variables", "unused-2", "bit-variables", "room-objects", "arrays",   "unused-6", "verbs",    "flobjects",
    "inventory", "rooms",    "scripts",       "sounds",       "charsets", "costumes", "objects",  "images"};
enum MaximaIndex : size_t { kRoomsMax = 9, kScriptsMax = 10, kSoundsMax = 11, kCharsetsMax = 12, kCostumesMax = 13,
                            kObjectsMax = 14, kImagesMax = 15 };

// The directories in the order the index holds them, with the maxima field that counts each.
enum class Directory : size_t { Rooms, RoomImages, Scripts, Sounds, Costumes, Charsets, Images };
inline constexpr std::array<const char*, 7> kDirectoryIds = {"DIRR", "DIRI", "DIRS", "DIRN", "DIRC", "DIRF", "DIRM"};
inline constexpr std::array<size_t, 7> kDirectoryMaxima = {kRoomsMax, kRoomsMax, kScriptsMax, kSoundsMax,
                                                           kCostumesMax, kCharsetsMax, kImagesMax};

struct DirectoryEntry {
  uint8_t room = 0;
  int32_t offset = -1;  // within the room's region; -1: absent
  int32_t size = -1;    // -1: taken from the block when loaded
};

struct ArrayEntry {
  uint16_t variable = 0;
  uint16_t upper_a = 0;
  uint16_t upper_b = 0;
  uint16_t kind = 0;
};

// The data key every byte of the game's index, data and speech files is combined with, and the
// mask of the room names; the interpreter learns both from the index file.
struct DataKeys {
  uint8_t data_key = common::kDefaultDataKey;
  uint8_t name_mask = common::kDefaultNameMask;
};

struct IndexContents {
  DataKeys keys;
  std::vector<std::pair<uint8_t, std::string>> room_names;
  std::array<uint16_t, common::kMaximaCount> maxima{};
  std::array<std::vector<DirectoryEntry>, 7> directories;  // by Directory, entry 0 first
  std::vector<uint32_t> room_offsets;                      // DLFL: one per room
  std::vector<uint8_t> object_states;                      // DOBJ: one per global object each
  std::vector<uint8_t> object_owners;
  std::vector<uint8_t> object_rooms;
  std::vector<uint32_t> object_classes;
  std::vector<ArrayEntry> arrays;
};

// The twelve blocks, RNAM first (names masked), not yet scrambled (tests drop, repeat or damage them).
std::vector<Bytes> IndexBlocks(const IndexContents& contents);
// The blocks back to back, scrambled with the data key: the bytes of an index file.
Bytes JoinIndex(const std::vector<Bytes>& blocks, uint8_t data_key = common::kDefaultDataKey);
inline Bytes WriteIndex(const IndexContents& contents) {
  return JoinIndex(IndexBlocks(contents), contents.keys.data_key);
}

}  // namespace rktool
