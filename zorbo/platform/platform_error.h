// The error the platform layer throws when it cannot do its work: no display, or a headless
// input file that cannot be read or parsed. The message names the file and line where one exists.
#pragma once

#include <stdexcept>
#include <string>

namespace zorbo {

class PlatformError : public std::runtime_error {
 public:
  explicit PlatformError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace zorbo
