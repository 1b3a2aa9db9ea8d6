// Wiz images in the engine: the buffers and redraws each flag chooses, the image's palette and the
// remap table, damaged images, the draw queue behind a room redraw, captures, and the instructions
// run as byte code.
#include "zorbo/display/wiz_images.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/fatal_message.h"
#include "tests/zorbo/display/room_blocks.h"
#include "tests/zorbo/store/store_fixture.h"
#include "tools/game_writer.h"
#include "tools/wiz_writer.h"
#include "zorbo/display/camera.h"
#include "zorbo/display/palette.h"
#include "zorbo/display/room_loader.h"
#include "zorbo/display/room_strips.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/display/wiz_codec.h"
#include "zorbo/engine.h"
#include "zorbo/objects/object_images.h"
#include "zorbo/objects/room_objects.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/store/resource_table.h"

namespace {

using rktool::Bytes;
using rktool::IndexedPicture;
using test_support::FatalMessage;

// Blank fills the front and back buffers with these two values, so a tested pixel shows which
// buffer an image reached.
constexpr uint8_t kFront = 0x11;
constexpr uint8_t kBack = 0x22;
constexpr uint8_t kClear = 9;  // the transparent colour of the test images

// Pixels are stored row by row, with colour called once per (x, y) in that order.
IndexedPicture Picture(int32_t width, int32_t height, const std::function<uint8_t(int32_t, int32_t)>& colour) {
  IndexedPicture picture{width, height, {}};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) picture.pixels.push_back(colour(x, y));
  }
  return picture;
}

// Every image uses kClear as its transparent colour. A palette block and a remap block are
// included only when asked for.
Bytes Image(const IndexedPicture& picture, std::vector<rktool::PaletteEntry> palette = {}, bool remap = false) {
  rktool::WizImageSpec spec;
  spec.picture = picture;
  spec.transparent = kClear;
  spec.palette = std::move(palette);
  spec.remap = remap;
  return rktool::BuildWizImage(spec);
}

// An 8 x 4 image of colour 50 whose last column is transparent.
Bytes SmallImage() {
  return Image(Picture(8, 4, [](int32_t x, int32_t) { return x == 7 ? kClear : uint8_t{50}; }));
}

Bytes Block(std::string_view id, const Bytes& payload) { return rktool::MakeBlock(id, payload); }

// The header is compression, width and height as three little-endian 32-bit values, 12 bytes in
// all. The capture test compares a stored header against it.
Bytes Header(int32_t compression, int32_t width, int32_t height) {
  Bytes bytes;
  for (const int32_t value : {compression, width, height}) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
  }
  return bytes;
}

Bytes Awiz(const std::vector<Bytes>& children) { return rktool::MakeContainer("AWIZ", children); }

// Rooms 1 and 2 of the room tests, the images stored with room 1, and global scripts.
class WizFixture {
 public:
  explicit WizFixture(const std::map<int32_t, Bytes>& images, const std::map<int32_t, std::string>& scripts = {}) {
    // Images are stored as resources of room 1. The image maximum of 40 leaves numbers free for
    // captures.
    rktool::GameSource game = room_test::RoomGame({room_test::RoomSpec{.number = 1}, room_test::RoomSpec{.number = 2}}, scripts);
    for (const auto& [number, block] : images) game.rooms[0].resources.push_back({rktool::Directory::Images, number, block});
    game.maxima[zorbo::kMaxImages] = 40;
    store_.WriteGame(rktool::BuildGameFiles(game));
    // The store is started with a 512 KiB heap. The resets that follow prepare scripts, game
    // variables, screens, camera, objects and room, in that order, before any test draws.
    store_.Start(512 * 1024);
    zorbo::ResetScriptEngine(engine());
    zorbo::SetGameVariables(engine());
    zorbo::ResetVirtualScreens(engine().screens);
    zorbo::ResetCamera(engine());
    zorbo::ResetObjects(engine());
    zorbo::ResetRoom(engine());
  }

  zorbo::Engine& engine() { return store_.engine(); }
  store_test::RecordingPlatform& platform() { return store_.platform(); }
  zorbo::VirtualScreen& view() { return engine().screens.screens[zorbo::kMainScreen]; }
  // Both buffers are addressed at the view's x_start plus 640 per row, the same layout the drawing
  // code writes to.
  uint8_t Front(int32_t x, int32_t y) { return view().front[static_cast<size_t>(view().x_start + y * 640 + x)]; }
  uint8_t Back(int32_t x, int32_t y) { return view().back[static_cast<size_t>(view().x_start + y * 640 + x)]; }
  // Both buffers of the room view in one colour each, and every strip clean.
  void Blank() {
    // Both buffers get their marker colours and every strip is cleaned. Afterwards, dirty strips
    // and changed pixels come only from the next draw.
    std::fill(view().front.begin(), view().front.end(), kFront);
    std::fill(view().back.begin(), view().back.end(), kBack);
    zorbo::MakeScreenClean(view());
  }
  // The room pass of a frame: the background where asked for, then the draw queue.
  void Redraw() {
    // A frame repaints the background where a redraw is pending, and only then draws the queue.
    // Clearing full_redraw afterwards makes later requests draw at once.
    zorbo::RedrawRoom(engine().screens, zorbo::CurrentRoomImage(engine()), engine().camera.x, engine().camera.previous_x);
    zorbo::DrawQueuedItems(engine());
    engine().screens.full_redraw = false;
  }

 private:
  store_test::StoreFixture store_;
};

// With no buffer flag the image goes to the back buffer and the box is then copied to the front.
// That is why the transparent column shows kBack on the front. Either single flag limits drawing
// to that buffer, both together mean the front, and bits 32 and 64 change nothing.
TEST(WizImages, FlagsChooseTheBufferAndWhatReachesTheScreen) {
  struct Case {
    int32_t flags;
    uint8_t front;        // at a drawn pixel
    uint8_t back;
    uint8_t front_clear;  // at the transparent column
  };
  const std::vector<Case> cases = {
      {0, 50, 50, kBack},            // back buffer, then the box is copied to the front
      {zorbo::kWizBackOnly, kFront, 50, kFront},
      {zorbo::kWizFrontOnly, 50, kBack, kFront},
      {zorbo::kWizBackOnly | zorbo::kWizFrontOnly, 50, kBack, kFront},  // the front buffer wins
      {32, 50, 50, kBack},           // a bit no flag names changes nothing
      {zorbo::kWizBackOnly | 64, kFront, 50, kFront},
  };
  WizFixture f({{1, SmallImage()}});
  for (const Case& c : cases) {
    f.Blank();
    // The image is 8 by 4 at (16, 8), so it covers columns 16..23 and rows 8..11. That lies wholly
    // in strip 2, which must be dirty over at least rows 8 to 12, while strip 3 stays clean.
    zorbo::DrawWizImage(f.engine(), zorbo::kTypeImages, 1, 16, 8, c.flags);
    EXPECT_EQ(f.Front(16, 8), c.front) << "flags " << c.flags;
    EXPECT_EQ(f.Back(22, 11), c.back) << "flags " << c.flags;
    EXPECT_EQ(f.Front(23, 8), c.front_clear) << "flags " << c.flags;
    EXPECT_EQ(f.Front(24, 8), kFront) << "flags " << c.flags;
    EXPECT_TRUE(zorbo::StripIsDirty(f.view(), 2)) << "flags " << c.flags;
    EXPECT_LE(f.view().dirty_top[2], 8);
    EXPECT_GE(f.view().dirty_bottom[2], 12);
    EXPECT_FALSE(zorbo::StripIsDirty(f.view(), 3)) << "flags " << c.flags;
  }
  f.Blank();
  // At (636, -2), columns 636..639 and image rows 2..3 fall on screen rows 0..1. Row 2 below stays
  // untouched.
  zorbo::DrawWizImage(f.engine(), zorbo::kTypeImages, 1, 636, -2, zorbo::kWizFrontOnly);
  EXPECT_EQ(f.Front(639, 1), 50) << "clipped at the screen's right and top edges";
  EXPECT_EQ(f.Front(639, 2), kFront);
  f.Blank();
  // Starting at column 700, no column of the image is on screen, so not even the last strip is
  // marked.
  zorbo::DrawWizImage(f.engine(), zorbo::kTypeImages, 1, 700, 8, 0);
  EXPECT_FALSE(zorbo::StripIsDirty(f.view(), 79)) << "an image off the screen marks nothing";
}

TEST(WizImages, ThePaletteFlagAndTheRemapTable) {
  std::vector<rktool::PaletteEntry> colours(256, rktool::PaletteEntry{0, 0, 0});
  colours[3] = {1, 2, 3};
  colours[10] = {255, 252, 253};
  colours[20] = {255, 252, 253};
  colours[40] = {100, 100, 100};  // exactly entry 100
  colours[41] = {100, 100, 102};  // nearest to 101
  colours[42] = {7, 7, 7};        // entries 150 and 151 both: the later wins
  colours[43] = {200, 0, 0};      // exactly entry 5, which is never matched
  colours[250] = {100, 100, 100};
  const std::vector<uint8_t> drawn = {40, 41, 42, 43, 3, 250};
  const IndexedPicture row = Picture(6, 1, [&](int32_t x, int32_t) { return drawn[static_cast<size_t>(x)]; });
  // Image 1 carries both a palette and a remap table, and image 2 carries neither. The fatal
  // checks at the end use that difference.
  WizFixture f({{1, Image(row, colours, true)}, {2, Image(row)}});
  zorbo::Engine& e = f.engine();

  zorbo::PaletteColors grey{};
  // Entry j is grey (j, j, j), except that 150 and 151 are both (7, 7, 7) and 5 is pure red. This
  // makes ties and excluded matches testable.
  for (size_t j = 0; j < grey.size(); ++j) grey[j] = {static_cast<uint8_t>(j), static_cast<uint8_t>(j), static_cast<uint8_t>(j)};
  grey[150] = grey[151] = {7, 7, 7};
  grey[5] = {200, 0, 0};
  zorbo::SetWholePalette(e, grey);
  // kWizLoadPalette copies the image's colours into the current palette. Entries below 16 are
  // always taken, while entry 20's near-white value is not.
  zorbo::DrawWizImage(e, zorbo::kTypeImages, 1, 0, 0, zorbo::kWizLoadPalette | zorbo::kWizFrontOnly);
  EXPECT_EQ(e.palette.current[3], (zorbo::Rgb{1, 2, 3})) << "the image's colours are loaded";
  EXPECT_EQ(e.palette.current[10], (zorbo::Rgb{255, 252, 253})) << "below 16 every colour is taken";
  EXPECT_EQ(e.palette.current[20], grey[20]) << "from 16 on a near-white keeps the entry";

  zorbo::SetWholePalette(e, grey);
  struct Case {
    int32_t x;
    uint8_t expected;
    const char* why;
  };
  // Each image colour maps to the nearest palette entry. (100, 100, 102) against 101 gives squared
  // distance 3 and against 100 gives 4, so it maps to 101. The tie between 150 and 151 goes to
  // 151. Only entries 10 and up are candidates, so red misses entry 5.
  const std::vector<Case> cases = {
      {0, 100, "an exact match"},
      {1, 101, "the nearest colour"},
      {2, 151, "a tie goes to the later entry"},
      {3, 67, "entry 5 matches exactly, but entries below 10 are never chosen"},
      {4, 3, "entries 0 to 9 keep their stored value"},
      {5, 250, "entries 246 to 255 keep their stored value"},
  };
  zorbo::DrawWizImage(e, zorbo::kTypeImages, 1, 0, 0, zorbo::kWizRemap | zorbo::kWizFrontOnly);
  for (const Case& c : cases) EXPECT_EQ(f.Front(c.x, 0), c.expected) << c.why;

  // The table is kept while the palette stays as it is: a changed entry is used as it stands.
  uint8_t* glob = zorbo::GetGlobAddr(e, zorbo::kTypeImages, 1);
  const int64_t size = zorbo::GetGlobHeapSize(e, zorbo::kTypeImages, 1);
  // The tag's four letters are searched without the literal's trailing zero. The table starts 12
  // bytes past the tag, and entry 40 is overwritten there.
  uint8_t* table = std::search(glob, glob + size, std::begin("RMAP"), std::end("RMAP") - 1) + 8 + 4;
  table[40] = 77;
  zorbo::DrawWizImage(e, zorbo::kTypeImages, 1, 0, 0, zorbo::kWizRemap | zorbo::kWizFrontOnly);
  // The overwritten 77 is drawn, so the stored table is reused while the palette has not changed
  // since it was built.
  EXPECT_EQ(f.Front(0, 0), 77) << "not rebuilt without a palette change";
  // Changing any palette entry, here 200, makes the next remap draw rebuild the table. Entry 40
  // then maps to 100 again.
  zorbo::SetColour(e, 200, 1, 1, 1);
  zorbo::DrawWizImage(e, zorbo::kTypeImages, 1, 0, 0, zorbo::kWizRemap | zorbo::kWizFrontOnly);
  EXPECT_EQ(f.Front(0, 0), 100) << "rebuilt after the palette changed";

  // Asking for a palette or remap from an image without those blocks ends through the fatal-error
  // path, with the image named in the message.
  EXPECT_EQ(FatalMessage([&] { zorbo::DrawWizImage(e, zorbo::kTypeImages, 2, 0, 0, zorbo::kWizLoadPalette); }),
            "images 2 missing palette block");
  EXPECT_EQ(FatalMessage([&] { zorbo::DrawWizImage(e, zorbo::kTypeImages, 2, 0, 0, zorbo::kWizRemap); }),
            "images 2 is missing a remap palette block");
}

TEST(WizImages, DamagedImagesAreFatal) {
  const Bytes header = Block("WIZH", Header(1, 4, 1));
  const Bytes data = Block("WIZD", {2, 0, 0x02, 7});
  // Each entry breaks one thing: a missing header, bad compression, bad size, missing data, a row
  // length past the data, a header too short to read, or a palette or remap block too short. The
  // RGBS block is 767 bytes, one short of 256 entries of three bytes.
  const std::map<int32_t, Bytes> images = {
      {1, Awiz({data})},
      {2, Awiz({Block("WIZH", Header(2, 4, 1)), data})},
      {3, Awiz({Block("WIZH", Header(1, -1, 1)), data})},
      {4, Awiz({Block("WIZH", Header(1, 4, 5000)), data})},
      {5, Awiz({header})},
      {6, Awiz({header, Block("WIZD", {5, 0, 0x02})})},
      {7, Awiz({Block("WIZH", {1, 0, 0, 0, 4, 0}), data})},
      {8, Awiz({header, Block("RGBS", Bytes(767, 0)), data})},
      {9, Awiz({header, Block("RGBS", Bytes(768, 0)), Block("RMAP", Bytes(259, 0)), data})},
  };
  struct Case {
    int32_t image;
    int32_t flags;
    const char* message;
  };
  const std::vector<Case> cases = {
      {1, 0, "images 1 missing header"},
      {2, 0, "images 2 has invalid compression type 2"},
      {3, 0, "images 3 has invalid size -1 x 1"},
      {4, 0, "images 4 has invalid size 4 x 5000"},
      {5, 0, "images 5 missing data block"},
      {6, 0, "images 6 has damaged data"},
      {6, zorbo::kWizPrint, "images 6 has damaged data"},
      {7, 0, "images 7 missing header"},
      {8, zorbo::kWizLoadPalette, "images 8 has a short palette block"},
      {9, zorbo::kWizRemap, "images 9 has a short remap palette block"},
  };
  WizFixture f(images);
  for (const Case& c : cases) {
    // Every damaged image must fail with its own message, including the image number.
    EXPECT_EQ(FatalMessage([&] { zorbo::DrawWizImage(f.engine(), zorbo::kTypeImages, c.image, 0, 0, c.flags); }), c.message);
  }
}

TEST(WizImages, RequestsWaitForTheRoomsRedrawInTheirOrder) {
  WizFixture f({{1, SmallImage()}, {2, Image(Picture(4, 4, [](int32_t, int32_t) { return uint8_t{60}; }))}});
  zorbo::Engine& e = f.engine();
  zorbo::EnterRoom(e, 1);
  f.Redraw();
  // After room 1's redraw none of the later test spots hold an image colour, so a match below can
  // only come from a queued or immediate draw.
  ASSERT_NE(f.Front(16, 8), 50);
  ASSERT_NE(f.Front(20, 10), 60);
  ASSERT_NE(f.Front(40, 40), 50);

  // Asked for in the frame of a room change: drawn over the new room's background.
  zorbo::EnterRoom(e, 2);
  // Entering a room leaves a redraw pending, so both requests wait in the draw queue.
  zorbo::DrawOrQueueWizImage(e, 1, 16, 8, 0);
  zorbo::DrawOrQueueWizImage(e, 2, 20, 10, 0);
  EXPECT_EQ(e.objects.draw_queue.size(), 2u);
  f.Redraw();
  EXPECT_EQ(f.Front(16, 8), 50);
  // Image 1 covers columns 16..23 and rows 8..11, so (20, 10) lies in both images. 60 shows that
  // the queue draws in request order.
  EXPECT_EQ(f.Front(20, 10), 60) << "the later request over the earlier one";
  EXPECT_TRUE(e.objects.draw_queue.empty());

  // Queued behind a pending redraw before a room change: the change does not drop it.
  e.screens.full_redraw = true;
  // This request is queued before the room change, and it is still drawn after the new room's
  // background.
  zorbo::DrawOrQueueWizImage(e, 1, 40, 40, 0);
  zorbo::EnterRoom(e, 1);
  f.Redraw();
  EXPECT_EQ(f.Front(40, 40), 50);

  zorbo::DrawOrQueueWizImage(e, 1, 100, 100, 0);
  EXPECT_EQ(f.Front(100, 100), 50) << "without a pending redraw, drawn at once";

  e.screens.full_redraw = true;
  // Requests beyond kWizQueueLimit waiting behind a pending redraw are fatal, and the message
  // gives the limit.
  for (int i = 0; i < zorbo::kWizQueueLimit; ++i) zorbo::DrawOrQueueWizImage(e, 1, i, 0, 0);
  EXPECT_EQ(FatalMessage([&] { zorbo::DrawOrQueueWizImage(e, 1, 0, 0, 0); }), "Wiz buffer overflow max 20 draw-images");
}

TEST(WizImages, ACaptureDrawsBackTheSamePixels) {
  WizFixture f({{1, SmallImage()}});
  zorbo::Engine& e = f.engine();
  f.Blank();
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 200; ++x) {
      // Every third group of 7 columns, shifted by row, is the capture-transparent colour. The
      // rest varies with x * y, so each pixel is distinctive.
      const auto colour = static_cast<uint8_t>((x / 7 + y) % 3 == 0 ? zorbo::kCaptureTransparent : 40 + (x * y) % 50);
      f.view().front[static_cast<size_t>(y * 640 + x)] = colour;
    }
  }
  std::vector<uint8_t> captured;
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 200; ++x) captured.push_back(f.Front(x, y));
  }
  // The corners are given as (3, 199, 29, 0, 0), in reverse order, and still capture the 200 by 30
  // box from the origin.
  zorbo::CaptureWizImage(e, 3, 199, 29, 0, 0);  // the corners in either order
  f.Blank();
  zorbo::DrawWizImage(e, zorbo::kTypeImages, 3, 300, 100, zorbo::kWizFrontOnly);
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 200; ++x) {
      const uint8_t was = captured[static_cast<size_t>(y * 200 + x)];
      // Transparent pixels keep the front's kFront and every other pixel matches its captured
      // value. A capture therefore round-trips through the decoder.
      ASSERT_EQ(f.Front(300 + x, 100 + y), was == zorbo::kCaptureTransparent ? kFront : was) << x << "," << y;
    }
  }

  // Clipped to the screen; a box wholly off it is refused with the box as given.
  zorbo::CaptureWizImage(e, 4, 630, -5, 660, 2);
  const uint8_t* glob = zorbo::GetGlobAddr(e, zorbo::kTypeImages, 4);
  EXPECT_EQ(std::vector<uint8_t>(glob + 16, glob + 28), Header(1, 10, 3)) << "WIZH: compression, width, height";
  // A box wholly off the screen is refused, and the message gives the corners as passed, not as
  // clipped.
  EXPECT_EQ(FatalMessage([&] { zorbo::CaptureWizImage(e, 5, 700, 10, 720, 20); }),
            "Build wiz incorrect size (700,10,720,20)");

  // A uniform area of colour 5 has only empty rows.
  std::fill(f.view().front.begin(), f.view().front.end(), zorbo::kCaptureTransparent);
  // Each of the three rows is only its two-byte zero length, 6 bytes in all. The data block's size
  // is 8 + 6 = 14, stored big-endian, and the glob ends at 28 + 14 = 42.
  zorbo::CaptureWizImage(e, 5, 0, 0, 9, 2);
  glob = zorbo::GetGlobAddr(e, zorbo::kTypeImages, 5);
  EXPECT_EQ(std::vector<uint8_t>(glob, glob + 4), (std::vector<uint8_t>{'A', 'W', 'I', 'Z'}));
  EXPECT_EQ(std::vector<uint8_t>(glob + 28, glob + 42),
            (std::vector<uint8_t>{'W', 'I', 'Z', 'D', 0, 0, 0, 14, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(zorbo::GetGlobSize(e, zorbo::kTypeImages, 5), 42) << "the size of the capture, not the directory's";
}

TEST(WizImages, ACaptureIsKeptUntilReplacedOrRestarted) {
  WizFixture f({{1, SmallImage()}});
  zorbo::Engine& e = f.engine();
  f.Blank();
  std::fill_n(f.view().front.begin(), 16, uint8_t{70});
  // The capture replaces image 1 from the data file and is marked as made by the program.
  zorbo::CaptureWizImage(e, 1, 0, 0, 15, 0);  // in place of the data file's image 1
  EXPECT_TRUE(zorbo::IsGlobProgramMade(e.store, zorbo::kTypeImages, 1));
  // A purge, a free of unused globs and a request far beyond the 512 KiB heap all leave the
  // captured glob in place.
  zorbo::PurgeByPriority(e, -1000);
  zorbo::FreeUnusedGlobs(e);
  zorbo::MakeRoom(e, 1 << 30);
  ASSERT_NE(zorbo::GetRawGlobAddr(e, zorbo::kTypeImages, 1), nullptr) << "no purge takes a capture away";
  f.Blank();
  zorbo::DrawWizImage(e, zorbo::kTypeImages, 1, 0, 0, zorbo::kWizFrontOnly);
  EXPECT_EQ(f.Front(15, 0), 70);

  // A restore frees program-made globs, so the next draw reads the data file's image again and
  // clears the mark.
  zorbo::FreeAfterRestore(e);
  EXPECT_EQ(zorbo::GetRawGlobAddr(e, zorbo::kTypeImages, 1), nullptr) << "a restart frees it";
  f.Blank();
  zorbo::DrawWizImage(e, zorbo::kTypeImages, 1, 0, 0, zorbo::kWizFrontOnly);
  EXPECT_EQ(f.Front(0, 0), 50) << "the data file's image is read again";
  EXPECT_FALSE(zorbo::IsGlobProgramMade(e.store, zorbo::kTypeImages, 1));
}

TEST(WizImages, TheInstructionsRunAsByteCode) {
  // Capture-image takes image 2 and a box over the first four pixels of row 0, which are set to 81
  // below. Draw-image then draws image 2 at column 200, row 40. Draw-image-at-origin is given
  // image 1.
  WizFixture f({{1, SmallImage()}}, {{1, R"(
  push-byte 2
  push-byte 0
  push-byte 0
  push-byte 3
  push-byte 0
  capture-image
  push-byte 2
  push-word 200
  push-byte 40
  push-byte 16
  draw-image
  push-byte 1
  draw-image-at-origin
  end-script
)"}});
  zorbo::Engine& e = f.engine();
  // With no pending redraw the script's draw-image draws at once instead of waiting in the queue.
  e.screens.full_redraw = false;
  f.Blank();
  std::fill_n(f.view().front.begin(), 4, uint8_t{81});
  zorbo::StartScript(e, 1, false, false, {});
  EXPECT_EQ(f.Front(200, 40), 81) << "captured and drawn";
  EXPECT_EQ(f.Front(203, 40), 81);
  // Draw-image-at-origin goes to printing. The platform records the printing dialog and one
  // message saying the image could not be printed.
  EXPECT_EQ(f.platform().dialogs, std::vector<std::string>{"printing"}) << "draw-image-at-origin prints";
  ASSERT_EQ(f.platform().messages.size(), 1u);
  EXPECT_NE(f.platform().messages[0].find("could not be printed"), std::string::npos) << f.platform().messages[0];
}

}  // namespace
