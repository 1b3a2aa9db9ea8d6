// The folders where a game's own files go: the game's folder and the save folder of "SaveGamePath".
#pragma once

#include <string>

#include "zorbo/shell/shell_state.h"

namespace zorbo {

// The game's folder (of the data files), with its separator; "" when the prefix names no folder.
std::string GameFolder(const SettingsState& settings);
// "SaveGamePath" as given, with a separator added; "" when it is not set.
std::string SaveFolder(const SettingsState& settings);

}  // namespace zorbo
