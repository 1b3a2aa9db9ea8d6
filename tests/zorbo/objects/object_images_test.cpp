// Object images over the room: the drawing order of overlapping objects, the image of each state,
// the strips drawn after a one-strip scroll, transparent strips and bitmaps, state changes that
// mark strips for redrawing, and the draw queue.
#include "zorbo/objects/object_images.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fatal_message.h"
#include "tests/zorbo/objects/object_fixture.h"
#include "tools/strip_encoders.h"
#include "zorbo/display/camera.h"
#include "zorbo/display/room_loader.h"
#include "zorbo/engine.h"
#include "zorbo/objects/object_tables.h"

namespace {

using object_test::Filled;
using object_test::ObjectFixture;
using object_test::TestObject;
using object_test::TestRoom;
using room_test::RoomSpec;
using test_support::FatalMessage;

// Written into the back buffer before the scroll; a strip that still holds it after the redraw was
// not drawn again.
constexpr uint8_t kPoison = 0xEE;

// A picture whose strip j has the colour base + j.
rktool::IndexedPicture Striped(int32_t width, int32_t height, uint8_t base) {
  rktool::IndexedPicture picture = Filled(width, height, 0);
  for (int32_t y = 0; y < height; ++y) {
    // Strip j covers columns 8j to 8j + 7, so x / 8 picks the colour: a 32-wide picture with base
    // 200 runs 200, 201, 202, 203 from left to right.
    for (int32_t x = 0; x < width; ++x) picture.pixels[static_cast<size_t>(y * width + x)] = static_cast<uint8_t>(base + x / 8);
  }
  return picture;
}

// The room pass of a frame: states, background and objects when something asks for them, queued
// objects.
void Redraw(zorbo::Engine& e, int32_t previous_camera_x) {
  zorbo::RefreshObjectStates(e);
  // The room and every object are redrawn only when the camera moved, a full redraw was asked for
  // or a state change left a redraw pending; otherwise only the draw queue is served, which the
  // state tests rely on.
  const bool redraw = e.camera.x != previous_camera_x || e.screens.full_redraw || e.screens.redraw_pending;
  // RedrawRoom gets the previous camera x to tell a scroll from a full redraw; the callback draws
  // all objects, but only over the strips StripsForScroll picks for that direction.
  if (redraw) zorbo::RedrawRoom(e.screens, zorbo::CurrentRoomImage(e), e.camera.x, previous_camera_x,
                    [&e](zorbo::ScrollDirection direction) { zorbo::DrawAllObjects(e, zorbo::StripsForScroll(direction)); });
  zorbo::DrawQueuedItems(e);
  // Cleared after the pass so that the next call redraws only on a scroll or a pending redraw.
  e.screens.full_redraw = false;
}

// A pixel of the room view as shown (window coordinates).
uint8_t Shown(const zorbo::Engine& e, int32_t x, int32_t y) {
  const zorbo::VirtualScreen& screen = e.screens.screens[zorbo::kMainScreen];
  // The front buffer has rows of 640 pixels and x_start shifts window column 0 into it, so this
  // reads what is on screen, not the back buffer.
  return screen.front[static_cast<size_t>(screen.x_start + y * 640 + x)];
}

uint8_t Background(int32_t room_width, int32_t x, int32_t y) {
  // The fixture's room picture for that width, 480 rows high, read at the same point: the expected
  // pixel wherever no object covers it.
  return room_test::RoomPicture(room_width, 480).pixels[static_cast<size_t>(y * room_width + x)];
}

TEST(ObjectImages, EarlierEntriesOverLaterOnesEachInItsState) {
  const std::vector<TestObject> objects = {
      {.number = 10, .x = 16, .y = 16, .width = 32, .height = 32, .pictures = {{1, Striped(32, 32, 200)}}},
      {.number = 11, .x = 32, .y = 32, .width = 32, .height = 32, .pictures = {{1, Filled(32, 32, 150)}}},
      {.number = 12, .x = 96, .y = 0, .pictures = {{0, Filled(8, 8, 90)}}, .state = 0},
      {.number = 13, .x = 120, .y = 0, .pictures = {{1, Filled(8, 8, 91)}, {11, Filled(8, 8, 92)}}, .state = 11}};
  // Entries go into the room table in list order from index 1, so entry 3 is object 12.
  ObjectFixture f({TestRoom{RoomSpec{.number = 1}, objects}});
  zorbo::Engine& e = f.engine();
  f.Enter(1);
  e.screens.full_redraw = true;
  Redraw(e, e.camera.x);
  EXPECT_EQ(Shown(e, 16, 16), 200) << "the image's first strip lies at the object's left edge";
  // (40, 40) lies in both boxes; in object 10 it is image column 24, strip 3, hence 203 and not
  // 150.
  EXPECT_EQ(Shown(e, 40, 40), 203) << "the earlier entry is drawn over the later one";
  EXPECT_EQ(Shown(e, 60, 60), 150);
  EXPECT_EQ(Shown(e, 96, 0), Background(640, 96, 0)) << "state 0 is not drawn with the others";
  EXPECT_EQ(Shown(e, 120, 0), 92) << "state 11 shows IM0B";
  // Object 10 spans x 16 to 47, strips 2 to 5, while strip 10 (x 80 to 87) lies under no object,
  // so the same usage bit is set in one and clear in the other.
  EXPECT_NE(e.screens.strip_usage[2] & 0x40000000u, 0u);
  EXPECT_EQ(e.screens.strip_usage[10] & 0x40000000u, 0u);
  // Entry 3 is object 12, whose state 0 the full pass skipped.
  zorbo::DrawObject(e, 3, zorbo::ObjectStrips::All);
  EXPECT_EQ(Shown(e, 96, 0), 90) << "drawn on its own, state 0 shows IM00";
}

TEST(ObjectImages, AOneStripScrollDrawsOnlyTheUncoveredStrip) {
  // The object spans room x 624 to 655, room strips 78 to 81; only its image strips 0 and 1 fit in
  // the 640-pixel view before the scroll, hence 200 and 201.
  const TestObject wide{.number = 10, .x = 624, .y = 0, .width = 32, .height = 16, .pictures = {{1, Striped(32, 16, 200)}}};
  ObjectFixture f({TestRoom{RoomSpec{.number = 1, .width = 1280}, {wide}}});
  zorbo::Engine& e = f.engine();
  f.Enter(1);
  zorbo::ClampCamera(e);
  e.screens.full_redraw = true;
  Redraw(e, e.camera.x);
  EXPECT_EQ((std::vector<int32_t>{Shown(e, 624, 0), Shown(e, 632, 15)}), (std::vector<int32_t>{200, 201}));

  zorbo::VirtualScreen& screen = e.screens.screens[zorbo::kMainScreen];
  // Poisons 16 columns from x 624, strips 78 and 79, over the 16 rows the object covers.
  for (int32_t row = 0; row < 16; ++row) std::fill_n(screen.back.begin() + 78 * 8 + row * 640, 16, kPoison);
  e.camera.x += 8;
  zorbo::ClampCamera(e);
  // Passing the old camera x makes the move exactly 8 pixels, one strip, so RedrawRoom takes the
  // scroll path instead of drawing everything.
  Redraw(e, e.camera.x - 8);
  // After the scroll, window x 632 shows room x 640, the object's image strip 2, colour 202.
  EXPECT_EQ(Shown(e, 632, 0), 202) << "room strip 80, now the last visible one";
  EXPECT_EQ(screen.back[78 * 8], kPoison) << "strips already on screen are not drawn again";
  EXPECT_EQ(screen.back[79 * 8 + 15 * 640], kPoison);
}

TEST(ObjectImages, TransparentStripsAndBitmaps) {
  rktool::IndexedPicture holed = Filled(16, 16, 77);
  // The top eight rows take colour 5, the room's transparent colour set below; the bottom eight
  // keep 77.
  for (int32_t y = 0; y < 8; ++y) std::fill_n(holed.pixels.begin() + y * 16, 16, uint8_t{5});
  const TestObject window{.number = 10, .x = 16, .y = 16, .width = 16, .height = 16, .pictures = {{1, holed}}};
  // A bitmap object across the right edge of the view.
  const TestObject sign{.number = 11, .x = 624, .y = 8, .width = 32, .height = 8};
  const rktool::IndexedPicture sign_picture = Striped(32, 8, 100);
  rktool::Bytes bitmap = rktool::EncodeBmap({sign_picture.pixels, 32, 8});
  const rktool::Bytes im01[] = {rktool::MakeBlock("BMAP", bitmap)};
  rktool::Bytes sign_image = object_test::ImageBlock(sign);
  // The sign's OBIM is built by hand: the image header from ImageBlock without its 8-byte block
  // header, then an IM01 holding a BMAP block in place of strips.
  const rktool::Bytes sign_children[] = {rktool::Bytes(sign_image.begin() + 8, sign_image.end()), rktool::MakeContainer("IM01", im01)};
  rktool::Bytes sign_block = rktool::MakeBlock("OBIM", {});
  for (const rktool::Bytes& child : sign_children) rktool::Append(sign_block, child);
  // The OBIM block was made with an empty body, so its size is rewritten after the children are
  // appended: byte 6 takes bits 8 to 15 and byte 7 the low 8 bits.
  sign_block[6] = static_cast<uint8_t>(sign_block.size() >> 8);
  sign_block[7] = static_cast<uint8_t>(sign_block.size());

  RoomSpec spec{.number = 1, .width = 1280, .transparent = 5};
  spec.objects = {object_test::CodeBlock(sign), sign_block};
  ObjectFixture f({TestRoom{spec, {window}}});
  zorbo::Engine& e = f.engine();
  f.Enter(1);
  // State 1 makes the sign draw its IM01 bitmap.
  zorbo::putState(e, 11, 1);
  zorbo::ClampCamera(e);
  e.screens.full_redraw = true;
  Redraw(e, e.camera.x);
  // Window row 20 is the object's row 4, a colour 5 row, so the room shows through; row 28 is its
  // row 12, colour 77.
  EXPECT_EQ(Shown(e, 20, 20), Background(1280, 20, 20)) << "the transparent colour leaves the room";
  EXPECT_EQ(Shown(e, 20, 28), 77);
  // The sign covers x 624 to 655, so the view keeps columns 624 to 639: 624 falls in strip 0
  // (100), 639 in strip 1 (101), and row 15 is its last row.
  EXPECT_EQ((std::vector<int32_t>{Shown(e, 624, 8), Shown(e, 639, 15)}), (std::vector<int32_t>{100, 101}));
  // Columns 16 to 31 of a sign row lie past x 639; written without clipping they would land at the
  // start of the next row.
  EXPECT_EQ(Shown(e, 0, 9), Background(1280, 0, 9)) << "the columns out of view did not wrap into the next row";
}

TEST(ObjectImages, AnImageWithoutStripsOrBitmapIsFatal) {
  const TestObject odd{.number = 10};
  // IM01 holds only a ZP01 block of four zero bytes, neither strips nor a BMAP.
  const rktool::Bytes im01[] = {rktool::MakeBlock("ZP01", rktool::Bytes(4, 0))};
  rktool::Bytes image = object_test::ImageBlock(odd);
  rktool::Append(image, rktool::MakeContainer("IM01", im01));
  // Only the low byte of the size is rewritten after the append, which holds while the block stays
  // under 256 bytes.
  image[7] = static_cast<uint8_t>(image.size());
  RoomSpec spec{.number = 1};
  spec.objects = {object_test::CodeBlock(odd), image};
  ObjectFixture f({TestRoom{spec}});
  zorbo::Engine& e = f.engine();
  f.Enter(1);
  // State 1 makes DrawObject look in IM01.
  zorbo::putState(e, 10, 1);
  EXPECT_EQ(FatalMessage([&] { zorbo::DrawObject(e, 1, zorbo::ObjectStrips::All); }),
            "Can't locate object (1) compression type");
}

TEST(ObjectImages, StateChangesMarkStripsAndTheQueueDrawsOnce) {
  const TestObject lamp{.number = 10, .x = 16, .y = 16, .width = 16, .height = 16,
                        .pictures = {{1, Filled(16, 16, 100)}, {2, Filled(16, 16, 101)}, {3, Filled(16, 16, 102)}}};
  ObjectFixture f({TestRoom{RoomSpec{.number = 1}, {lamp}}});
  zorbo::Engine& e = f.engine();
  f.Enter(1);
  e.screens.full_redraw = true;
  Redraw(e, e.camera.x);
  ASSERT_EQ(Shown(e, 16, 16), 100);

  // Queued first so the test can see the state change take the entry out again.
  zorbo::QueueObjectForDrawing(e.objects, 1);
  // Object 10 covers x 16 to 31, strips 2 and 3, so they get the redraw mark and strip 4 does not.
  zorbo::SetObjectState(e, 10, 2);
  EXPECT_EQ(e.screens.strip_usage[2] & zorbo::kStripRedrawMark, zorbo::kStripRedrawMark);
  EXPECT_EQ(e.screens.strip_usage[4] & zorbo::kStripRedrawMark, 0u);
  EXPECT_TRUE(e.screens.redraw_pending);
  EXPECT_TRUE(e.objects.draw_queue.empty()) << "the pending redraw draws the object anyway";
  Redraw(e, e.camera.x);
  EXPECT_EQ(Shown(e, 16, 16), 101);

  zorbo::QueueObjectForDrawing(e.objects, 1);
  // Of 0x8003 the low bits give state 3, and bit 15 takes the object out of the queue without
  // marking strips or asking for a redraw.
  zorbo::SetObjectState(e, 10, 0x8003);
  EXPECT_EQ(zorbo::getState(e, 10), 3);
  EXPECT_FALSE(e.screens.redraw_pending);
  EXPECT_TRUE(e.objects.draw_queue.empty()) << "bit 15: out of the queue, no redraw";
  Redraw(e, e.camera.x);
  // No camera move, no full redraw and nothing pending: Redraw skips the room pass, and the empty
  // queue draws nothing.
  EXPECT_EQ(Shown(e, 16, 16), 101) << "the picture stays until something draws the object";

  zorbo::QueueObjectForDrawing(e.objects, 1);
  // Only the queued entry draws here, now in state 3.
  Redraw(e, e.camera.x);
  EXPECT_EQ(Shown(e, 16, 16), 102);
  EXPECT_TRUE(e.objects.draw_queue.empty());

  e.objects.drawing_off = true;
  zorbo::putState(e, 10, 1);
  zorbo::QueueObjectForDrawing(e.objects, 1);
  Redraw(e, e.camera.x);
  EXPECT_EQ(Shown(e, 16, 16), 102) << "no object is drawn while the switch is off";

  // The queue takes kDrawQueueObjectLimit entries of the same object without complaint; one more
  // is fatal.
  for (int32_t i = 0; i < zorbo::kDrawQueueObjectLimit; ++i) zorbo::QueueObjectForDrawing(e.objects, 1);
  EXPECT_EQ(FatalMessage([&] { zorbo::QueueObjectForDrawing(e.objects, 1); }), "Draw object que overflow");
}

}  // namespace

TEST(ObjectImages, DrawAndImprintInstructions) {
  const TestObject lamp{.number = 10, .x = 16, .y = 16, .width = 16, .height = 16,
                        .pictures = {{1, Filled(16, 16, 100)}, {2, Filled(16, 16, 101)}}, .state = 0};
  // Script 20 pushes object, x, y and state for draw-object at-state; 21 asks for state 0; 22
  // passes x −100; 23 imprints object 10 at (1, 1) in state 2; 24 uses subopcode 64; 25 names
  // object 99, which this room lacks.
  ObjectFixture f({TestRoom{RoomSpec{.number = 1}, {lamp}}},
                  {{20, "push-byte 10\n push-byte 5\n push-byte 6\n push-byte 2\n draw-object at-state\n end-script\n"},
                   {21, "push-byte 10\n push-byte 0\n draw-object state\n end-script\n"},
                   {22, "push-byte 10\n push-word -100\n push-byte 9\n draw-object at\n end-script\n"},
                   {23, "push-byte 10\n push-byte 1\n push-byte 1\n push-byte 2\n imprint-object\n end-script\n"},
                   {24, "push-byte 10\n draw-object 64\n end-script\n"},
                   {25, "push-byte 99\n push-byte 0\n draw-object state\n end-script\n"}});
  zorbo::Engine& e = f.engine();
  f.Enter(1);
  // A reference into the room table, so each check sees what the last script did to entry 1,
  // object 10.
  const zorbo::RoomObject& entry = e.objects.Objects[1];
  f.Start(20);
  EXPECT_EQ((std::vector<int32_t>{entry.x, entry.y, zorbo::getState(e, 10)}), (std::vector<int32_t>{5, 6, 2}));
  // draw-object queues the object rather than drawing it.
  ASSERT_EQ(e.objects.draw_queue.size(), 1u);
  f.Start(21);
  EXPECT_EQ(zorbo::getState(e, 10), 1) << "state 0 becomes 1";
  f.Start(22);
  EXPECT_EQ((std::vector<int32_t>{entry.x, entry.y}), (std::vector<int32_t>{5, 6})) << "x = -100 keeps the position";
  // Emptied so the check after imprint-object sees only what that instruction queues.
  e.objects.draw_queue.clear();
  f.Start(23);
  // Position (1, 1) counts 8-pixel units, window (8, 8), and state 2 is the 101 picture.
  EXPECT_EQ(Shown(e, 8, 8), 101) << "imprint-object draws at once";
  EXPECT_TRUE(e.objects.draw_queue.empty());
  EXPECT_EQ(FatalMessage([&] { f.Start(24); }), "Illegal draw-object subopcode\n");
  f.Start(25);
  EXPECT_TRUE(e.objects.draw_queue.empty()) << "an object outside the room is left alone";
}
