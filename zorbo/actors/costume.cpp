// Reading costume resources.
#include "zorbo/actors/costume.h"

#include <algorithm>

#include "common/byte_reader.h"
#include "common/data_format.h"
#include "zorbo/display/room_strips.h"
#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace {

using common::MakeBlockId;

// The id every loaded costume glob must start with before CostumeGlob hands it out.
constexpr common::BlockId kIdCostume = MakeBlockId("AKOS");

// Gives the payload of the child block FindChildBlock finds for the id, without its header, or an
// empty span when none is found; that empty span is how CostumeBlocks marks an absent block.
std::span<const uint8_t> ChildPayload(std::span<const uint8_t> payload, const char* id) {
  const auto block = FindChildBlock(payload, MakeBlockId(id));
  if (!block) return {};
  return block->subspan(common::kBlockHeaderSize);
}

}  // namespace

CostumeBlocks FindCostumeBlocks(std::span<const uint8_t> costume) {
  if (costume.size() < common::kBlockHeaderSize) return {};
  // The declared length is capped at the bytes given, so a block that claims more than its span is
  // cut to the span.
  const size_t length = std::min<size_t>(common::ReadBlockLength(costume.data()), costume.size());
  // A length shorter than a header marks a damaged block, and every child is then left empty.
  if (length < common::kBlockHeaderSize) return {};
  const std::span<const uint8_t> payload = costume.subspan(common::kBlockHeaderSize, length - common::kBlockHeaderSize);
  CostumeBlocks blocks;
  blocks.header = ChildPayload(payload, "AKHD");
  blocks.palette = ChildPayload(payload, "AKPL");
  blocks.cues = ChildPayload(payload, "AKCH");
  blocks.sequences = ChildPayload(payload, "AKSQ");
  blocks.sequence_map = ChildPayload(payload, "AKSF");
  blocks.frame_tables = ChildPayload(payload, "AKFO");
  blocks.cel_offsets = ChildPayload(payload, "AKOF");
  blocks.cel_headers = ChildPayload(payload, "AKCI");
  blocks.cel_data = ChildPayload(payload, "AKCD");
  return blocks;
}

CostumeHeader ReadCostumeHeader(const CostumeBlocks& blocks) {
  common::ByteReader reader(blocks.header);
  CostumeHeader header;
  // Layout, all little-endian: bytes 0 and 1 skipped, flags at 2, cue count at 4, bytes 6 and 7
  // skipped, codec at 8.
  reader.Skip(2);
  header.flags = reader.U16LE();
  header.cue_count = reader.U16LE();
  reader.Skip(2);
  header.codec = reader.U16LE();  // a header too short for a field reads it as 0
  return header;
}

std::optional<CelRef> FindCel(const CostumeBlocks& blocks, int32_t cel) {
  if (cel < 0) return std::nullopt;
  common::ByteReader table(blocks.cel_offsets);
  // Entries are 6 bytes each, so cel 3 starts at byte 18 of AKOF; a failed Seek refuses the cel.
  if (!table.Seek(static_cast<size_t>(cel) * kCelOffsetEntrySize)) return std::nullopt;
  const uint32_t data_offset = table.U32LE();
  const uint16_t header_offset = table.U16LE();
  // An offset equal to the AKCD size passes this check and gives an empty data span.
  if (table.failed() || data_offset > blocks.cel_data.size()) return std::nullopt;
  common::ByteReader header_reader(blocks.cel_headers);
  if (!header_reader.Seek(header_offset)) return std::nullopt;
  CelRef ref;
  // Width and height are read unsigned and the position and move signed, 12 bytes in all.
  ref.header.width = header_reader.U16LE();
  ref.header.height = header_reader.U16LE();
  ref.header.x = header_reader.S16LE();
  ref.header.y = header_reader.S16LE();
  ref.header.move_x = header_reader.S16LE();
  ref.header.move_y = header_reader.S16LE();
  if (header_reader.failed()) return std::nullopt;
  ref.data = blocks.cel_data.subspan(data_offset);
  return ref;
}

std::span<const uint8_t> CostumeGlob(Engine& engine, int32_t costume) {
  const uint8_t* glob = GetGlobAddr(engine, kTypeCostume, costume);
  if (glob == nullptr) ReportError("Costume %d is missing", costume);
  const int64_t heap_size = GetGlobHeapSize(engine, kTypeCostume, costume);
  // The size is checked first so the id is read only when a whole block header exists.
  if (heap_size < static_cast<int64_t>(common::kBlockHeaderSize) || common::ReadBlockId(glob) != kIdCostume) {
    ReportError("Costume %d is not a costume", costume);
  }
  // The span ends at the smaller of the block's length and the heap size, so reads never pass the
  // glob.
  const size_t length = std::min<size_t>(common::ReadBlockLength(glob), static_cast<size_t>(heap_size));
  return {glob, length};
}

}  // namespace zorbo
