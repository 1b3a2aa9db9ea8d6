// Edits of settings files (INIFILE) and text files (ADDTEXT), and RENAME and DELETE: every path
// resolved inside the root, every rewrite atomic.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "common/atomic_file.h"
#include "common/ini_profile.h"
#include "setup/system_edits.h"
#include "setup/text_lines.h"
#include "setup/win_files.h"

namespace setup {

namespace fs = std::filesystem;

namespace {

// Errors count as absent, and a dangling link counts as present.
bool Exists(const fs::path& host) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(host, ec));
}

bool SectionExists(const common::IniDocument& document, std::string_view section) {
  for (const std::string& name : document.Sections()) {
    if (EqualNoCase(name, section)) return true;
  }
  return false;
}

// A name that is neither rooted nor has a drive is taken under the folder.
std::string Under(std::string_view folder, const std::string& name) {
  // For example, "SYSTEM.INI" with folder "C:\WINDOWS" becomes a path under that folder, while
  // "D:\X.INI" stays as given.
  if (IsRooted(name) || HasDrive(name)) return name;
  return JoinWin(folder, name);
}

void IniFileEdit(EditContext& context, const IniFileEntry& entry) {
  const Variables& vars = *context.vars;
  // The value gets the search-result replacement after the ordinary variables.
  std::string value = SearchResultReplace(vars, FullReplace(vars, entry.value));
  std::string file = FullReplace(vars, entry.file);
  std::string section = FullReplace(vars, entry.section);
  std::string key = FullReplace(vars, entry.key);
  // Mode 2 asks first, and any answer but Yes skips the entry.
  if (entry.mode == 2 &&
      context.ui->Ask(Question::IniFile, context.plan->Prompt(PromptId::IniFile) + " " + file + "?") != Reply::Yes) {
    return;
  }
  std::string path = Under(context.windows_dir, file);
  auto host = HostPath(*context.root, path);
  if (!host) return;
  bool existed = Exists(*host);
  // A new settings file is logged as FILE unless its name as written is WIN.INI in any case; a
  // path ending in WIN.INI is still logged.
  if (!existed && !EqualNoCase(file, "WIN.INI")) context.log->Write(LogRecord("FILE", {path}));
  common::IniDocument document;
  if (existed) {
    auto bytes = common::ReadWholeFile(*host);
    if (!bytes) return;
    document = common::IniDocument::Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  }
  bool had_section = SectionExists(document, section);
  std::optional<std::string> current = document.Get(section, key);
  // An equal value, compared without case, leaves the file untouched and unlogged.
  if (current && EqualNoCase(*current, value)) return;
  std::string written = value;
  // Add mode appends to the current value after a space, unless the value already occurs in it
  // without regard to case. For example, "a.drv" plus "b.drv" gives "a.drv b.drv".
  if (entry.add && current) {
    if (Upper(*current).find(Upper(value)) != std::string::npos) return;
    written = *current + " " + value;
  }
  if (!common::WriteProfileString(*host, section, key, written)) return;
  // A new key gives a four-field record; an existing one adds a fifth field, the whole written
  // value in add mode or else the old value. A new section gets its own two-field record as well.
  if (!current) {
    context.log->Write(LogRecord("INIFILE", {section, key, value, file}));
  } else {
    context.log->Write(LogRecord("INIFILE", {section, key, value, file, entry.add ? written : *current}));
  }
  if (!had_section) context.log->Write(LogRecord("INIFILE", {section, file}));
}

bool PositionMatches(std::string_view position, std::string_view line) {
  // A trailing "*" asks for a prefix match, so "[boot*" matches "[boot]".
  if (!position.empty() && position.back() == '*') return StartsWithNoCase(line, position.substr(0, position.size() - 1));
  return EqualNoCase(line, position);
}

void AddTextEdit(EditContext& context, const AddTextEntry& entry) {
  const Variables& vars = *context.vars;
  std::string text = FullReplace(vars, entry.text);
  std::string file = FullReplace(vars, entry.file);
  std::string position = FullReplace(vars, entry.position);
  // Text files resolve under the destination, not the Windows folder.
  std::string path = Under(context.destination, file);
  auto host = HostPath(*context.root, path);
  if (!host) return;
  bool created = false;
  TextLines lines;
  if (Exists(*host)) {
    auto bytes = common::ReadWholeFile(*host);
    if (!bytes) return;
    lines = TextLines::Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  } else {
    // A missing file is created empty and logged at once, even if no line is added afterwards.
    if (!common::WriteFileAtomic(*host, "")) return;
    created = true;
    context.log->Write(LogRecord("FILE", {path}));
  }
  const long count = static_cast<long>(lines.lines.size());
  // strtol gives 0 for non-numeric text, so a position of "0" or of text is matched against the
  // lines.
  long number = std::strtol(position.c_str(), nullptr, 10);
  long target = count + 1;  // appending
  if (!entry.replace) {
    for (const TextLine& line : lines.lines) {
      if (EqualNoCase(line.text, text)) return;  // the line is there already
    }
  }
  // The first matching line is replaced, or the text is inserted after it. With no match the text
  // is appended.
  if (number == 0 && !position.empty()) {
    for (long i = 0; i < count; ++i) {
      if (PositionMatches(position, lines.lines[static_cast<size_t>(i)].text)) {
        target = entry.replace ? i + 1 : i + 2;
        break;
      }
    }
  } else if (number > 0) {
    target = std::min(number, count + 1);
  } else if (number < 0) {
    target = std::max(1L, entry.replace ? count + number + 1 : count + number + 2);
  }
  if (target > count + 1) target = count + 1;
  std::string old_line, new_line = text;
  if (target <= count) {
    auto at = lines.lines.begin() + (target - 1);
    if (entry.replace) {
      old_line = at->text;
      // A trailing "*" in the text keeps the old line after the text before it: "REM *" on "echo
      // x" gives "REM echo x".
      if (!text.empty() && text.back() == '*') new_line = text.substr(0, text.size() - 1) + at->text;
      at->text = new_line;
    } else {
      lines.lines.insert(at, TextLine{text, lines.newline});
    }
  } else {
    // A replace past the end changes an existing file in no way; a file just created gets the text
    // appended.
    if (entry.replace && !created) return;
    lines.Append(text);
  }
  if (!common::WriteFileAtomic(*host, lines.Serialize())) return;
  // Logged only after a successful write; old_line stays empty for an insert.
  context.log->Write(LogRecord("ADDTEXT", {old_line}) + ", " + file + ", \"" + new_line + "\"");
}

// "*" with no "." after it takes the new base name and the match's extension; "*.EXT" the
// match's base name with the new extension; "*.*" keeps the match's whole name.
std::string WildcardRenameTarget(std::string_view new_pattern, std::string_view match) {
  // Worked examples with match "OLD.TXT": "NEW*" gives "NEW.TXT", "*.BAK" gives "OLD.BAK", and a
  // pattern without "*" gives that same name to every match. A match without a dot has an empty
  // extension.
  size_t dot = match.rfind('.');
  std::string base(match.substr(0, dot == std::string_view::npos ? match.size() : dot));
  std::string extension(dot == std::string_view::npos ? std::string_view() : match.substr(dot));
  size_t star = new_pattern.find('*');
  if (star == std::string_view::npos) return std::string(new_pattern);
  std::string_view after = new_pattern.substr(star + 1);
  if (after == ".*") return std::string(match);
  if (!after.empty() && after[0] == '.') return base + std::string(after);
  return std::string(new_pattern.substr(0, star)) + extension;
}

void RenameEdit(EditContext& context, const RenameEntry& entry) {
  const Variables& vars = *context.vars;
  std::string old_name = Under(context.destination, FullReplace(vars, entry.old_name));
  std::string new_name = Under(context.destination, FullReplace(vars, entry.new_name));
  auto [new_folder, new_file] = SplitLast(new_name);
  // The new folder is created first, and failing that the entry is skipped.
  if (!new_folder.empty() && !CreateDirectories(*context.root, new_folder)) return;
  auto [old_folder, old_file] = SplitLast(old_name);
  auto old_folder_host = HostPath(*context.root, old_folder.empty() ? context.destination : old_folder);
  auto new_folder_host = HostPath(*context.root, new_folder.empty() ? context.destination : new_folder);
  if (!old_folder_host || !new_folder_host) return;
  std::error_code ec;
  // Only "*" selects the wildcard path; any other name is renamed as a single file.
  if (old_file.find('*') == std::string::npos) {
    auto from = HostPath(*context.root, old_name);
    auto to = HostPath(*context.root, new_name);
    // Only a regular file is renamed. An existing target is removed first, and the pair is logged,
    // new name first, only when the rename succeeds.
    if (!from || !to || !fs::is_regular_file(fs::symlink_status(*from, ec))) return;
    fs::remove(*to, ec);
    fs::rename(*from, *to, ec);
    if (!ec) context.log->Write("RENAME: " + new_name + ", " + old_name);
    return;
  }
  for (const std::string& match : MatchEntries(*old_folder_host, old_file, false)) {
    std::string target = WildcardRenameTarget(new_file, match);
    // Targets holding a separator or naming "." or ".." are skipped, so a match cannot leave the
    // new folder.
    if (target.empty() || target.find_first_of("\\/") != std::string::npos || target == "." || target == "..") continue;
    fs::remove(*new_folder_host / target, ec);
    fs::rename(*old_folder_host / match, *new_folder_host / target, ec);
    if (!ec) context.log->Write("RENAME: " + JoinWin(new_folder, target) + ", " + JoinWin(old_folder, match));
  }
}

void RemoveFile(const fs::path& file) {
  std::error_code ec;
  // fs::remove also gives false when the file does not exist; the retry then changes nothing, and
  // its result is not checked.
  if (fs::remove(file, ec)) return;
  // A read-only file is made writable first, as its attributes are reset on Windows.
  ApplyAttributes(file, 0);
  fs::remove(file, ec);
}

void DeleteEdit(EditContext& context, const std::string& name) {
  std::string path = Under(context.destination, FullReplace(*context.vars, name));
  auto [folder, file] = SplitLast(path);
  auto folder_host = HostPath(*context.root, folder.empty() ? context.destination : folder);
  // Wildcards in the name delete every match; an empty file part deletes nothing.
  if (!folder_host || file.empty()) return;
  for (const std::string& match : MatchEntries(*folder_host, file, false)) RemoveFile(*folder_host / match);
}

}  // namespace

void RunIniFileEdits(EditContext& context) {
  // Entries run in plan order. An entry that fails is passed over in silence and the rest still
  // run.
  for (const IniFileEntry& entry : context.plan->ini_files) IniFileEdit(context, entry);
}

void RunAddTextEdits(EditContext& context) {
  for (const AddTextEntry& entry : context.plan->add_texts) AddTextEdit(context, entry);
}

void RunRenames(EditContext& context) {
  for (const RenameEntry& entry : context.plan->renames) RenameEdit(context, entry);
}

void RunDeletes(EditContext& context) {
  for (const std::string& name : context.plan->deletes) DeleteEdit(context, name);
}

}  // namespace setup
