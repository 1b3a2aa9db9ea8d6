// Drawing room images into the virtual screens: full redraws, one-strip scrolling over the sliding
// window, redraw marks, text kept under room text, z-planes, BMAP rooms, and the fatal errors.
#include "zorbo/display/room_strips.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include "common/byte_writer.h"
#include "tests/zorbo/display/display_test_support.h"
#include "tools/block_writer.h"
#include "tools/room_image_writer.h"
#include "zorbo/display/virtual_screens.h"

namespace {

using display_test::FatalMessage;
using zorbo::ScrollDirection;

// number 7 is the room number that appears in damaged-strip messages.
struct TestRoom {
  rktool::IndexedPicture picture;
  std::vector<rktool::PlaneMask> masks;
  rktool::Bytes image;
  int32_t number = 7;

  uint8_t Pixel(int x, int y) const { return picture.pixels[static_cast<size_t>(y * picture.width + x)]; }
  // Planes are numbered from 1, so plane p uses masks[p - 1].
  bool InFront(int plane, int x, int y) const { return masks[static_cast<size_t>(plane - 1)][static_cast<size_t>(y * picture.width + x)] != 0; }
  // The strip count passed to the view is the picture width over 8.
  zorbo::RoomImageView View() const { return {image, picture.width / 8, number}; }
};

TestRoom MakeRoom(int width, int height, int planes, bool bitmap = false) {
  TestRoom room;
  room.picture.width = width;
  room.picture.height = height;
  for (int y = 0; y < height; ++y) {
    // The value changes with each strip and every 3 rows, and adds 50 at column 3 of each strip,
    // so a strip drawn one place off is caught. For example, x = 19, y = 7 gives 2*7 + 2 + 50 =
    // 66. The cast wraps values above 255 in wide rooms.
    for (int x = 0; x < width; ++x) room.picture.pixels.push_back(static_cast<uint8_t>((x / 8) * 7 + y / 3 + (x % 8 == 3 ? 50 : 0)));
  }
  for (int p = 1; p <= planes; ++p) {
    rktool::PlaneMask mask;
    for (int y = 0; y < height; ++y) {
      // This gives runs of 4 pixels in front, shifting with each 10-row band and by a different
      // amount for each plane.
      for (int x = 0; x < width; ++x) mask.push_back((x / 4 + (y / 10) * p) % 3 == 0 ? 1 : 0);
    }
    room.masks.push_back(std::move(mask));
  }
  // The flag passed here chooses a BMAP image instead of strips.
  room.image = rktool::BuildRoomImage(room.picture, room.masks, {bitmap});
  return room;
}

// A screen state with a 640 x rows room view and the room's z-plane buffer.
zorbo::ScreenState MakeState(const TestRoom& room, int rows = 480) {
  zorbo::ScreenState state;
  zorbo::SetUpVirtualScreens(state, 0, rows);
  // The z-plane buffer is sized for this room's plane count and height.
  zorbo::MakeZPlaneBuffer(state, static_cast<int32_t>(room.masks.size()), room.picture.height);
  return state;
}

void MoveCamera(zorbo::ScreenState& state, int camera_x) {
  // The window is 80 strips wide, with camera_x at its middle. For example, 640 / 8 − 40 gives
  // strip 40, so x_start is 320.
  state.first_visible_strip = camera_x / 8 - 40;
  state.screens[zorbo::kMainScreen].x_start = state.first_visible_strip * 8;
}

uint8_t WindowPixel(const zorbo::ScreenState& state, int x, int y) {
  const auto& screen = state.screens[zorbo::kMainScreen];
  // The front buffer has a 640-byte pitch, and the window begins at x_start within it, so
  // scrolling moves x_start instead of copying pixels.
  return screen.front[static_cast<size_t>(screen.x_start + y * 640 + x)];
}

// Counts the window pixels that differ from the room at the current camera.
int WindowMismatches(const zorbo::ScreenState& state, const TestRoom& room) {
  int wrong = 0;
  const int height = state.screens[zorbo::kMainScreen].height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int room_x = state.first_visible_strip * 8 + x;
      // Window pixels past the room's right edge must be 0.
      const uint8_t expected = room_x < room.picture.width ? room.Pixel(room_x, y) : 0;
      if (WindowPixel(state, x, y) != expected) ++wrong;
    }
  }
  return wrong;
}

bool PlaneBit(const zorbo::ScreenState& state, int plane, int room_x, int y) {
  const uint8_t byte = state.zplanes[zorbo::PlaneOffset(state, plane, room_x / 8, y)];
  // Bits are most significant first: room x 0 in a strip is 0x80 and room x 7 is 0x01.
  return (byte & (0x80 >> (room_x % 8))) != 0;
}

std::set<int> DirtyColumns(const zorbo::ScreenState& state) {
  std::set<int> columns;
  for (int c = 0; c < 80; ++c) {
    if (zorbo::StripIsDirty(state.screens[zorbo::kMainScreen], c)) columns.insert(c);
  }
  return columns;
}

std::set<int> AllColumns() {
  std::set<int> all;
  for (int c = 0; c < 80; ++c) all.insert(c);
  return all;
}

TEST(RoomStrips, FullRedrawDrawsTheWindowAndItsZPlanes) {
  const TestRoom room = MakeRoom(1280, 480, 2);
  zorbo::ScreenState state = MakeState(room);
  MoveCamera(state, 640);
  state.full_redraw = true;
  state.redraw_pending = true;
  // The screen is cleaned first, so the dirty columns checked below come only from this redraw.
  zorbo::MakeScreenClean(state.screens[zorbo::kMainScreen]);
  // The two numbers are the camera x now and at the last draw, as the scroll cases pass them.
  EXPECT_EQ(zorbo::RedrawRoom(state, room.View(), 640, 640), ScrollDirection::None);
  EXPECT_EQ(WindowMismatches(state, room), 0);
  EXPECT_EQ(DirtyColumns(state), AllColumns());
  EXPECT_FALSE(state.redraw_pending);
  int plane_mismatches = 0;
  for (int plane = 1; plane <= 2; ++plane) {
    for (int y = 0; y < 480; y += 7) {
      // With the camera at 640 the window covers room x 320 to 959, so only those pixels are
      // checked, on every 7th row.
      for (int x = 320; x < 960; ++x) plane_mismatches += PlaneBit(state, plane, x, y) != room.InFront(plane, x, y);
    }
  }
  EXPECT_EQ(plane_mismatches, 0);
  // A full redraw marks the first visible strip, which is 40 here.
  EXPECT_EQ(state.strip_usage[40], zorbo::kStripRedrawMark);
}

TEST(RoomStrips, CameraMovesRedrawOneStripOrAll) {
  struct Case {
    int move;
    std::set<int> redrawn;
    ScrollDirection direction;
  };
  const Case cases[] = {
      {+8, {79}, ScrollDirection::Right},
      {-8, {0}, ScrollDirection::Left},
      {+16, AllColumns(), ScrollDirection::None},
      {-24, AllColumns(), ScrollDirection::None},
      {0, {}, ScrollDirection::None},
  };
  const TestRoom room = MakeRoom(1600, 200, 1);
  for (const Case& c : cases) {
    zorbo::ScreenState state = MakeState(room, 200);
    MoveCamera(state, 800);
    state.full_redraw = true;
    zorbo::RedrawRoom(state, room.View(), 800, 800);
    // Only the second call is under test, so the first one is cleared away before it.
    state.full_redraw = false;
    zorbo::MakeScreenClean(state.screens[zorbo::kMainScreen]);
    MoveCamera(state, 800 + c.move);
    EXPECT_EQ(zorbo::RedrawRoom(state, room.View(), 800 + c.move, 800), c.direction) << c.move;
    EXPECT_EQ(DirtyColumns(state), c.redrawn) << c.move;
    EXPECT_EQ(WindowMismatches(state, room), 0) << "the sliding window shows the room after a move of " << c.move;
  }
}

TEST(RoomStrips, PendingRedrawDrawsTheMarkedStrips) {
  const TestRoom room = MakeRoom(1280, 200, 0);
  zorbo::ScreenState state = MakeState(room, 200);
  MoveCamera(state, 400);
  state.full_redraw = true;
  zorbo::RedrawRoom(state, room.View(), 400, 400);
  state.full_redraw = false;
  zorbo::MakeScreenClean(state.screens[zorbo::kMainScreen]);
  // With the camera at 400 the first visible strip is 400/8 − 40 = 10, so room strip 15 is window
  // column 5.
  state.strip_usage[10 + 5] |= zorbo::kStripRedrawMark;
  state.redraw_pending = true;
  zorbo::RedrawRoom(state, room.View(), 400, 400);
  // Column 0 comes from the mark the full redraw left on strip 10, and column 5 from the mark set
  // above.
  EXPECT_EQ(DirtyColumns(state), (std::set<int>{0, 5})) << "the full redraw marked its first strip";
  EXPECT_FALSE(state.redraw_pending);
}

TEST(RoomStrips, UnknownCodecKeepsTheBackgroundAndStillCounts) {
  TestRoom room = MakeRoom(640, 100, 0);
  // SMAP is the first child of IM00: RMIM header, RMIH (10 bytes), IM00 header, SMAP header.
  const size_t smap = 8 + 10 + 8;
  // The strip table follows SMAP's 8-byte header with 4 bytes per strip. This is strip 3's entry.
  const size_t strip3 = smap + 8 + 3 * 4;
  // The offset is counted from the start of SMAP, and only its low 16 bits are read,
  // little-endian.
  const uint32_t offset = room.image[strip3] | (room.image[strip3 + 1] << 8);
  // 0 is overwritten onto strip 3's codec byte; the codec test treats it as outside the table, so
  // the strip draws nothing.
  room.image[smap + offset] = 0;
  zorbo::ScreenState state = MakeState(room, 100);
  state.full_redraw = true;
  zorbo::RedrawRoom(state, room.View(), 320, 320);
  EXPECT_EQ(DirtyColumns(state), AllColumns());
  EXPECT_EQ(WindowPixel(state, 3 * 8, 10), 1) << "the back buffer's fill shows through";
  // The strip after the damaged one still draws normally.
  EXPECT_EQ(WindowPixel(state, 4 * 8, 10), room.Pixel(32, 10));
}

TEST(RoomStrips, StripsUnderRoomTextKeepTheTextPixels) {
  const TestRoom room = MakeRoom(640, 100, 1);
  zorbo::ScreenState state = MakeState(room, 100);
  auto& front = state.screens[zorbo::kMainScreen].front;
  state.room_text_shown = true;
  // Box x 80 to 168 spans strips 10 to 20, so of the three strips only 12 is inside.
  state.room_text_box = {80, 0, 168, 100};  // strips 10 to 20
  for (const int strip : {5, 12, 30}) {
    // Plane 0 holds the text mask: 0xC0 covers the strip's first two pixels on row 40.
    state.zplanes[zorbo::PlaneOffset(state, 0, strip, 40)] = 0xC0;  // text mask: first two pixels
    front[static_cast<size_t>(strip * 8 + 40 * 640)] = 0x99;
    front[static_cast<size_t>(strip * 8 + 1 + 40 * 640)] = 0x99;
  }
  state.full_redraw = true;
  zorbo::RedrawRoom(state, room.View(), 320, 320);
  EXPECT_EQ(WindowPixel(state, 12 * 8, 40), 0x99);
  EXPECT_EQ(WindowPixel(state, 12 * 8 + 1, 40), 0x99);
  EXPECT_EQ(WindowPixel(state, 12 * 8 + 2, 40), room.Pixel(12 * 8 + 2, 40));
  EXPECT_EQ(WindowPixel(state, 5 * 8, 40), room.Pixel(5 * 8, 40)) << "outside the text box the mask does not count";
  EXPECT_EQ(WindowPixel(state, 30 * 8, 40), room.Pixel(30 * 8, 40));
  // The only mismatches are the two text pixels kept in strip 12.
  EXPECT_EQ(WindowMismatches(state, room), 2);
}

TEST(RoomStrips, RoomNarrowerThanTheScreenDrawsEmptyStrips) {
  // A 320-pixel room is 40 strips, so window columns 40 to 79 lie past the room.
  const TestRoom room = MakeRoom(320, 100, 1);
  zorbo::ScreenState state = MakeState(room, 100);
  // Every plane bit is preset, so the check below shows that empty strips clear their plane bits.
  state.zplanes.assign(state.zplanes.size(), 0xFF);
  state.full_redraw = true;
  zorbo::RedrawRoom(state, room.View(), 320, 320);
  EXPECT_EQ(WindowMismatches(state, room), 0);
  EXPECT_EQ(DirtyColumns(state), AllColumns());
  // Room x 400 lies past the 320-pixel room; its plane bit is cleared.
  EXPECT_FALSE(PlaneBit(state, 1, 400, 50));
}

TEST(RoomStrips, BmapRoomsDrawOnlyOnAFullRedraw) {
  const TestRoom room = MakeRoom(640, 120, 1, true);
  zorbo::ScreenState state = MakeState(room, 120);
  // The camera differs by one strip, but without a full redraw a BMAP room draws nothing.
  zorbo::RedrawRoom(state, room.View(), 320, 312);
  EXPECT_EQ(WindowPixel(state, 100, 100), 0);
  state.full_redraw = true;
  zorbo::MakeScreenClean(state.screens[zorbo::kMainScreen]);
  EXPECT_EQ(zorbo::RedrawRoom(state, room.View(), 320, 320), ScrollDirection::None);
  EXPECT_EQ(WindowMismatches(state, room), 0);
  EXPECT_EQ(DirtyColumns(state), AllColumns());
  int plane_mismatches = 0;
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 640; ++x) plane_mismatches += PlaneBit(state, 1, x, y) != room.InFront(1, x, y);
  }
  EXPECT_EQ(plane_mismatches, 0);
}

TEST(RoomStrips, TextMaskBlockMergesTheZPlane) {
  const TestRoom room = MakeRoom(640, 50, 1);
  // The same room with a TMSK block whose mask is set only on the left half of every strip.
  rktool::IndexedPicture mask_picture = room.picture;
  rktool::PlaneMask left_half;
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 640; ++x) left_half.push_back(x % 8 < 4 ? 1 : 0);
  }
  rktool::Bytes tmsk = rktool::BuildZPlaneBlock(mask_picture, left_half, 1);
  // The z-plane block is renamed to TMSK, so the same encoder produces the text mask.
  tmsk[0] = 'T', tmsk[1] = 'M', tmsk[2] = 'S', tmsk[3] = 'K';
  const rktool::Bytes image_blocks[] = {rktool::BuildStripMap(room.picture),
                                        rktool::BuildZPlaneBlock(room.picture, room.masks[0], 1), tmsk};
  common::ByteWriter planes;
  // RMIH holds the plane count, which is 1 here.
  planes.U16LE(1);
  const rktool::Bytes children[] = {rktool::MakeBlock("RMIH", planes.bytes()), rktool::MakeContainer("IM00", image_blocks)};
  TestRoom merged = room;
  merged.image = rktool::MakeContainer("RMIM", children);
  zorbo::ScreenState state = MakeState(merged, 50);
  // The 0x0F preset sets the bits of pixels 4 to 7 in every byte. The check expects those pixels
  // still set, and pixels 0 to 3 to match the room's plane.
  state.zplanes.assign(state.zplanes.size(), 0x0F);
  state.full_redraw = true;
  zorbo::RedrawRoom(state, merged.View(), 320, 320);
  int wrong = 0;
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 640; ++x) wrong += PlaneBit(state, 1, x, y) != (x % 8 < 4 ? room.InFront(1, x, y) : true);
  }
  EXPECT_EQ(wrong, 0);
}

TEST(RoomStrips, FatalErrors) {
  const TestRoom room = MakeRoom(640, 200, 1);
  {
    zorbo::ScreenState state = MakeState(room, 480);
    state.full_redraw = true;
    // A 480-row screen over a 200-row room is refused before anything is drawn.
    EXPECT_EQ(FatalMessage([&] { zorbo::RedrawRoom(state, room.View(), 320, 320); }), "Screen Y size 480 > Room height 200");
  }
  {
    zorbo::ScreenState state = MakeState(room, 200);
    state.full_redraw = true;
    TestRoom cut = room;
    // Cutting the image in half leaves no IM00 block that can be found.
    cut.image.resize(cut.image.size() / 2);
    zorbo::RoomImageView view = cut.View();
    EXPECT_EQ(FatalMessage([&] { zorbo::RedrawRoom(state, view, 320, 320); }), "Unable to find ID_IM00 block in room");
  }
  {
    zorbo::ScreenState state = MakeState(room, 200);
    // This skips the 8-byte RMIM header and the 10-byte RMIH to reach IM00.
    const zorbo::ImageBlocks image = zorbo::FindImageBlocks(std::span(room.image).subspan(8 + 10));
    zorbo::StripDraw draw;
    draw.screen = zorbo::kMainScreen;
    draw.count = 1;
    draw.top_row = 150;
    // Rows 150 to 210 run past the 200-row window: 150 + 60 = 210.
    draw.rows = 60;
    draw.image_strips = 80;
    draw.name = "Object";
    draw.number = 12;
    EXPECT_EQ(FatalMessage([&] { zorbo::DrawImageStrips(state, image, draw); }),
              "Object 12 strip drawn to 210 below window bottom 200");
    // A strip offset that points past the SMAP block.
    TestRoom bad = room;
    const size_t strip2 = 8 + 10 + 8 + 8 + 2 * 4;
    // Setting the third byte of strip 2's offset pushes it far past the SMAP block.
    bad.image[strip2 + 2] = 0x7F;
    state.full_redraw = true;
    EXPECT_EQ(FatalMessage([&] { zorbo::RedrawRoom(state, bad.View(), 320, 320); }), "Room 7 strip 2 is damaged");
  }
}

}  // namespace

namespace {

TEST(RoomImageWriter, RefusesWhatARoomImageCannotHold) {
  // A width of 12 is not a whole number of 8-pixel strips.
  rktool::IndexedPicture picture{12, 4, std::vector<uint8_t>(48, 1)};
  EXPECT_THROW(rktool::BuildRoomImage(picture), std::invalid_argument);
  // 2568 is above the 2560-pixel limit.
  picture = {2568, 1, std::vector<uint8_t>(2568, 1)};
  EXPECT_THROW(rktool::BuildRoomImage(picture), std::invalid_argument);
  picture = {16, 2, std::vector<uint8_t>(32, 1)};
  const std::vector<rktool::PlaneMask> four(4, rktool::PlaneMask(32, 0));
  // Four masks are refused; the other tests build rooms with up to two.
  EXPECT_THROW(rktool::BuildRoomImage(picture, four), std::invalid_argument);
  const std::vector<rktool::PlaneMask> short_mask{rktool::PlaneMask(31, 0)};
  // The 31-byte mask is one pixel short of the 32-pixel picture.
  EXPECT_THROW(rktool::BuildRoomImage(picture, short_mask), std::invalid_argument);
  EXPECT_THROW(rktool::BuildRoomImage(picture, {}, {true}), std::invalid_argument) << "BMAP needs 640 pixels";
  // A z-plane of noise over a tall, wide room outgrows the 16-bit offsets of its block.
  picture = {2560, 400, std::vector<uint8_t>(2560 * 400, 1)};
  rktool::PlaneMask noise(picture.pixels.size());
  // The fixed seed makes the noise, and so the size overflow, the same on every run.
  std::mt19937 random(8);
  for (auto& bit : noise) bit = static_cast<uint8_t>(random() & 1);
  const std::vector<rktool::PlaneMask> masks{noise};
  EXPECT_THROW(rktool::BuildRoomImage(picture, masks), std::invalid_argument);
}

}  // namespace
