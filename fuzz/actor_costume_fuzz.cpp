// Fuzzes costumes as a whole: a hostile costume glob is worn by an actor in the current room (a
// room of one z-plane), which starts an animation in a direction and is then drawn, animated and
// its queued commands carried out for a few frames. A fatal error is an expected end.
//
// Input: the animation, the direction, the scale, the actor's flip byte and plane, then the
// costume's payload (the AKOS block's children).
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>

#include "fuzz/store_fuzz_support.h"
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

const std::filesystem::path& Root() {
  static const std::filesystem::path root = [] {
    char name[] = "/tmp/actor_costume_fuzz.XXXXXX";
    const std::filesystem::path made = mkdtemp(name);
    std::filesystem::create_directories(made / "drive_c" / "GAME");
    return made;
  }();
  return root;
}

// One engine serves every run: each run replaces the costume glob and actor 1's record and empties
// the animation queue, which is all the state a run reads.
zorbo::Engine& SharedEngine() {
  static zorbo::HeadlessPlatform platform({.quiet = true});
  static const std::unique_ptr<zorbo::Engine> engine = [] {
    auto made = store_fuzz::MakeEngine(platform, Root());
    std::array<uint16_t, common::kMaximaCount> maxima{};
    maxima.fill(4);
    zorbo::CreateResourceTables(made->store, maxima);
    if (!zorbo::InitHeap(*made, kHeapBytes)) std::abort();
    made->script.TarskVariables.assign(zorbo::kSystemVariableCount, 0);
    zorbo::ResetVirtualScreens(made->screens);
    zorbo::MakeZPlaneBuffer(made->screens, 1, 480);
    zorbo::ResetActors(*made);
    made->room.number = 1;
    return made;
  }();
  return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const std::span<const uint8_t> payload(data + 4, size - 4);
  zorbo::Engine& engine = SharedEngine();
  try {
    const auto length = static_cast<uint32_t>(payload.size() + common::kBlockHeaderSize);
    uint8_t* glob = zorbo::AllocateGlob(engine, zorbo::kTypeCostume, 1, length);
    std::memcpy(glob, "AKOS", 4);
    for (int i = 0; i < 4; ++i) glob[4 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
    if (!payload.empty()) std::memcpy(glob + common::kBlockHeaderSize, payload.data(), payload.size());

    engine.actors.queue_count = 0;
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
