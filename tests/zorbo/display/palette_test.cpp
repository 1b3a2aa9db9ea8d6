// The game palette: loading room palettes with the rule for bright colours, the scripts' colour
// and range operations with their checks, the hand-over once per frame, and the screen effect.
#include "zorbo/display/palette.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/zorbo/display/display_test_support.h"
#include "tests/zorbo/store/store_fixture.h"
#include "tools/block_writer.h"
#include "zorbo/display/video_output.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/store/loader.h"

namespace {

using display_test::FatalMessage;
using rktool::Bytes;
using rktool::Directory;
using zorbo::Rgb;

// Colour that SetUp writes into every entry of the current palette after start-up, so any entry a
// load or script leaves alone still reads as this value.
constexpr Rgb kMarker{1, 2, 3};

// Each colour becomes three payload bytes (r, g, b), so a PALT block of n colours carries 3 × n
// bytes.
Bytes PaletteBlock(const std::vector<Rgb>& colours) {
  Bytes payload;
  for (const Rgb& c : colours) payload.insert(payload.end(), {c.r, c.g, c.b});
  return rktool::MakeBlock("PALT", payload);
}

// The palettes go inside one wrap group inside PALS; a PALS that holds a PALT directly is rejected
// as "Invalid Palette 0" (see MissingOrDamagedPalettesAreFatal).
Bytes PalsGroup(const std::vector<Bytes>& palettes) {
  const Bytes wrap[] = {rktool::MakeWrapGroup(palettes)};
  return rktool::MakeContainer("PALS", wrap);
}

// Its size, not its contents, matters to EnterRoomOne, which uses it to find where PALS starts in
// room 1.
Bytes RoomHeader() { return rktool::MakeBlock("RMHD", Bytes{0x80, 0x02, 0xe0, 0x01, 0, 0}); }

// Palette 0 of room 1: 24 colours, entry i = (i, 100 + i, 200); entries 10, 19 and 20 are near
// white, and only 20 of them is kept by a load. Palette 1: 16 colours of (50, 60, 70).
std::vector<Rgb> RoomOnePalette() {
  std::vector<Rgb> colours;
  for (uint8_t i = 0; i < 24; ++i) colours.push_back({i, static_cast<uint8_t>(100 + i), 200});
  colours[10] = {255, 252, 253};
  // Green 251 is one short of 252, so this entry is still loaded although it lies past 16.
  colours[19] = {252, 251, 255};
  colours[20] = {255, 252, 253};
  return colours;
}

class PaletteTest : public ::testing::Test {
 protected:
  // Room 1 holds a header and two palettes, and room 2 holds only a header, for the "Can't find
  // palette in room 2" case.
  void SetUp() override {
    rktool::GameSource game;
    const Bytes room_one[] = {RoomHeader(),
                              PalsGroup({PaletteBlock(RoomOnePalette()), PaletteBlock(std::vector<Rgb>(16, {50, 60, 70}))})};
    const Bytes room_two[] = {RoomHeader()};
    game.rooms.push_back({1, "one", {{Directory::Rooms, 1, rktool::MakeContainer("RMDA", room_one)}}});
    game.rooms.push_back({2, "two", {{Directory::Rooms, 2, rktool::MakeContainer("RMDA", room_two)}}});
    fixture_.WriteGame(rktool::BuildGameFiles(game));
    fixture_.Start();
    // Filled after Start so that whatever start-up put in the palette is overwritten and untouched
    // entries all read as kMarker.
    engine().palette.current.fill(kMarker);
  }

  zorbo::Engine& engine() { return fixture_.engine(); }
  Rgb Entry(int i) { return engine().palette.current[static_cast<size_t>(i)]; }
  // The range of entries changed since the last apply; after an apply it reads (1000, -1), the
  // empty range.
  std::pair<int32_t, int32_t> Pending() { return {engine().palette.pending_low, engine().palette.pending_high}; }

  // Room 1 as room entry leaves it: loaded, with its PALS offset (after the RMDA and RMHD blocks).
  void EnterRoomOne() {
    zorbo::LoadGlob(engine(), zorbo::kTypeRoom, 1);
    engine().room.number = 1;
    // 8 is the RMDA container's own header; RoomHeader().size() counts RMHD's header and payload,
    // so PALS follows right after both.
    engine().room.palettes_offset = static_cast<uint32_t>(8 + RoomHeader().size());
  }

  // Clearing palette_changed after the apply means a later check of the flag sees only changes
  // made after this point.
  void ApplyAndForget() {
    zorbo::ApplyPalette(engine());
    engine().video.palette_changed = false;
  }

  store_test::StoreFixture fixture_;
};

TEST_F(PaletteTest, LoadKeepsBrightEntriesFromSixteenOnAndMarksWhatItLoaded) {
  EnterRoomOne();
  zorbo::LoadCurrentRoomPalette(engine(), 0);
  EXPECT_EQ(Entry(0), (Rgb{0, 100, 200}));
  EXPECT_EQ(Entry(10), (Rgb{255, 252, 253})) << "below 16 every colour is taken";
  EXPECT_EQ(Entry(19), (Rgb{252, 251, 255})) << "one component below 252";
  EXPECT_EQ(Entry(20), kMarker) << "all three at least 252 from entry 16 on";
  EXPECT_EQ(Entry(23), (Rgb{23, 123, 200}));
  EXPECT_EQ(Entry(24), kMarker);
  EXPECT_EQ(engine().palette.color_count, 24);
  // The pending range runs up to color_count - 1 = 23, although entry 20 was skipped.
  EXPECT_EQ(Pending(), std::make_pair(0, 23));

  ApplyAndForget();
  zorbo::LoadCurrentRoomPalette(engine(), 1);
  EXPECT_EQ(Entry(15), (Rgb{50, 60, 70}));
  // Palette 1 has only 16 colours, so entry 16 keeps palette 0's (16, 116, 200).
  EXPECT_EQ(Entry(16), (Rgb{16, 116, 200}));
  EXPECT_EQ(Pending(), std::make_pair(0, 15));

  ApplyAndForget();
  zorbo::MarkWholePaletteChanged(engine());
  EXPECT_EQ(Pending(), std::make_pair(0, 15)) << "the colour count of the palette loaded last";
}

// Room number 0 means no room is current, so the call has to load room 1 itself before finding its
// palette 1.
TEST_F(PaletteTest, LoadRoomPaletteLoadsTheRoomFirst) {
  ASSERT_EQ(engine().room.number, 0);
  zorbo::LoadRoomPalette(engine(), 1, 1);
  EXPECT_EQ(Entry(0), (Rgb{50, 60, 70}));
}

TEST_F(PaletteTest, MissingOrDamagedPalettesAreFatal) {
  // A PALS whose child is a bare PALT, without the wrap group PalsGroup adds.
  const Bytes no_wrap = rktool::MakeContainer("PALS", std::vector<Bytes>{PaletteBlock({{1, 1, 1}})});
  const Bytes too_many = PalsGroup({PaletteBlock(std::vector<Rgb>(257))});
  Bytes cut = PalsGroup({PaletteBlock({{1, 1, 1}})});
  // Dropping the last byte leaves the group's stated length longer than the bytes that remain.
  cut.pop_back();
  struct Case {
    const char* name;
    std::function<void()> call;
    std::string message;
  };
  const Case cases[] = {
      {"no numbered blocks", [&] { zorbo::LoadPalette(engine(), 0, no_wrap); }, "Invalid Palette 0\n"},
      {"group longer than its bytes", [&] { zorbo::LoadPalette(engine(), 0, cut); }, "Invalid Palette 0\n"},
      {"257 colours", [&] { zorbo::LoadPalette(engine(), 0, too_many); },
       "Too many colors (257) in Palette (min 0, max 256)"},
      {"room without PALS", [&] { zorbo::LoadRoomPalette(engine(), 0, 2); }, "Can't find palette in room 2"},
      {"no room", [&] { zorbo::LoadCurrentRoomPalette(engine(), 0); }, "Can't find palette in room 0"},
  };
  // FatalMessage runs each call and returns the fatal text it raised, which must match word for
  // word.
  for (const Case& c : cases) EXPECT_EQ(FatalMessage(c.call), c.message) << c.name;
  // None of the failing calls wrote entry 0.
  EXPECT_EQ(Entry(0), kMarker);
}

TEST_F(PaletteTest, RangeFromRoomPaletteScalesEachComponent) {
  EnterRoomOne();
  // The last three arguments scale red, green and blue separately: source entry 2 is (2, 102,
  // 200), and factors 128, 255 and 0 give 2 × 128 / 255 = 1, 102 and 0.
  zorbo::SetRangeFromRoomPalette(engine(), 0, 2, 128, 255, 0);
  EXPECT_EQ(Entry(2), (Rgb{1, 102, 0})) << "128 x 2 / 255 rounds down; 255 keeps 102";
  EXPECT_EQ(Entry(3), kMarker);
  EXPECT_EQ(Pending(), std::make_pair(0, 2));

  struct Case {
    int32_t factor;
    uint8_t blue;  // of a source component 200
  };
  // For blue 200: 200 × 128 / 255 = 100, 200 × 300 / 255 = 235, 200 × 400 / 255 = 313 is capped at
  // 255, and the test expects 255 even where 200 × factor exceeds the int32 range.
  for (const Case c : {Case{128, 100}, Case{255, 200}, Case{0, 0}, Case{300, 235}, Case{400, 255}, Case{-2, 255}, Case{1000000000, 255}}) {
    zorbo::SetRangeFromRoomPalette(engine(), 5, 5, 255, 255, c.factor);
    EXPECT_EQ(Entry(5).b, c.blue) << "factor " << c.factor;
  }
  // Scaling starts from the room's palette, not from the current entry, so the earlier factors do
  // not compound.
  zorbo::SetRangeFromRoomPalette(engine(), 5, 5, 255, 255, 255);
  EXPECT_EQ(Entry(5), (Rgb{5, 105, 200})) << "factor 255 brings the room's own colour back";

  zorbo::SetRangeFromRoomPalette(engine(), 22, 40, 255, 255, 255);
  EXPECT_EQ(Entry(23), (Rgb{23, 123, 200}));
  EXPECT_EQ(Entry(24), kMarker) << "beyond the room's 24 colours there is nothing to scale";
  // The low end stays at 0 from the first call, and the high end is the requested 40, not the
  // room's last colour 23.
  EXPECT_EQ(Pending(), std::make_pair(0, 40));
}

TEST_F(PaletteTest, ScriptIndexesAreCheckedAndAnEmptyRangeDoesNothing) {
  EnterRoomOne();
  struct Case {
    std::function<void()> call;
    std::string message;
  };
  const Case cases[] = {
      {[&] { zorbo::SetColour(engine(), 256, 0, 0, 0); }, "Palette index 256 out of range (min 0, max 255)"},
      {[&] { zorbo::SetColour(engine(), -1, 0, 0, 0); }, "Palette index -1 out of range (min 0, max 255)"},
      {[&] { zorbo::CopyColour(engine(), 3, 300); }, "Palette index 300 out of range (min 0, max 255)"},
      {[&] { zorbo::CopyColour(engine(), -5, 3); }, "Palette index -5 out of range (min 0, max 255)"},
      {[&] { zorbo::SetRangeFromRoomPalette(engine(), -1, 4, 255, 255, 255); },
       "Palette range start -1 out of range (min 0, max 255)"},
      {[&] { zorbo::SetRangeFromRoomPalette(engine(), 250, 256, 255, 255, 255); },
       "Palette range end 256 out of range (min 0, max 255)"},
  };
  for (const Case& c : cases) EXPECT_EQ(FatalMessage(c.call), c.message);

  // A start past the end counts as an empty range and is not checked; a start of 300 would
  // otherwise be fatal, as 256 is above.
  zorbo::SetRangeFromRoomPalette(engine(), 300, -7, 0, 0, 0);
  EXPECT_EQ(Pending(), std::make_pair(1000, -1));
  EXPECT_EQ(Entry(0), kMarker);
}

TEST_F(PaletteTest, ChangesReachThePictureOnceAtTheApply) {
  const uint32_t changes = engine().palette.change_count;
  zorbo::SetColour(engine(), 7, 10, 20, 30);
  zorbo::CopyColour(engine(), 200, 7);
  // Each colour operation adds one to change_count.
  EXPECT_EQ(engine().palette.change_count, changes + 2);
  EXPECT_NE(engine().video.picture.palette[200], (Rgb{10, 20, 30})) << "nothing before the apply";

  // Cleared first so that only the apply below can set the flag.
  engine().video.palette_changed = false;
  zorbo::ApplyPalette(engine());
  EXPECT_TRUE(engine().video.palette_changed);
  EXPECT_EQ(engine().video.picture.palette, engine().palette.current);
  // The apply copies the whole current palette into the picture and resets pending to the empty
  // range.
  EXPECT_EQ(Pending(), std::make_pair(1000, -1));

  engine().video.palette_changed = false;
  zorbo::ApplyPalette(engine());
  // With nothing pending, an apply neither sets the flag nor hands anything over.
  EXPECT_FALSE(engine().video.palette_changed) << "nothing changed since";
}

class ScreenEffectTest : public PaletteTest {
 protected:
  // The main screen's visible window starts at byte 16 of its front buffer; the camera has moved
  // from 320 to 480, and the effect sets previous_x to the current x.
  void SetUp() override {
    PaletteTest::SetUp();
    zorbo::ResetVirtualScreens(engine().screens);
    main().x_start = 16;
    PaintRoom();
    engine().camera.x = 480;
    engine().camera.previous_x = 320;
  }

  zorbo::VirtualScreen& main() { return engine().screens.screens[zorbo::kMainScreen]; }

  // The room as shown: screen 0 drawn in colour 7 and dirty, the room-shown flag set.
  void PaintRoom() {
    // Colour 7 everywhere, so bytes the effect clears read 0 and bytes outside the window keep 7.
    std::fill(main().front.begin(), main().front.end(), uint8_t{7});
    zorbo::MakeScreenAllDirty(main());
    engine().palette.room_shown = true;
  }
};

TEST_F(ScreenEffectTest, BlackOutClearsTheVisibleWindowOnceAndShowsItAtOnce) {
  zorbo::ScreenEffect(engine(), 1);
  // The window is 640 × 480 bytes from x_start: 16 + 307200 = 307216, the first byte past it.
  const size_t window_end = 16 + 480 * 640;
  EXPECT_EQ(main().front[15], 7);
  EXPECT_EQ(main().front[16], 0);
  EXPECT_EQ(main().front[window_end - 1], 0);
  EXPECT_EQ(main().front[window_end], 7);
  // The picture's last pixel is already black, so the cleared window was copied at once instead of
  // being queued as dirty rectangles.
  EXPECT_EQ(engine().video.picture.Row(479)[639], 0);
  EXPECT_TRUE(engine().video.dirty_rects.empty()) << "copied to the window at once";
  EXPECT_FALSE(zorbo::StripIsDirty(main(), 0));
  EXPECT_EQ(engine().camera.previous_x, 480);
  EXPECT_FALSE(engine().palette.room_shown);

  // Leaving again before a frame showed the room does not black it out a second time.
  std::fill(main().front.begin(), main().front.end(), uint8_t{7});
  // room_shown is now false, so this call must not clear the window again.
  zorbo::ScreenEffect(engine(), 1);
  EXPECT_EQ(main().front[16], 7);
}

TEST_F(ScreenEffectTest, TypeZeroOnlyCleansAndClearsTheFlag) {
  zorbo::ScreenEffect(engine(), 0);
  EXPECT_EQ(main().front[16], 7);
  // Type 0 leaves the pixels alone but still marks strips clean, moves previous_x and clears
  // room_shown.
  EXPECT_FALSE(zorbo::StripIsDirty(main(), 40));
  EXPECT_FALSE(engine().palette.room_shown);
  EXPECT_EQ(engine().camera.previous_x, 480);
}

TEST_F(ScreenEffectTest, UnknownTypeIsFatal) {
  EXPECT_EQ(FatalMessage([&] { zorbo::ScreenEffect(engine(), 2); }), "Illegal fade type 2 (min 0, max 1)");
  EXPECT_EQ(FatalMessage([&] { zorbo::ScreenEffect(engine(), -1); }), "Illegal fade type -1 (min 0, max 1)");
  // A rejected type changes nothing, so room_shown stays set.
  EXPECT_TRUE(engine().palette.room_shown);
}

}  // namespace
