// Reading and writing the shared settings file. Nothing is cached but the file's path.
#include "zorbo/shell/settings.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "common/ini_profile.h"

namespace zorbo {
namespace {

// A value is read into a buffer of 1024 characters, terminator included.
constexpr size_t kValueBufferSize = 1024;

// Cuts a value to 1023 characters, the room a 1024-character buffer leaves after its terminator; a
// missing key stays nullopt.
std::optional<std::string> ReadRaw(const SettingsState& settings, std::string_view section,
                                   std::string_view key) {
  auto value = common::ReadProfileString(settings.ini_path, section, key);
  if (value && value->size() >= kValueBufferSize) value->resize(kValueBufferSize - 1);
  return value;
}

}  // namespace

// A key present with an empty value returns "", not the default; only a missing key gets the
// default.
std::string ReadSetting(const SettingsState& settings, std::string_view section,
                        std::string_view key, std::string_view default_value) {
  auto value = ReadRaw(settings, section, key);
  return value ? *value : std::string(default_value);
}

// Missing and empty both give nullopt, so callers cannot tell them apart.
std::optional<std::string> ReadSetting(const SettingsState& settings, std::string_view section,
                                       std::string_view key) {
  auto value = ReadRaw(settings, section, key);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

// The default goes in as its decimal text, so a missing key parses back to it; an empty value is
// parsed as "" instead.
int32_t ReadSettingInt(const SettingsState& settings, std::string_view section,
                       std::string_view key, int32_t default_value) {
  return common::ParseProfileInt(ReadSetting(settings, section, key, std::to_string(default_value)));
}

bool WriteSetting(const SettingsState& settings, std::string_view section, std::string_view key,
                  std::string_view value) {
  return common::WriteProfileString(settings.ini_path, section, key, value);
}

bool WriteSettingInt(const SettingsState& settings, std::string_view section, std::string_view key,
                     int32_t value) {
  return WriteSetting(settings, section, key, std::to_string(value));
}

// vsscanf returns EOF, a negative value, when the input ends before the first conversion, as a
// missing or empty value does; that is reported as 0 targets filled.
int ReadSettingFormatted(const SettingsState& settings, std::string_view section, std::string_view key,
                         const char* format, ...) {
  const std::string value = ReadSetting(settings, section, key, "");
  va_list args;
  va_start(args, format);
  const int filled = std::vsscanf(value.c_str(), format, args);
  va_end(args);
  return filled < 0 ? 0 : filled;
}

// Text past 1023 characters is cut off by vsnprintf before the write.
bool WriteSettingFormatted(const SettingsState& settings, std::string_view section, std::string_view key,
                           const char* format, ...) {
  char buffer[kValueBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return WriteSetting(settings, section, key, buffer);
}

// The game-section functions use the section named by ProjectName, so they must not run before
// FindProjectName sets it.
std::string ReadGameSetting(const SettingsState& settings, std::string_view key,
                            std::string_view default_value) {
  return ReadSetting(settings, settings.ProjectName, key, default_value);
}

int32_t ReadGameSettingInt(const SettingsState& settings, std::string_view key, int32_t default_value) {
  return ReadSettingInt(settings, settings.ProjectName, key, default_value);
}

// An empty value counts as absent here, unlike in ReadGameSetting.
bool HasGameSetting(const SettingsState& settings, std::string_view key) {
  return !ReadGameSetting(settings, key, "").empty();
}

bool WriteGameSetting(const SettingsState& settings, std::string_view key, std::string_view value) {
  return WriteSetting(settings, settings.ProjectName, key, value);
}

bool WriteGameSettingInt(const SettingsState& settings, std::string_view key, int32_t value) {
  return WriteSettingInt(settings, settings.ProjectName, key, value);
}

}  // namespace zorbo
