// Fuzzes costumes as a whole: a hostile costume glob is worn by an actor in the current room (a
// room of one z-plane), which starts an animation in a direction and is then drawn, animated and
// its queued commands carried out for a few frames. A fatal error is an expected end.
//
// Input: the animation, the direction, the scale, the actor's flip byte and plane, then the
// costume's payload (the AKOS block's children).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "fuzz/engine_fixture.h"
#include "zorbo/actors/actor_draw.h"
#include "zorbo/actors/actors.h"
#include "zorbo/actors/costume_program.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/store/resource_table.h"

namespace {

constexpr uint32_t kHeapBytes = 256 * 1024;
constexpr int kFrames = 6;

fuzz::Maxima SmallMaxima() {
  fuzz::Maxima maxima{};
  maxima.fill(4);
  return maxima;
}

// The current room (room 1, of one z-plane) on whole screens, and the actor table as a restart
// leaves it; every input starts from there.
fuzz::EngineFixture& Fixture() {
  static fuzz::EngineFixture fixture({.name = "actor_costume_fuzz",
                                      .heap_bytes = kHeapBytes,
                                      .maxima = SmallMaxima(),
                                      .prepare = [](zorbo::Engine& engine) {
                                        engine.store.index.maxima = SmallMaxima();
                                        engine.script.TarskVariables.assign(zorbo::kSystemVariableCount, 0);
                                        zorbo::ResetVirtualScreens(engine.screens);
                                        zorbo::MakeZPlaneBuffer(engine.screens, 1, 480);
                                        zorbo::ResetActors(engine);
                                        engine.room.number = 1;
                                      }});
  return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const std::span<const uint8_t> payload(data + 4, size - 4);
  zorbo::Engine& engine = Fixture().Reset();
  try {
    const auto length = static_cast<uint32_t>(payload.size() + common::kBlockHeaderSize);
    uint8_t* glob = zorbo::AllocateGlob(engine, zorbo::kTypeCostume, 1, length);
    std::memcpy(glob, "AKOS", 4);
    for (int i = 0; i < 4; ++i) glob[4 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    if (!payload.empty()) std::memcpy(glob + common::kBlockHeaderSize, payload.data(), payload.size());

    zorbo::Actor& actor = engine.actors.actors[1];
    actor = zorbo::Actor{};
    actor.room = 1;
    actor.visible = 1;
    actor.costume = 1;
    actor.x = 320;
    actor.y = 300;
    actor.ignore_boxes = 1;
    actor.scale_x = actor.scale_y = data[2];
    actor.flip = data[3] & 1;
    actor.box_zplane = data[3] >> 7;
    zorbo::StartAnimation(engine, 1, data[0], data[1] & 3);
    for (int frame = 0; frame < kFrames; ++frame) {
      actor.needs_redraw = 1;
      zorbo::DrawRoomActors(engine);
    }
  } catch (const zorbo::FatalError&) {
  } catch (const zorbo::BailOut&) {
  }
  return 0;
}
