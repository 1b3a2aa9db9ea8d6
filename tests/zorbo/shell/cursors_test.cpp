// Cursor selection: the cursor library at start-up, cursors by id drawn at the mouse with their
// hot spots, the busy cursor, the system cursors, the focus rule and the failures.
#include "zorbo/shell/cursors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "tests/support/engine_fixture.h"
#include "zorbo/engine.h"
#include "zorbo/platform/scripted_input.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/main_loop.h"
#include "zorbo/shell/window.h"

namespace zorbo {
namespace {

using test_support::EngineFixture;
using test_support::EngineFixtureOptions;

constexpr uint8_t kBackground = 100;
// Every other palette entry gets the same non-grey colour, so a black or white pixel in the shown
// picture can only come from these two entries.
constexpr uint8_t kBlackIndex = 3;    // the only black of the test palette
constexpr uint8_t kWhiteIndex = 250;  // the only white

// A cursor of the art the library is built from: '.' clear, '#' black, 'o' white.
struct Art {
  // The hot spot comes from the art file's "hotspot:" line and is 0, 0 when that line is missing.
  int hot_x = 0;
  int hot_y = 0;
  std::vector<std::string> rows;
};

// Only lines exactly 32 characters long count as rows, and other lines are ignored. A missing file
// gives an art with no rows, which the row-count assertion in ExpectArtAt reports.
Art ReadArt(int id) {
  std::ifstream in(test_support::SourceDir() / "glint" / "art" / (std::to_string(id) + ".txt"));
  Art art;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("hotspot:", 0) == 0) {
      // substr(8) skips the eight characters of "hotspot:" before the two numbers are read.
      std::istringstream(line.substr(8)) >> art.hot_x >> art.hot_y;
    } else if (line.size() == 32) {
      art.rows.push_back(line);
    }
  }
  return art;
}

// Presents a plain picture whose palette has black and white only at known entries.
void PresentTestPicture(Platform& platform) {
  auto picture = std::make_unique<Picture>();
  picture->pixels.fill(kBackground);
  for (size_t i = 0; i < picture->palette.size(); ++i) picture->palette[i] = {40, 80, 120};
  picture->palette[kBlackIndex] = {0, 0, 0};
  picture->palette[kWhiteIndex] = {255, 255, 255};
  platform.Present(*picture, {});
}

void PumpAll(Engine& engine) {
  // Messages are pumped for as long as PumpMessages returns 1, so every event due now is taken.
  while (PumpMessages(engine) == 1) {
  }
}

EngineFixtureOptions WithEvents(const char* events, const std::string& settings = "") {
  EngineFixtureOptions options;
  // The events are parsed from the text given, with "events" as the name used for it.
  options.headless.events = ParseEvents(events, "events");
  options.settings = settings;
  return options;
}

// The picture around the mouse must be the art placed with its hot spot on the mouse.
void ExpectArtAt(const Picture& shown, const Art& art, int mouse_x, int mouse_y) {
  ASSERT_EQ(art.rows.size(), 32u);
  int differences = 0;
  for (int row = 0; row < 32; ++row) {
    for (int column = 0; column < 32; ++column) {
      const char c = art.rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
      // Clear art pixels must show the untouched background, black ones entry 3 and white ones
      // entry 250.
      const uint8_t wanted = c == '#' ? kBlackIndex : c == 'o' ? kWhiteIndex : kBackground;
      // Example: with the hand's hot spot 11, 5 and the mouse at 200, 150, art column 0 of row 0
      // lands on x = 189, y = 145.
      const int x = mouse_x - art.hot_x + column;
      const int y = mouse_y - art.hot_y + row;
      if (shown.Row(y)[x] != wanted) ++differences;
    }
  }
  EXPECT_EQ(differences, 0);
}

// Starts the engine's services (the cursor library among them) and takes the events due now.
void StartUp(EngineFixture& fixture) {
  Engine& engine = fixture.engine();
  ASSERT_TRUE(EngineStartup(engine)) << fixture.dialog_log();
  SetUpWindow(engine);
  PumpAll(engine);
}

TEST(CursorsTest, SelectedCursorIsDrawnWithItsHotSpotOnTheMouseAtEveryZoom) {
  struct Case {
    std::string settings;
    int x;
    int y;
  };
  // The cases are the default window, zoom 2 with style 3 near the far corner, and zoom 2 at 11,
  // 5, where the art's top-left corner lands exactly on pixel 0, 0.
  for (const Case& c : {Case{"", 200, 150}, Case{"[PARK1]\nMainWindowZoom=2\nMainWindowStyle=3\n", 607, 447},
                        Case{"[PARK1]\nMainWindowZoom=2\n", 11, 5}}) {
    const std::string events = "0 move " + std::to_string(c.x) + " " + std::to_string(c.y) + "\n";
    EngineFixture fixture(WithEvents(events.c_str(), c.settings));
    Engine& engine = fixture.engine();
    StartUp(fixture);
    // A cursor state of 1 shows the cursor, so the selection is drawn into the picture.
    engine.script.TarskVariables[kCursorState] = 1;
    PC_SetCursorToID(engine, 135);
    PresentTestPicture(fixture.platform());
    ASSERT_EQ(engine.input.mouse_x, c.x);
    ASSERT_EQ(engine.input.mouse_y, c.y);
    const Art hand = ReadArt(135);
    ASSERT_EQ(hand.hot_x, 11);
    ASSERT_EQ(hand.hot_y, 5);
    SCOPED_TRACE(c.settings);
    ExpectArtAt(fixture.platform().LastPicture(), hand, c.x, c.y);
    // The pixel under the mouse is the hot spot itself, and there the hand is black.
    EXPECT_EQ(fixture.platform().LastPicture().Row(c.y)[c.x], kBlackIndex);  // the finger tip's outline
  }
}

TEST(CursorsTest, BusyCursorShowsNothingAndIsWhatFramesWithoutARoomShow) {
  EngineFixture fixture(WithEvents("0 move 320 240\n"));
  Engine& engine = fixture.engine();
  StartUp(fixture);
  engine.script.TarskVariables[kCursorState] = 1;
  PC_SetCursorToID(engine, 135);
  engine.config.frame_limit = engine.shell.frames_run + 1;
  EngineFrame(engine);  // no room is loaded: the cursor is off whatever its state
  const std::optional<CursorShape>& busy = fixture.platform().pointer();
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->width, 32);
  EXPECT_EQ(busy->hot_x, 3);
  EXPECT_EQ(busy->hot_y, 3);
  // The busy cursor is 32 by 32 with all 1024 pixels transparent, so while it is shown nothing can
  // be seen.
  EXPECT_EQ(std::count(busy->pixels.begin(), busy->pixels.end(), CursorPixel::Transparent), 32 * 32);

  // Selected and shown, cursor 101 leaves the picture as it is.
  EngineFixture shown(WithEvents("0 move 320 240\n"));
  StartUp(shown);
  shown.engine().script.TarskVariables[kCursorState] = 1;
  PC_SetCursorToID(shown.engine(), 101);
  // Cursor 101 is entirely clear, so even when it is selected and shown, every pixel keeps the
  // background index.
  UpdateCursor(shown.engine(), true);
  PresentTestPicture(shown.platform());
  const Picture& picture = shown.platform().LastPicture();
  EXPECT_EQ(std::count(picture.pixels.begin(), picture.pixels.end(), kBackground),
            static_cast<long>(picture.pixels.size()));
}

// Only ids 101 to 164 are accepted, and 164, the last one, works. Each refused id raises a fatal
// error and leaves the current cursor at 164.
TEST(CursorsTest, IdsOutsideTheLibraryAreFatalWithTheirRange) {
  EngineFixture fixture;
  StartUp(fixture);
  Engine& engine = fixture.engine();
  engine.script.TarskVariables[kCursorState] = 1;
  PC_SetCursorToID(engine, 164);
  ASSERT_TRUE(fixture.platform().pointer());
  EXPECT_EQ(fixture.platform().pointer()->hot_x, 0);  // the crosshairs point with their corner
  EXPECT_EQ(engine.cursors.current, 164);
  for (const int id : {165, 100, 0, -101}) {
    try {
      PC_SetCursorToID(engine, id);
      ADD_FAILURE() << id << " was taken";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.what(), "Invalid cursor resource ID " + std::to_string(id) + " (min 101, max 164)");
    }
  }
  EXPECT_EQ(engine.cursors.current, 164);
}

TEST(CursorsTest, SelectionWhileTheCursorIsOffShowsWhenItComesOn) {
  EngineFixture fixture;
  StartUp(fixture);
  Engine& engine = fixture.engine();
  // While the cursor is off, the pointer stays the busy shape and a new selection only takes
  // effect once it is turned on. 137 then shows with its hot spot at 16, 14.
  UpdateCursor(engine, false);
  const CursorShape busy = *fixture.platform().pointer();
  PC_SetCursorToID(engine, 137);
  EXPECT_EQ(*fixture.platform().pointer(), busy);
  UpdateCursor(engine, true);
  EXPECT_EQ(fixture.platform().pointer()->hot_x, 16);  // the key
  EXPECT_EQ(fixture.platform().pointer()->hot_y, 14);
  UpdateCursor(engine, false);
  EXPECT_EQ(*fixture.platform().pointer(), busy);
}

// The system's cursors as the headless platform draws them.
CursorShape SystemShape(SystemCursor cursor) {
  HeadlessPlatform platform;
  platform.SetSystemCursor(cursor);
  return *platform.pointer();
}

TEST(CursorsTest, WhileAnotherWindowHasTheFocusTheArrowShows) {
  // The events come at times 0, 10 and 20. Each SleepMs(10) moves the clock on, so the next focus
  // change is due at the following pump.
  EngineFixture fixture(WithEvents("0 move 50 50\n10 focus off\n20 focus on\n"));
  StartUp(fixture);
  Engine& engine = fixture.engine();
  engine.script.TarskVariables[kCursorState] = 1;
  PC_SetCursorToID(engine, 128);
  UpdateCursor(engine, true);
  const CursorShape question = *fixture.platform().pointer();
  fixture.platform().SleepMs(10);
  PumpAll(engine);
  EXPECT_EQ(*fixture.platform().pointer(), SystemShape(SystemCursor::Arrow));
  UpdateCursor(engine, true);  // frames that go on meanwhile keep the arrow
  // Neither a frame nor a new selection replaces the arrow while the focus is elsewhere.
  PC_SetCursorToID(engine, 128);
  EXPECT_EQ(*fixture.platform().pointer(), SystemShape(SystemCursor::Arrow));
  fixture.platform().SleepMs(10);
  PumpAll(engine);
  // When the focus comes back, the selected question cursor shows again.
  EXPECT_EQ(*fixture.platform().pointer(), question);
}

TEST(CursorsTest, ReleaseShowsTheWaitCursorAndLetsTheLibraryGo) {
  EngineFixture fixture;
  StartUp(fixture);
  Engine& engine = fixture.engine();
  PC_SetCursorToID(engine, 140);
  ASSERT_TRUE(engine.cursors.library);
  // Shutting down drops the library together with its bytes and leaves the system wait cursor
  // showing.
  EngineShutdown(engine);
  EXPECT_FALSE(engine.cursors.library);
  EXPECT_TRUE(engine.cursors.library_bytes.empty());
  EXPECT_EQ(*fixture.platform().pointer(), SystemShape(SystemCursor::Wait));
}

TEST(CursorsTest, MissingLibraryIsADiskProblemThatEndsTheGameBeforeTheIndexIsRead) {
  struct Case {
    std::string settings;
    std::string path;
  };
  // The path comes from RK3File when that is set and from the game's own folder otherwise. An
  // unmapped drive is reported with its path in the same way.
  for (const Case& c : {Case{"", "C:\\GAMES\\PARK1\\PARK1.RK3"},
                        Case{"[PARK1]\nRK3File=C:\\CURSORS\\MINE.DLL\n", "C:\\CURSORS\\MINE.DLL"},
                        Case{"[PARK1]\nRK3File=Q:\\UNMAPPED.RK3\n", "Q:\\UNMAPPED.RK3"}}) {
    EngineFixtureOptions options;
    options.write_cursors = false;
    options.settings = c.settings;
    EngineFixture fixture(options);
    EXPECT_EQ(RunGame(fixture.engine()), 1);
    const std::string log = fixture.dialog_log();
    EXPECT_NE(log.find("Disk problem: Cannot open file '" + c.path + "'."), std::string::npos) << log;
    // No .RK0 in the log shows that the game stopped before it read its index.
    EXPECT_EQ(log.find(".RK0"), std::string::npos) << log;
    EXPECT_TRUE(fixture.engine().shell.shutdown_done);
  }
}

std::string GlintBytes() {
  // An empty string stands for a build without the library; the size and search checks in the
  // tests that use it then fail.
  const std::optional<std::vector<uint8_t>> bytes = common::ReadWholeFile(test_support::BinDir() / "glint.dll");
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// The library with one cursor group pointing at an image that is not there: the group's
// directory entry (32 x 64, 1 plane, 1 bit, 308 bytes, image n) gets image number 0xFFFF.
std::string WithoutImage(std::string library, char image) {
  // The entry must occur exactly once. Its last two bytes, the image number, are overwritten with
  // 0xFFFF so that the group points at no image.
  const std::string entry{0, 0, 2, 0, 1, 0, 32, 0, 64, 0, 1, 0, 1, 0, 0x34, 1, 0, 0, image, 0};
  const size_t at = library.find(entry);
  EXPECT_NE(at, std::string::npos);
  EXPECT_EQ(library.find(entry, at + 1), std::string::npos);
  if (at != std::string::npos) library.replace(at + entry.size() - 2, 2, "\xFF\xFF");
  return library;
}

void WriteLibrary(const EngineFixture& fixture, const std::string& bytes) {
  // The library is written where the default setting looks for it, C:\GAMES\PARK1\PARK1.RK3.
  fixture.dir().Write("root/drive_c/GAMES/PARK1/PARK1.RK3", bytes);
}

TEST(CursorsTest, ACursorTheLibraryCannotGiveIsFatal) {
  EngineFixtureOptions options;
  options.write_cursors = false;
  EngineFixture fixture(options);
  // With one group's image removed, cursor 134 still loads and cursor 135 cannot.
  WriteLibrary(fixture, WithoutImage(GlintBytes(), 35));
  StartUp(fixture);
  Engine& engine = fixture.engine();
  ASSERT_TRUE(engine.cursors.library);
  PC_SetCursorToID(engine, 134);
  try {
    PC_SetCursorToID(engine, 135);
    ADD_FAILURE() << "a missing cursor was taken";
  } catch (const FatalError& error) {
    EXPECT_STREQ(error.what(), "PC_SetCursorToID():LoadCursor failed");
  }
  // The failed selection leaves the last good cursor, 134, as current.
  EXPECT_EQ(engine.cursors.current, 134);
}

TEST(CursorsTest, DamagedLibraryLeavesTheGameWithoutItsCursorsAndWarnsOnce) {
  const std::string glint = GlintBytes();
  ASSERT_GT(glint.size(), 4096u);
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The cases are a text file, an empty file, the first half of the library, its first 64 bytes,
  // and a library whose group for image 1 points at no image.
  for (const Case& c : {Case{"text", "this is no library\n"}, Case{"empty", ""},
                        Case{"truncated", glint.substr(0, glint.size() / 2)}, Case{"header only", glint.substr(0, 64)},
                        Case{"no busy cursor", WithoutImage(glint, 1)}}) {
    EngineFixtureOptions options;
    options.write_cursors = false;
    options.headless.events = ParseEvents("0 move 300 200\n", "events");
    EngineFixture fixture(options);
    WriteLibrary(fixture, c.bytes);
    Engine& engine = fixture.engine();
    StartUp(fixture);
    // Without a library, every selection falls back to the system arrow, and a frame shows the
    // system wait cursor.
    EXPECT_FALSE(engine.cursors.library) << c.name;
    engine.script.TarskVariables[kCursorState] = 1;
    PC_SetCursorToID(engine, 135);
    PC_SetCursorToID(engine, 136);
    UpdateCursor(engine, true);
    EXPECT_EQ(*fixture.platform().pointer(), SystemShape(SystemCursor::Arrow)) << c.name;
    // Frames go on, showing the system's cursors.
    engine.config.frame_limit = engine.shell.frames_run + 1;
    EngineFrame(engine);
    EXPECT_EQ(*fixture.platform().pointer(), SystemShape(SystemCursor::Wait)) << c.name;
    const std::string log = fixture.dialog_log();
    const std::string warning = "PC_SetCursorToID():Cursors DLL not loaded!";
    const size_t first = log.find(warning);
    EXPECT_NE(first, std::string::npos) << c.name << log;
    // Two selections and an update take place, yet the second search, starting just past the first
    // hit, must find no further warning.
    EXPECT_EQ(log.find(warning, first + 1), std::string::npos) << c.name << log;
    EngineShutdown(engine);
    EXPECT_EQ(*fixture.platform().pointer(), SystemShape(SystemCursor::Wait));
  }
}

TEST(CursorsTest, ImagesBecomeShapes) {
  common::CursorImage mono;
  mono.width = 4;
  mono.height = 1;
  mono.hotspot_x = 2;
  mono.bits_per_pixel = 1;
  mono.and_mask = {0b1010'0000};
  mono.xor_mask = {0b0110'0000};
  // Pixels are read from the top bit down. Pixel 0 has AND 1 and XOR 0, so it is transparent;
  // pixel 1 has 0 and 1, white; pixel 2 has 1 and 1, inverted; pixel 3 has 0 and 0, black.
  const CursorShape shape = ToCursorShape(mono);
  EXPECT_EQ(shape.hot_x, 2);
  EXPECT_EQ(shape.pixels, (std::vector<CursorPixel>{CursorPixel::Transparent, CursorPixel::White,
                                                    CursorPixel::Inverted, CursorPixel::Black}));
  common::CursorImage colour;
  colour.width = 4;
  colour.height = 1;
  colour.bits_per_pixel = 32;
  // The top byte is alpha. Both the zero-alpha pixel and the half-alpha one come out transparent,
  // while the opaque dark grey becomes black and the opaque light grey white.
  colour.colour = {0x00FFFFFF, 0xFF202020, 0xFFF0F0F0, 0x7FFFFFFF};
  EXPECT_EQ(ToCursorShape(colour).pixels, (std::vector<CursorPixel>{CursorPixel::Transparent, CursorPixel::Black,
                                                                    CursorPixel::White, CursorPixel::Transparent}));
}

}  // namespace
}  // namespace zorbo
