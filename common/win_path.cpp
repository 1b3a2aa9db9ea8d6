// The root folder that stands for the machine, its drive map, and the one resolver that turns
// Windows paths into host paths inside it.
//
// Resolving runs in two stages. First the Windows path is reduced to a drive letter and a list of
// components as Windows itself would normalise it: separators of both kinds, "." dropped, ".."
// removing the previous component but never climbing above the drive root, trailing dots and
// spaces of a component dropped, device names refused. Only then is the disk consulted: each
// component is matched against the folder's entries without regard to case, and every symlink met
// on the way is followed by hand (dangling links and chains included) to check that it stays in
// the drive's host folder.
#include "common/win_path.h"

#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <system_error>

#include "common/ini_profile.h"

namespace common {
namespace {

namespace fs = std::filesystem;

// The kernel's own limits: links followed in one lookup, and the length of a host path.
constexpr int kMaxLinksFollowed = 40;
constexpr size_t kMaxHostPath = PATH_MAX - 1;
// The longest path the Windows file functions accept at all.
constexpr size_t kMaxWindowsPath = 32767;

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool HasDrive(std::string_view path) { return path.size() >= 2 && IsLetter(path[0]) && path[1] == ':'; }

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices on Windows in any folder, with any extension.
bool IsDeviceName(std::string_view component) {
  std::string_view base = component.substr(0, component.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
    if (EqualsNoCase(base, device)) return true;
  }
  if (base.size() != 4 || base[3] < '1' || base[3] > '9') return false;
  return EqualsNoCase(base.substr(0, 3), "COM") || EqualsNoCase(base.substr(0, 3), "LPT");
}

// A drive letter and the components below its root, normalised as Windows normalises them.
struct WinComponents {
  char drive = 'C';
  std::vector<std::string> components;
};

// Adds the components of a relative Windows path (backslashes only) to out.
bool AppendComponents(std::string_view text, std::vector<std::string>& out, std::string& error) {
  while (!text.empty()) {
    const size_t separator = text.find('\\');
    std::string_view component = text.substr(0, separator);
    text.remove_prefix(separator == std::string_view::npos ? text.size() : separator + 1);
    if (component == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    // Windows ignores trailing dots and spaces ("FILE.TXT." is FILE.TXT), so "..." names nothing.
    while (!component.empty() && (component.back() == '.' || component.back() == ' ')) component.remove_suffix(1);
    if (component.empty()) continue;
    if (IsDeviceName(component)) {
      error = "names a device (" + std::string(component) + ")";
      return false;
    }
    out.emplace_back(component);
  }
  return true;
}

std::string WithBackslashes(std::string_view path) {
  std::string text(path);
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// Checks the parts of a path that make it unmappable whatever the disk holds.
bool CheckSyntax(const std::string& path, std::string& error) {
  if (path.empty()) {
    error = "empty path";
  } else if (path.size() > kMaxWindowsPath) {
    error = "too long";
  } else if (path.find('\0') != std::string::npos) {
    error = "contains a NUL character";
  } else if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    error = "network and device paths (\\\\...) are not supported";
  } else if (path.find(':', HasDrive(path) ? 2 : 0) != std::string::npos) {
    error = "contains ':' outside a drive letter";
  } else {
    return true;
  }
  return false;
}

// An absolute Windows path with a drive letter, as used for the current directory.
bool ParseAbsolute(std::string_view path_text, WinComponents& out, std::string& error) {
  const std::string path = WithBackslashes(path_text);
  if (!CheckSyntax(path, error)) return false;
  if (!HasDrive(path)) {
    error = "has no drive letter";
    return false;
  }
  out.drive = AsciiUpper(path[0]);
  out.components.clear();
  return AppendComponents(std::string_view(path).substr(2), out.components, error);
}

bool ParseWindowsPath(std::string_view path_text, std::string_view current_dir, WinComponents& out,
                      std::string& error) {
  const std::string path = WithBackslashes(path_text);
  if (!CheckSyntax(path, error)) return false;
  WinComponents current;
  std::string current_error;
  const bool current_ok = ParseAbsolute(current_dir, current, current_error);

  std::string_view rest = path;
  if (HasDrive(path)) {
    out.drive = AsciiUpper(path[0]);
    rest.remove_prefix(2);
    // "X:rel" continues from the current directory when it is on X, else from X's root.
    const bool from_current = !rest.starts_with('\\') && current_ok && current.drive == out.drive;
    out.components = from_current ? current.components : std::vector<std::string>{};
  } else {
    if (!current_ok) {
      error = "the current directory " + current_error;
      return false;
    }
    out.drive = current.drive;
    out.components = rest.starts_with('\\') ? std::vector<std::string>{} : current.components;
  }
  return AppendComponents(rest, out.components, error);
}

bool LexicallyInside(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
    if (f->empty() && std::next(f) == folder.end()) break;  // the trailing "" of "dir/"
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

// The path with every symlink followed, also when the last links dangle; nullopt on a link loop
// or an unreadable link. Components that do not exist are kept as they are.
std::optional<fs::path> RealPath(const fs::path& path) {
  std::deque<fs::path> pending(path.begin(), path.end());
  fs::path real = "/";
  int links = 0;
  while (!pending.empty()) {
    const fs::path component = pending.front();
    pending.pop_front();
    if (component.empty() || component == "/" || component == ".") continue;
    if (component == "..") {
      real = real.parent_path();
      continue;
    }
    const fs::path next = real / component;
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(next, ec))) {
      real = next;
      continue;
    }
    if (++links > kMaxLinksFollowed) return std::nullopt;
    const fs::path target = fs::read_symlink(next, ec);
    if (ec) return std::nullopt;
    if (target.is_absolute()) real = "/";
    pending.insert(pending.begin(), target.begin(), target.end());
  }
  return real;
}

// The entry of folder that a Windows component names: the exact name if it exists, else the
// first name in sorted order equal to it without regard to case.
std::optional<std::string> MatchEntry(const fs::path& folder, const std::string& component) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(folder / component, ec))) return component;
  std::optional<std::string> best;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (EqualsNoCase(name, component) && (!best || name < *best)) best = std::move(name);
  }
  return best;
}

ResolvedPath Failure(std::string_view windows_path, const std::string& why) {
  std::string shown(windows_path.substr(0, windows_path.find('\0')));
  return ResolvedPath{{}, "cannot map '" + shown + "': " + why};
}

std::optional<DriveType> ParseDriveType(std::string_view text) {
  static constexpr std::pair<std::string_view, DriveType> kTypes[] = {
      {"fixed", DriveType::Fixed},   {"removable", DriveType::Removable}, {"cdrom", DriveType::CdRom},
      {"remote", DriveType::Remote}, {"ramdisk", DriveType::RamDisk},
  };
  if (text.empty()) return DriveType::Fixed;
  for (const auto& [name, type] : kTypes) {
    if (EqualsNoCase(text, name)) return type;
  }
  return std::nullopt;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// "host folder;type;label" from drives.ini; nullopt for an entry that cannot be used.
std::optional<DriveMapping> ParseDriveEntry(const fs::path& root, char letter, std::string_view value) {
  const size_t first = value.find(';');
  const size_t second = first == std::string_view::npos ? first : value.find(';', first + 1);
  const std::string_view host = TrimBlanks(value.substr(0, first));
  const std::string_view type_text =
      first == std::string_view::npos ? std::string_view{} : TrimBlanks(value.substr(first + 1, second - first - 1));
  const std::string_view label = second == std::string_view::npos ? std::string_view{} : value.substr(second + 1);
  const auto type = ParseDriveType(type_text);
  if (host.empty() || !type) return std::nullopt;
  const fs::path host_path(host);
  return DriveMapping{letter, (host_path.is_absolute() ? host_path : root / host_path).lexically_normal(), *type,
                      std::string(label)};
}

fs::path DefaultRoot() {
  if (const char* root = std::getenv("QUILLMOOR_ROOT"); root != nullptr && *root != '\0') return root;
  // The XDG rules ignore a relative XDG_DATA_HOME.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && fs::path(data).is_absolute()) {
    return fs::path(data) / "quillmoor";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    const passwd* user = getpwuid(getuid());
    home = user != nullptr ? user->pw_dir : "/";
  }
  return fs::path(home) / ".local" / "share" / "quillmoor";
}

fs::path WithoutTrailingSeparator(fs::path path) {
  if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) path = path.parent_path();
  return path;
}

// The drive whose folder holds host, the deepest one for a drive mapped inside another, with
// host's path relative to that folder. With follow_links both sides have their links followed.
std::optional<std::pair<const DriveMapping*, fs::path>> DriveHolding(const std::vector<DriveMapping>& drives,
                                                                     const fs::path& host, bool follow_links) {
  auto real = [&](const fs::path& path) { return follow_links ? RealPath(path).value_or(path) : path; };
  const fs::path wanted = real(host);
  const DriveMapping* best = nullptr;
  fs::path best_host;
  for (const auto& drive : drives) {
    const fs::path drive_host = real(drive.host);
    if (!LexicallyInside(wanted, drive_host)) continue;
    if (best == nullptr || std::distance(drive_host.begin(), drive_host.end()) >
                               std::distance(best_host.begin(), best_host.end())) {
      best = &drive;
      best_host = drive_host;
    }
  }
  if (best == nullptr) return std::nullopt;
  return std::pair{best, wanted.lexically_relative(best_host)};
}

}  // namespace

WinRoot WinRoot::Open(const std::optional<fs::path>& root_option) {
  const fs::path root = root_option && !root_option->empty() ? *root_option : DefaultRoot();
  const fs::path absolute = fs::absolute(root).lexically_normal();
  fs::create_directories(absolute / "drive_c" / "WINDOWS" / "SYSTEM");
  return AtFolder(absolute);
}

WinRoot WinRoot::AtFolder(const fs::path& root) {
  WinRoot machine;
  std::error_code ec;
  machine.root_ = WithoutTrailingSeparator(fs::absolute(root, ec).lexically_normal());
  machine.drives_.push_back({'C', machine.root_ / "drive_c", DriveType::Fixed, ""});
  const auto map = ReadProfileFile(machine.root_ / "drives.ini");
  if (!map) return machine;
  for (const std::string& key : map->Keys("Drives")) {
    if (key.size() != 1 || !IsLetter(key[0]) || AsciiUpper(key[0]) == 'C') continue;
    if (auto drive = ParseDriveEntry(machine.root_, AsciiUpper(key[0]), map->Get("Drives", key).value_or(""))) {
      machine.MapDrive(std::move(*drive));
    }
  }
  return machine;
}

const DriveMapping* WinRoot::Drive(char letter) const {
  const char wanted = AsciiUpper(letter);
  for (const auto& drive : drives_) {
    if (drive.letter == wanted) return &drive;
  }
  return nullptr;
}

void WinRoot::MapDrive(DriveMapping mapping) {
  mapping.letter = AsciiUpper(mapping.letter);
  std::error_code ec;
  const fs::path absolute = fs::absolute(mapping.host, ec);
  mapping.host = WithoutTrailingSeparator((ec ? mapping.host : absolute).lexically_normal());
  std::erase_if(drives_, [&](const DriveMapping& drive) { return drive.letter == mapping.letter; });
  const auto place = std::find_if(drives_.begin(), drives_.end(),
                                  [&](const DriveMapping& drive) { return drive.letter > mapping.letter; });
  drives_.insert(place, std::move(mapping));
}

ResolvedPath WinRoot::Resolve(std::string_view windows_path, std::string_view current_dir) const {
  WinComponents parsed;
  std::string error;
  if (!ParseWindowsPath(windows_path, current_dir, parsed, error)) return Failure(windows_path, error);
  const DriveMapping* drive = Drive(parsed.drive);
  if (drive == nullptr) return Failure(windows_path, std::string("drive ") + parsed.drive + ": is not mapped");

  const fs::path real_root = RealPath(drive->host).value_or(drive->host);
  fs::path host = drive->host;
  bool matching = true;  // false once a component does not exist: nothing below it can
  int links = 0;
  for (const std::string& component : parsed.components) {
    const auto entry = matching ? MatchEntry(host, component) : std::nullopt;
    matching = entry.has_value();
    host /= entry.value_or(component);
    if (host.native().size() > kMaxHostPath) return Failure(windows_path, "too long");
    std::error_code ec;
    if (!matching || !fs::is_symlink(fs::symlink_status(host, ec))) continue;
    if (++links > kMaxLinksFollowed) return Failure(windows_path, "too many links on the way");
    const auto real = RealPath(host);
    if (!real) return Failure(windows_path, "a link on the way cannot be followed");
    if (!LexicallyInside(*real, real_root)) return Failure(windows_path, "a link on the way leads outside its drive");
  }
  return ResolvedPath{host, {}};
}

std::optional<std::string> WinRoot::ToWindowsPath(const fs::path& host_path) const {
  std::error_code ec;
  const fs::path host = fs::absolute(host_path, ec).lexically_normal();
  if (ec) return std::nullopt;
  // The path as given first; a path reaching a drive through other links is found second.
  auto holding = DriveHolding(drives_, host, false);
  if (!holding) holding = DriveHolding(drives_, host, true);
  if (!holding) return std::nullopt;
  const auto& [drive, relative] = *holding;
  std::string windows = std::string(1, drive->letter) + ":\\";
  bool first = true;
  for (const auto& component : relative) {
    const std::string name = component.string();
    if (name.empty() || name == ".") continue;
    // A host name with a backslash or a colon has no Windows spelling.
    if (name.find_first_of("\\:") != std::string::npos) return std::nullopt;
    if (!first) windows += '\\';
    windows += name;
    first = false;
  }
  return windows;
}

std::string WinRoot::MapHostFolder(const fs::path& host_folder) {
  if (auto inside = ToWindowsPath(host_folder)) return *inside;
  std::error_code ec;
  const fs::path folder = fs::absolute(host_folder, ec).lexically_normal();
  for (char letter = 'Z'; letter >= 'D'; --letter) {
    if (Drive(letter) != nullptr) continue;
    MapDrive({letter, folder, DriveType::Fixed, ""});
    return std::string(1, letter) + ":\\";
  }
  return {};
}

WinPathParts SplitWinPath(std::string_view path) {
  WinPathParts parts;
  if (path.size() >= 2 && path[1] == ':') {
    parts.drive = std::string(path.substr(0, 2));
    path.remove_prefix(2);
  }
  if (const size_t separator = path.find_last_of("\\/"); separator != std::string_view::npos) {
    parts.folder = std::string(path.substr(0, separator + 1));
    path.remove_prefix(separator + 1);
  }
  const size_t dot = path.rfind('.');
  parts.name = std::string(path.substr(0, dot));
  if (dot != std::string_view::npos) parts.extension = std::string(path.substr(dot));
  return parts;
}

}  // namespace common
