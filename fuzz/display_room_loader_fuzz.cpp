// Fuzzes room set-up: hostile room (RMDA) and room image (RMIM) globs are set up as the current
// room: the header, exit and entry code, walk boxes copied into their globs, local scripts, the
// palette group, the transparent colour and the z-plane count. A fatal error is an expected end.
//
// Input: a 16-bit little-endian length n, then n bytes of the room's payload, then the room
// image's payload.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "fuzz/engine_fixture.h"
#include "zorbo/display/room_loader.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/store/resource_table.h"

namespace {

fuzz::EngineFixture& Fixture() {
  static fuzz::EngineFixture fixture(
      {.name = "room_loader_fuzz", .maxima = fuzz::Maxima{4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}});
  return fixture;
}

// A glob of the type for room 1 holding the block: the ID, then the length that the block walk
// relies on (a loaded glob's length is always its size), then the payload.
void PutGlob(zorbo::Engine& engine, int32_t type, const char* id, std::span<const uint8_t> payload) {
  const auto length = static_cast<uint32_t>(payload.size() + common::kBlockHeaderSize);
  uint8_t* glob = zorbo::AllocateGlob(engine, type, 1, length);
  std::memcpy(glob, id, 4);
  for (int i = 0; i < 4; ++i) glob[4 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
  if (!payload.empty()) std::memcpy(glob + common::kBlockHeaderSize, payload.data(), payload.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t room_size = std::min<size_t>(data[0] | (size_t{data[1]} << 8), size - 2);
  const std::span<const uint8_t> room(data + 2, room_size);
  const std::span<const uint8_t> image(data + 2 + room_size, size - 2 - room_size);

  zorbo::Engine& engine = Fixture().Reset();
  try {
    PutGlob(engine, zorbo::kTypeRoomImage, "RMIM", image);
    PutGlob(engine, zorbo::kTypeRoom, "RMDA", room);
    engine.room.number = 1;
    zorbo::RoomSetup(engine);
    zorbo::CurrentRoomImage(engine);
  } catch (const zorbo::FatalError&) {
  } catch (const zorbo::BailOut&) {
  }
  return 0;
}
