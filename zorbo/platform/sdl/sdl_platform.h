// The platform on a real display through SDL2. This header keeps SDL to itself: the engine and
// the shell see only the Platform interface.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "zorbo/platform/platform.h"

namespace zorbo {

// True when a display can be used: DISPLAY or WAYLAND_DISPLAY is set and SDL's video starts.
bool DisplayAvailable();

// Starts SDL's video and makes the window, hidden until ShowWindow. Throws PlatformError with
// SDL's reason when it cannot. Printed pages go to the machine's printers, or into print_to.
std::unique_ptr<Platform> MakeSdlPlatform(std::string_view title,
                                          std::optional<std::filesystem::path> print_to = std::nullopt);

}  // namespace zorbo
