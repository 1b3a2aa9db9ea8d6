// The default palette and the video speed test.
#include "zorbo/shell/video_reset.h"

#include "zorbo/display/palette.h"
#include "zorbo/display/video_output.h"
#include "zorbo/engine.h"
#include "zorbo/shell/clock.h"
#include "zorbo/shell/settings.h"

namespace zorbo {
namespace {

constexpr int kClearsBeforeTest = 10;
constexpr int64_t kSpeedTestMs = 1000;
constexpr int32_t kSlowVideoFrames = 10;

PaletteColors DefaultPalette() {
  PaletteColors colors{};
  for (uint8_t i = 0; i < 64; ++i) {
    // Four ramps of 64 entries whose components run 0 to 63: grey, red, green and blue.
    colors[i] = {i, i, i};
    colors[64 + i] = {i, 0, 0};
    colors[128 + i] = {0, i, 0};
    colors[192 + i] = {0, 0, i};
  }
  // Entry 0 is already black from the grey ramp; entry 255, the top of the blue ramp {0,0,63},
  // becomes white.
  colors[0] = {0, 0, 0};
  colors[255] = {255, 255, 255};
  return colors;
}

int32_t CountFullScreenCopies(Engine& engine) {
  int32_t count = 0;
  const int64_t start = TimeNow(engine);
  // The count is the number of full copies completed before one second of TimeNow has passed; a
  // copy that starts just before the second ends still counts.
  while (TimeNow(engine) - start < kSpeedTestMs) {
    ClearMainScreen(engine.video);
    // Resetting and then marking the whole picture dirty makes each copy transfer the full
    // picture, not only what changed since the last copy.
    ResetDirtyRects(engine.video);
    MarkRectDirty(engine.video, kWholePicture);
    CopyScreensToWindow(engine);
    ++count;
  }
  return count;
}

}  // namespace

void SetDefaultPaletteAndTestVideo(Engine& engine) {
  for (int i = 0; i < kClearsBeforeTest; ++i) ClearMainScreen(engine.video);
  engine.script.TarskVariables[kVideoClearTest] = 0;
  SetWholePalette(engine, DefaultPalette());
  ApplyPalette(engine);
  CopyScreensToWindow(engine);

  const int32_t count = CountFullScreenCopies(engine);
  // Only a slow result writes the message; a fast one leaves any earlier message in the settings
  // as it was.
  if (count < kSlowVideoFrames) {
    WriteSetting(engine.settings, kMyComputer, "VideoSpeedMsg",
                 "Video card is slower than 10 frames/second -- you may notice video slowdowns.");
  }
  engine.script.TarskVariables[kVideoSpeed] = count;
  WriteSettingInt(engine.settings, kMyComputer, "LastVideoSpeedResult", count);
  // The test leaves its last frame on the main screen, so it is cleared once more.
  ClearMainScreen(engine.video);
}

}  // namespace zorbo
