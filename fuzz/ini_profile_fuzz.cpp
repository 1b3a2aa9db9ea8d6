// Fuzzes the ini code: arbitrary bytes must parse and serialize back unchanged, and any sequence
// of edits must read back as written and survive a serialize / parse round trip.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/ini_profile.h"

namespace {

std::string_view TrimBlanks(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// What Get must return after Set stored value.
std::string AsRead(std::string_view value) {
  value = TrimBlanks(value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

void Check(bool condition) {
  if (!condition) std::abort();
}

struct Written {
  std::string section, key;
  std::optional<std::string> value;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string original = input.ConsumeRandomLengthString(4096);
  auto document = common::IniDocument::Parse(original);
  Check(document.Serialize() == original);
  for (const auto& section : document.Sections()) {
    for (const auto& key : document.Keys(section)) {
      const auto value = document.Get(section, key);
      Check(value.has_value());
      common::ParseProfileInt(*value);
    }
  }

  std::vector<Written> written;  // what was asked for; checked again after the round trip
  while (input.remaining_bytes() > 0 && written.size() < 16) {
    const int operation = input.ConsumeIntegralInRange(0, 3);
    const std::string section = input.ConsumeRandomLengthString(12);
    const std::string key = input.ConsumeRandomLengthString(12);
    if (operation == 0) {
      document.RemoveSection(section);
      Check(!document.HasSection(section));
    } else if (operation == 1) {
      document.Remove(section, key);
      Check(!document.Get(section, key).has_value());
      written.push_back({section, key, std::nullopt});
    } else {
      const std::string value = input.ConsumeRandomLengthString(24);
      const bool stored = document.Set(section, key, value);
      Check(stored == common::IniDocument::CanStore(section, key, value));
      if (!stored) continue;
      Check(document.Get(section, key) == AsRead(value));
      written.push_back({section, key, AsRead(value)});
    }
  }

  // The edited text must mean the same after a round trip through bytes.
  const std::string bytes = document.Serialize();
  const auto reparsed = common::IniDocument::Parse(bytes);
  Check(reparsed.Serialize() == bytes);
  for (const auto& w : written) Check(reparsed.Get(w.section, w.key) == document.Get(w.section, w.key));
  return 0;
}
