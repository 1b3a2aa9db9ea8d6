// Window modes, zoom steps and the mapping of window positions to the picture.
#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"
#include "zorbo/shell/project.h"
#include "zorbo/shell/settings.h"
#include "zorbo/shell/window.h"

namespace zorbo {
namespace {

using test_support::EngineFixture;
using test_support::EngineFixtureOptions;

// One case: the zoom and window mode of the shell, a position in the window, and the picture
// position it must map to.
struct MappingCase {
  int zoom;
  WindowMode mode;
  int window_x, window_y;
  int picture_x, picture_y;
};

class WindowMappingTest : public testing::TestWithParam<MappingCase> {};

// A 1280 x 1024 screen: at zoom 1 the picture sits at (320, 272); at zoom 2 it is 1280 x 960 at (0, 32).
TEST_P(WindowMappingTest, MapsToThePicture) {
  // The shell is set up by hand: the image is the picture scaled by the zoom, and the client area
  // is the image when windowed and the whole 1280 x 1024 screen in full screen.
  const MappingCase& c = GetParam();
  ShellState shell;
  shell.screen = {1280, 1024};
  shell.ZoomX = shell.ZoomY = c.zoom;
  shell.ImageWidth = c.zoom * kPictureWidth;
  shell.ImageHeight = c.zoom * kPictureHeight;
  const bool windowed = c.mode == WindowMode::Windowed;
  shell.ClientWidth = windowed ? shell.ImageWidth : shell.screen.width;
  shell.ClientHeight = windowed ? shell.ImageHeight : shell.screen.height;
  // x and y start at -1, so a mapping that leaves them unwritten fails every case.
  int32_t x = -1;
  int32_t y = -1;
  MapWindowToPicture(shell, c.window_x, c.window_y, x, y);
  EXPECT_EQ(x, c.picture_x);
  EXPECT_EQ(y, c.picture_y);
}

// Worked cases. At zoom 1 in full screen, (400, 300) minus the offset (320, 272) gives (80, 28).
// At zoom 2, (801, 333) minus (0, 32) is (801, 301), halved and rounded down to (400, 150). Points
// outside the picture clamp to 0 or to 639 and 479. Windowed at zoom 2, (17, 9) halves to (8, 4).
INSTANTIATE_TEST_SUITE_P(Cases, WindowMappingTest,
                         testing::Values(MappingCase{1, WindowMode::FullScreen, 320, 272, 0, 0},
                                         MappingCase{1, WindowMode::FullScreen, 959, 751, 639, 479},
                                         MappingCase{1, WindowMode::FullScreen, 0, 0, 0, 0},        // clamped
                                         MappingCase{1, WindowMode::FullScreen, 1279, 1023, 639, 479},
                                         MappingCase{1, WindowMode::FullScreen, 400, 300, 80, 28},
                                         MappingCase{2, WindowMode::FullScreen, 0, 32, 0, 0},
                                         MappingCase{2, WindowMode::FullScreen, 801, 333, 400, 150},
                                         MappingCase{2, WindowMode::FullScreen, 1279, 1023, 639, 479},
                                         MappingCase{1, WindowMode::Windowed, 17, 9, 17, 9},
                                         MappingCase{2, WindowMode::Windowed, 17, 9, 8, 4}));

// Builds a fixture that differs from the default only in its settings text.
EngineFixture ReadyFixture(std::string settings = "") {
  EngineFixtureOptions options;
  options.settings = std::move(settings);
  return EngineFixture(std::move(options));
}

// On 1280 x 1024 the largest zoom that fits is 2, because 3 x 640 is more than 1280. The first
// kNextZoom step reaches zoom 2 in both the shell and the platform layout. The next step goes back
// to 1, with the image width back at 640, and the new zoom is written to the settings.
TEST(WindowModeTest, ZoomStepsReturnToOneWhenTheNextDoesNotFit) {
  EngineFixtureOptions options;
  EngineFixture fixture(options);
  Engine& engine = fixture.engine();
  FindProjectAndFiles(engine);
  engine.shell.screen = {1280, 1024};
  SetUpWindow(engine);
  EXPECT_EQ(WindowModeMessage(engine, kLargestZoomThatFits, false), 2);
  WindowModeMessage(engine, kNextZoom, false);
  EXPECT_EQ(engine.shell.ZoomX, 2);
  EXPECT_EQ(fixture.platform().layout().zoom_x, 2);
  WindowModeMessage(engine, kNextZoom, false);
  EXPECT_EQ(engine.shell.ZoomX, 1);
  EXPECT_EQ(engine.shell.ImageWidth, 640);
  // Zoom steps are remembered.
  EXPECT_EQ(ReadGameSettingInt(engine.settings, "MainWindowZoom", 0), 1);
}

// On 1920 x 1080 the largest zoom is 2, since 3 x 480 is more than 1080. Windowed mode then makes
// the client exactly the 1280 x 960 image, and the settings keep style 3 and zoom 2.
TEST(WindowModeTest, WindowedClientIsTheImageAndIsRemembered) {
  EngineFixture fixture;
  Engine& engine = fixture.engine();
  FindProjectAndFiles(engine);
  engine.shell.screen = {1920, 1080};
  SetUpWindow(engine);
  WindowModeMessage(engine, kLargestZoom, false);
  WindowModeMessage(engine, kWindowed, true);
  EXPECT_EQ(fixture.platform().layout().mode, WindowMode::Windowed);
  EXPECT_EQ(fixture.platform().layout().client, (Size{1280, 960}));
  EXPECT_EQ(ReadGameSettingInt(engine.settings, "MainWindowStyle", 0), 3);
  EXPECT_EQ(ReadGameSettingInt(engine.settings, "MainWindowZoom", 0), 2);
  // Any unknown action is full screen.
  WindowModeMessage(engine, 42, false);
  // An unknown action 42 falls back to full screen, where the client is the whole screen.
  EXPECT_EQ(fixture.platform().layout().client, (Size{1920, 1080}));
}

// Zoom settings are clamped on a 1280 x 1024 screen. A zoom of 2 is kept, 0 is raised to 1, and 9
// is cut to 2 for X while MainWindowZoomY=1 sets Y on its own. A negative MainWindowZoomX gives 1
// for both directions.
TEST(WindowModeTest, ZoomSettingsAreClampedToWhatFits) {
  struct Case {
    const char* settings;
    int zoom_x, zoom_y;
  };
  for (const Case& c : {Case{"[PARK1]\nMainWindowZoom=2\n", 2, 2}, Case{"[PARK1]\nMainWindowZoom=0\n", 1, 1},
                        Case{"[PARK1]\nMainWindowZoom=9\nMainWindowZoomY=1\n", 2, 1},
                        Case{"[PARK1]\nMainWindowZoomX=-4\n", 1, 1}}) {
    EngineFixture fixture = ReadyFixture(c.settings);
    Engine& engine = fixture.engine();
    FindProjectAndFiles(engine);
    engine.shell.screen = {1280, 1024};
    SetUpWindow(engine);
    EXPECT_EQ(engine.shell.ZoomX, c.zoom_x) << c.settings;
    EXPECT_EQ(engine.shell.ZoomY, c.zoom_y) << c.settings;
  }
}

}  // namespace
}  // namespace zorbo
