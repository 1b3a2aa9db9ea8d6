// The room instructions run as byte code: enter-room, camera-pan, camera-place and the
// room-command subs for camera limits, the room view, palettes and fades, the save and restore
// requests, with their range checks and the subs this version does not have yet.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "tests/support/fatal_message.h"
#include "tests/zorbo/display/room_fixture.h"
#include "zorbo/display/room_loader.h"
#include "zorbo/engine.h"

namespace {

using test_support::FatalMessage;
using room_test::RoomFixture;
using room_test::RoomSpec;

// Room 1 is 1280 pixels wide, room 2 fits the view, room 3 is 296 pixels wide and room 4 has no
// palette. Script 20, the camera script, counts its runs in G100.
std::unique_ptr<RoomFixture> MakeFixture(const std::string& code) {
  // Script 1 is the case's code with end-script added, and script 20 adds one to G100 each time it
  // runs. The camera script is set only after room 1 is entered, so every count in G100 comes from
  // the case's own instructions.
  auto f = std::make_unique<RoomFixture>(
      std::vector<RoomSpec>{RoomSpec{.number = 1, .width = 1280}, RoomSpec{.number = 2},
                            RoomSpec{.number = 3, .width = 296}, RoomSpec{.number = 4, .palettes = false}},
      std::map<int32_t, std::string>{{1, code + "\n end-script\n"},
                                     {20, "push-var G100\n push-byte 1\n add\n write-var G100\n end-script\n"}});
  zorbo::EnterRoom(f->engine(), 1);
  f->G(zorbo::kCameraScript) = 20;
  return f;
}

// Rebuilds the colour that the fixture's room palette gives an entry, one component at a time, so
// a case can check that an entry still holds, or was given back, the room's own colour.
zorbo::Rgb RoomColour(int32_t index) {
  return {room_test::PaletteComponent(index, 0), room_test::PaletteComponent(index, 1), room_test::PaletteComponent(index, 2)};
}

// Every case runs in a fresh fixture, so nothing one case changes reaches the next.
TEST(RoomInstructions, ChangeRoomsCameraViewAndPalette) {
  struct Case {
    const char* code;
    std::function<void(RoomFixture&)> check;
  };
  const Case cases[] = {
      {"push-word 100\n push-word 2000\n room-command camera-limits",
       [](RoomFixture& f) {
         // Room 1 is 1280 wide, so the limits are kept within 160 and 1280 - 160 = 1120: the
         // pushed 100 is raised to 160 and 2000 is lowered to 1120.
         EXPECT_EQ(f.G(zorbo::kCameraMinX), 160);
         EXPECT_EQ(f.G(zorbo::kCameraMaxX), 1120);
       }},
      {"push-byte 3\n enter-room\n push-word 100\n push-word 2000\n room-command camera-limits",
       [](RoomFixture& f) {
         EXPECT_EQ(f.G(zorbo::kCameraMinX), 136) << "a room narrower than 320: both become width - 160";
         EXPECT_EQ(f.G(zorbo::kCameraMaxX), 136);
       }},
      {"push-byte 40\n push-word 999\n room-command screen",
       [](RoomFixture& f) {
         const auto& screens = f.engine().screens.screens;
         // The pushed bottom of 999 has no effect. The main screen runs from row 40 to 480, which
         // is 480 - 40 = 440 rows, and the top screen takes the 40 rows above it.
         EXPECT_EQ(screens[zorbo::kMainScreen].top, 40);
         EXPECT_EQ(screens[zorbo::kMainScreen].height, 440) << "the bottom is always 480";
         EXPECT_EQ(screens[zorbo::kTopScreen].height, 40);
       }},
      {"push-byte 1\n push-byte 2\n push-byte 3\n push-byte 9\n room-command palette-entry",
       [](RoomFixture& f) { EXPECT_EQ(f.engine().palette.current[9], (zorbo::Rgb{1, 2, 3})); }},
      {"push-byte 128\n push-byte 10\n push-byte 12\n room-command palette-scale",
       [](RoomFixture& f) {
         // Only entries 10 to 12 are scaled, so entry 13, just past the end value 12, keeps the
         // room's colour.
         EXPECT_EQ(f.engine().palette.current[10], (zorbo::Rgb{5, 122, 2}));
         EXPECT_EQ(f.engine().palette.current[13], RoomColour(13));
       }},
      {"push-word 255\n push-byte 0\n push-byte 128\n push-byte 20\n push-byte 20\n room-command palette-rgb-scale",
       [](RoomFixture& f) { EXPECT_EQ(f.engine().palette.current[20], (zorbo::Rgb{20, 0, 5})); }},
      {"push-byte 1\n room-command fade",
       [](RoomFixture& f) {
         // A single fade value sets both the fade-in type and the fade-out type.
         EXPECT_EQ(f.engine().palette.fade_in_type, 1);
         EXPECT_EQ(f.engine().palette.fade_out_type, 1);
       }},
      {"push-byte 7\n push-byte 1\n push-byte 2\n push-byte 3\n push-byte 4\n room-command ignore-186\n"
       "push-byte 1\n push-byte 2\n room-command ignore-187\n write-var G101",
       [](RoomFixture& f) { EXPECT_EQ(f.G(101), 7) << "186 takes four values and 187 two"; }},
      {"push-byte 1\n push-byte 2\n push-byte 3\n push-byte 9\n room-command palette-entry\n"
       "push-byte 0\n room-command palette",
       [](RoomFixture& f) { EXPECT_EQ(f.engine().palette.current[9], RoomColour(9)); }},
      {"push-byte 30\n push-byte 31\n room-command copy-color",
       [](RoomFixture& f) { EXPECT_EQ(f.engine().palette.current[31], RoomColour(30)); }},
      {"push-byte 1\n push-byte 2\n push-byte 3\n push-byte 9\n room-command palette-entry\n"
       "push-byte 0\n push-byte 2\n room-command room-palette",
       [](RoomFixture& f) { EXPECT_EQ(f.engine().palette.current[9], RoomColour(9)); }},
      {"push-word 900\n camera-pan",
       [](RoomFixture& f) {
         // Panning only records the target and the mode; the camera itself has not moved yet.
         EXPECT_EQ(f.engine().camera.mode, zorbo::CameraMode::Panning);
         EXPECT_EQ(f.engine().camera.target_x, 900);
         EXPECT_EQ(f.G(100), 0) << "panning starts no camera script before the camera moves";
       }},
      {"push-word 2000\n camera-place",
       [](RoomFixture& f) {
         // Placing the camera moves it at once, writes the new position to kCameraX and runs
         // script 20 one time.
         EXPECT_EQ(f.engine().camera.mode, zorbo::CameraMode::Fixed);
         EXPECT_EQ(f.engine().camera.x, 960) << "limited by variable 26";
         EXPECT_EQ(f.G(zorbo::kCameraX), 960);
         EXPECT_EQ(f.G(100), 1);
       }},
      {"push-byte 2\n enter-room",
       [](RoomFixture& f) {
         // Entering a room places the camera again, which runs script 20 once, and asks for a full
         // redraw.
         EXPECT_EQ(f.engine().room.number, 2);
         EXPECT_EQ(f.G(100), 1) << "the camera position is applied again";
         EXPECT_TRUE(f.engine().screens.full_redraw);
       }},
      {"push-byte 1\n push-byte 7\n room-command save-load",
       [](RoomFixture& f) {
         // A first value of 1 asks for a save of game 7 with no name. The value 2 (next case) asks
         // for a restore, and 3 (last case) leaves no request at all.
         EXPECT_EQ(f.engine().saved_games.request.kind, zorbo::SaveRequestKind::Save);
         EXPECT_EQ(f.engine().saved_games.request.number, 7);
         EXPECT_EQ(f.engine().saved_games.request.name, "");
       }},
      {"push-byte 2\n push-string \"park.sav\"\n push-word -1\n room-command save-load-named",
       [](RoomFixture& f) {
         // The named form carries the pushed string into the request as the file name.
         EXPECT_EQ(f.engine().saved_games.request.kind, zorbo::SaveRequestKind::Restore);
         EXPECT_EQ(f.engine().saved_games.request.number, 1);
         EXPECT_EQ(f.engine().saved_games.request.name, "park.sav");
       }},
      {"push-byte 3\n push-byte 7\n room-command save-load",
       [](RoomFixture& f) { EXPECT_EQ(f.engine().saved_games.request.kind, zorbo::SaveRequestKind::None); }},
  };
  // The stack check after each case shows that every instruction popped exactly as many values as
  // it takes; anything left over or taken too many would show as a nonzero top.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const auto f = MakeFixture(c.code);
    f->Start(1);
    c.check(*f);
    EXPECT_EQ(f->engine().script.stack_top, 0);
  }
}

// Each case stops with a fatal error whose text names the value and the range it broke.
TEST(RoomInstructions, OutOfRangeValuesAndMissingSubsAreFatal) {
  struct Case {
    const char* code;
    const char* message;
  };
  // The fade case sets a type and then enters a room. Room 4 is built without palettes, so asking
  // for its palette fails. Actor numbers run from 1 to 29, so 30 is refused.
  const Case cases[] = {
      {"push-word 481\n push-byte 0\n room-command screen", "Room view top 481 out of range (min 0, max 480)"},
      {"push-word -1\n push-byte 0\n room-command screen", "Room view top -1 out of range (min 0, max 480)"},
      {"push-byte 1\n push-byte 2\n push-byte 3\n push-word 256\n room-command palette-entry",
       "Palette index 256 out of range (min 0, max 255)"},
      {"push-byte 9\n push-word -3\n room-command copy-color", "Palette index -3 out of range (min 0, max 255)"},
      {"push-byte 128\n push-byte 10\n push-word 300\n room-command palette-scale",
       "Palette range end 300 out of range (min 0, max 255)"},
      {"push-byte 0\n push-byte 4\n room-command room-palette", "Can't find palette in room 4"},
      {"push-byte 2\n room-command fade\n push-byte 2\n enter-room", "Illegal fade type 2 (min 0, max 1)"},
      {"push-byte 30\n camera-follow", "Actor 30 out of range (min 1, max 29)"},
  };
  for (const Case& c : cases) {
    const auto f = MakeFixture(c.code);
    // FatalMessage runs the start and returns the text of the fatal error it raises; the code is
    // printed with any mismatch.
    EXPECT_EQ(FatalMessage([&] { f->Start(1); }), c.message) << c.code;
  }
}

}  // namespace
