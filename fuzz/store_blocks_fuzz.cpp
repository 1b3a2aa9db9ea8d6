// Fuzzes the block walker: findBlock with both cursors and continuation, nested, and WRAP groups.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/data_format.h"
#include "zorbo/shell/errors.h"
#include "zorbo/store/blocks.h"

namespace {

constexpr common::BlockId kIds[] = {common::MakeBlockId("OBCD"), common::MakeBlockId("CDHD"),
                                    common::MakeBlockId("WRAP"), common::MakeBlockId("OFFS"),
                                    common::MakeBlockId("AAAA")};

void Walk(zorbo::BlockCursor (&cursors)[2], uint8_t* parent, int depth) {
  if (depth > 4) return;
  for (const common::BlockId id : kIds) {
    zorbo::BlockCursor& cursor = cursors[depth % 2];
    for (uint8_t* child = zorbo::FindBlockWith(cursor, id, parent, 7); child != nullptr;
         child = zorbo::FindBlockWith(cursor, id, nullptr, 7)) {
      Walk(cursors, child, depth + 1);
    }
  }
  for (int32_t n = 0; n < 3; ++n) zorbo::FindWrappedBlockWith(cursors[0], parent, n, 7);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The walker's contract: the outermost block is a glob whose length is its memory's size.
  std::vector<uint8_t> glob(data, data + size);
  glob.resize(std::max<size_t>(glob.size(), common::kBlockHeaderSize));
  const auto length = static_cast<uint32_t>(glob.size());
  for (int i = 0; i < 4; ++i) glob[4 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
  zorbo::BlockCursor cursors[2];
  try {
    Walk(cursors, glob.data(), 0);
  } catch (const zorbo::FatalError&) {
  }
  return 0;
}
