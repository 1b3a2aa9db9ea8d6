// The pause dialog and the game options dialog.
//
// The options dialog is shown again after each button that does not close it (Browse, Print
// Setup, About, Help) and after a change of the lock's check box, which at once asks for a new
// password (ticked) or the present one (cleared) and is put back when the player cancels. An
// answers file sets the box without that notification, so the closing buttons check the box again
// before anything is applied.
//
// The game's own check boxes take their captions from the third dialog text that scripts set:
// up to five captions separated by '|', a caption starting with '*' being ticked, an empty one
// leaving its box out. The dialog writes the player's changes back into that text, so the boxes
// open as they were left, and tells the options script of each change.
#include "zorbo/shell/pause_dialog.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "widgets/dialog_spec.h"
#include "zorbo/display/printing.h"
#include "zorbo/engine.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/shell/game_dialogs.h"
#include "zorbo/shell/game_folders.h"
#include "zorbo/shell/main_loop.h"
#include "zorbo/shell/problems.h"
#include "zorbo/shell/settings.h"
#include "zorbo/shell/window.h"
#include "zorbo/sound/mixer.h"
#include "zorbo/sound/sound_options.h"

namespace zorbo {
namespace {

// The pause dialog's buttons.
constexpr int kPausePlay = 1;
constexpr int kPauseQuit = 2;
constexpr int kPauseOptions = 3;
constexpr int kPauseHelp = 4;

// The options dialog's other buttons and its notifying check box, by their control numbers.
constexpr int kOptionsLock = 1020;
constexpr int kOptionsBrowse = 1040;
constexpr int kOptionsPrintSetup = 1050;
constexpr int kOptionsAbout = 1060;
constexpr int kOptionsHelp = 1210;

// The help file's contents page, and the options dialog's page.
constexpr int32_t kHelpContents = 0;
constexpr int32_t kOptionsHelpContext = 1013;

// What the options script is told.
constexpr int32_t kScriptSave = 1001;
constexpr int32_t kScriptLoad = 1002;
constexpr int32_t kScriptSaveFolderChanged = 1003;

constexpr size_t kGameBoxes = 5;
constexpr size_t kSoundChoices = 6;
constexpr size_t kFolderLength = 255;
constexpr const char* kDirectories = "Directories";

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

const std::string& Text(const Engine& engine, DialogText which) {
  return engine.shell.dialog_texts[static_cast<size_t>(which)];
}

void StartOptionsScript(Engine& engine, int32_t a1, int32_t a2, int32_t a3) {
  StartScriptWithArgs(engine, engine.script.TarskVariables[kOptionsScript], a1, a2, a3, 0);
}

// The lock withholds help and the printer set-up from whoever does not know the password.
bool PassLock(Engine& engine) { return !engine.shell.UsePassword || CheckPassword(engine); }

widgets::DialogSpec PauseSpec(const Engine& engine) {
  widgets::DialogSpec dialog;
  dialog.id = "pause";
  const std::string& title = Text(engine, DialogText::PauseTitle);
  const std::string& message = Text(engine, DialogText::PauseMessage);
  dialog.title = title.empty() ? "Game paused" : title;
  const std::string shown = message.empty() ? "Press the play button to continue playing." : message;
  // A long message makes the dialog taller, up to what the picture holds.
  const int text_height = std::clamp(widgets::LabelHeight(shown, 300), 30, 360);
  dialog.size = {320, text_height + 52};
  widgets::Control text = widgets::MakeLabel(shown, {10, 10, 310, 10 + text_height});
  text.plain_text = true;
  dialog.controls.push_back(std::move(text));
  const int top = text_height + 20;
  dialog.controls.push_back(widgets::MakeButton("play", "&Play", kPausePlay, {10, top, 80, top + 22}));
  dialog.controls.push_back(widgets::MakeButton("quit", "&Quit", kPauseQuit, {88, top, 158, top + 22}));
  dialog.controls.push_back(widgets::MakeButton("options", "&Options...", kPauseOptions, {166, top, 262, top + 22}));
  dialog.controls.push_back(widgets::MakeButton("help", "&Help", kPauseHelp, {270, top, 310, top + 22}));
  dialog.default_button = "play";
  dialog.cancel_button = "play";
  return dialog;
}

struct GameBox {
  std::string caption;
  bool ticked = false;
};

std::vector<GameBox> GameBoxes(const std::string& text) {
  std::vector<GameBox> boxes;
  size_t start = 0;
  while (boxes.size() < kGameBoxes && start <= text.size()) {
    const size_t bar = std::min(text.find('|', start), text.size());
    std::string caption = text.substr(start, bar - start);
    const bool ticked = caption.starts_with('*');
    if (ticked) caption.erase(0, 1);
    boxes.push_back({caption, ticked});
    start = bar + 1;
  }
  return boxes;
}

std::string GameBoxText(const std::vector<GameBox>& boxes) {
  std::string text;
  for (size_t n = 0; n < boxes.size(); ++n) {
    if (n > 0) text += '|';
    if (boxes[n].ticked && !boxes[n].caption.empty()) text += '*';
    text += boxes[n].caption;
  }
  return text.substr(0, kDialogTextLength);
}

std::string BoxName(size_t n) { return "game" + std::to_string(n + 1); }

// The layout: the general options, the sound choices and the save folders down the left, the
// buttons down the right.
widgets::DialogSpec OptionsSpec(Engine& engine, const std::vector<GameBox>& boxes, const SoundCardOptions& sound,
                                const std::vector<std::string>& folders) {
  const ShellState& shell = engine.shell;
  widgets::DialogSpec dialog;
  dialog.id = "options";
  dialog.title = "Options";
  dialog.controls.push_back(widgets::MakeGroupBox("General Options", {10, 6, 370, 130}));
  dialog.controls.push_back(widgets::MakeCheckBox("window", "Display in &Window",
                                                  shell.window_mode == WindowMode::Windowed, {20, 24, 190, 38}));
  dialog.controls.push_back(
      widgets::MakeCheckBox("expand", "&Expand Screen", shell.ZoomX == LargestZoomThatFits(shell), {20, 44, 190, 58}));
  widgets::Control lock = widgets::MakeCheckBox("lock", "Prevent E&xiting", shell.UsePassword, {20, 64, 190, 78});
  lock.notify = true;
  lock.result = kOptionsLock;
  dialog.controls.push_back(std::move(lock));
  for (size_t n = 0; n < boxes.size(); ++n) {
    if (boxes[n].caption.empty()) continue;
    const int top = 24 + static_cast<int>(n) * 20;
    widgets::Control box = widgets::MakeCheckBox(BoxName(n), boxes[n].caption, boxes[n].ticked, {196, top, 364, top + 14});
    box.plain_text = true;
    dialog.controls.push_back(std::move(box));
  }

  const int rows = static_cast<int>(sound.choices.size()) * widgets::kItemHeight;
  if (!sound.choices.empty()) {
    dialog.controls.push_back(widgets::MakeGroupBox(sound.title, {10, 136, 370, 198 + rows}));
    widgets::Control message = widgets::MakeLabel(sound.message, {20, 154, 360, 186});
    message.plain_text = true;
    dialog.controls.push_back(std::move(message));
    const int checked = sound.last >= 0 && static_cast<size_t>(sound.last) < sound.choices.size() ? sound.last : -1;
    dialog.controls.push_back(widgets::MakeRadioGroup("sound", sound.choices, checked, {20, 188, 360, 188 + rows}));
  }

  const int top = sound.choices.empty() ? 136 : 206 + rows;
  dialog.controls.push_back(widgets::MakeGroupBox("Save && Load Options", {10, top, 370, top + 104}));
  dialog.controls.push_back(widgets::MakeLabel("&Path:", {20, top + 22, 70, top + 34}));
  dialog.controls.push_back(
      widgets::MakeTextField("path", folders.empty() ? "" : folders.front(), kFolderLength, {72, top + 18, 276, top + 36}));
  widgets::Control list = widgets::MakeListBox("folders", folders, folders.empty() ? -1 : 0, {72, top + 40, 276, top + 96});
  list.fills = "path";
  dialog.controls.push_back(std::move(list));
  dialog.controls.push_back(widgets::MakeButton("browse", "&Browse...", kOptionsBrowse, {284, top + 16, 362, top + 38}));
  dialog.controls.push_back(widgets::MakeButton("save", "Sa&ve", kOptionsSave, {284, top + 46, 362, top + 68}));
  dialog.controls.push_back(widgets::MakeButton("load", "&Load", kOptionsLoad, {284, top + 72, 362, top + 94}));

  dialog.controls.push_back(widgets::MakeButton("ok", "OK", kOptionsOk, {382, 10, 500, 32}));
  dialog.controls.push_back(widgets::MakeButton("cancel", "Cancel", kOptionsCancel, {382, 38, 500, 60}));
  dialog.controls.push_back(widgets::MakeButton("print-setup", "Print &Setup...", kOptionsPrintSetup, {382, 76, 500, 98}));
  dialog.controls.push_back(widgets::MakeButton("restart", "&Restart", kOptionsRestart, {382, 114, 500, 136}));
  dialog.controls.push_back(widgets::MakeButton("quit", "&Quit", kOptionsQuit, {382, 142, 500, 164}));
  dialog.controls.push_back(widgets::MakeButton("about", "&About", kOptionsAbout, {382, 180, 500, 202}));
  dialog.controls.push_back(widgets::MakeButton("help", "&Help", kOptionsHelp, {382, 208, 500, 230}));
  dialog.default_button = "ok";
  dialog.cancel_button = "cancel";
  // Tall enough for the save group and the column of buttons.
  dialog.size = {510, std::max(top + 112, 240)};
  return dialog;
}

// While the lock is on the game keeps its full screen: the window box is cleared and disabled.
void MatchWindowBoxToLock(widgets::DialogSpec& dialog) {
  widgets::Control* window = dialog.Find("window");
  const bool locked = dialog.Find("lock")->checked;
  window->enabled = !locked;
  if (locked) window->checked = false;
}

// Settles a change of the lock's box: ticking it needs a new password, clearing it the present
// one. Without them the box goes back. Returns whether the box keeps its state.
bool SettleLock(Engine& engine, widgets::DialogSpec& dialog, bool& granted) {
  widgets::Control* lock = dialog.Find("lock");
  if (lock->checked != granted) {
    const bool given = lock->checked ? NewPasswordDialog(engine, true) : CheckPassword(engine);
    if (given) {
      granted = lock->checked;
    } else {
      lock->checked = granted;
      MatchWindowBoxToLock(dialog);
      return false;
    }
  }
  MatchWindowBoxToLock(dialog);
  return true;
}

void ShowAbout(Engine& engine) {
  MessageBoxSpec spec;
  spec.caption = "About";
  spec.text = engine.shell.title + "\n\nThis game is played by zorbo, the game interpreter.";
  spec.icon = MessageBoxIcon::Information;
  engine.platform.ShowMessageBox(spec);
}

// The folder browser: the present folder's subfolders, with ".." to go up. Choosing a folder
// opens it; OK takes the folder shown (or the one chosen in the list).
std::string ParentFolder(const std::string& folder) {
  const size_t cut = folder.find_last_of('\\');
  if (cut == std::string::npos || cut <= 2) return folder.size() >= 2 ? folder.substr(0, 2) + "\\" : folder;
  return folder.substr(0, cut);
}

std::string ChildFolder(const std::string& folder, const std::string& name) {
  return folder.ends_with('\\') ? folder + name : folder + "\\" + name;
}

std::vector<std::string> Subfolders(const Engine& engine, const std::string& folder) {
  std::vector<std::string> names = {".."};
  const common::ResolvedPath resolved = engine.machine.Resolve(folder);
  if (!resolved.ok()) return names;
  std::error_code error;
  std::vector<std::string> found;
  for (std::filesystem::directory_iterator it(resolved.host, error), end; !error && it != end; it.increment(error)) {
    if (it->is_directory(error)) found.push_back(it->path().filename().string());
  }
  std::sort(found.begin(), found.end());
  names.insert(names.end(), found.begin(), found.end());
  return names;
}

bool IsFolder(const Engine& engine, const std::string& folder) {
  const common::ResolvedPath resolved = engine.machine.Resolve(folder);
  std::error_code error;
  return resolved.ok() && std::filesystem::is_directory(resolved.host, error);
}

constexpr int kBrowseOk = 1;
constexpr int kBrowseCancel = 2;
constexpr int kBrowseOpen = 3;

std::optional<std::string> BrowseForFolder(Engine& engine, std::string folder) {
  if (folder.size() > 3 && folder.ends_with('\\')) folder.pop_back();
  for (;;) {
    widgets::DialogSpec dialog;
    dialog.id = "browse";
    dialog.title = "Browse";
    dialog.size = {360, 250};
    widgets::Control shown = widgets::MakeLabel(folder, {10, 8, 350, 20});
    shown.plain_text = true;
    dialog.controls.push_back(std::move(shown));
    widgets::Control list = widgets::MakeListBox("folders", Subfolders(engine, folder), -1, {10, 26, 350, 206});
    list.notify = true;
    list.result = kBrowseOpen;
    dialog.controls.push_back(std::move(list));
    dialog.controls.push_back(widgets::MakeButton("ok", "OK", kBrowseOk, {204, 216, 272, 238}));
    dialog.controls.push_back(widgets::MakeButton("cancel", "Cancel", kBrowseCancel, {282, 216, 350, 238}));
    dialog.default_button = "ok";
    dialog.cancel_button = "cancel";
    const int result = engine.platform.ShowDialog(dialog);
    if (result == kBrowseCancel) return std::nullopt;
    const widgets::Control* chosen = dialog.Find("folders");
    if (chosen->selected >= 0) {
      const std::string& name = chosen->items[static_cast<size_t>(chosen->selected)];
      folder = name == ".." ? ParentFolder(folder) : ChildFolder(folder, name);
    }
    if (result == kBrowseOk) return folder;
  }
}

bool SameFolder(std::string_view a, std::string_view b) { return Lowered(a) == Lowered(b); }

void AddFolder(std::vector<std::string>& folders, const std::string& folder) {
  if (folder.empty() || folders.size() >= kMostSaveFolders) return;
  if (std::any_of(folders.begin(), folders.end(), [&](const std::string& f) { return SameFolder(f, folder); })) return;
  folders.push_back(folder);
}

void ShowFolderMessage(Engine& engine, const char* caption, const std::string& text) {
  MessageBoxSpec spec;
  spec.caption = caption;
  spec.text = text;
  spec.icon = MessageBoxIcon::Error;
  spec.beep = true;
  engine.platform.ShowMessageBox(spec);
}

// Whether the folder can take saved games, creating it when the player agrees.
bool UsableFolder(Engine& engine, const std::string& folder) {
  if (folder.size() >= 2 && folder[1] == ':' && engine.machine.Drive(folder[0]) == nullptr) {
    ShowFolderMessage(engine, "Error", "Drive " + std::string(1, static_cast<char>(std::toupper(
                                                   static_cast<unsigned char>(folder[0])))) + " not available");
    return false;
  }
  const common::ResolvedPath resolved = engine.machine.Resolve(folder);
  std::error_code error;
  if (resolved.ok() && std::filesystem::is_directory(resolved.host, error)) return true;
  if (!resolved.ok() || std::filesystem::exists(resolved.host, error)) {
    ShowFolderMessage(engine, "Error", folder + " is an invalid path");
    return false;
  }
  MessageBoxSpec ask;
  ask.caption = "Warning";
  ask.text = folder + " does not exist.\n\nDo you want to create it?";
  ask.buttons = MessageBoxButtons::OkCancel;
  ask.default_answer = MessageBoxAnswer::Ok;
  ask.icon = MessageBoxIcon::Warning;
  if (engine.platform.ShowMessageBox(ask) != MessageBoxAnswer::Ok) return false;
  if (!std::filesystem::create_directories(resolved.host, error) && error) {
    ShowFolderMessage(engine, "Error", folder + " is an invalid path");
    return false;
  }
  return true;
}

void ApplyWindowAndZoom(Engine& engine, const widgets::DialogSpec& dialog) {
  WindowModeMessage(engine, dialog.Find("window")->checked ? kWindowed : kFullScreen, true);
  const int32_t largest = LargestZoomThatFits(engine.shell);
  const bool expand = dialog.Find("expand")->checked;
  if (largest != engine.shell.ZoomX && expand) {
    WindowModeMessage(engine, kLargestZoom, true);
  } else if (largest == engine.shell.ZoomX && !expand) {
    WindowModeMessage(engine, kZoomOne, true);
  }
}

void ApplyGameBoxes(Engine& engine, const widgets::DialogSpec& dialog, std::vector<GameBox> boxes) {
  bool changed = false;
  for (size_t n = 0; n < boxes.size(); ++n) {
    const widgets::Control* box = dialog.Find(BoxName(n));
    if (box == nullptr || box->checked == boxes[n].ticked) continue;
    boxes[n].ticked = box->checked;
    changed = true;
    StartOptionsScript(engine, 0, static_cast<int32_t>(n + 1), box->checked ? 1 : 0);
  }
  if (changed) engine.shell.dialog_texts[static_cast<size_t>(DialogText::Third)] = GameBoxText(boxes);
}

}  // namespace

std::vector<std::string> SaveFolderList(Engine& engine) {
  std::vector<std::string> folders;
  AddFolder(folders, ReadGameSetting(engine.settings, "SaveGamePath", ""));
  const int32_t total = ReadSettingInt(engine.settings, kDirectories, "Total", 0);
  for (int32_t n = 1; n <= total && folders.size() < kMostSaveFolders; ++n) {
    AddFolder(folders, ReadSetting(engine.settings, kDirectories, std::to_string(n), ""));
  }
  return folders;
}

bool ChooseSaveFolder(Engine& engine, std::string folder) {
  // Folders keep the case given: the folder is created with it on a machine that knows case.
  while (folder.size() > 3 && (folder.ends_with('\\') || folder.ends_with('/'))) folder.pop_back();
  const std::string present = ReadGameSetting(engine.settings, "SaveGamePath", "");
  // Only a new folder is checked: the one in use stays usable for the player who keeps it.
  if (!folder.empty() && folder != present && !UsableFolder(engine, folder)) return false;
  const std::vector<std::string> previous = SaveFolderList(engine);
  if (folder != present) {
    WriteGameSetting(engine.settings, "SaveGamePath", folder);
    StartOptionsScript(engine, 1, kScriptSaveFolderChanged, 0);
  }
  std::vector<std::string> folders;
  AddFolder(folders, folder);
  for (const std::string& f : previous) AddFolder(folders, f);
  for (size_t n = 0; n < folders.size(); ++n) {
    WriteSetting(engine.settings, kDirectories, std::to_string(n + 1), folders[n]);
  }
  WriteSettingInt(engine.settings, kDirectories, "Total", static_cast<int32_t>(folders.size()));
  return true;
}

int ShowOptionsDialog(Engine& engine) {
  const std::vector<GameBox> boxes = GameBoxes(Text(engine, DialogText::Third));
  const SoundCardOptions sound = ReadSoundCardOptions(engine, kSoundChoices, "Sound Card Options",
                                                      "Please choose an option that sounds best to you.");
  widgets::DialogSpec dialog = OptionsSpec(engine, boxes, sound, SaveFolderList(engine));
  bool lock_granted = engine.shell.UsePassword;
  MatchWindowBoxToLock(dialog);
  for (;;) {
    const int result = engine.platform.ShowDialog(dialog);
    switch (result) {
      case kOptionsLock:
        SettleLock(engine, dialog, lock_granted);
        continue;
      case kOptionsBrowse: {
        widgets::Control* path = dialog.Find("path");
        const std::string start = IsFolder(engine, path->text) ? path->text : GameFolder(engine.settings);
        if (const std::optional<std::string> chosen = BrowseForFolder(engine, start)) {
          path->text = chosen->substr(0, kFolderLength);
        }
        continue;
      }
      case kOptionsPrintSetup:
        if (PassLock(engine)) PrinterSetup(engine, kOptionsHelpContext);
        continue;
      case kOptionsAbout:
        ShowAbout(engine);
        continue;
      case kOptionsHelp:
        if (PassLock(engine)) OpenHelpFile(engine, kOptionsHelpContext);
        continue;
      case kOptionsCancel:
        return result;
      default:
        break;
    }
    if (!SettleLock(engine, dialog, lock_granted)) continue;
    if (!ChooseSaveFolder(engine, dialog.Find("path")->text)) {
      // The dialog stays open with the folder in use, which closes it (the message named the
      // refused one); pressing OK again with the refused folder would only be refused again.
      dialog.Find("path")->text = ReadGameSetting(engine.settings, "SaveGamePath", "").substr(0, kFolderLength);
      continue;
    }
    ApplyWindowAndZoom(engine, dialog);
    engine.shell.UsePassword = dialog.Find("lock")->checked;
    WriteGameSettingInt(engine.settings, "UsePassword", engine.shell.UsePassword ? 1 : 0);
    ApplyGameBoxes(engine, dialog, boxes);
    const widgets::Control* choice = dialog.Find("sound");
    // A choice that asks for a restart gets it, unless the player already leaves or restarts.
    if (choice != nullptr && choice->selected >= 0 && ApplySoundOption(engine, choice->selected) &&
        result != kOptionsRestart && result != kOptionsQuit) {
      RequestRestart(engine, true);
    }
    return result;
  }
}

namespace {

// Shows the pause dialog until the player plays on (kOptionsOk) or chooses what comes next.
int PauseOutcome(Engine& engine) {
  for (;;) {
    widgets::DialogSpec dialog = PauseSpec(engine);
    const int result = engine.platform.ShowDialog(dialog);
    if (result == kPauseHelp) {
      if (PassLock(engine)) OpenHelpFile(engine, kHelpContents);
      continue;
    }
    if (result == kPauseOptions) {
      const int options = ShowOptionsDialog(engine);
      if (options == kOptionsOk || options == kOptionsCancel) continue;
      return options;
    }
    return result == kPauseQuit ? kOptionsQuit : kOptionsOk;
  }
}

}  // namespace

void ShowPauseDialog(Engine& engine) {
  // The game is paused, its sound too, until the player plays on.
  PauseWaveOutput(engine, true);
  int outcome = kOptionsOk;
  try {
    outcome = PauseOutcome(engine);
  } catch (...) {
    PauseWaveOutput(engine, false);
    throw;
  }
  PauseWaveOutput(engine, false);
  switch (outcome) {
    case kOptionsRestart: RequestRestart(engine, true); return;
    case kOptionsQuit: CloseMainWindow(engine); return;
    case kOptionsLoad: StartOptionsScript(engine, 1, kScriptLoad, 0); return;
    case kOptionsSave: StartOptionsScript(engine, 1, kScriptSave, 0); return;
    default: return;
  }
}

}  // namespace zorbo
