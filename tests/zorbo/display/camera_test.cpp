// The camera: one strip per update towards the target, kept inside the limits of variables 25 and
// 26 and inside the room on both sides, with the visible strips, variable 24 and the camera script
// following each move.
#include "zorbo/display/camera.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/zorbo/display/room_fixture.h"
#include "zorbo/display/room_loader.h"
#include "zorbo/engine.h"

namespace {

using room_test::RoomFixture;
using room_test::RoomSpec;

// Each case gives the camera x after one update and after 41 in all; room 1 is 1280 wide, so its
// right end for the camera is 1280 - 320 = 960.
TEST(Camera, UpdateMovesOneStripTowardsTheTargetWithinLimitsAndRoom) {
  struct Case {
    const char* name;
    int32_t room;
    int32_t x;
    int32_t target;
    std::optional<int32_t> min_x;  // variable 25 changed after entering the room
    std::optional<int32_t> max_x;
    int32_t after_one;
    int32_t after_many;
  };
  const Case cases[] = {
      {"pans a strip per update", 1, 320, 400, {}, {}, 328, 400},
      {"stops at the room's right end", 1, 900, 2000, {}, {}, 904, 960},
      {"target between strips: stays below it", 1, 416, 419, {}, {}, 416, 416},
      {"right of the target: steps back past it", 1, 424, 419, {}, {}, 416, 416},
      {"a room as wide as the view never scrolls", 2, 320, 900, {}, {}, 320, 320},
      {"a narrower room keeps the camera at 320", 3, 320, 0, {}, {}, 320, 320},
      {"below variable 25: steps up to it", 1, 320, 320, 504, {}, 328, 504},
      {"above variable 26: steps down to it", 1, 960, 960, {}, 800, 952, 800},
      {"limits beyond the room: the room wins", 1, 1200, 1200, {}, 2000, 960, 960},
  };
  // Every case builds a fresh fixture, so no camera state or variable carries over between cases.
  for (const Case& c : cases) {
    RoomFixture f({RoomSpec{.number = 1, .width = 1280}, RoomSpec{.number = 2}, RoomSpec{.number = 3, .width = 400}},
                  {{20, "push-var G100\n push-byte 1\n add\n write-var G100\n end-script\n"}});
    zorbo::Engine& e = f.engine();
    zorbo::EnterRoom(e, c.room);
    if (c.min_x) f.G(zorbo::kCameraMinX) = *c.min_x;
    if (c.max_x) f.G(zorbo::kCameraMaxX) = *c.max_x;
    f.G(zorbo::kCameraScript) = 20;
    e.camera.x = c.x;
    e.camera.target_x = c.target;
    zorbo::UpdateCamera(e);
    EXPECT_EQ(e.camera.x, c.after_one) << c.name;
    // A strip is 8 pixels and the view spans 80 strips, 40 on each side of camera x; for 328 that
    // is strips 1 to 80, and the main screen starts at pixel 8.
    EXPECT_EQ(e.screens.first_visible_strip, c.after_one / 8 - 40) << c.name;
    EXPECT_EQ(e.camera.last_visible_strip, c.after_one / 8 + 39) << c.name;
    EXPECT_EQ(e.screens.screens[zorbo::kMainScreen].x_start, (c.after_one / 8 - 40) * 8) << c.name;
    // Forty more updates cover the longest move here, 23 strips from 320 to 504.
    for (int i = 0; i < 40; ++i) zorbo::UpdateCamera(e);
    EXPECT_EQ(e.camera.x, c.after_many) << c.name;
  }
}

TEST(Camera, AMoveSetsVariable24AndStartsTheCameraScript) {
  RoomFixture f({RoomSpec{.number = 1, .width = 1280}},
                {{20, "push-var G100\n push-byte 1\n add\n write-var G100\n push-var G24\n write-var G101\n end-script\n"}});
  zorbo::Engine& e = f.engine();
  zorbo::EnterRoom(e, 1);
  f.G(zorbo::kCameraScript) = 20;
  // Starting from 320, the pan to 336 needs two strip steps: 328, then 336.
  zorbo::PanCameraTo(e, 336);
  zorbo::UpdateCamera(e);
  // G101 holds variable 24 as copied inside script 20, so the script runs after the camera has
  // moved.
  EXPECT_EQ(f.G(101), 328) << "the script sees the new camera x";
  zorbo::UpdateCamera(e);
  zorbo::UpdateCamera(e);
  // The third update finds the camera on its target, does not move it and so does not start the
  // script.
  EXPECT_EQ(f.G(100), 2) << "started for each move, not for the update that stayed";
  EXPECT_EQ(f.G(zorbo::kCameraX), 336);
}

}  // namespace
