// Games with rooms, scripts and costumes for the actor tests.
#include "tests/zorbo/actors/actor_fixture.h"

#include "tools/game_writer.h"
#include "zorbo/actors/actor_draw.h"
#include "zorbo/actors/actor_redraw.h"
#include "zorbo/actors/actors.h"
#include "zorbo/display/camera.h"
#include "zorbo/display/room_loader.h"
#include "zorbo/display/room_strips.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/engine.h"
#include "zorbo/objects/room_objects.h"
#include "zorbo/script/messages.h"
#include "zorbo/store/store.h"
#include "zorbo/text/charsets.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/store/resource_table.h"

namespace actor_test {

// Every costume and charset goes into the first room. The maxima are set before the files are
// built, then the store is started with heap_bytes.
ActorFixture::ActorFixture(const ActorGame& game, uint32_t heap_bytes) {
  rktool::GameSource source = room_test::RoomGame(game.rooms, game.scripts);
  for (const auto& [number, block] : game.costumes) {
    source.rooms.front().resources.push_back({rktool::Directory::Costumes, number, block});
  }
  for (const auto& [number, block] : game.charsets) {
    source.rooms.front().resources.push_back({rktool::Directory::Charsets, number, block});
  }
  source.maxima[zorbo::kMaxCostumes] = 20;
  source.maxima[zorbo::kMaxSounds] = 10;
  source.maxima[zorbo::kMaxObjects] = 40;
  source.maxima[zorbo::kMaxRoomObjects] = 20;
  source.maxima[zorbo::kMaxCharsets] = 4;
  source.objects = game.objects;
  store_.WriteGame(rktool::BuildGameFiles(source));
  store_.Start(heap_bytes);
  // Once the store has started, the engine's parts are reset one after another, and the message
  // glob is allocated before the messages are reset.
  zorbo::ResetScriptEngine(engine());
  zorbo::SetGameVariables(engine());
  zorbo::ResetVirtualScreens(engine().screens);
  zorbo::ResetCamera(engine());
  zorbo::ResetActors(engine());
  zorbo::ResetObjects(engine());
  zorbo::ResetRoom(engine());
  zorbo::StoreAllocateMessageGlob(engine());
  zorbo::ResetMessages(engine());
  zorbo::ResetText(engine());
}

void ActorFixture::Start(int32_t number) { zorbo::StartScript(engine(), number, false, false, {}); }

// The room is redrawn only on a full redraw or when the camera moved since the last frame. All
// actors are marked for redraw then too, except after a move of exactly 8 either way. A move from
// 16 to 24 redraws the room without marking them; 16 to 40 marks them.
void ActorFixture::Frame() {
  zorbo::Engine& e = engine();
  const int32_t moved = e.camera.x - e.camera.previous_x;
  if (e.screens.full_redraw || moved != 0) {
    zorbo::ClampCamera(e);
    zorbo::RedrawRoom(e.screens, zorbo::CurrentRoomImage(e), e.camera.x, e.camera.previous_x);
    if (e.screens.full_redraw || (moved != 8 && moved != -8 && moved != 0)) zorbo::MarkActorsForRedraw(e);
  }
  zorbo::PropagateActorRedraw(e);
  zorbo::RestoreActorBackgrounds(e);
  zorbo::DrawRoomActors(e);
  // Clearing the flag and recording the camera position makes the next frame measure only new
  // movement.
  e.screens.full_redraw = false;
  e.camera.previous_x = e.camera.x;
}

rktool::CostumeSource ProgramCostume(const rktool::Bytes& sequences, const std::map<int32_t, rktool::CueLayer>& cues_layer0,
                                     std::vector<rktool::CostumeCel> cels) {
  rktool::CostumeSource costume;
  costume.palette = {0, 1, 2, 3};
  costume.sequences = sequences;
  for (const auto& [cue, layer] : cues_layer0) costume.cues[cue].layers[0] = layer;
  // When no cels are given, 16 one-pixel cels are added.
  if (cels.empty()) {
    for (int i = 0; i < 16; ++i) cels.push_back({1, 1, 0, 0, 0, 0, {0x11}});
  }
  costume.cels = std::move(cels);
  return costume;
}

}  // namespace actor_test
