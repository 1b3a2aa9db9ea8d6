// Fatal errors and range checks: the one way every part of the interpreter stops the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "zorbo/shell/shell_state.h"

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

// The failing range check of a message that names its own values, or none, such as
// "Actor 3 var 20 out of range": the text as it is, then " (min %d, max %d)".
[[noreturn]] void FailRangeText(const std::string& text, int32_t min, int32_t max);

// Passes when min <= value <= max (both included); otherwise a fatal error. The format names
// the value with one conversion, for example "Actor %d out of range".
inline void CheckRange(const char* format, int32_t value, int32_t min, int32_t max) {
  if (value < min || value > max) [[unlikely]] FailRange(format, value, min, max);
}

// The context stack records what the program was doing when a fatal error struck; the abort
// writes it to the settings as "LastErrorPath". A push beyond its depth is not recorded and a pop
// of an empty stack leaves it empty.
void PushContext(ErrorState& errors, int32_t code);
void PopContext(ErrorState& errors);
// "10,2,1," for the codes 10, 2 and 1, oldest first.
std::string ContextPath(const ErrorState& errors);

// Pushes a context code for a scope. When the scope is left by a fatal error the code stays on
// the stack, so that the abort still sees where the error happened.
class ContextScope {
 public:
  ContextScope(ErrorState& errors, int32_t code);
  ~ContextScope();
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  ErrorState& errors_;
  int uncaught_at_entry_;
};

}  // namespace zorbo
