// Fuzzes the room object table from hostile room data: room entry reading the OBCD and OBIM blocks
// (their headers, numbers and order), then what the engine does with the entries: drawing every
// object's state image (strips or bitmap) over the room view, the object under a few points,
// positions from image headers, names, verb tables, a flobject copied out of the room, and an
// object picked up into the inventory. A fatal error is an expected end.
//
// Input: the room's object count, the state given to every object, then the room's payload (the
// children of its RMDA block).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "fuzz/engine_fixture.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/objects/inventory.h"
#include "zorbo/objects/object_images.h"
#include "zorbo/objects/object_tables.h"
#include "zorbo/objects/room_objects.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/store/resource_table.h"

namespace {

constexpr uint16_t kObjects = 64;
constexpr int32_t kViewRows = 64;

// The room view with one z-plane.
void MakeRoomView(zorbo::ScreenState& state) {
  fuzz::MakeSmallRoomView(state, kViewRows, 0, 1);
  zorbo::MakeZPlaneBuffer(state, 1, kViewRows);
}

fuzz::Maxima ObjectMaxima() {
  fuzz::Maxima maxima{};
  maxima.fill(4);
  maxima[zorbo::kMaxRoomObjects] = 16;
  maxima[zorbo::kMaxObjects] = kObjects;
  return maxima;
}

fuzz::EngineFixture& Fixture() {
  static fuzz::EngineFixture fixture({.name = "objects_room_fuzz",
                                      .maxima = ObjectMaxima(),
                                      .prepare = [](zorbo::Engine& engine) {
                                        zorbo::IndexState& index = engine.store.index;
                                        index.maxima = ObjectMaxima();
                                        index.MasterObjectOwnerList.assign(kObjects, zorbo::kOwnerInRoom);
                                        index.MasterObjectRoomList.assign(kObjects, 1);
                                        index.MasterObjectClassList.assign(kObjects, 0);
                                        MakeRoomView(engine.screens);
                                        engine.script.TarskVariables[zorbo::kHighestActorNumber] = -1;
                                      }});
  return fixture;
}

void PutRoom(zorbo::Engine& engine, std::span<const uint8_t> payload) {
  const auto length = static_cast<uint32_t>(payload.size() + common::kBlockHeaderSize);
  uint8_t* glob = zorbo::AllocateGlob(engine, zorbo::kTypeRoom, 1, length);
  std::memcpy(glob, "RMDA", 4);
  for (int i = 0; i < 4; ++i) glob[4 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
  if (!payload.empty()) std::memcpy(glob + common::kBlockHeaderSize, payload.data(), payload.size());
}

void UseTheEntries(zorbo::Engine& engine) {
  zorbo::DrawAllObjects(engine, zorbo::ObjectStrips::All);
  for (const auto& [x, y] : std::array<std::pair<int32_t, int32_t>, 3>{{{0, 0}, {100, 30}, {639, 63}}}) {
    zorbo::ObjectAtPoint(engine, x, y);
  }
  for (int32_t i = 1; i <= engine.room.object_count; ++i) {
    const int32_t object = engine.objects.Objects[static_cast<size_t>(i)].number;
    zorbo::PositionOf(engine, object);
    zorbo::NameOf(engine, object);
    zorbo::VerbScriptOffset(engine, object, 1);
  }
  if (engine.room.object_count == 0) return;
  const int32_t first = engine.objects.Objects[1].number;
  zorbo::LoadFlobject(engine, first, -1);
  zorbo::PickUpObject(engine, first, 1);
  zorbo::NameOf(engine, first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t count = data[0] % 20;
  const uint8_t state = data[1] % 16;
  const std::span<const uint8_t> room(data + 2, size - 2);

  zorbo::Engine& engine = Fixture().Reset();
  engine.store.index.MasterObjectStateList.assign(kObjects, state);
  zorbo::ResetObjects(engine);
  try {
    PutRoom(engine, room);
    engine.room.number = 1;
    engine.room.object_count = count;
    zorbo::FillRoomObjects(engine);
    UseTheEntries(engine);
  } catch (const zorbo::FatalError&) {
  } catch (const zorbo::BailOut&) {
  }
  return 0;
}
