// Constants of the game data format that the interpreter and the authoring kit share: block ID
// helpers, the layout of the index file, and how a reader learns the data key and the room-name
// mask of a game from its index file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace common {

// Every byte of the index, data and speech files is stored combined by exclusive-or with a one-byte
// data key, and the room names inside the index file's RNAM block are, in addition, combined with a
// one-byte name mask. Each game chooses its own pair; readers learn it from the index file (below).
// The authoring kit writes this pair unless it is told another.
inline constexpr uint8_t kDefaultDataKey = 0x69;
inline constexpr uint8_t kDefaultNameMask = 0xFF;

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

// The key under which the first four bytes read as the block ID id, if there is one.
inline std::optional<uint8_t> KeyThatReads(std::span<const uint8_t> bytes, std::string_view id) {
  if (bytes.size() < 4 || id.size() < 4) return std::nullopt;
  const auto key = static_cast<uint8_t>(bytes[0] ^ static_cast<uint8_t>(id[0]));
  for (size_t i = 1; i < 4; ++i) {
    if ((bytes[i] ^ key) != static_cast<uint8_t>(id[i])) return std::nullopt;
  }
  return key;
}

// An index file begins with its RNAM block, so its first four bytes give away the data key.
inline std::optional<uint8_t> DataKeyOfIndex(std::span<const uint8_t> index) { return KeyThatReads(index, "RNAM"); }

// The name mask of an RNAM payload (data key removed). A name has at most eight characters and
// the writer fills the rest of its 9-byte field with NULs, so the ninth byte of every field is a
// NUL combined with the mask: the mask itself. Fields that disagree mean the names do not decode
// with any one mask. A list without names has no mask to learn and reads as mask 0.
inline std::optional<uint8_t> NameMaskOfRoomNames(std::span<const uint8_t> payload) {
  std::optional<uint8_t> mask;
  for (size_t at = 0; at + kRoomNameEntrySize <= payload.size() && payload[at] != 0; at += kRoomNameEntrySize) {
    const uint8_t ninth = payload[at + kRoomNameEntrySize - 1];
    if (mask && *mask != ninth) return std::nullopt;
    mask = ninth;
  }
  return mask.value_or(0);
}

}  // namespace common
