// Constants of the game data format that the interpreter and the authoring kit share: the
// scrambling key of the index and data files, the room-name mask, and block ID helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace common {

// Every byte of the index, data and speech files is stored combined by exclusive-or with this key.
inline constexpr uint8_t kDataKey = 0x69;
// The room names inside the index file's RNAM block are, in addition, combined with this mask.
inline constexpr uint8_t kNameMask = 0xFF;

// A block is a four-character ID, a big-endian length that counts the whole block, and a payload.
inline constexpr size_t kBlockHeaderSize = 8;

// A block ID as a number whose bytes, most significant first, are the ID's characters in file
// order, so that comparing two numbers compares the IDs as stored.
using BlockId = uint32_t;

constexpr BlockId MakeBlockId(std::string_view text) {
  BlockId id = 0;
  for (size_t i = 0; i < 4; ++i) id = (id << 8) | static_cast<uint8_t>(i < text.size() ? text[i] : ' ');
  return id;
}

inline BlockId ReadBlockId(const uint8_t* bytes) {
  return (BlockId{bytes[0]} << 24) | (BlockId{bytes[1]} << 16) | (BlockId{bytes[2]} << 8) | bytes[3];
}

inline uint32_t ReadBlockLength(const uint8_t* bytes) { return ReadBlockId(bytes + 4); }

// The index file: exactly this many top-level blocks, RNAM first.
inline constexpr int kIndexBlockCount = 12;
// Each RNAM entry: a room number byte and a 9-byte name field (at most 8 characters and a 0).
inline constexpr size_t kRoomNameFieldSize = 9;
inline constexpr size_t kRoomNameEntrySize = 1 + kRoomNameFieldSize;
// The MAXS block holds sixteen 16-bit counts.
inline constexpr size_t kMaximaCount = 16;

}  // namespace common
