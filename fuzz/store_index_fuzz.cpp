// Fuzzes the index reader: learning the data key and name mask, maxima, room names, directories,
// room-name look-ups.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/data_format.h"
#include "fuzz/engine_fixture.h"
#include "zorbo/shell/errors.h"
#include "zorbo/store/index_file.h"
#include "zorbo/store/resource_table.h"

namespace {

// Built once, on the first call; each input starts from the engine that Reset returns.
fuzz::EngineFixture& Fixture() {
  static fuzz::EngineFixture fixture({.name = "store_index_fuzz"});
  return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zorbo::Engine& engine = Fixture().Reset();
  const std::span<const uint8_t> index(data, size);
  common::DataKeyOfIndex(index);
  // The room-name mask is sought past the first eight bytes; std::min keeps that offset inside the
  // span, so inputs shorter than eight give an empty span, and when no mask is found the engine's
  // mask stays as Reset left it.
  if (const auto mask = common::NameMaskOfRoomNames(index.subspan(std::min<size_t>(size, 8)))) {
    engine.store.index.name_mask = *mask;
  }
  zorbo::RoomNumberIn(index, engine.store.index.name_mask, "a");
  // A fatal error from any reader ends the input quietly.
  try {
    zorbo::ReadMaximaFrom(engine, index);
    zorbo::ReadRoomNamesFrom(engine, index);
    zorbo::ReadDirectoryFrom(engine, index);
    // Rooms 0 to 3 are looked up by number after the tables are read.
    for (int32_t room = 0; room < 4; ++room) zorbo::RoomName(engine, room);
  } catch (const zorbo::FatalError&) {
  }
  return 0;
}
