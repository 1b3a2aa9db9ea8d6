// Fuzzes verbs from hostile data: a picture verb's copied object image (its header, the state 1
// image and its strips) and the verb slot's fields, drawn on the screen that holds the verb,
// erased, hit-tested and highlighted; then the same slot as a text verb. A fatal error is an
// expected end.
//
// Input: 16 bytes of the slot's fields (x and y as signed 16 bits, then the colours, mode, centred
// flag and the hit edges), then the verb resource's bytes (an OBIM block as the engine copies it).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "common/byte_reader.h"
#include "fuzz/engine_fixture.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/objects/room_objects.h"
#include "zorbo/objects/verbs.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/store/resource_table.h"

namespace {

constexpr size_t kFieldBytes = 16;

// A small screen 1 above the room view, so that verbs land on a screen without a background.
void MakeScreens(zorbo::ScreenState& state) {
  for (int32_t index : {zorbo::kMainScreen, zorbo::kTopScreen}) {
    zorbo::VirtualScreen& screen = state.screens[static_cast<size_t>(index)];
    screen.top = index == zorbo::kTopScreen ? 0 : 40;
    screen.height = 40;
    screen.has_back_buffer = index == zorbo::kMainScreen;
    screen.scrollable = index == zorbo::kMainScreen;
    screen.buffer_size = 40 * zorbo::kScreenWidth + (screen.scrollable ? zorbo::kScrollMargin : 0);
    screen.front.assign(static_cast<size_t>(screen.buffer_size), 0);
    if (screen.has_back_buffer) screen.back.assign(static_cast<size_t>(screen.buffer_size), 1);
    zorbo::MakeScreenAllDirty(screen);
  }
}

fuzz::Maxima SmallMaxima() {
  fuzz::Maxima maxima{};
  maxima.fill(4);
  return maxima;
}

fuzz::EngineFixture& Fixture() {
  static fuzz::EngineFixture fixture({.name = "objects_verbs_fuzz",
                                      .maxima = SmallMaxima(),
                                      .prepare = [](zorbo::Engine& engine) {
                                        engine.store.index.maxima = SmallMaxima();
                                        zorbo::ResetObjects(engine);
                                        zorbo::ResetVerbs(engine);
                                        MakeScreens(engine.screens);
                                      }});
  return fixture;
}

void ReadFields(zorbo::VerbSlot& verb, std::span<const uint8_t> fields) {
  common::ByteReader reader(fields);
  verb.x = reader.S16LE();
  verb.y = reader.S16LE();
  verb.id = reader.U8();
  verb.colour = reader.U8();
  verb.highlight_colour = reader.U8();
  verb.dim_colour = reader.U8();
  verb.mode = reader.U8() % 3;
  verb.centred = reader.U8() & 1;
  verb.hit_right = reader.S16LE();
  verb.hit_bottom = reader.S16LE();
  verb.background_colour = reader.U8();
  verb.charset = reader.U8();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kFieldBytes) return 0;
  const std::span<const uint8_t> resource(data + kFieldBytes, size - kFieldBytes);

  zorbo::Engine& engine = Fixture().Reset();
  try {
    zorbo::VerbSlot& verb = engine.verbs.Verbs[1];
    ReadFields(verb, {data, kFieldBytes});
    verb.kind = zorbo::kPictureVerb;
    if (!resource.empty()) {
      uint8_t* glob = zorbo::AllocateGlob(engine, zorbo::kTypeVerb, 1, static_cast<int64_t>(resource.size()));
      std::memcpy(glob, resource.data(), resource.size());
    }
    zorbo::DisplayVerb(engine, 1, false);
    zorbo::VerbAtPoint(engine, engine.verbs.Verbs[1].x, engine.verbs.Verbs[1].y);
    zorbo::HoverVerb(engine, 1);
    zorbo::EraseVerb(engine, 1);
    engine.verbs.Verbs[1].kind = zorbo::kTextVerb;
    zorbo::DisplayVerb(engine, 1, true);
    zorbo::KillVerb(engine, 1);
  } catch (const zorbo::FatalError&) {
  } catch (const zorbo::BailOut&) {
  }
  return 0;
}
