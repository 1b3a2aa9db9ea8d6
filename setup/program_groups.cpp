// Program groups as folders of .desktop files.
#include "setup/program_groups.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "common/atomic_file.h"
#include "setup/programs.h"
#include "setup/win_files.h"

namespace setup {

namespace fs = std::filesystem;

namespace {

// IsOurEntry looks for this key at the start of a line; only entries carrying it are ever replaced
// or removed.
constexpr std::string_view kGroupKey = "X-Quillmoor-Group=";

// Script texts are in the Windows code page; the desktop wants UTF-8. The five codes that page
// leaves undefined, and control characters, become '?'.
std::string WindowsTextToUtf8(std::string_view text) {
  static constexpr std::array<char16_t, 32> kHigh = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // Bytes 0x80 to 0x9F are looked up in kHigh, and every other byte is taken as the code point
    // of the same number; a zero table entry then falls under the control-character test below.
    char32_t code = byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
    if (code < 0x20 || code == 0x7F) code = '?';
    // Every code point here is below 0x10000, so one to three UTF-8 bytes suffice; for example
    // byte 0xE9 is U+00E9 and becomes C3 A9.
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    // The length comes from the lead byte's top bits (0xxxxxxx, 110xxxxx, 1110xxxx, 11110xxx); any
    // other lead byte, such as a stray continuation byte, fails.
    size_t length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
    // A sequence cut off by the end of the text also fails.
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// The escapes of the desktop entry format's string values.
std::string EscapeValue(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      // Only these four characters are escaped; every other byte passes through unchanged.
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// A .desktop file that this installer wrote: it carries the group key.
bool IsOurEntry(const fs::path& file) {
  // The read is limited to 1 MiB; when it gives nothing, the file counts as not ours, so it is
  // neither overwritten nor deleted.
  auto bytes = common::ReadWholeFile(file, uint64_t{1} << 20);
  if (!bytes) return false;
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // The key must begin a line, either the first one or one after a newline, so the same text
  // inside another value does not count.
  return text.starts_with(kGroupKey) || text.find("\n" + std::string(kGroupKey)) != std::string_view::npos;
}

// Either argv is filled or problem is set; game marks a start through the game player and adds the
// Game category.
struct Launch {
  std::vector<std::string> argv;
  bool game = false;
  std::string problem;  // why the item cannot be made; empty when it can
};

std::string ExtensionOf(std::string_view name) {
  size_t dot = name.rfind('.');
  // The extension keeps its dot and is upper-cased, so "run.exe" gives ".EXE"; a name without a
  // dot gives an empty string.
  return dot == std::string_view::npos ? std::string() : Upper(name.substr(dot));
}

// What the item's command starts on this machine.
Launch ResolveLaunch(const common::WinRoot& root, const WinItemEntry& item, const std::string& current_dir,
                     const MenuEntriesConfig& config) {
  Launch launch;
  std::vector<std::string> words = SplitCommandLine(item.command);
  if (words.empty()) {
    launch.problem = "it has no command";
    return launch;
  }
  auto [folder, file] = SplitLast(words[0]);
  std::error_code ec;
  // Notepad, with or without .exe and in any case, becomes xdg-open on its first argument,
  // resolved against current_dir, which must be a regular file.
  if (EqualNoCase(file, "notepad") || EqualNoCase(file, "notepad.exe")) {
    auto document = words.size() > 1 ? HostPath(root, words[1], current_dir) : std::nullopt;
    if (!document || !fs::is_regular_file(*document, ec)) {
      launch.problem = "the document it opens is not there";
      return launch;
    }
    launch.argv = {"xdg-open", document->string()};
    return launch;
  }
  if (ExtensionOf(file) == ".EXE") {
    // A game program: NAME.EXE beside the game's index file NAME.RK0, which zorbo plays as if
    // NAME.EXE had been started there. The program file itself need not exist.
    std::string name = file.substr(0, file.size() - 4);
    // Without a folder in the command, the index file is looked for in current_dir.
    auto host_folder = HostPath(root, folder.empty() ? current_dir : folder + "\\", current_dir);
    auto index = host_folder ? MatchEntries(*host_folder, name + ".RK0", false) : std::vector<std::string>{};
    if (!index.empty()) {
      // The spelling of the first match names the project, with its four-character extension cut
      // off.
      std::string project = index.front().substr(0, index.front().size() - 4);
      // The root is passed as an absolute, normalised path, and the command's remaining words
      // follow the project path.
      launch.argv = {config.zorbo_program, "--root", fs::absolute(root.root()).lexically_normal().string(),
                     (*host_folder / project).string()};
      launch.argv.insert(launch.argv.end(), words.begin() + 1, words.end());
      launch.game = true;
      return launch;
    }
  }
  // Any other command arrives here, as does an .EXE with no index file beside it.
  auto program = HostPath(root, words[0], current_dir);
  if (!program || !fs::is_regular_file(*program, ec)) {
    launch.problem = "its program is not there";
  } else if (IsWindowsProgram(*program)) {
    launch.problem = "its program is a Windows program that is not a game";
  } else if (access(program->c_str(), X_OK) != 0) {
    launch.problem = "its program cannot be run";
  } else {
    launch.argv = {program->string()};
    launch.argv.insert(launch.argv.end(), words.begin() + 1, words.end());
  }
  return launch;
}

// The .desktop text of an item, or nullopt with the reason in problem.
std::optional<std::string> DesktopEntry(const common::WinRoot& root, const std::string& group,
                                        const WinItemEntry& item, const std::string& destination,
                                        const MenuEntriesConfig& config, std::string& problem) {
  // Without a working directory, names resolve against the destination; a trailing backslash is
  // added either way, so "C:\APP" becomes "C:\APP\".
  std::string current_dir = item.working_directory.empty() ? destination + "\\" : item.working_directory;
  if (current_dir.back() != '\\') current_dir += '\\';
  Launch launch = ResolveLaunch(root, item, current_dir, config);
  if (!launch.problem.empty()) {
    problem = launch.problem;
    return std::nullopt;
  }
  // An unnamed item takes the file part of its command's first word; the command has at least one
  // word, since ResolveLaunch succeeded.
  std::string name = item.name.empty() ? SplitLast(SplitCommandLine(item.command).front()).second : item.name;
  std::string exec = DesktopExecLine(launch.argv);
  std::optional<fs::path> working;
  std::error_code ec;
  if (!item.working_directory.empty()) {
    working = HostPath(root, item.working_directory);
    // A working directory missing on the host is dropped rather than failing the entry.
    if (working && !fs::is_directory(*working, ec)) working.reset();
  }
  std::optional<fs::path> icon;
  if (!item.icon_file.empty()) {
    icon = HostPath(root, item.icon_file, current_dir);
    std::string extension = icon ? Upper(icon->extension().string()) : std::string();
    // The desktop shows PNG, SVG and XPM pictures; a Windows icon is left out.
    if (!icon || !fs::is_regular_file(*icon, ec) || (extension != ".PNG" && extension != ".SVG" && extension != ".XPM")) {
      icon.reset();
    }
  }
  // Exec, Path and Icon are written as they are and must already be UTF-8; only Name and the group
  // are converted from the Windows code page.
  if (!IsUtf8(exec) || (working && !IsUtf8(working->string())) || (icon && !IsUtf8(icon->string()))) {
    problem = "a path it names is not UTF-8 text";
    return std::nullopt;
  }
  std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
  text += "Name=" + EscapeValue(WindowsTextToUtf8(name)) + "\n";
  // EscapeValue runs over the already quoted Exec line, so a backslash escaped there is doubled
  // again in the file.
  text += "Exec=" + EscapeValue(exec) + "\n";
  if (working) text += "Path=" + EscapeValue(working->string()) + "\n";
  if (icon) text += "Icon=" + EscapeValue(icon->string()) + "\n";
  text += "Terminal=false\n";
  if (launch.game) text += "Categories=Game;\n";
  text += std::string(kGroupKey) + EscapeValue(WindowsTextToUtf8(group)) + "\n";
  return text;
}

// Holds references only; MakeProgramGroups uses it within its own call, while everything it refers
// to is alive.
class MenuMaker {
 public:
  MenuMaker(const common::WinRoot& root, const std::string& destination, const MenuEntriesConfig& config,
            InstallLog& log, FrontEnd& ui)
      : root_(root), destination_(destination), config_(config), log_(log), ui_(ui) {}

  void Run(const GroupAction& action);

 private:
  fs::path GroupFolder(const std::string& group) const {
    // Group names pass through MenuFileName, so "My Games" and "My_Games" share one folder.
    return config_.applications_folder / MenuFileName(group);
  }
  fs::path ItemFile(const std::string& group, const std::string& name) const {
    return GroupFolder(group) / (MenuFileName(name) + ".desktop");
  }
  std::string Shown(const fs::path& file) const {
    return file.lexically_relative(config_.applications_folder).string();
  }
  bool CreateGroup(const std::string& group);
  void DeleteGroup(const std::string& group);
  void DeleteItem(const std::string& group, const std::string& name);
  bool AddItem(const std::string& group, const WinItemEntry& item);

  const common::WinRoot& root_;
  const std::string& destination_;
  const MenuEntriesConfig& config_;
  InstallLog& log_;
  FrontEnd& ui_;
};

bool MenuMaker::CreateGroup(const std::string& group) {
  std::error_code ec;
  // An existing folder is not an error here, so a group created twice still succeeds.
  fs::create_directories(GroupFolder(group), ec);
  if (ec) ui_.Report("program group " + group + " not made: " + ec.message());
  return !ec;
}

void MenuMaker::DeleteGroup(const std::string& group) {
  fs::path folder = GroupFolder(group);
  std::error_code ec;
  for (const std::string& name : MatchEntries(folder, "*.desktop", false)) {
    // Only entries carrying the group key are deleted; other .desktop files in the folder stay.
    if (IsOurEntry(folder / name) && fs::remove(folder / name, ec)) ui_.Report("menu entry removed: " + Shown(folder / name));
  }
  fs::remove(folder, ec);  // only when nothing else is left in it
}

void MenuMaker::DeleteItem(const std::string& group, const std::string& name) {
  fs::path file = ItemFile(group, name);
  std::error_code ec;
  // A missing or foreign file is left alone without a report.
  if (IsOurEntry(file) && fs::remove(file, ec)) ui_.Report("menu entry removed: " + Shown(file));
}

bool MenuMaker::AddItem(const std::string& group, const WinItemEntry& item) {
  std::string problem;
  auto text = DesktopEntry(root_, group, item, destination_, config_, problem);
  // The file name follows the same unnamed-item rule as DesktopEntry, so the file name and its
  // Name line agree.
  fs::path file = ItemFile(group, item.name.empty() ? SplitLast(SplitCommandLine(item.command).front()).second : item.name);
  std::error_code ec;
  // symlink_status makes a dangling link count as existing; a file without the group key is never
  // overwritten.
  if (text && fs::exists(fs::symlink_status(file, ec)) && !IsOurEntry(file)) {
    problem = "a menu entry of another program has its name";
    text.reset();
  }
  // The group folder is made only once the text is ready, and a failed write fills problem for the
  // report.
  if (!text || !CreateGroup(group) || !common::WriteFileAtomic(file, *text, &problem)) {
    ui_.Report("menu entry " + Shown(file) + " not made: " + problem);
    return false;
  }
  ui_.Report("menu entry: " + Shown(file));
  return true;
}

void MenuMaker::Run(const GroupAction& action) {
  switch (action.kind) {
    case GroupAction::Kind::CreateGroup:
      // Only a group-alone entry writes a record for a created group, with an empty item name;
      // deletions write none.
      if (CreateGroup(action.group) && action.logged) {
        log_.Write(LogRecord("WINITEM", {action.group, ""}));
      }
      break;
    case GroupAction::Kind::DeleteGroup:
      DeleteGroup(action.group);
      break;
    case GroupAction::Kind::DeleteItem:
      DeleteItem(action.group, action.item.name);
      break;
    case GroupAction::Kind::AddItem:
      if (AddItem(action.group, action.item)) log_.Write(LogRecord("WINITEM", {action.group, action.item.name}));
      break;
  }
}

}  // namespace

fs::path RootApplicationsFolder(const common::WinRoot& root) { return root.root() / "applications"; }

fs::path UserApplicationsFolder() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  // XDG_DATA_HOME counts only when it is absolute; otherwise HOME is used, and with no HOME the
  // path is relative.
  if (data_home != nullptr && data_home[0] == '/') return fs::path(data_home) / "applications";
  const char* home = std::getenv("HOME");
  return fs::path(home != nullptr ? home : "") / ".local/share/applications";
}

// previous holds the last group named, so a run of entries for one group, compared without regard
// to case, creates it only once.
std::vector<GroupAction> PlanProgramGroups(const std::vector<WinItemEntry>& entries, const Variables& vars) {
  std::vector<GroupAction> actions;
  std::optional<std::string> previous;
  for (const WinItemEntry& entry : entries) {
    // The group gets LeadingReplace while the other text fields get FullReplace.
    std::string group = LeadingReplace(vars, entry.group);
    WinItemEntry item = entry;
    item.group = group;
    item.command = FullReplace(vars, entry.command);
    item.name = FullReplace(vars, entry.name);
    item.working_directory = FullReplace(vars, entry.working_directory);
    item.icon_file = FullReplace(vars, entry.icon_file);
    // Mode 2 with an empty name deletes the whole group; for add A/x, add A/y, delete A, add A/z
    // the actions are Create A, Add x, Add y, Delete A, Create A, Add z.
    if (entry.mode == 2 && item.name.empty()) {
      actions.push_back({GroupAction::Kind::DeleteGroup, group, item, false});
      // A group deleted right after its items is created again by the next entry that names it.
      if (previous && EqualNoCase(*previous, group)) previous.reset();
      continue;
    }
    bool new_group = !previous || !EqualNoCase(*previous, group);
    previous = group;
    // An entry that adds without a command stands for its group alone, and is logged as such.
    bool group_alone = item.command.empty() && entry.mode != 2;
    // A group-alone entry is created even when it repeats the previous group, so that its record
    // is written.
    if (new_group || group_alone) actions.push_back({GroupAction::Kind::CreateGroup, group, item, group_alone});
    // Mode 2 with a name deletes that one item, after creating the group when it is new.
    if (entry.mode == 2) {
      actions.push_back({GroupAction::Kind::DeleteItem, group, item, false});
    } else if (!item.command.empty()) {
      actions.push_back({GroupAction::Kind::AddItem, group, item, true});
    }
  }
  return actions;
}

std::string MenuFileName(std::string_view text) {
  std::string out;
  for (char c : text) {
    // A dot is kept only after some output, so a leading dot becomes '_'; "../Games" gives
    // "_._Games".
    bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '_' || (c == '.' && !out.empty());
    out += kept ? c : '_';
  }
  return out.empty() ? "_" : out;
}

std::string DesktopExecLine(const std::vector<std::string>& argv) {
  static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string line;
  for (const std::string& word : argv) {
    std::string argument;
    for (char c : word) {
      // The percent is doubled before any quoting, so it is never read as a field code.
      if (c == '%') argument += '%';  // a literal percent sign, not a field code
      argument += c;
    }
    if (!line.empty()) line += ' ';
    // An empty argument fails this test and is written as "", so it still stands as a word.
    if (!argument.empty() && argument.find_first_of(kReserved) == std::string::npos) {
      line += argument;
      continue;
    }
    line += '"';
    for (char c : argument) {
      // Inside quotes these four characters are escaped with a backslash; argv {"/g/run", "a b"}
      // gives /g/run "a b".
      if (c == '"' || c == '`' || c == '$' || c == '\\') line += '\\';
      line += c;
    }
    line += '"';
  }
  return line;
}

void MakeProgramGroups(const common::WinRoot& root, const std::vector<WinItemEntry>& entries,
                       const Variables& vars, const std::string& destination,
                       const MenuEntriesConfig& config, InstallLog& log, FrontEnd& ui) {
  MenuMaker maker(root, destination, config, log, ui);
  // Every action is planned first and then run in order; a failed action is reported and the rest
  // still run.
  for (const GroupAction& action : PlanProgramGroups(entries, vars)) maker.Run(action);
}

}  // namespace setup
