// Fuzzes the index reader: learning the data key and name mask, maxima, room names, directories,
// room-name look-ups.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <span>

#include "common/data_format.h"
#include "fuzz/store_fuzz_support.h"
#include "zorbo/shell/errors.h"
#include "zorbo/store/index_file.h"
#include "zorbo/store/resource_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zorbo::HeadlessPlatform platform({.quiet = true});
  auto engine = store_fuzz::MakeEngine(platform, "/nonexistent-fuzz-root");
  const std::span<const uint8_t> index(data, size);
  common::DataKeyOfIndex(index);
  if (const auto mask = common::NameMaskOfRoomNames(index.subspan(std::min<size_t>(size, 8)))) {
    engine->store.index.name_mask = *mask;
  }
  zorbo::RoomNumberIn(index, engine->store.index.name_mask, "a");
  try {
    zorbo::ReadMaximaFrom(*engine, index);
    if (!zorbo::InitHeap(*engine, 1 << 20)) return 0;
    zorbo::ReadRoomNamesFrom(*engine, index);
    zorbo::ReadDirectoryFrom(*engine, index);
    for (int32_t room = 0; room < 4; ++room) zorbo::RoomName(*engine, room);
  } catch (const zorbo::FatalError&) {
  }
  return 0;
}
