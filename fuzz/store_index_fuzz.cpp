// Fuzzes the index reader: maxima, room names, directories, room-name look-ups.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/store_fuzz_support.h"
#include "zorbo/shell/errors.h"
#include "zorbo/store/index_file.h"
#include "zorbo/store/resource_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zorbo::HeadlessPlatform platform({.quiet = true});
  auto engine = store_fuzz::MakeEngine(platform, "/nonexistent-fuzz-root");
  const std::span<const uint8_t> index(data, size);
  zorbo::RoomNumberIn(index, "a");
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
