// Reading object code and image blocks with every offset checked against its block.
#include "zorbo/objects/object_blocks.h"

#include <algorithm>
#include <cstring>

#include "common/byte_reader.h"
#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace {

using common::kBlockHeaderSize;

// Offsets of the fields in the code header and the image header, counted from the block start.
constexpr size_t kCodeHeaderNumber = 8;
// Code header fields are read in order from offset 8: number, x, y, width and height as 16-bit
// little-endian values, then flags and parent bytes at 18 and 19. Bytes 20 to 23 are skipped and
// the direction byte lies at 24.
constexpr size_t kCodeHeaderDirection = 24;
constexpr size_t kImageHeaderFlags = 14;
// Image headers keep the number at offset 8, as code headers do, and width and height at 20 and
// 22. The hotspot pairs run from 26 to the header's end.
constexpr size_t kImageHeaderHotspots = 26;
// A VERB entry is one verb byte and a 16-bit little-endian offset counted from the start of the
// VERB block; a zero verb byte ends the list.
constexpr size_t kVerbEntrySize = 3;
constexpr uint8_t kDefaultVerb = 255;

std::span<const uint8_t> Payload(std::span<const uint8_t> block) {
  return block.size() < kBlockHeaderSize ? std::span<const uint8_t>{} : block.subspan(kBlockHeaderSize);
}

}  // namespace

// The length comes from the glob's own header and is capped at the heap size: a header claiming
// 500 bytes in a 400-byte heap block gives 400 bytes.
std::span<const uint8_t> GlobBytes(Engine& engine, int32_t type, int32_t number) {
  const uint8_t* glob = GetGlobAddr(engine, type, number);
  const int64_t heap_size = GetGlobHeapSize(engine, type, number);
  if (glob == nullptr || heap_size < static_cast<int64_t>(kBlockHeaderSize)) return {};
  const size_t size = std::min<size_t>(common::ReadBlockLength(glob), static_cast<size_t>(heap_size));
  return {glob, size};
}

std::span<const uint8_t> BlockAt(std::span<const uint8_t> bytes, size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < kBlockHeaderSize) return {};
  const uint32_t length = common::ReadBlockLength(bytes.data() + offset);
  // Refusing lengths shorter than a header keeps every block non-empty, so a scan that steps by
  // block size always advances.
  if (length < kBlockHeaderSize || length > bytes.size() - offset) return {};
  return bytes.subspan(offset, length);
}

std::span<const uint8_t> ChildBlock(std::span<const uint8_t> block, common::BlockId id) {
  const std::span<const uint8_t> payload = Payload(block);
  // at never passes the payload size, because each child lies wholly inside it, so the difference
  // cannot wrap. A malformed child ends the search, since no later child can be located past it.
  for (size_t at = 0; payload.size() - at >= kBlockHeaderSize;) {
    const std::span<const uint8_t> child = BlockAt(payload, at);
    if (child.empty()) return {};
    if (common::ReadBlockId(child.data()) == id) return child;
    at += child.size();
  }
  return {};
}

std::optional<CodeHeader> ReadCodeHeader(std::span<const uint8_t> code_block) {
  const std::span<const uint8_t> header = ChildBlock(code_block, kIdCodeHeader);
  if (header.size() <= kCodeHeaderDirection) return std::nullopt;
  common::ByteReader reader(header);
  reader.Seek(kCodeHeaderNumber);
  CodeHeader fields;
  fields.number = reader.U16LE();
  fields.x = reader.U16LE();
  fields.y = reader.U16LE();
  fields.width = reader.U16LE();
  fields.height = reader.U16LE();
  fields.flags = reader.U8();
  fields.parent = reader.U8();
  reader.Seek(kCodeHeaderDirection);
  fields.direction = reader.U8();
  return fields;
}

std::optional<ImageHeader> ReadImageHeader(std::span<const uint8_t> image_block) {
  const std::span<const uint8_t> header = ChildBlock(image_block, kIdImageHeader);
  // A header of exactly 26 bytes is accepted with an empty hotspot list.
  if (header.size() < kImageHeaderHotspots) return std::nullopt;
  common::ByteReader reader(header);
  reader.Seek(kCodeHeaderNumber);
  ImageHeader fields;
  fields.number = reader.U16LE();
  reader.Seek(kImageHeaderFlags);
  fields.flags = reader.U8();
  reader.Seek(20);
  fields.width = reader.U16LE();
  fields.height = reader.U16LE();
  fields.hotspots = header.subspan(kImageHeaderHotspots);
  return fields;
}

void HotspotFor(const ImageHeader& header, int32_t state, int32_t& x, int32_t& y) {
  // Each pair takes four bytes: state 3 reads bytes 8 to 11, and state 0 or any lower state reads
  // the first pair.
  const size_t entry = static_cast<size_t>(std::max(state - 1, 0)) * 4;
  x = 0;
  y = 0;
  if (entry + 4 > header.hotspots.size()) return;
  common::ByteReader reader(header.hotspots.subspan(entry, 4));
  x = reader.S16LE();
  y = reader.S16LE();
}

std::span<const uint8_t> StateImage(std::span<const uint8_t> image_block, int32_t state) {
  if (state < 0 || state > 15) return {};
  const std::string id = "IM0" + std::string(1, "0123456789ABCDEF"[state]);
  return ChildBlock(image_block, common::MakeBlockId(id));
}

int32_t VerbEntryOffset(std::span<const uint8_t> code_block, int32_t object, int32_t verb) {
  const std::span<const uint8_t> table = ChildBlock(code_block, kIdVerbTable);
  if (table.empty()) ReportError("No verb block in object %d", object);
  // Entry offsets count from the VERB block, so the VERB block's own offset is added: a VERB at 40
  // with entry offset 18 gives 58.
  const size_t table_offset = static_cast<size_t>(table.data() - code_block.data());
  for (size_t at = kBlockHeaderSize; at < table.size() && table[at] != 0; at += kVerbEntrySize) {
    // A final entry cut short by the block's end ends the search with 0.
    if (table.size() - at < kVerbEntrySize) return 0;
    if (table[at] == verb || table[at] == kDefaultVerb) {
      const int32_t offset = table[at + 1] | (table[at + 2] << 8);
      return static_cast<int32_t>(table_offset) + offset;
    }
  }
  return 0;
}

std::optional<std::string> ObjectNameText(std::span<const uint8_t> code_block) {
  const std::span<const uint8_t> name = Payload(ChildBlock(code_block, kIdObjectName));
  if (name.empty()) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(name.data());
  // strnlen stops at the first zero byte or at the payload's end, so an unterminated name takes
  // the whole payload. A payload that starts with zero gives an empty string, not nothing.
  return std::string(text, ::strnlen(text, name.size()));
}

}  // namespace zorbo
