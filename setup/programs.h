// Starting the programs an install script names (RUNATSTART, RUNATEXIT, extractors): always with
// an argument vector, never through a shell. A Windows program is reported, not run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/win_path.h"

namespace setup {

// Splits a command line into words the way Windows programs do: blanks separate, double quotes
// group (and are removed).
std::vector<std::string> SplitCommandLine(std::string_view command);

// A DOS or Windows program: a known extension (EXE, COM, BAT, PIF, DLL), or the "MZ" signature
// of their executables.
bool IsWindowsProgram(const std::filesystem::path& file);

enum class StartResult { Started, NotFound, WindowsProgram, NotRunnable, Failed };

struct Started {
  StartResult result = StartResult::Failed;
  std::filesystem::path program;  // the host file, when found
  int exit_status = -1;           // when waited for
};

// Resolves the command's program inside the root (relative to current_dir) and runs it with the
// remaining words as its arguments, with the working folder set to the host folder of current_dir.
Started StartScriptProgram(const common::WinRoot& root, std::string_view command,
                           std::string_view current_dir, bool wait);

// Runs a host program (an extractor) by absolute path with its arguments and waits for it.
// Its output goes to /dev/null. Returns its exit status, or -1 when it could not be started.
int RunHostProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& working_folder);

// The first of the given names found as an executable in the standard system folders.
std::optional<std::filesystem::path> FindSystemProgram(std::string_view name);

}  // namespace setup
