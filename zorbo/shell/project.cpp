// The game's project name, its switches and its data file names.
#include "zorbo/shell/project.h"

#include <cctype>

#include "common/ini_profile.h"
#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/shell/settings.h"

namespace zorbo {
namespace {

// Project names longer than this are cut to it in FindProjectName.
constexpr size_t kProjectNameLength = 100;

// The cast keeps chars above 127 from reaching isdigit as negative values, which it does not
// accept.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// One argument of single-letter switches, read left to right. Returns true when "i" took the
// next argument as its name.
bool ReadSwitchGroup(const std::string& group, bool has_next, CommandLine& line) {
  // Starts at 1 to pass over the leading '-'. Letters accumulate: "-dB5" sets UseGeneralProject,
  // then reads 5 as BootParameter, then skips the '5'.
  for (size_t i = 1; i < group.size(); ++i) {
    switch (group[i]) {
      case 'B':
        // The number is read here; its digits are then skipped as unknown letters.
        line.BootParameter = common::ParseProfileInt(std::string_view(group).substr(i + 1));
        break;
      case 'd':
        line.UseGeneralProject = true;
        break;
      case 'i':
        // The name only ever stood in for the project name found later, so it is dropped.
        return i + 1 == group.size() && has_next;
      default:
        break;
    }
  }
  return false;
}

// Adds a backslash only when one is missing, so an empty folder becomes "\".
std::string WithBackslash(std::string folder) {
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

// The name defaults to the name part of the program path. With -d it comes from [General] Project=
// instead, and an absent or empty value ends the program before the cut below.
void FindProjectName(Engine& engine) {
  SettingsState& settings = engine.settings;
  const common::WinPathParts parts = common::SplitWinPath(settings.ProgramPath);
  settings.ProjectName = parts.name;
  if (settings.UseGeneralProject) {
    settings.ProjectName = ReadSetting(settings, "General", "Project", "");
    if (settings.ProjectName.empty()) {
      bail_out(engine, FormatText("Can't find [General], Project= in '%s'",
                                  (engine.machine.WindowsDirectory() + "\\rkgames.ini").c_str()));
    }
  }
  if (settings.ProjectName.size() > kProjectNameLength) settings.ProjectName.resize(kProjectNameLength);
}

// A missing or empty key gives nullopt, which leaves that path unset.
std::optional<std::string> DevelopmentPath(const SettingsState& settings, std::string_view key) {
  std::string value = ReadGameSetting(settings, key, "");
  if (value.empty()) return std::nullopt;
  return value;
}

// Needs ProjectName, since every game setting is read from the section of that name. For directory
// "C:\GAMES\" and project ZORB, the index defaults to "C:\GAMES\ZORB.RK0" unless "RK0File" names
// another file.
void FormDataFileNames(Engine& engine) {
  SettingsState& settings = engine.settings;
  if (settings.UseGeneralProject) {
    settings.RoomFilesPath = DevelopmentPath(settings, "LFLPath");
    settings.SpeechPath = DevelopmentPath(settings, "TLKPath");
    settings.MusicPath = DevelopmentPath(settings, "MUSPath");
  }
  std::string directory;
  // RKFile wins over RKFiles when both are set.
  if (HasGameSetting(settings, "RKFile") || HasGameSetting(settings, "RKFiles")) {
    // Used exactly as written: a missing trailing backslash is the user's to add.
    directory = ReadGameSetting(settings, "RKFile", ReadGameSetting(settings, "RKFiles", ""));
  } else {
    const common::WinPathParts parts = common::SplitWinPath(settings.ProgramPath);
    directory = WithBackslash(parts.drive + parts.folder);
  }
  settings.ProjectPrefix = directory + settings.ProjectName;
  for (size_t i = 0; i < kDataFileKeys.size(); ++i) {
    settings.data_files[i] =
        ReadGameSetting(settings, kDataFileKeys[i], settings.ProjectPrefix + kDataFileExtensions[i]);
  }
  settings.ShowGlobLoads = ReadGameSettingInt(settings, "ShowGlobLoads", 0);
  settings.StopOnGlobLoads = ReadGameSettingInt(settings, "StopOnGlobLoads", 0);
}

}  // namespace

// Switch arguments are read until the first other one, which ends the parse. A leading digit makes
// it the boot number; anything else, an empty argument included, becomes the room name without its
// first character. So {"-B5", "12"} gives 12.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!argument.empty() && argument[0] == '-') {
      if (ReadSwitchGroup(argument, i + 1 < arguments.size(), line)) ++i;
      continue;
    }
    if (!argument.empty() && IsDigit(argument[0])) {
      line.BootParameter = common::ParseProfileInt(argument);
    } else {
      line.boot_room_name = argument.size() > 1 ? argument.substr(1) : std::string();
    }
    break;
  }
  return line;
}

void LocateProgram(Engine& engine) {
  SettingsState& settings = engine.settings;
  const std::filesystem::path program = std::filesystem::absolute(engine.config.program);
  settings.ProgramPath =
      WithBackslash(engine.machine.MapHostFolder(program.parent_path())) + program.filename().string();
  settings.ini_path = engine.machine.Resolve(engine.machine.WindowsDirectory() + "\\rkgames.ini").host;
}

// LocateProgram sets ini_path and ProgramPath, which FindProjectName reads. The switches must be
// stored before FindProjectName checks -d, and the project name must exist before
// FormDataFileNames reads its section.
void FindProjectAndFiles(Engine& engine) {
  SettingsState& settings = engine.settings;
  LocateProgram(engine);
  const CommandLine line = ParseCommandLine(engine.config.arguments);
  settings.BootParameter = line.BootParameter;
  settings.UseGeneralProject = line.UseGeneralProject;
  settings.BootRoomName = line.boot_room_name;
  FindProjectName(engine);
  FormDataFileNames(engine);
}

}  // namespace zorbo
