// Edits of files other programs read: the boot files AUTOEXEC.BAT and CONFIG.SYS, settings files,
// text files, and renaming and deleting files. Every rewrite is atomic and keeps line endings.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/win_path.h"
#include "setup/front_end.h"
#include "setup/install_log.h"
#include "setup/install_plan.h"
#include "setup/variables.h"

namespace setup {

struct EditContext {
  const common::WinRoot* root = nullptr;
  const Variables* vars = nullptr;
  const InstallPlan* plan = nullptr;
  FrontEnd* ui = nullptr;
  InstallLog* log = nullptr;
  char boot_drive = 'C';
  std::string destination;  // the settled $DEFAULTDIR$
  std::string windows_dir = "C:\\WINDOWS";
  // The boot menu choice whose block alone has its PATH edited; empty when there is none (a
  // Linux machine has no boot menu).
  std::string boot_config;
};

// The result of editing a boot file's text: the new bytes and the (old, new) lines for the log.
struct BootEdit {
  std::string bytes;
  std::vector<std::pair<std::string, std::string>> changes;
  bool changed() const { return !changes.empty(); }
};

BootEdit EditAutoexecText(std::string_view bytes, const AutoexecRecord& record, const Variables& vars,
                          std::string_view destination, std::string_view boot_config);
BootEdit EditConfigText(std::string_view bytes, const ConfigRecord& record, const Variables& vars);

// Each runs the edit on the machine: asks when the script says so, writes the backup and the new
// file, and logs the changed lines only once the change is made.
void RunAutoexecEdit(EditContext& context);
void RunConfigEdit(EditContext& context);
void RunIniFileEdits(EditContext& context);
void RunAddTextEdits(EditContext& context);
void RunRenames(EditContext& context);
void RunDeletes(EditContext& context);

}  // namespace setup
