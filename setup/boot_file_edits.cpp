// Edits of the boot files: PATH, SHARE and added lines in AUTOEXEC.BAT; FILES, BUFFERS and added
// lines in CONFIG.SYS. The text edits are pure functions; the Run functions ask, back up and write.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "common/atomic_file.h"
#include "setup/system_edits.h"
#include "setup/text_lines.h"
#include "setup/win_files.h"

namespace setup {

namespace {

// Returns the first index at or after at whose character is not in blanks, or text.size() when
// there is none.
size_t SkipBlanks(std::string_view text, size_t at, std::string_view blanks = " \t") {
  while (at < text.size() && blanks.find(text[at]) != std::string_view::npos) ++at;
  return at;
}

// Finds the first occurrence of the option without regard to case and reads the leading digits
// after it with atoi. Gives 0 when the option is absent or no digits follow; for example "SHARE
// /f:4096" with "/F:" gives 4096.
int NumberAfter(std::string_view text, std::string_view option) {
  size_t at = FindNoCase(text, option);
  if (at == std::string_view::npos) return 0;
  return std::atoi(std::string(text.substr(at + option.size())).c_str());
}

// Where the value of a PATH line begins: "PATH=...", "PATH ...", "SET PATH=...".
std::optional<size_t> PathValueStart(std::string_view text) {
  // Leading blanks and '=' characters are skipped before the command word.
  size_t at = SkipBlanks(text, 0, " \t=");
  if (StartsWithNoCase(text.substr(at), "SET")) {
    size_t name = SkipBlanks(text, at + 3);
    // SET must be followed by at least one blank and then PATH=, so "SETPATH=" is refused. The
    // returned index points just after the '='.
    if (name > at + 3 && StartsWithNoCase(text.substr(name), "PATH=")) return name + 5;
    return std::nullopt;
  }
  if (!StartsWithNoCase(text.substr(at), "PATH")) return std::nullopt;
  at = SkipBlanks(text, at + 4);
  if (at < text.size() && text[at] == '=') ++at;
  // For example, "PATH = C:\DOS" gives 7, the index of 'C'.
  return SkipBlanks(text, at);
}

// The end of the word SHARE in a line whose command is the SHARE program, as "SHARE /F:4096" or
// "C:\DOS\SHARE.EXE /L:40". Other lines that merely mention SHARE are not touched.
std::optional<size_t> ShareCommandEnd(std::string_view text) {
  if (StartsWithNoCase(text, "rem ")) return std::nullopt;
  // A leading '@' is skipped along with blanks.
  size_t start = SkipBlanks(text, 0, " \t@");
  size_t end = start;
  while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '/') ++end;
  std::string_view command = text.substr(start, end - start);
  // The folder or drive part of the command is skipped. For "C:\DOS\SHARE.EXE /L:40" base is 7 and
  // the result is 12, so the kept prefix "C:\DOS\SHARE" drops the extension and the old options.
  size_t base = command.find_last_of("\\:");
  base = base == std::string_view::npos ? 0 : base + 1;
  std::string name = Upper(command.substr(base));
  if (name != "SHARE" && name != "SHARE.EXE" && name != "SHARE.COM") return std::nullopt;
  return start + base + 5;
}

// A zero count leaves its option out, so ShareOptions(0, 0) is empty.
std::string ShareOptions(int files, int locks) {
  std::string out;
  if (files != 0) out += " /F:" + std::to_string(files);
  if (locks != 0) out += " /L:" + std::to_string(locks);
  return out;
}

// True when the upper-cased line holds the directory followed by ";" or a blank (its end counts).
bool PathHolds(std::string_view line, std::string_view directory) {
  std::string upper = Upper(line);
  std::string wanted = Upper(directory);
  // Tries every occurrence until one is followed by the end, ';' or a blank. For example, "C:\APP"
  // in "PATH=C:\APPS;C:\APP": the first hit is followed by 'S', the second by the end, so the
  // result is true.
  for (size_t at = upper.find(wanted); at != std::string::npos; at = upper.find(wanted, at + 1)) {
    size_t after = at + wanted.size();
    if (after == upper.size() || upper[after] == ';' || upper[after] == ' ' || upper[after] == '\t') return true;
  }
  return false;
}

}  // namespace

BootEdit EditAutoexecText(std::string_view bytes, const AutoexecRecord& record, const Variables& vars,
                          std::string_view destination, std::string_view boot_config) {
  TextLines file = TextLines::Parse(bytes);
  std::vector<std::string> add_lines, paths;
  for (const std::string& line : record.add_lines) add_lines.push_back(FullReplace(vars, line));
  for (const std::string& path : record.add_paths) {
    // An empty path in the record stands for the destination folder.
    paths.push_back(path.empty() ? std::string(destination) : FullReplace(vars, path));
  }
  std::vector<bool> present(add_lines.size(), false);
  bool share_needed = record.share;
  bool path_seen = false;
  // With a boot configuration named, PATH edits apply only after a ":label" line that starts with
  // that name (any case); any other label line closes the block again. SHARE and added lines are
  // handled everywhere.
  bool in_block = boot_config.empty();
  BootEdit edit;
  for (TextLine& line : file.lines) {
    std::string old = line.text;
    if (!boot_config.empty() && !line.text.empty() && line.text[0] == ':') {
      in_block = StartsWithNoCase(std::string_view(line.text).substr(1), boot_config);
    }
    if (share_needed) {
      if (auto cut = ShareCommandEnd(line.text)) {
        int files = NumberAfter(line.text, "/F:"), locks = NumberAfter(line.text, "/L:");
        // Only the first SHARE command line is considered. Each count is raised to the larger of
        // the present and required values. A line that already meets both counts is left alone,
        // but still counts as found, so no new SHARE line is added.
        if (files < record.share_files || locks < record.share_locks) {
          line.text = line.text.substr(0, *cut) +
                      ShareOptions(std::max(files, record.share_files), std::max(locks, record.share_locks));
          if (line.ending.empty()) line.ending = file.newline;
        }
        share_needed = false;
      }
    }
    // Only the first PATH line in the block is edited. Each missing directory is inserted at the
    // same spot, so with paths A and B the value starts "B;A;".
    if (!path_seen && in_block) {
      if (auto value = PathValueStart(line.text)) {
        path_seen = true;
        for (const std::string& directory : paths) {
          if (!PathHolds(line.text, directory)) line.text.insert(*value, directory + ";");
        }
      }
    }
    for (size_t i = 0; i < add_lines.size(); ++i) {
      // A line to add counts as present when any line already contains it as a case-sensitive
      // substring, checked after this line's own edits.
      if (line.text.find(add_lines[i]) != std::string::npos) present[i] = true;
    }
    // Each changed line is kept as an (old, new) pair, and each added line as ("", new);
    // ApplyBootEdit logs these pairs.
    if (line.text != old) edit.changes.emplace_back(old, line.text);
  }
  std::vector<std::string> added;
  if (!path_seen && !paths.empty()) {
    std::string path_line = "PATH=";
    for (const std::string& directory : paths) path_line += directory + ";";
    added.push_back(path_line);
  }
  for (size_t i = 0; i < add_lines.size(); ++i) {
    if (!present[i]) added.push_back(add_lines[i]);
  }
  if (share_needed) added.push_back("SHARE" + ShareOptions(record.share_files, record.share_locks));
  // New lines go in front of the last line, which usually starts Windows.
  size_t insert_at = file.lines.empty() ? 0 : file.lines.size() - 1;
  for (const std::string& text : added) {
    file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(insert_at++), TextLine{text, file.newline});
    edit.changes.emplace_back(std::string(), text);
  }
  edit.bytes = file.Serialize();
  return edit;
}

// Works like the AUTOEXEC edit, but new lines are appended at the end of the file.
BootEdit EditConfigText(std::string_view bytes, const ConfigRecord& record, const Variables& vars) {
  TextLines file = TextLines::Parse(bytes);
  std::vector<std::string> add_lines;
  for (const std::string& line : record.add_lines) add_lines.push_back(FullReplace(vars, line));
  std::vector<bool> present(add_lines.size(), false);
  bool files_seen = false, buffers_seen = false;
  BootEdit edit;
  // "FILES=20" with a minimum of 30 becomes "FILES=30"; the first such line only.
  auto raise = [&](TextLine& line, std::string_view name, bool& seen, int minimum) {
    if (seen || !StartsWithNoCase(line.text, name)) return;
    size_t at = name.size();
    // The name must be followed by a blank, '=' or the end of the line, so "FILESX=40" does not
    // match. The first matching line marks the setting as seen even when it is not raised or the
    // minimum is 0.
    if (at < line.text.size() && line.text[at] != ' ' && line.text[at] != '\t' && line.text[at] != '=') return;
    seen = true;
    at = SkipBlanks(line.text, at, " \t=");
    if (minimum > 0 && std::atoi(line.text.c_str() + at) < minimum) {
      // Everything after the value's start is replaced, so "FILES=20 /X" becomes "FILES=30".
      line.text = line.text.substr(0, at) + std::to_string(minimum);
      if (line.ending.empty()) line.ending = file.newline;
    }
  };
  for (TextLine& line : file.lines) {
    std::string old = line.text;
    raise(line, "FILES", files_seen, record.file_min);
    raise(line, "BUFFERS", buffers_seen, record.buffer_min);
    for (size_t i = 0; i < add_lines.size(); ++i) {
      if (line.text.find(add_lines[i]) != std::string::npos) present[i] = true;
    }
    if (line.text != old) edit.changes.emplace_back(old, line.text);
  }
  auto append = [&](std::string text) {
    edit.changes.emplace_back(std::string(), text);
    file.Append(std::move(text));
  };
  // A missing setting is appended only when its minimum is positive.
  if (!files_seen && record.file_min > 0) append("FILES = " + std::to_string(record.file_min));
  if (!buffers_seen && record.buffer_min > 0) append("BUFFERS = " + std::to_string(record.buffer_min));
  for (size_t i = 0; i < add_lines.size(); ++i) {
    if (!present[i]) append(add_lines[i]);
  }
  edit.bytes = file.Serialize();
  return edit;
}

namespace {

// Asks when the script says so, keeps the old file as the backup, writes the new one, and logs
// the changed lines only once the new file is in place.
void ApplyBootEdit(EditContext& context, const std::string& name, int mode, PromptId prompt,
                   Question question, const char* keyword,
                   BootEdit (*make)(std::string_view, EditContext&)) {
  // For example, boot drive C and "CONFIG" give C:\CONFIG.SYS, with the backup at C:\CONFIG.BAK.
  std::string file = std::string(1, context.boot_drive) + ":\\" + name + ".";
  std::string backup_name = file + "BAK";
  file += (name == "AUTOEXEC") ? "BAT" : "SYS";
  auto host = HostPath(*context.root, file);
  auto backup = HostPath(*context.root, backup_name);
  if (!host || !backup) return;
  auto bytes = common::ReadWholeFile(*host);
  if (!bytes) return;  // a boot file that cannot be read is left as it is
  std::string old(bytes->begin(), bytes->end());
  BootEdit edit = make(old, context);
  // An edit that changes nothing asks no question and writes no backup.
  if (!edit.changed()) return;
  // Mode 2 asks and goes on only on Yes; any other non-zero mode writes without asking.
  if (mode == 2 && context.ui->Ask(question, context.plan->Prompt(prompt)) != Reply::Yes) return;
  // The backup is written first; if that fails, the boot file is left untouched. Nothing is logged
  // unless both writes succeed.
  if (!common::WriteFileAtomic(*backup, old) || !common::WriteFileAtomic(*host, edit.bytes)) return;
  for (const auto& [before, after] : edit.changes) context.log->Write(LogRecord(keyword, {before, after}));
}

BootEdit MakeAutoexec(std::string_view bytes, EditContext& context) {
  return EditAutoexecText(bytes, context.plan->autoexec, *context.vars, context.destination, context.boot_config);
}
BootEdit MakeConfig(std::string_view bytes, EditContext& context) {
  return EditConfigText(bytes, context.plan->config, *context.vars);
}

}  // namespace

void RunAutoexecEdit(EditContext& context) {
  if (context.plan->autoexec.mode == 0) return;
  ApplyBootEdit(context, "AUTOEXEC", context.plan->autoexec.mode, PromptId::Autoexec, Question::Autoexec,
                "AUTOEXEC", MakeAutoexec);
}

void RunConfigEdit(EditContext& context) {
  if (context.plan->config.mode == 0) return;
  ApplyBootEdit(context, "CONFIG", context.plan->config.mode, PromptId::Config, Question::Config, "CONFIG",
                MakeConfig);
}

}  // namespace setup
