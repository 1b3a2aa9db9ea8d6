// The Windows world on Linux: a root folder stands for the machine. drive_c/ is C:, further
// drive letters are mapped in <root>/drives.ini, and every Windows path is turned into a host path
// here and nowhere else. A path that cannot be mapped is an error, never a file outside the root.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

enum class DriveType { Fixed, Removable, CdRom, Remote, RamDisk };

struct DriveMapping {
  char letter = 'C';  // upper case
  std::filesystem::path host;  // absolute host folder
  DriveType type = DriveType::Fixed;
  std::string volume_label;
};

struct ResolvedPath {
  std::filesystem::path host;  // empty when the path could not be mapped
  std::string error;           // why it could not, for messages
  bool ok() const { return error.empty(); }
};

class WinRoot {
 public:
  // The root named by --root, else $QUILLMOOR_ROOT, else $XDG_DATA_HOME/quillmoor (or
  // ~/.local/share/quillmoor). Creates drive_c/WINDOWS/SYSTEM when missing (throws
  // std::filesystem::filesystem_error when it cannot) and reads drives.ini: section "Drives", keys
  // "A", "B", "D" ... "Z" with values "host folder;type;label" (type one of fixed, removable, cdrom,
  // remote, ramdisk, fixed when left out; a relative host folder is relative to the root). C: is
  // always drive_c; entries with an unknown type or no folder are ignored.
  static WinRoot Open(const std::optional<std::filesystem::path>& root_option);
  // The same without touching the environment or the disk beyond reading drives.ini.
  static WinRoot AtFolder(const std::filesystem::path& root);

  const std::filesystem::path& root() const { return root_; }
  const std::vector<DriveMapping>& drives() const { return drives_; }
  const DriveMapping* Drive(char letter) const;
  // Maps a drive for this run only (not written to drives.ini), replacing the letter's mapping;
  // a relative host folder is taken from the current directory.
  void MapDrive(DriveMapping mapping);

  std::string WindowsDirectory() const { return "C:\\WINDOWS"; }
  std::string SystemDirectory() const { return "C:\\WINDOWS\\SYSTEM"; }

  // Turns a Windows path into a host path. Accepts both separators; a relative path is taken
  // relative to current_dir (a Windows path with a drive); "X:rel" is relative to current_dir when
  // that is on X, else to X's root. Each component matches an existing entry without regard to
  // (ASCII) case: the exact name first, else the first such name in sorted order; components that
  // do not exist keep the case given. "." is ignored, repeated separators collapse, ".." stops at
  // the drive root, and trailing dots and spaces of a component are dropped as Windows drops them.
  // A symlink met anywhere on the way (chains and dangling links included) whose target lies
  // outside the drive's host folder is an error. Empty paths, NUL characters, UNC paths, ":" after
  // the drive, device names (CON, NUL, AUX, PRN, COM1-9, LPT1-9, with any extension) and unmapped
  // drive letters are errors. Links inside the drive stay in the returned path as they are.
  ResolvedPath Resolve(std::string_view windows_path, std::string_view current_dir = "C:\\") const;

  // The Windows path of a host path inside a mapped drive, or nullopt when it lies in none.
  std::optional<std::string> ToWindowsPath(const std::filesystem::path& host) const;
  // A Windows path for a host folder: its path inside a mapped drive when it lies in one, else the
  // folder is mapped for this run to the first free letter from Z down to D and that drive's root
  // returned; "" when every letter is taken.
  std::string MapHostFolder(const std::filesystem::path& host_folder);

 private:
  std::filesystem::path root_;
  std::vector<DriveMapping> drives_;
};

// Splits a Windows path into drive ("C:" or ""), folder (with its trailing separator), name and
// extension (with its dot), as the C runtime's path splitting does.
struct WinPathParts {
  std::string drive;
  std::string folder;
  std::string name;
  std::string extension;
};
WinPathParts SplitWinPath(std::string_view path);

}  // namespace common
