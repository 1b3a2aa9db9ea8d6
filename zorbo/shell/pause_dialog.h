// The pause dialog that the pause key opens, and the game options dialog reached from it: window
// mode and zoom, the parental lock, the game's own check boxes, the sound card choice and the
// folder where games are saved.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorbo {

struct Engine;

// The buttons that close the options dialog, by their control numbers.
enum OptionsResult : int {
  kOptionsOk = 1,
  kOptionsCancel = 2,
  kOptionsRestart = 1000,
  kOptionsQuit = 1010,
  kOptionsLoad = 1070,
  kOptionsSave = 1080,
};

// At most this many save folders are offered and kept in "Directories".
inline constexpr size_t kMostSaveFolders = 10;

// The pause dialog and what its answer asks for: a restart (asked first), the close of the window,
// or the options script started to load or save.
void ShowPauseDialog(Engine& engine);

// The options dialog; the settings are applied unless it is cancelled. Returns the button that
// closed it.
int ShowOptionsDialog(Engine& engine);

// The save folders to offer: "SaveGamePath" first, then "Directories" "1".."Total", without
// repeats (Windows paths compare without regard to case), at most kMostSaveFolders.
std::vector<std::string> SaveFolderList(Engine& engine);

// Makes the folder the player chose the save folder: checked (and created when the player agrees),
// written to "SaveGamePath" and put first in "Directories". False, after telling the player why,
// when it cannot be used; the options dialog then stays open.
bool ChooseSaveFolder(Engine& engine, std::string folder);

}  // namespace zorbo
