// The install run: from the command line to the end of the program. Start-up finds the script
// and maps its folder as the source drive, the script is read, and the installation sequence
// asks its questions, settles the destination, copies every FILE item (plain files, installer
// archives, external archives), makes the edits and writes the log; the end of the program then
// shows the readme, starts the RUNATEXIT programs and reports a requested restart.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/win_path.h"
#include "setup/conditions.h"
#include "setup/front_end.h"
#include "setup/install_log.h"
#include "setup/install_plan.h"
#include "setup/machine_facts.h"
#include "setup/program_groups.h"
#include "setup/progress.h"
#include "setup/source_files.h"
#include "setup/variables.h"

namespace setup {

// Exit statuses of the setup program.
enum ExitStatus : int {
  kExitInstalled = 0,
  kExitStopped = 1,          // cancelled, a syntax error, an exit message or a failure
  kExitUsage = 2,
  kExitRestartWindows = 3,   // installed; the script asks for Windows to be restarted
  kExitRestartSystem = 4,    // installed; the script asks for the machine to be restarted
};

struct CommandLine {
  std::filesystem::path program;   // the setup program's own file
  std::vector<std::string> words;  // the script path and the "-" words
};

class InstallRun {
 public:
  // Menu entries go to the applications folder inside the root unless menus names another.
  InstallRun(common::WinRoot& root, FrontEnd& ui, MachineFacts facts, StoreLookup store,
             std::optional<MenuEntriesConfig> menus = std::nullopt);

  int Main(const CommandLine& command_line);

  const InstallPlan& plan() const { return plan_; }
  const Variables& vars() const { return vars_; }

 private:
  enum class Result { Go, Stop };

  // Start-up and parsing.
  bool StartUp(const CommandLine& command_line);
  bool ParseScript();
  void ShowMainWindow();
  std::optional<Picture> LoadPicture(const std::string& name);
  // The installation sequence.
  Result Sequence();
  Result FirstScreen();
  Result AskDialogs();
  Result GroupDialogs();
  Result SecondPass();
  Result Directories();
  std::optional<std::string> SettleDirectory(const DirectorySpec& spec, const std::string& which,
                                             bool log_levels);
  Result DiskSpace();
  void LogUninstallTexts();
  Result LastScreen();
  void RegisterLibraries();
  void EndOfProgram(bool completed);
  bool ConfirmQuit();
  void Warn(const std::string& text, const std::string& caption = std::string());

  // The item loop and copying (file_copy.cpp).
  Result ItemLoop();
  bool WillCopy(const PlanItem& item) const;
  Result DiskPrompt(size_t disk_index);
  Result DiskRequest(bool move_past, bool keep_position);
  Result CopyItem(const FileItem& item);
  Result CopyMatch(const FileItem& item, const SourceFile& source, const std::string& destination,
                   const std::string& name);
  Result CopyPlainFile(const FileItem& item, const SourceFile& source, const std::string& target);
  bool KeepExisting(OverwriteRule rule, const std::filesystem::path& target_host,
                    const std::string& target, const SourceFile& source, bool by_date_only);
  Result WriteFile(const SourceFile& source, const std::string& target,
                   const std::filesystem::path& target_host, uint32_t attributes);
  Result ExternalExtract(const FileItem& item, const SourceFile& source, const std::string& destination);
  Result MoveStagedFiles(const FileItem& item, const std::filesystem::path& staging,
                         const std::string& destination);
  // Installer archives (archive_install.cpp).
  bool IsContinuingArchive(const SourceFile& source) const;
  Result UnpackArchive(const FileItem& item, const SourceFile& first, const std::string& destination,
                       bool& was_archive);
  void ShowCopying(const std::string& path);
  void BytesDone(uint64_t count);

  common::WinRoot& root_;
  FrontEnd& ui_;
  SourceFiles sources_;
  MenuEntriesConfig menus_;
  InstallPlan plan_;
  Variables vars_;
  ConditionWorld world_;
  std::unique_ptr<InstallLog> log_;
  std::optional<Progress> progress_;

  std::filesystem::path program_;
  std::string script_path_;
  std::string source_dir_;  // Windows path without a trailing backslash
  char source_drive_ = 'C';
  char boot_drive_ = 'C';
  std::string destination_;
  uint64_t free_space_ = 0;
  int current_disk_ = -1;
  size_t position_ = 0;
  std::string skip_name_;
  int shown_pop_ = -1;
  bool progress_shown_ = false;
  std::string copying_line_;
};

}  // namespace setup
