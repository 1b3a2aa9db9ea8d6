// The shared settings file "rkgames.ini" and the game's own section in it. Every lookup reads the
// file again, so a value written during the game is seen by the next read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zorbo/shell/shell_state.h"

namespace zorbo {

inline constexpr std::string_view kMyComputer = "MyComputer";

// Any section. ReadSetting without a default returns nullopt when the value is missing or empty.
std::string ReadSetting(const SettingsState& settings, std::string_view section,
                        std::string_view key, std::string_view default_value);
std::optional<std::string> ReadSetting(const SettingsState& settings, std::string_view section,
                                       std::string_view key);
int32_t ReadSettingInt(const SettingsState& settings, std::string_view section,
                       std::string_view key, int32_t default_value);
bool WriteSetting(const SettingsState& settings, std::string_view section, std::string_view key,
                  std::string_view value);
bool WriteSettingInt(const SettingsState& settings, std::string_view section, std::string_view key,
                     int32_t value);

// A value parsed with a scanf-style format into up to nine targets (the value defaults to empty);
// returns the number of targets filled.
int ReadSettingFormatted(const SettingsState& settings, std::string_view section, std::string_view key,
                         const char* format, ...) __attribute__((format(scanf, 4, 5)));
// A value formatted printf-style, cut to 1023 characters.
bool WriteSettingFormatted(const SettingsState& settings, std::string_view section, std::string_view key,
                           const char* format, ...) __attribute__((format(printf, 4, 5)));

// The game's own section, named by the project name. A key that is present but empty reads as
// "" and, for integers, as 0 rather than the default.
std::string ReadGameSetting(const SettingsState& settings, std::string_view key,
                            std::string_view default_value);
int32_t ReadGameSettingInt(const SettingsState& settings, std::string_view key, int32_t default_value);
bool HasGameSetting(const SettingsState& settings, std::string_view key);
bool WriteGameSetting(const SettingsState& settings, std::string_view key, std::string_view value);
bool WriteGameSettingInt(const SettingsState& settings, std::string_view key, int32_t value);

}  // namespace zorbo
