// File operations on Windows paths, every one resolved inside the root folder's mapped drives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/win_path.h"

namespace setup {

// The host path of a Windows path, nullopt when it cannot be mapped inside the drives.
std::optional<std::filesystem::path> HostPath(const common::WinRoot& root, std::string_view path,
                                              std::string_view current_dir = "C:\\");

// A file name pattern with "*" and "?", matched without regard to case the way DOS does it:
// "*.*" also matches names without a dot.
bool WildcardMatch(std::string_view pattern, std::string_view name);
bool HasWildcard(std::string_view text);

// The entries of a host folder whose names match the pattern, in the file system's order.
// Directories are included only when asked for; symbolic links are never followed.
std::vector<std::string> MatchEntries(const std::filesystem::path& folder, std::string_view pattern,
                                      bool include_directories);

// Path helpers on Windows path texts.
bool IsRooted(std::string_view path);         // begins with a backslash (or slash)
bool HasDrive(std::string_view path);         // second character is ':'
std::string JoinWin(std::string_view folder, std::string_view name);
std::string StripTrailingSlash(std::string path);  // keeps "\" and "X:\"
// Splits at the last backslash: (path part, file part); the path part is empty without one.
std::pair<std::string, std::string> SplitLast(std::string_view path);

// The DOS date and time words of a host file's modification time (local time), and back.
struct DosTime {
  uint16_t date = 0;
  uint16_t time = 0;
  bool operator<(const DosTime& o) const { return date != o.date ? date < o.date : time < o.time; }
};
std::optional<DosTime> FileDosTime(const std::filesystem::path& file);
bool SetFileDosTime(const std::filesystem::path& file, DosTime when);

// Applies DOS attribute bits: read-only clears the write permissions; the others have no
// counterpart on Linux. Zero means normal: writable again.
void ApplyAttributes(const std::filesystem::path& file, uint32_t attributes);

// Creates every missing level of a Windows directory path; returns the Windows paths of the
// levels it created, parent first, or nullopt when a level cannot be made.
std::optional<std::vector<std::string>> CreateDirectories(const common::WinRoot& root,
                                                          std::string_view directory);

}  // namespace setup
