// The index file writer.
#include "tools/index_writer.h"

#include <stdexcept>

#include "common/byte_writer.h"

namespace rktool {
namespace {

// Each record is the room byte followed by a fixed-size name field, zero-padded and then XORed
// byte by byte with name_mask. A single 0 byte ends the list, which is why room 0 cannot have a
// name.
Bytes RoomNamesBlock(const IndexContents& contents) {
  common::ByteWriter writer;
  for (const auto& [room, name] : contents.room_names) {
    if (room == 0) throw std::invalid_argument("room 0 cannot have a name");
    if (name.size() > 8) throw std::invalid_argument("room name '" + name + "' is longer than 8 characters");
    writer.U8(room);
    for (size_t i = 0; i < common::kRoomNameFieldSize; ++i) {
      const uint8_t c = i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
      writer.U8(c ^ contents.keys.name_mask);
    }
  }
  writer.U8(0);
  return MakeBlock("RNAM", writer.bytes());
}

Bytes MaximaBlock(const IndexContents& contents) {
  common::ByteWriter writer;
  for (const uint16_t count : contents.maxima) writer.U16LE(count);
  return MakeBlock("MAXS", writer.bytes());
}

// The layout is a 16-bit count followed by three columns rather than records: all rooms, then all
// offsets, then all sizes. A negative offset such as -1 becomes FF FF FF FF through the unsigned
// cast.
Bytes DirectoryBlock(const char* id, const std::vector<DirectoryEntry>& entries) {
  common::ByteWriter writer;
  writer.U16LE(static_cast<uint16_t>(entries.size()));
  for (const DirectoryEntry& entry : entries) writer.U8(entry.room);
  for (const DirectoryEntry& entry : entries) writer.U32LE(static_cast<uint32_t>(entry.offset));
  for (const DirectoryEntry& entry : entries) writer.U32LE(static_cast<uint32_t>(entry.size));
  return MakeBlock(id, writer.bytes());
}

// Uses the same counted layout: the number of rooms, then each room's 32-bit offset.
Bytes RoomOffsetsBlock(const IndexContents& contents) {
  common::ByteWriter writer;
  writer.U16LE(static_cast<uint16_t>(contents.room_offsets.size()));
  for (const uint32_t offset : contents.room_offsets) writer.U32LE(offset);
  return MakeBlock("DLFL", writer.bytes());
}

// The four lists are parallel columns indexed by object number, so they must match in length
// before one count is written for all of them. States, owners and rooms take one byte each, and
// classes take four.
Bytes ObjectsBlock(const IndexContents& contents) {
  const size_t objects = contents.object_states.size();
  if (contents.object_owners.size() != objects || contents.object_rooms.size() != objects ||
      contents.object_classes.size() != objects) {
    throw std::invalid_argument("the four master object lists differ in length");
  }
  common::ByteWriter writer;
  writer.U16LE(static_cast<uint16_t>(objects));
  writer.Bytes(contents.object_states);
  writer.Bytes(contents.object_owners);
  writer.Bytes(contents.object_rooms);
  for (const uint32_t classes : contents.object_classes) writer.U32LE(classes);
  return MakeBlock("DOBJ", writer.bytes());
}

Bytes ArraysBlock(const IndexContents& contents) {
  common::ByteWriter writer;
  // Each array takes four 16-bit words, and a zero word after the last entry ends the list.
  for (const ArrayEntry& entry : contents.arrays) {
    writer.U16LE(entry.variable);
    writer.U16LE(entry.upper_a);
    writer.U16LE(entry.upper_b);
    writer.U16LE(entry.kind);
  }
  writer.U16LE(0);
  return MakeBlock("AARY", writer.bytes());
}

}  // namespace

// JoinIndex writes the blocks in this order: names, maxima, one directory per kDirectoryIds entry,
// room offsets, objects, arrays.
std::vector<Bytes> IndexBlocks(const IndexContents& contents) {
  std::vector<Bytes> blocks;
  blocks.push_back(RoomNamesBlock(contents));
  blocks.push_back(MaximaBlock(contents));
  for (size_t i = 0; i < kDirectoryIds.size(); ++i) blocks.push_back(DirectoryBlock(kDirectoryIds[i], contents.directories[i]));
  blocks.push_back(RoomOffsetsBlock(contents));
  blocks.push_back(ObjectsBlock(contents));
  blocks.push_back(ArraysBlock(contents));
  return blocks;
}

// The blocks are joined in order, and the whole index is then scrambled at once with the data key.
Bytes JoinIndex(const std::vector<Bytes>& blocks, uint8_t data_key) {
  Bytes index;
  for (const Bytes& block : blocks) Append(index, block);
  Scramble(index, data_key);
  return index;
}

}  // namespace rktool
