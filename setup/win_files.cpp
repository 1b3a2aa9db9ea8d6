// File operations on Windows paths, every one resolved inside the root folder's mapped drives.
#include "setup/win_files.h"

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <system_error>

#include "setup/install_plan.h"
#include "setup/variables.h"

namespace setup {

namespace fs = std::filesystem;

std::optional<fs::path> HostPath(const common::WinRoot& root, std::string_view path,
                                 std::string_view current_dir) {
  auto resolved = root.Resolve(path, current_dir);
  if (!resolved.ok()) return std::nullopt;
  return resolved.host;
}

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

namespace {

// The usual matcher that remembers the last "*" and retries from there: linear in the name for
// each star, so that no pattern can make it run away.
bool MatchFrom(std::string_view pattern, std::string_view name) {
  // star is the pattern index of the last '*' seen, and resume is the name index it is currently
  // made to cover up to. On a mismatch, the star takes one more character. Example: "A*C" against
  // "abbc": the star first covers nothing, then "b", then "bb", and then 'C' matches 'c'.
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  auto same = [](char a, char b) { return Upper(std::string_view(&a, 1)) == Upper(std::string_view(&b, 1)); };
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  if (MatchFrom(pattern, name)) return true;
  // DOS reads a name without an extension as ending in an empty one: "*.*" and "README.*" match it.
  if (name.find('.') == std::string_view::npos) return MatchFrom(pattern, std::string(name) + ".");
  return false;
}

std::vector<std::string> MatchEntries(const fs::path& folder, std::string_view pattern,
                                      bool include_directories) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  // Any error while listing stops the loop, and the names gathered so far are returned.
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // symlink_status describes the entry itself, so a link to a directory is seen as a link and
    // skipped on the next lines.
    auto status = it->symlink_status(ec);
    if (ec) break;
    bool is_dir = fs::is_directory(status);
    if (fs::is_symlink(status)) continue;
    if (is_dir && !include_directories) continue;
    // FIFOs, sockets and device files are left out as well.
    if (!is_dir && !fs::is_regular_file(status)) continue;
    if (WildcardMatch(pattern, name)) out.push_back(name);
  }
  return out;
}

bool IsRooted(std::string_view path) { return !path.empty() && (path[0] == '\\' || path[0] == '/'); }
bool HasDrive(std::string_view path) { return path.size() >= 2 && path[1] == ':'; }

// ("C:\GAME", "X.EXE") gives "C:\GAME\X.EXE". "C:" also gets a backslash, giving "C:\X.EXE". An
// empty folder yields the name alone.
std::string JoinWin(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && out.back() != '\\' && out.back() != '/') out.push_back('\\');
  out += name;
  return out;
}

std::string StripTrailingSlash(std::string path) {
  // "C:\GAME\\" becomes "C:\GAME", but "C:\" and "\" stop the loop and are kept whole.
  bool is_root = path == "\\" || (path.size() == 3 && path[1] == ':');
  while (!is_root && !path.empty() && (path.back() == '\\' || path.back() == '/')) {
    path.pop_back();
    is_root = path == "\\" || (path.size() == 3 && path[1] == ':');
  }
  return path;
}

std::pair<std::string, std::string> SplitLast(std::string_view path) {
  size_t at = path.find_last_of("\\/");
  if (at == std::string_view::npos) {
    // "D:FILE" splits into ("D:", "FILE"). "C:\A\B.TXT" splits into ("C:\A\", "B.TXT").
    if (HasDrive(path)) return {std::string(path.substr(0, 2)), std::string(path.substr(2))};
    return {std::string(), std::string(path)};
  }
  return {std::string(path.substr(0, at + 1)), std::string(path.substr(at + 1))};
}

std::optional<DosTime> FileDosTime(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  std::tm tm{};
  time_t t = st.st_mtime;
  if (localtime_r(&t, &tm) == nullptr) return std::nullopt;
  // DOS years count from 1980 in 7 bits, so times are clamped to 1980–2107. For example, 15 June
  // 1995 gives a date of (15<<9)|(6<<5)|15 = 7887.
  int year = tm.tm_year + 1900 - 1980;
  if (year < 0) year = 0;
  if (year > 127) year = 127;
  DosTime out;
  out.date = static_cast<uint16_t>((year << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  // DOS keeps seconds in 2-second steps, so an odd second is rounded down.
  out.time = static_cast<uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  return out;
}

bool SetFileDosTime(const fs::path& file, DosTime when) {
  std::tm tm{};
  // tm_year counts from 1900, so the DOS year offset from 1980 gets 80 added.
  tm.tm_year = ((when.date >> 9) & 0x7f) + 80;
  tm.tm_mon = ((when.date >> 5) & 0x0f) - 1;
  tm.tm_mday = when.date & 0x1f;
  tm.tm_hour = (when.time >> 11) & 0x1f;
  tm.tm_min = (when.time >> 5) & 0x3f;
  tm.tm_sec = (when.time & 0x1f) * 2;
  // -1 lets mktime decide whether daylight saving applies to that local time.
  tm.tm_isdst = -1;
  time_t t = mktime(&tm);
  if (t == static_cast<time_t>(-1)) return false;
  // Access and modification times are both set to the same moment.
  struct utimbuf times {t, t};
  return ::utime(file.c_str(), &times) == 0;
}

void ApplyAttributes(const fs::path& file, uint32_t attributes) {
  std::error_code ec;
  auto write_bits = fs::perms::owner_write | fs::perms::group_write;
  // Read-only removes write permission for owner, group and others. Clearing it adds write back
  // only for owner and group. Errors are ignored, and nofollow keeps a link's target unchanged.
  if (attributes & kAttributeReadOnly) {
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove | fs::perm_options::nofollow, ec);
  } else {
    fs::permissions(file, write_bits, fs::perm_options::add | fs::perm_options::nofollow, ec);
  }
}

std::optional<std::vector<std::string>> CreateDirectories(const common::WinRoot& root,
                                                          std::string_view directory) {
  std::string path = StripTrailingSlash(std::string(directory));
  std::vector<std::string> created;
  // The drive and the leading slash are skipped so the root itself is never treated as a level to
  // create.
  size_t start = HasDrive(path) ? 2 : 0;
  if (start < path.size() && (path[start] == '\\' || path[start] == '/')) ++start;
  // at runs up to size() so that the last component, which has no slash after it, is also handled.
  // "C:\A\B" gives levels "C:\A" and "C:\A\B".
  for (size_t at = start; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '\\' && path[at] != '/') continue;
    if (at == start) continue;
    std::string level = path.substr(0, at);
    auto host = HostPath(root, level);
    if (!host) return std::nullopt;
    std::error_code ec;
    auto status = fs::symlink_status(*host, ec);
    if (fs::is_directory(status)) continue;
    // An existing non-directory at a level, including a symbolic link to a directory, gives
    // nullopt. Levels already made in this call remain on disk.
    if (fs::exists(status)) return std::nullopt;
    // create_directory returns false when the level appeared meanwhile; that also counts as
    // failure.
    if (!fs::create_directory(*host, ec) || ec) return std::nullopt;
    created.push_back(level);
  }
  return created;
}

}  // namespace setup
