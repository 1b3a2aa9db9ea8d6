// Checked block walking over memory.
#include "zorbo/store/blocks.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"

namespace zorbo {
namespace {

using common::kBlockHeaderSize;

// Marks a cursor whose last search found nothing, so that a continuation from it returns null
// instead of stepping from a stale block.
constexpr size_t kNoBlock = SIZE_MAX;

// Never returns. The length is printed as a signed 32-bit value, so a damaged header reading
// 0xFFFFFFF8 shows as -8.
[[noreturn]] void IllegalLength(common::BlockId id, int32_t room, uint32_t length) {
  ReportError("'%s' Not found in %03d... illegal block len %ld", blockIdText(id).c_str(), room,
              static_cast<long>(static_cast<int32_t>(length)));
}

// Searches from offset position up to the cursor's end.
uint8_t* Search(BlockCursor& cursor, common::BlockId id, size_t position, int32_t room) {
  // Each step checks the header at position and jumps by its length. Because every accepted length
  // is at least a header, position strictly grows and the loop ends.
  while (position < cursor.end) {
    if (cursor.end - position < kBlockHeaderSize) IllegalLength(id, room, static_cast<uint32_t>(cursor.end - position));
    const uint8_t* block = cursor.parent + position;
    const uint32_t length = common::ReadBlockLength(block);
    // A length below the header size would stall or step backwards, and one above the bytes left
    // would run past the parent. Either is fatal.
    if (length < kBlockHeaderSize || length > cursor.end - position) IllegalLength(id, room, length);
    if (common::ReadBlockId(block) == id) {
      // Recording the match lets a later call with a null parent resume after this block. On no
      // match, current keeps its earlier value.
      cursor.current = position;
      return const_cast<uint8_t*>(block);
    }
    position += length;
  }
  return nullptr;
}

}  // namespace

uint8_t* FindBlockWith(BlockCursor& cursor, common::BlockId id, uint8_t* parent, int32_t room) {
  if (parent != nullptr) {
    const uint32_t length = common::ReadBlockLength(parent);
    cursor.parent = parent;
    // A parent whose own length is below a header's size gets an empty child range rather than an
    // unsigned wrap. The search starts just past the parent's header.
    cursor.end = length < kBlockHeaderSize ? kBlockHeaderSize : length;
    cursor.current = kNoBlock;
    return Search(cursor, id, kBlockHeaderSize, room);
  }
  // Continuing after a failed search in a new parent finds nothing rather than reading from a
  // block of the old one.
  if (cursor.parent == nullptr || cursor.current == kNoBlock) return nullptr;
  // The length read here was already checked by Search when this block matched, so next never
  // passes cursor.end.
  const size_t next = cursor.current + common::ReadBlockLength(cursor.parent + cursor.current);
  return Search(cursor, id, next, room);
}

uint8_t* FindWrappedBlockWith(BlockCursor& cursor, uint8_t* parent, int32_t n, int32_t room) {
  // Both finds reuse the one cursor: first WRAP among parent's children, then OFFS as the first
  // child of WRAP. Afterwards the cursor sits inside WRAP.
  uint8_t* wrap = FindBlockWith(cursor, common::MakeBlockId("WRAP"), parent, room);
  if (wrap == nullptr) return nullptr;
  uint8_t* offs = FindBlockWith(cursor, common::MakeBlockId("OFFS"), wrap, room);
  if (offs == nullptr) return nullptr;
  const uint32_t offs_length = common::ReadBlockLength(offs);
  // The body of OFFS is an array of 32-bit little-endian offsets. For example, a body of 12 bytes
  // holds 3 entries, so n may be 0 to 2.
  const uint32_t entries = (offs_length - static_cast<uint32_t>(kBlockHeaderSize)) / 4;
  if (n < 0 || static_cast<uint32_t>(n) >= entries) {
    ReportError("findWrappedBlock(%p,%d) overindex!\n", static_cast<void*>(wrap), n);
  }
  const uint8_t* entry = offs + kBlockHeaderSize + 4 * static_cast<size_t>(n);
  const uint32_t offset = entry[0] | (uint32_t{entry[1]} << 8) | (uint32_t{entry[2]} << 16) | (uint32_t{entry[3]} << 24);
  // The numbered block, header and all, must lie inside the WRAP group.
  const size_t room_left = common::ReadBlockLength(wrap) - static_cast<size_t>(offs - wrap);
  if (offset > room_left || room_left - offset < kBlockHeaderSize ||
      common::ReadBlockLength(offs + offset) > room_left - offset) {
    ReportError("findWrappedBlock(%p,%d) offset %u outside its group", static_cast<void*>(wrap), n, offset);
  }
  return offs + offset;
}

uint8_t* findBlock(Engine& engine, common::BlockId id, uint8_t* parent, Finder finder) {
  // The room only reaches damage messages. It is 0 when no current_room hook is set.
  const int32_t room = engine.store.hooks.current_room ? engine.store.hooks.current_room() : 0;
  return FindBlockWith(engine.store.finders[static_cast<size_t>(finder)], id, parent, room);
}

uint8_t* findWrappedBlock(Engine& engine, uint8_t* parent, int32_t n) {
  const int32_t room = engine.store.hooks.current_room ? engine.store.hooks.current_room() : 0;
  // This always walks finders[0], so it moves that cursor for any later continuation on it.
  return FindWrappedBlockWith(engine.store.finders[0], parent, n, room);
}

std::string blockIdText(common::BlockId id) {
  const char text[5] = {static_cast<char>(id >> 24), static_cast<char>(id >> 16), static_cast<char>(id >> 8),
                        static_cast<char>(id), 0};
  bool printable = true;
  for (int i = 0; i < 4; ++i) printable = printable && std::isalnum(static_cast<unsigned char>(text[i])) != 0;
  if (printable) return text;
  // Byte-swaps the ID. For example, 0x01020304 is printed as 0x04030201.
  const uint32_t little_endian = ((id & 0xFF) << 24) | ((id & 0xFF00) << 8) | ((id >> 8) & 0xFF00) | (id >> 24);
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08lx", static_cast<unsigned long>(little_endian));
  return hex;
}

}  // namespace zorbo
