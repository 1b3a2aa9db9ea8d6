// Fatal errors and range checks: the one way every part of the interpreter stops the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace zorbo {

// The message buffer of a fatal error holds 143 characters and its terminator; longer
// messages are cut, as the settings record and the dialog show them.
inline constexpr size_t kMessageBufferSize = 144;

// Thrown by ReportError; the main loop catches it and runs the orderly abort. The message is
// the exact text the player sees and the settings file records.
class FatalError : public std::runtime_error {
 public:
  explicit FatalError(const std::string& message) : std::runtime_error(message) {}
};

// printf-style formatting into a string of any length.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats the message, cut to the message buffer, and throws FatalError.
[[noreturn]] void ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The failing half of CheckRange: the format followed by " (min %d, max %d)", formatted with
// value, min and max, as a fatal error.
[[noreturn]] void FailRange(const char* format, int32_t value, int32_t min, int32_t max);

// Passes when min <= value <= max (both included); otherwise a fatal error. The format names
// the value with one conversion, for example "Actor %d out of range".
inline void CheckRange(const char* format, int32_t value, int32_t min, int32_t max) {
  if (value < min || value > max) [[unlikely]] FailRange(format, value, min, max);
}

}  // namespace zorbo
