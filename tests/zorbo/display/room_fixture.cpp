// Games made of rooms for the room, camera and room instruction tests.
#include "tests/zorbo/display/room_fixture.h"

#include "tools/game_writer.h"
#include "zorbo/display/camera.h"
#include "zorbo/display/room_loader.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/store/store.h"

namespace room_test {

RoomFixture::RoomFixture(const std::vector<RoomSpec>& rooms, const std::map<int32_t, std::string>& scripts,
                         uint32_t heap_bytes) {
  // The store is written and started first, because each reset below works on the started engine;
  // the resets then run in the order a restart uses.
  store_.WriteGame(rktool::BuildGameFiles(RoomGame(rooms, scripts)));
  store_.Start(heap_bytes);
  zorbo::ResetScriptEngine(engine());
  zorbo::SetGameVariables(engine());
  zorbo::ResetVirtualScreens(engine().screens);
  zorbo::ResetCamera(engine());
  zorbo::ResetRoom(engine());
}

// Passes an empty argument list.
void RoomFixture::Start(int32_t number) { zorbo::StartScript(engine(), number, false, false, {}); }

}  // namespace room_test
