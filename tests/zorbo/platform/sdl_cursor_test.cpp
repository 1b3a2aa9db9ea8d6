// The SDL platform's cursors on SDL's dummy video driver: game cursors at changing zooms, the
// system cursors, and the cursor in use coming back after a dialog. The dummy driver makes no
// cursors of its own, so where it cannot, the test checks only that the platform carries on.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "zorbo/platform/platform_error.h"
#include "zorbo/platform/sdl/sdl_platform.h"

namespace zorbo {
namespace {

TEST(SdlCursor, CursorsAtChangingZoomsAndAroundADialog) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  std::unique_ptr<Platform> platform;
  try {
    platform = MakeSdlPlatform("test");
  } catch (const PlatformError& error) {
    GTEST_SKIP() << "no dummy video: " << error.what();
  }
  const CursorShape hand{2, 2, 1, 1,
                         {CursorPixel::White, CursorPixel::Transparent, CursorPixel::Black, CursorPixel::Inverted}};
  platform->SetSystemCursor(SystemCursor::Wait);
  platform->SetCursor(hand);
  platform->ApplyWindowLayout({WindowMode::Windowed, {1920, 1440}, 3, 3});
  platform->SetCursor(hand);
  platform->SetSystemCursor(SystemCursor::Arrow);
  platform->ApplyWindowLayout({WindowMode::Windowed, {640, 480}, 1, 1});
  platform->SetCursor(CursorShape{4, 4, 0, 0, {}});  // not a shape: the cursor stays as it is
  platform->SetCursor(hand);
  SDL_Cursor* before = SDL_GetCursor();

  SDL_Event enter{};
  enter.type = SDL_KEYDOWN;
  enter.key.keysym.sym = SDLK_RETURN;
  SDL_PushEvent(&enter);
  EXPECT_EQ(platform->ShowMessageBox({"Title", "Text", MessageBoxButtons::Ok, MessageBoxAnswer::Ok}),
            MessageBoxAnswer::Ok);
  EXPECT_EQ(SDL_GetCursor(), before);
}

}  // namespace
}  // namespace zorbo
