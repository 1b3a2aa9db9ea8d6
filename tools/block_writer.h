// Writing blocks: a four-character ID, a big-endian length that counts the whole block, and a
// payload of data or of child blocks; WRAP groups with their OFFS table; scrambling with a key.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace rktool {

using Bytes = std::vector<uint8_t>;

// A block with this ID around the payload. The ID must be four characters.
Bytes MakeBlock(std::string_view id, std::span<const uint8_t> payload);
// A block whose payload is the children, back to back.
Bytes MakeContainer(std::string_view id, std::span<const Bytes> children);
// A WRAP block: an OFFS block whose entries give each numbered block's offset, measured from the
// OFFS block's first byte, then the numbered blocks in order.
Bytes MakeWrapGroup(std::span<const Bytes> numbered_blocks);
// Combines every byte by exclusive-or with the key.
void Scramble(Bytes& bytes, uint8_t key);
void Append(Bytes& to, std::span<const uint8_t> bytes);

}  // namespace rktool
