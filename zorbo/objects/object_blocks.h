// Reading the blocks of an object from outside data: its code block (OBCD with CDHD, VERB and
// OBNA) and its image block (OBIM with IMHD and one image per state), inside a room, a flobject
// or an inventory glob. Every read is bounded by the block it lies in.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/data_format.h"

namespace zorbo {

struct Engine;

inline constexpr common::BlockId kIdObjectCode = common::MakeBlockId("OBCD");
inline constexpr common::BlockId kIdObjectImage = common::MakeBlockId("OBIM");
inline constexpr common::BlockId kIdCodeHeader = common::MakeBlockId("CDHD");
inline constexpr common::BlockId kIdImageHeader = common::MakeBlockId("IMHD");
inline constexpr common::BlockId kIdVerbTable = common::MakeBlockId("VERB");
inline constexpr common::BlockId kIdObjectName = common::MakeBlockId("OBNA");
inline constexpr common::BlockId kIdFlobject = common::MakeBlockId("FLOB");

// A glob's bytes: as many as its block's length says, never more than its heap block holds;
// empty when the glob is absent.
std::span<const uint8_t> GlobBytes(Engine& engine, int32_t type, int32_t number);

// The whole block (header included) that starts at offset; empty when it does not lie wholly
// inside the bytes or is shorter than its header.
std::span<const uint8_t> BlockAt(std::span<const uint8_t> bytes, size_t offset);

// The child of a block (header included) with this ID; empty when absent.
std::span<const uint8_t> ChildBlock(std::span<const uint8_t> block, common::BlockId id);

// The fields of a code header, pixel values as stored.
struct CodeHeader {
  int32_t number = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t flags = 0;
  uint8_t parent = 0;
  uint8_t direction = 0;
};

// The CDHD of an OBCD block; nothing when it is missing or too short.
std::optional<CodeHeader> ReadCodeHeader(std::span<const uint8_t> code_block);

struct ImageHeader {
  int32_t number = 0;
  uint8_t flags = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::span<const uint8_t> hotspots;  // x then y, signed 16 bits each, one pair per state
};

// The IMHD of an OBIM block; nothing when it is missing or too short.
std::optional<ImageHeader> ReadImageHeader(std::span<const uint8_t> image_block);

// The hotspot used for a state: entry state - 1, entry 0 for state 0. A header too short to hold
// that entry gives (0, 0): the object's corner.
void HotspotFor(const ImageHeader& header, int32_t state, int32_t& x, int32_t& y);

// The image block of a state in an OBIM: "IM0" and the state as one hexadecimal digit.
std::span<const uint8_t> StateImage(std::span<const uint8_t> image_block, int32_t state);

// The offset, counted from the start of the code block, of the script for the verb: the entry of
// that verb or the default entry (255), whichever the VERB list gives first; 0 when the list ends
// first. Fatal "No verb block in object %d" when the block has no VERB.
int32_t VerbEntryOffset(std::span<const uint8_t> code_block, int32_t object, int32_t verb);

// The OBNA text of a code block; nothing when it has no name.
std::optional<std::string> ObjectNameText(std::span<const uint8_t> code_block);

}  // namespace zorbo
