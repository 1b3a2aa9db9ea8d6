// Games whose rooms hold objects.
#include "tests/zorbo/objects/object_fixture.h"

#include "tools/game_writer.h"
#include "tools/script_asm.h"
#include "zorbo/display/camera.h"
#include "zorbo/display/room_loader.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/objects/room_objects.h"
#include "zorbo/objects/verbs.h"
#include "zorbo/script/messages.h"
#include "zorbo/store/store.h"
#include "zorbo/text/charsets.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/store/store_state.h"

namespace object_test {

// Builds a game from TestRooms and scripts, writes it into a StoreFixture and resets the engine
// the way a restart does. Tests can then enter rooms, run scripts and list the room object table.
// CodeBlock and ImageBlock turn one TestObject into the code block and image block that a room
// holds. The constructor uses both for every object and also adds each object to the master list
// with its room number.
rktool::IndexedPicture Filled(int32_t width, int32_t height, uint8_t colour) {
  return rktool::IndexedPicture{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height), colour)};
}

rktool::Bytes CodeBlock(const TestObject& object) {
  rktool::ObjectCodeSpec spec;
  spec.number = object.number;
  spec.x = object.x;
  spec.y = object.y;
  spec.width = object.width;
  spec.height = object.height;
  spec.direction = object.direction;
  spec.name = object.name;
  // The verb text is assembled with a .verbs line in front of it. With no verbs, the spec keeps
  // its default verb table.
  if (!object.verbs.empty()) spec.verbs = rktool::AssembleScript(".verbs\n" + object.verbs, "object test");
  return rktool::BuildObjectCode(spec);
}

rktool::Bytes ImageBlock(const TestObject& object, std::optional<uint8_t> transparent) {
  rktool::ObjectImageSpec spec;
  spec.number = object.number;
  spec.width = object.width;
  spec.height = object.height;
  spec.hotspots = object.hotspots;
  spec.states = object.pictures;
  // Uses the room's transparent colour when called from the constructor, and none by default.
  spec.transparent = transparent;
  return rktool::BuildObjectImage(spec);
}

ObjectFixture::ObjectFixture(const std::vector<TestRoom>& rooms, const std::map<int32_t, std::string>& scripts,
                             const ObjectGameOptions& options) {
  std::vector<room_test::RoomSpec> specs;
  std::vector<rktool::ObjectSource> masters;
  for (const TestRoom& room : rooms) {
    room_test::RoomSpec spec = room.spec;
    // All code blocks come first and then all image blocks, each group in the room's object order.
    for (const TestObject& object : room.objects) spec.objects.push_back(CodeBlock(object));
    for (const TestObject& object : room.objects) spec.objects.push_back(ImageBlock(object, spec.transparent));
    for (const TestObject& object : room.objects) {
      // Each master entry records the state, the owner, the room number narrowed to a byte, and
      // the classes.
      masters.push_back({object.number, object.state, object.owner, static_cast<uint8_t>(spec.number), object.classes});
    }
    specs.push_back(std::move(spec));
  }
  rktool::GameSource game = room_test::RoomGame(specs, scripts);
  game.objects = masters;
  for (const auto& [number, charset] : options.charsets) {
    // Every charset from the options is stored among the first room's resources.
    game.rooms.front().resources.push_back({rktool::Directory::Charsets, number, rktool::BuildCharset(charset)});
  }
  // The charset maximum is fixed at 12, while the other maxima come from the options.
  game.maxima[zorbo::kMaxCharsets] = 12;
  game.maxima[zorbo::kMaxObjects] = options.objects;
  game.maxima[zorbo::kMaxRoomObjects] = options.room_objects;
  game.maxima[zorbo::kMaxInventory] = options.inventory;
  game.maxima[zorbo::kMaxFlobjects] = options.flobjects;
  game.maxima[zorbo::kMaxVerbs] = options.verbs;
  store_.WriteGame(rktool::BuildGameFiles(game));
  // The heap size from the options limits every allocation a test makes, which the 96 KiB flobject
  // test relies on.
  store_.Start(options.heap_bytes);
  // The resets run only after the store has started with the written game, and the message glob is
  // allocated before the messages are reset.
  zorbo::ResetScriptEngine(engine());
  zorbo::SetGameVariables(engine());
  zorbo::ResetVirtualScreens(engine().screens);
  zorbo::ResetCamera(engine());
  zorbo::ResetObjects(engine());
  zorbo::ResetVerbs(engine());
  zorbo::ResetRoom(engine());
  zorbo::StoreAllocateMessageGlob(engine());
  zorbo::ResetMessages(engine());
  zorbo::ResetText(engine());
}

void ObjectFixture::Enter(int32_t room) { zorbo::EnterRoom(engine(), room); }

void ObjectFixture::Start(int32_t number) { zorbo::StartScript(engine(), number, false, false, {}); }

std::vector<int32_t> ObjectFixture::Entries() {
  std::vector<int32_t> numbers;
  // Lists entries 1 to object_count and never entry 0.
  for (int32_t i = 1; i <= engine().room.object_count; ++i) numbers.push_back(engine().objects.Objects[static_cast<size_t>(i)].number);
  return numbers;
}

}  // namespace object_test
