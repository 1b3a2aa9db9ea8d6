// Fuzzes the headless input files: any bytes either parse or are refused with a PlatformError;
// what parses keeps its promises (times never decrease, positions inside the picture,
// characters in Latin-1).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "zorbo/platform/platform_error.h"
#include "zorbo/platform/scripted_input.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckEvents(std::string_view text) {
  try {
    uint64_t last = 0;
    for (const zorbo::ScriptedEvent& scripted : zorbo::ParseEvents(text, "fuzz")) {
      Check(scripted.time_ms >= last);
      last = scripted.time_ms;
      Check(scripted.line >= 1);
      if (scripted.position == zorbo::ScriptedPosition::Picture) {
        Check(scripted.event.x >= 0 && scripted.event.x < zorbo::kPictureWidth);
        Check(scripted.event.y >= 0 && scripted.event.y < zorbo::kPictureHeight);
      }
      if (scripted.event.type == zorbo::EventType::Character) {
        Check(scripted.event.character >= 0 && scripted.event.character <= 255);
      }
    }
  } catch (const zorbo::PlatformError&) {
  }
}

void CheckAnswers(std::string_view text) {
  try {
    for (const zorbo::ScriptedAnswer& answer : zorbo::ParseAnswers(text, "fuzz")) Check(answer.line >= 1);
  } catch (const zorbo::PlatformError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckEvents(text);
  CheckAnswers(text);
  return 0;
}
