// The platform on a real display through SDL2. This header keeps SDL to itself: the engine and
// the shell see only the Platform interface.
#pragma once

#include <memory>
#include <string_view>

#include "zorbo/platform/platform.h"

namespace zorbo {

// True when a display can be used: DISPLAY or WAYLAND_DISPLAY is set and SDL's video starts.
bool DisplayAvailable();

// Starts SDL's video and makes the window, hidden until ShowWindow. Throws PlatformError with
// SDL's reason when it cannot.
std::unique_ptr<Platform> MakeSdlPlatform(std::string_view title);

}  // namespace zorbo
