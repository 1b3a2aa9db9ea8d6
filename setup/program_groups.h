// Program groups on Linux: the WINITEM entries of a script become menu entries, one freedesktop
// .desktop file per program item inside a folder named after its group. The folder of groups is
// "applications" inside the machine root (so that the root can be given to the desktop as one of
// its data folders), or the user's own applications folder when asked for. An item that starts a
// game runs zorbo with the game; an item that opens a document in the text editor opens it with
// the desktop's default application; a program of this machine runs as it is.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/win_path.h"
#include "setup/front_end.h"
#include "setup/install_log.h"
#include "setup/install_plan.h"
#include "setup/variables.h"

namespace setup {

struct MenuEntriesConfig {
  // The folder that holds one folder per group.
  std::filesystem::path applications_folder;
  // How a menu entry starts the interpreter: a path, or a name looked for on the PATH.
  std::string zorbo_program = "zorbo";
};

// The folder of groups inside a machine root.
std::filesystem::path RootApplicationsFolder(const common::WinRoot& root);
// The user's own applications folder: $XDG_DATA_HOME/applications, else ~/.local/share/applications.
std::filesystem::path UserApplicationsFolder();

// One step of making the program groups, in script order.
struct GroupAction {
  enum class Kind { CreateGroup, DeleteGroup, DeleteItem, AddItem };
  Kind kind = Kind::CreateGroup;
  std::string group;
  // AddItem and DeleteItem: the fields with their variables replaced.
  WinItemEntry item;
  // Once done, the step writes a WINITEM record: an added item with its name, a group alone
  // without one.
  bool logged = false;
};

// The steps the entries ask for. The group of each entry has its leading variable replaced, the
// other fields every variable. A group is created when it differs from the previous entry's
// (without regard to case). An entry without a command creates its group only; removing with a
// name deletes that item, removing without one the whole group; replacing is adding over an item of
// the same name.
std::vector<GroupAction> PlanProgramGroups(const std::vector<WinItemEntry>& entries, const Variables& vars);

// The file name of a group's folder or of an item's entry: letters, digits, '-', '_' and '.' are
// kept, every other character becomes '_', and a leading '.' too (no hidden or parent folders).
std::string MenuFileName(std::string_view text);

// The text of a .desktop entry that starts the given program with its arguments: every argument
// quoted as the desktop entry format wants it, so that each stays one argument whatever it holds.
std::string DesktopExecLine(const std::vector<std::string>& argv);

// Carries out the actions: folders and .desktop files under config.applications_folder, and a
// WINITEM record (group and name) for every item made; an entry without a command is logged as
// its group alone. Only files this installer wrote (they carry the group key "X-Quillmoor-Group")
// are ever replaced or deleted. A command is resolved against the item's working directory, else
// the destination. Items that cannot be made are reported and not logged.
void MakeProgramGroups(const common::WinRoot& root, const std::vector<WinItemEntry>& entries,
                       const Variables& vars, const std::string& destination,
                       const MenuEntriesConfig& config, InstallLog& log, FrontEnd& ui);

}  // namespace setup
