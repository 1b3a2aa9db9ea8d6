// The default palette and the video speed test of every restart.
#pragma once

namespace zorbo {

struct Engine;

// Clears the main screen, sets the default palette (grey, red, green and blue ramps, black and
// white at the ends), measures how many full-screen copies to the window fit in one second and
// records the result (system variable 58, "LastVideoSpeedResult", and "VideoSpeedMsg" when slow).
void SetDefaultPaletteAndTestVideo(Engine& engine);

}  // namespace zorbo
