// Block, container and WRAP group writers.
#include "tools/block_writer.h"

#include <stdexcept>
#include <string>

#include "common/byte_writer.h"
#include "common/data_format.h"

namespace rktool {

Bytes MakeBlock(std::string_view id, std::span<const uint8_t> payload) {
  if (id.size() != 4) throw std::invalid_argument("block ID '" + std::string(id) + "' is not four characters");
  common::ByteWriter writer;
  writer.Text(id);
  // The length counts the block header as well as the payload.
  writer.U32BE(static_cast<uint32_t>(payload.size() + common::kBlockHeaderSize));
  writer.Bytes(payload);
  return std::move(writer.bytes());
}

Bytes MakeContainer(std::string_view id, std::span<const Bytes> children) {
  Bytes payload;
  for (const Bytes& child : children) Append(payload, child);
  return MakeBlock(id, payload);
}

Bytes MakeWrapGroup(std::span<const Bytes> numbered_blocks) {
  // Offsets are measured from the OFFS block's first byte, so the first numbered block starts
  // right after the OFFS block. Blocks of 20 and 30 bytes get kBlockHeaderSize + 8 and
  // kBlockHeaderSize + 28.
  const size_t offs_size = common::kBlockHeaderSize + 4 * numbered_blocks.size();
  common::ByteWriter offsets;
  size_t offset = offs_size;
  for (const Bytes& block : numbered_blocks) {
    offsets.U32LE(static_cast<uint32_t>(offset));
    offset += block.size();
  }
  std::vector<Bytes> children;
  children.push_back(MakeBlock("OFFS", offsets.bytes()));
  // The numbered blocks are copied into the group after OFFS, in the order the offsets were
  // counted.
  children.insert(children.end(), numbered_blocks.begin(), numbered_blocks.end());
  return MakeContainer("WRAP", children);
}

// Scrambling twice with the same key gives back the original bytes.
void Scramble(Bytes& bytes, uint8_t key) {
  for (uint8_t& byte : bytes) byte ^= key;
}

void Append(Bytes& to, std::span<const uint8_t> bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

}  // namespace rktool
