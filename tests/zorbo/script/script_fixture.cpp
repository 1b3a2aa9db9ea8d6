// The script engine's test fixture.
#include "tests/zorbo/script/script_fixture.h"

#include "tools/game_writer.h"
#include "tools/script_asm.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/store/store.h"

namespace script_test {

// Every script is assembled into the scripts directory of a single room 1. The game's sizes come
// from GameScripts, room for 64 scripts is set, and the resulting files are written to the store
// before it starts.
ScriptFixture::ScriptFixture(const GameScripts& game, const std::string& settings_text) : store_(settings_text) {
  rktool::GameSource source;
  rktool::RoomSource room{1, "lobby", {}};
  for (const auto& [number, text] : game.scripts) {
    room.resources.push_back(
        rktool::ResourceSource{rktool::Directory::Scripts, number, rktool::AssembleScript(text, "test")});
  }
  source.rooms.push_back(room);
  source.arrays = game.arrays;
  source.maxima[zorbo::kMaxVariables] = game.variables;
  source.maxima[zorbo::kMaxBitVariables] = game.bit_variables;
  source.maxima[zorbo::kMaxArrays] = game.array_count;
  source.maxima[zorbo::kMaxScripts] = 64;
  store_.WriteGame(rktool::BuildGameFiles(source));
  store_.Start();
  // The order matters: the engine is reset first, then the directories are read again, and only
  // then are the game variables set.
  zorbo::ResetScriptEngine(engine());
  // The restart reads the directories again now that the array hook is in place.
  zorbo::StoreRestartRead(engine());
  zorbo::SetGameVariables(engine());
  // The room view covers the whole picture, as after a restart.
  zorbo::ResetVirtualScreens(engine().screens);
}

void ScriptFixture::Start(int32_t number, std::vector<int32_t> arguments) {
  // Resizing pads the list with zeros up to kArgumentCount and cuts off any values beyond it.
  arguments.resize(zorbo::kArgumentCount, 0);
  zorbo::StartScript(engine(), number, false, false, arguments);
}

void ScriptFixture::Frame(int32_t jiffies) {
  // Delays are counted down before scripts run, so a script whose delay ends on this frame already
  // runs on this frame.
  zorbo::CountDownDelays(engine(), jiffies);
  zorbo::RunFrameScripts(engine());
}

const zorbo::ScriptSlot* ScriptFixture::SlotOf(int32_t number) {
  for (const zorbo::ScriptSlot& slot : engine().script.slots) {
    // Free slots are passed over because they can still carry the number of a script that has
    // ended.
    if (slot.number == number && slot.state != zorbo::kSlotFree) return &slot;
  }
  return nullptr;
}

}  // namespace script_test
