// Fatal errors and range checks.
#include "zorbo/shell/errors.h"

#include <cstdarg>
#include <cstdio>
#include <exception>

namespace zorbo {
namespace {

// A copy of the va_list is used to measure the text because vsnprintf consumes the list it is
// given. The size + 1 lets the second call write its terminator into the string's own terminator
// slot. A length of zero or a formatting error gives an empty string.
std::string FormatArgs(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

[[noreturn]] void ThrowCut(std::string message) {
  // Keeps at most 143 characters; a 200-character message keeps its first 143.
  if (message.size() >= kMessageBufferSize) message.resize(kMessageBufferSize - 1);
  throw FatalError(message);
}

}  // namespace

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatArgs(format, args);
  va_end(args);
  return text;
}

void ReportError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatArgs(format, args);
  va_end(args);
  ThrowCut(std::move(text));
}

void FailRange(const char* format, int32_t value, int32_t min, int32_t max) {
  // The added text brings the conversions to three, filled by value, min and max. For example,
  // "Invalid cursor resource ID %d" with 200, 101 and 164 gives "Invalid cursor resource ID 200
  // (min 101, max 164)".
  const std::string combined = std::string(format) + " (min %d, max %d)";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  ThrowCut(FormatText(combined.c_str(), value, min, max));
#pragma GCC diagnostic pop
}

void FailRangeText(const std::string& text, int32_t min, int32_t max) {
  ThrowCut(text + FormatText(" (min %d, max %d)", min, max));
}

void PushContext(ErrorState& errors, int32_t code) {
  // At full depth the code is dropped silently. PopContext then pops the previous code, so nesting
  // deeper than the depth loses pairing.
  if (errors.ErrorContext.size() < kErrorContextDepth) errors.ErrorContext.push_back(code);
}

void PopContext(ErrorState& errors) {
  if (!errors.ErrorContext.empty()) errors.ErrorContext.pop_back();
}

std::string ContextPath(const ErrorState& errors) {
  std::string path;
  for (int32_t code : errors.ErrorContext) path += std::to_string(code) + ",";
  return path;
}

ContextScope::ContextScope(ErrorState& errors, int32_t code)
    : errors_(errors), uncaught_at_entry_(std::uncaught_exceptions()) {
  PushContext(errors_, code);
}

ContextScope::~ContextScope() {
  // The pop happens only on a normal exit. When a new exception is unwinding the scope, the code
  // stays for the abort to record.
  if (std::uncaught_exceptions() == uncaught_at_entry_) PopContext(errors_);
}

}  // namespace zorbo
