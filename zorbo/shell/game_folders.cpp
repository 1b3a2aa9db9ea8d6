// The game's folder and the save folder.
#include "zorbo/shell/game_folders.h"

#include "zorbo/shell/settings.h"

namespace zorbo {

namespace {

std::string WithSeparator(std::string folder) {
  // A backslash is added only to a non-empty folder that ends in neither separator. "C:\Saves"
  // becomes "C:\Saves\", while "" stays "".
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder.push_back('\\');
  return folder;
}

}  // namespace

std::string GameFolder(const SettingsState& settings) {
  const std::string& prefix = settings.ProjectPrefix;
  // Keeps everything up to and including the last separator of either kind. "C:\Game\ZB" gives
  // "C:\Game\", and a prefix without a separator gives "".
  const size_t cut = prefix.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : prefix.substr(0, cut + 1);
}

std::string SaveFolder(const SettingsState& settings) {
  return WithSeparator(ReadGameSetting(settings, "SaveGamePath", ""));
}

}  // namespace zorbo
