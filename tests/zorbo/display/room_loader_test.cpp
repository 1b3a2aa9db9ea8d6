// Entering rooms: the order of exit and entry code with the room variables, the scripts a room
// change stops, the room state set-up extracts (local scripts, transparent colour, palette, walk
// boxes copied even when the room glob moves), and the fatal errors of damaged rooms.
#include "zorbo/display/room_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fatal_message.h"
#include "tests/zorbo/display/room_fixture.h"
#include "tools/block_writer.h"
#include "zorbo/engine.h"
#include "zorbo/store/heap.h"
#include "zorbo/store/loader.h"
#include "zorbo/store/resource_table.h"

namespace {

using test_support::FatalMessage;
using room_test::RoomFixture;
using room_test::RoomSpec;

// Appends a digit to the decimal trace kept in G100.
std::string Trace(int digit) {
  // Each call multiplies G100 by 10 and adds the digit, so the digits that run append in call
  // order. For example, digits 1, 2 and 3 from 0 give 1, then 12, then 123, which shows both which
  // code ran and in what order.
  return "push-var G100\n push-byte 10\n mul\n push-byte " + std::to_string(digit) + "\n add\n write-var G100\n";
}

// The global scripts of variables 31, 32, 29 and 30 leave the digits 1, 3, 4 and 6; a room's exit
// code leaves 2 and its entry code 5.
std::map<int32_t, std::string> TracingScripts() {
  // The keys are the global script numbers that HookTracingScripts stores in the four hook
  // variables.
  return {{10, Trace(1) + "end-script\n"}, {11, Trace(3) + "end-script\n"},
          {12, Trace(4) + "end-script\n"}, {13, Trace(6) + "end-script\n"}};
}

// Hooks are set only after the first EnterRoom, so entering the starting room adds no digits to
// the trace.
void HookTracingScripts(RoomFixture& f) {
  f.G(zorbo::kExitScriptBefore) = 10;
  f.G(zorbo::kExitScriptAfter) = 11;
  f.G(zorbo::kEntryScriptBefore) = 12;
  f.G(zorbo::kEntryScriptAfter) = 13;
}

std::vector<RoomSpec> TracingRooms() {
  // The exit code copies G59 and G21 into G101 and G102, so the test can read what they held while
  // the exit code ran.
  RoomSpec first{.number = 1, .exit_code = Trace(2) + "push-var G59\n write-var G101\n push-var G21\n write-var G102\n end-script\n",
                 .entry_code = Trace(5) + "end-script\n"};
  // The entry code copies G21, G22, G23, G25, G26 and G27 into G103 to G108 while room 2 is being
  // entered; room 3 has no code at all.
  RoomSpec second{.number = 2, .width = 1280, .height = 400, .exit_code = Trace(2) + "end-script\n",
                  .entry_code = Trace(5) + "push-var G21\n write-var G103\n push-var G22\n write-var G104\n"
                                "push-var G23\n write-var G105\n push-var G25\n write-var G106\n"
                                "push-var G26\n write-var G107\n push-var G27\n write-var G108\n end-script\n"};
  return {first, second, RoomSpec{.number = 3}};
}

TEST(EnterRoom, RunsExitAndEntryCodeBetweenTheirGlobalScripts) {
  struct Case {
    const char* name;
    int32_t from;
    int32_t to;
    int32_t trace;
  };
  // Trace for 1 to 2: exit-before 1, room 1 exit 2, exit-after 3, entry-before 4, room 2 entry 5,
  // entry-after 6, giving 123456. Going to room 0 stops after 123. Room 3 has no code, so only the
  // hooks give 1346.
  const Case cases[] = {
      {"both rooms with code", 1, 2, 123456},
      {"to no room: no entry code", 1, 0, 123},
      {"rooms without code", 3, 3, 1346},
  };
  for (const Case& c : cases) {
    RoomFixture f(TracingRooms(), TracingScripts());
    zorbo::EnterRoom(f.engine(), c.from);
    HookTracingScripts(f);
    // Cleared after the first entry so only the second change of room is traced.
    f.G(100) = 0;
    f.engine().screens.strip_usage[5] = 1;
    zorbo::EnterRoom(f.engine(), c.to);
    EXPECT_EQ(f.G(100), c.trace) << c.name;
    EXPECT_EQ(f.engine().room.number, c.to) << c.name;
    EXPECT_EQ(f.G(zorbo::kCurrentRoom), c.to) << c.name;
    EXPECT_TRUE(f.engine().screens.full_redraw) << c.name;
  }
}

TEST(EnterRoom, SetsTheRoomVariablesAndTheCamera) {
  RoomFixture f(TracingRooms(), TracingScripts());
  zorbo::EnterRoom(f.engine(), 1);
  f.engine().screens.strip_usage[5] = 1;
  zorbo::EnterRoom(f.engine(), 2);
  EXPECT_EQ(f.G(101), 2) << "the room being entered, seen by the exit code";
  EXPECT_EQ(f.G(102), 1) << "the current room is still the old one during the exit code";
  const int32_t entry_variables[] = {f.G(103), f.G(104), f.G(105), f.G(106), f.G(107), f.G(108)};
  // These are the room number, width 1280, height 400, then 320 (the camera x checked below), 960
  // (1280 − 320) and 2.
  const int32_t expected[] = {2, 1280, 400, 320, 960, 2};
  EXPECT_TRUE(std::equal(std::begin(entry_variables), std::end(entry_variables), std::begin(expected)));
  const zorbo::Engine& e = f.engine();
  EXPECT_EQ(e.camera.x, 320);
  EXPECT_EQ(e.camera.target_x, 320);
  EXPECT_EQ(e.camera.mode, zorbo::CameraMode::Fixed);
  // strip_usage[5] was set to 1 before entering room 2, so entering a room clears it.
  EXPECT_EQ(e.screens.strip_usage[5], 0u);
  EXPECT_TRUE(e.room.room_entered);

  // Entering room 0 loads no room, so the code offsets and the object count go back to zero.
  zorbo::EnterRoom(f.engine(), 0);
  EXPECT_EQ(e.room.exit_code_offset, 0u);
  EXPECT_EQ(e.room.entry_code_offset, 0u);
  EXPECT_EQ(e.room.object_count, 0);
}

TEST(EnterRoom, StopsTheRoomsScriptsButNotTheCallingGlobalScript) {
  // G110 becomes 1 only if the script keeps running after enter-room. A stopped script leaves it
  // at 0.
  const std::string enter_and_mark = "push-byte 2\n enter-room\n push-byte 1\n write-var G110\n end-script\n";
  // Script 201 loops forever yielding, so it still holds a slot when 200 changes room. Script 202
  // begins a cutscene before changing room.
  RoomSpec first{.number = 1,
                 .local_scripts = {{200, enter_and_mark}, {201, "again:\n yield-frame\n jump again\n"},
                                   {202, "push-byte 0\n cutscene-begin\n" + enter_and_mark}}};
  {
    RoomFixture f({first, RoomSpec{.number = 2}}, {{20, enter_and_mark}});
    zorbo::EnterRoom(f.engine(), 1);
    // 201 is started first so that a second local script is running when 200 enters room 2.
    f.Start(201);
    f.Start(200);
    EXPECT_EQ(f.engine().room.number, 2);
    EXPECT_EQ(f.G(110), 0) << "the local script was stopped when it left its room";
    // Every slot is free, so both of the room's local scripts were stopped, including the one that
    // called enter-room.
    for (const zorbo::ScriptSlot& slot : f.engine().script.slots) EXPECT_EQ(slot.state, zorbo::kSlotFree);
  }
  {
    RoomFixture f({first, RoomSpec{.number = 2}}, {{20, enter_and_mark}});
    zorbo::EnterRoom(f.engine(), 1);
    // Global script 20 is not tied to room 1, so it survives the change and sets G110.
    f.Start(20);
    EXPECT_EQ(f.engine().room.number, 2);
    EXPECT_EQ(f.G(110), 1) << "a global script goes on after entering the room";
  }
  {
    RoomFixture f({first, RoomSpec{.number = 2}});
    zorbo::EnterRoom(f.engine(), 1);
    // Leaving the room from a local script with a cutscene still open is fatal, with this message.
    EXPECT_EQ(FatalMessage([&] { f.Start(202); }), "Script 202 stopped with active cutscene/override in exit");
  }
}

// The LSCR block a local script table entry points at, as (ID, script number).
std::pair<std::string, int> LocalScriptAt(zorbo::Engine& e, int32_t offset) {
  // The offset is relative to the room glob. The script number is the byte right after the 8-byte
  // block header.
  const uint8_t* room = zorbo::GetGlobAddr(e, zorbo::kTypeRoom, e.room.number);
  return {std::string(reinterpret_cast<const char*>(room + offset), 4), room[offset + 8]};
}

TEST(RoomSetup, ExtractsLocalScriptsPaletteTransparencyAndZPlanes) {
  RoomSpec first{.number = 1, .width = 1280, .height = 400, .local_scripts = {{200, "end-script\n"}, {255, "end-script\n"}},
                 .zplanes = 2};
  RoomSpec second{.number = 2, .local_scripts = {{201, "end-script\n"}}, .transparent = 7};
  RoomFixture f({first, second});
  zorbo::Engine& e = f.engine();
  zorbo::EnterRoom(e, 1);
  // 1280 pixels / 8 = 160 strips.
  EXPECT_EQ(e.room.width_strips, 160);
  EXPECT_EQ(e.room.height, 400);
  EXPECT_EQ(e.screens.zplane_count, 2);
  EXPECT_EQ(e.screens.room_height, 400);
  // With no TRNS block the transparent colour falls back to 255.
  EXPECT_EQ(e.screens.transparent_colour, 255) << "without TRNS";
  // The table index is the script number minus 200, so 200 lands at 0 and 255 at 55. Unused
  // entries hold 0.
  EXPECT_EQ(LocalScriptAt(e, e.script.local_script_offsets[0]), (std::pair<std::string, int>{"LSCR", 200}));
  EXPECT_EQ(LocalScriptAt(e, e.script.local_script_offsets[55]), (std::pair<std::string, int>{"LSCR", 255}));
  EXPECT_EQ(std::count(e.script.local_script_offsets.begin(), e.script.local_script_offsets.end(), 0), 55);
  const uint8_t* room = zorbo::GetGlobAddr(e, zorbo::kTypeRoom, 1);
  EXPECT_EQ(std::memcmp(room + e.room.palettes_offset, "PALS", 4), 0);
  const uint8_t* image = zorbo::GetGlobAddr(e, zorbo::kTypeRoomImage, 1);
  EXPECT_EQ(std::memcmp(image + e.room.image_offset, "IM00", 4), 0);
  // The room's PALS colours are loaded into the current palette.
  EXPECT_EQ(e.palette.current[10], (zorbo::Rgb{10, 245, 5}));

  zorbo::EnterRoom(e, 2);
  EXPECT_EQ(e.screens.transparent_colour, 7);
  // Room 2 has only script 201, at index 1, so index 0 must have been reset from room 1's script
  // 200.
  EXPECT_EQ(e.script.local_script_offsets[0], 0) << "the old room's entries are cleared";
  EXPECT_EQ(LocalScriptAt(e, e.script.local_script_offsets[1]), (std::pair<std::string, int>{"LSCR", 201}));
  // Room 2 has no z-planes, so the count from room 1 is replaced by 0.
  EXPECT_EQ(e.screens.zplane_count, 0);
}

TEST(RoomSetup, CopiesWalkBoxesWhenAllocatingMovesTheRoom) {
  rktool::Bytes boxes(1100);
  // A repeating pattern (i * 7 truncated to a byte) makes a shifted or partial copy show up in the
  // comparison.
  for (size_t i = 0; i < boxes.size(); ++i) boxes[i] = static_cast<uint8_t>(i * 7);
  RoomFixture f({RoomSpec{.number = 1, .height = 16, .boxes = boxes, .box_matrix = {1, 2, 3}}, RoomSpec{.number = 2, .height = 16}},
                {}, 64 * 1024);
  zorbo::Engine& e = f.engine();
  // A hole below the room and too little room above it: the walk boxes only fit after the heap
  // is compacted, which slides the room glob down.
  zorbo::AllocateGlob(e, zorbo::kTypeTemp, 1, 1000);
  zorbo::LoadGlob(e, zorbo::kTypeRoomImage, 1);
  zorbo::LoadGlob(e, zorbo::kTypeRoom, 1);
  // Takes all but 200 free bytes, so the boxes cannot fit anywhere without compacting.
  zorbo::AllocateGlob(e, zorbo::kTypeTemp, 3, zorbo::HeapTotalFree(e.store.heap) - 200);
  zorbo::FreeGlob(e, zorbo::kTypeTemp, 1);
  const uint8_t* before = zorbo::GetGlobAddr(e, zorbo::kTypeRoom, 1);
  // RoomSetup is called directly rather than through EnterRoom, so the room number is set by hand.
  e.room.number = 1;
  zorbo::RoomSetup(e);
  // Guards the premise: if the glob did not move, the checks below would not test copying across a
  // move.
  ASSERT_NE(zorbo::GetGlobAddr(e, zorbo::kTypeRoom, 1), before) << "the room glob was meant to move";

  const rktool::Bytes boxd = rktool::MakeBlock("BOXD", boxes);
  // The BOXD block is copied into boxes glob 2 and the BOXM block into boxes glob 1.
  const uint8_t* copied = zorbo::GetGlobAddr(e, zorbo::kTypeBoxes, 2);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(rktool::Bytes(copied, copied + boxd.size()), boxd);
  const uint8_t* matrix = zorbo::GetGlobAddr(e, zorbo::kTypeBoxes, 1);
  ASSERT_NE(matrix, nullptr);
  // 11 bytes is the 8-byte block header plus the 3 matrix bytes.
  EXPECT_EQ(rktool::Bytes(matrix, matrix + 11), rktool::MakeBlock("BOXM", rktool::Bytes{1, 2, 3}));

  zorbo::EnterRoom(e, 2);
  // Entering room 2, which has no boxes, frees both boxes globs left by room 1.
  EXPECT_EQ(zorbo::GetGlobAddr(e, zorbo::kTypeBoxes, 1), nullptr) << "a room without boxes leaves none behind";
  EXPECT_EQ(zorbo::GetGlobAddr(e, zorbo::kTypeBoxes, 2), nullptr);
}

// Purging spares the current room and the scripts in slots; the room image is never in use, so a
// purged one is read again when the background is drawn.
TEST(EnterRoom, CurrentRoomIsInUseAndAPurgedImageComesBack) {
  // The 60-frame delay keeps script 20 in its slot while IsGlobInUse is checked.
  RoomFixture f({RoomSpec{.number = 1}, RoomSpec{.number = 2}}, {{20, "push-byte 60\n delay\n end-script\n"}});
  zorbo::Engine& e = f.engine();
  // Both rooms get loaded, but only room 1 ends up current.
  zorbo::EnterRoom(e, 2);
  zorbo::EnterRoom(e, 1);
  f.Start(20);
  EXPECT_TRUE(zorbo::IsGlobInUse(e, zorbo::kTypeRoom, 1));
  EXPECT_FALSE(zorbo::IsGlobInUse(e, zorbo::kTypeRoom, 2));
  EXPECT_TRUE(zorbo::IsGlobInUse(e, zorbo::kTypeScript, 20));

  // The image glob is freed, and CurrentRoomImage has to load it again.
  zorbo::FreeGlob(e, zorbo::kTypeRoomImage, 1);
  const zorbo::RoomImageView view = zorbo::CurrentRoomImage(e);
  EXPECT_EQ(view.room_image.data(), zorbo::GetGlobAddr(e, zorbo::kTypeRoomImage, 1));
  // The reloaded image holds more than a bare 8-byte header.
  EXPECT_GT(view.room_image.size(), 8u);
}

TEST(RoomSetup, DamagedRoomsAreFatal) {
  struct Case {
    RoomSpec room;
    const char* message;
  };
  // Each spec leaves out one block or breaks one limit. The rooms keep RoomSpec's default number,
  // which EnterRoom(…, 1) enters. Local scripts start at 200, and 2568 is past the 2560-pixel
  // limit.
  const Case cases[] = {
      {{.image = false}, "Unable to find ID_IM00 block in room"},
      {{.image_header = false}, "Unable to find ID_RMIH block in room"},
      {{.palettes = false}, "Can't find palette in room 1"},
      {{.local_scripts = {{199, "end-script\n"}}}, "Local script 199 out of range (min 200, max 255)"},
      {{.header_width = 2568}, "Room width 2568 out of range (min 0, max 2560)"},
  };
  for (const Case& c : cases) {
    RoomFixture f({c.room});
    EXPECT_EQ(FatalMessage([&] { zorbo::EnterRoom(f.engine(), 1); }), c.message);
  }
}

}  // namespace
