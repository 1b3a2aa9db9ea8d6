// The conditions of IF lines.
#include "setup/conditions.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/atomic_file.h"
#include "setup/registry.h"
#include "setup/version_info.h"
#include "setup/win_files.h"

namespace setup {

namespace fs = std::filesystem;

namespace {

CondResult FromBool(bool value) { return value ? CondResult::True : CondResult::False; }

// strtod reads the leading number and ignores the rest, so "3.95a" gives 3.95 and text with no
// number gives 0.
double ToNumber(std::string_view text) { return std::strtod(std::string(text).c_str(), nullptr); }

int NumberOrder(double left, double right) { return left < right ? -1 : (left > right ? 1 : 0); }

// "winver >= 3.95" or "winver = range 3.1 3.95".
CondResult VersionCondition(LineCursor& cursor, const std::string& version) {
  auto op = ReadOperator(cursor);
  if (!op) return CondResult::Error;
  std::string value = cursor.Name();
  double have = ToNumber(version);
  // "range" is special only after '='; with any other operator the word is read as the number 0.
  if (*op == Op::Equal && EqualNoCase(value, "range")) {
    std::string low = cursor.Word();
    std::string high = cursor.Word();
    if (low.empty() || high.empty()) return CondResult::Error;
    return FromBool(ToNumber(low) <= have && have <= ToNumber(high));
  }
  if (value.empty()) return CondResult::Error;
  return FromBool(CompareWith(*op, NumberOrder(have, ToNumber(value))));
}

CondResult MemoryCondition(LineCursor& cursor, const MachineFacts& facts) {
  auto op = ReadOperator(cursor);
  std::string value = cursor.Word();
  if (!op || value.empty()) return CondResult::Error;
  // The stated value is in kilobytes; for example, "memory >= 4096" requires 4194304 bytes.
  double wanted = ToNumber(value) * 1024.0;
  return FromBool(CompareWith(*op, NumberOrder(static_cast<double>(facts.memory_bytes), wanted)));
}

// The video family: only the operator's first character counts, "<" at most and ">" at least.
CondResult VideoCondition(LineCursor& cursor, const MachineFacts& facts, int forced_count) {
  cursor.SkipSeparators();
  char direction = cursor.Peek();
  if (direction != '<' && direction != '>') return CondResult::Error;
  while (cursor.Peek() == '<' || cursor.Peek() == '>' || cursor.Peek() == '=') cursor.Advance();
  std::vector<double> numbers;
  while (!cursor.AtEnd()) {
    std::string word = cursor.Word();
    if (word.empty()) break;
    numbers.push_back(ToNumber(word));
  }
  // videocolor needs exactly one number and videoresolution exactly two; plain video accepts one
  // to three.
  if (forced_count != 0 && static_cast<int>(numbers.size()) != forced_count) return CondResult::Error;
  bool at_most = direction == '<';
  auto colours = static_cast<double>(facts.display_colours);
  double width = facts.display_width, height = facts.display_height;
  switch (numbers.size()) {
    case 1:
      return FromBool(at_most ? colours <= numbers[0] : colours >= numbers[0]);
    case 2:
      // With two numbers (width, height), "at most" tests width strictly and height inclusively. A
      // 640x480 display passes "< 800 600" but fails "< 640 480".
      return FromBool(at_most ? (height <= numbers[1] && width < numbers[0])
                              : (height >= numbers[1] && width >= numbers[0]));
    case 3:
      // Three numbers are read as colours, width, height.
      return FromBool(at_most
                          ? (colours <= numbers[0] && height < numbers[2] && width < numbers[1])
                          : (colours >= numbers[0] && height >= numbers[2] && width >= numbers[1]));
    default:
      return CondResult::Error;
  }
}

// A path ending in a separator tests for a directory. Otherwise the last part is matched against
// the entries of its folder, or of "." when no folder is given.
CondResult IsFileCondition(LineCursor& cursor, ConditionWorld& world) {
  std::string path = LeadingReplace(*world.vars, cursor.Name());
  if (path.empty()) return CondResult::Error;
  if (path.back() == '\\' || path.back() == '/') {
    auto host = HostPath(*world.root, path);
    std::error_code ec;
    return FromBool(host && fs::is_directory(*host, ec));
  }
  auto [folder, name] = SplitLast(path);
  if (name.empty()) return CondResult::False;
  auto host = HostPath(*world.root, folder.empty() ? std::string(".") : folder);
  if (!host) return CondResult::False;
  return FromBool(!MatchEntries(*host, name, false).empty());
}

// Splits on LF and drops one trailing CR from each line. A final newline adds no empty line, and
// empty input gives no lines.
std::vector<std::string> SplitTextLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// "search "text" file ["comment"] [Begin="marker"] [End="marker"]".
CondResult SearchCondition(LineCursor& cursor, ConditionWorld& world) {
  auto text = cursor.Quoted();
  std::string file = LeadingReplace(*world.vars, cursor.Name());
  if (!text || file.empty()) return CondResult::Error;
  std::string comment = cursor.QuotedOrEmpty();
  std::string begin, end;
  // Options after the comment take the form Word = "value"; an unknown option or an unquoted value
  // is an error.
  while (!cursor.AtEnd()) {
    std::string option = cursor.Word();
    cursor.Equals();
    auto value = cursor.Quoted();
    if (!value) return CondResult::Error;
    if (EqualNoCase(option, "Begin")) {
      begin = *value;
    } else if (EqualNoCase(option, "End")) {
      end = *value;
    } else {
      return CondResult::Error;
    }
  }
  // Only the search text is matched without regard to case. Begin and End markers are matched as
  // exact substrings, and the comment as a case-insensitive line prefix.
  std::string wanted = Upper(FullReplace(*world.vars, *text));
  auto bytes = world.read_file(file);
  if (!bytes) return CondResult::False;
  bool begin_seen = begin.empty();
  auto lines = SplitTextLines(*bytes);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Comment lines are skipped before the markers are checked, so a marker inside a comment line
    // does not count.
    if (!comment.empty() && StartsWithNoCase(line, comment)) continue;
    if (!begin_seen) {
      // The line holding the Begin marker is not itself searched.
      if (line.find(begin) != std::string::npos) begin_seen = true;
      continue;
    }
    // Reaching the End marker before a hit gives False; the End line is not searched.
    if (!end.empty() && line.find(end) != std::string::npos) return CondResult::False;
    size_t hit = Upper(line).find(wanted);
    if (hit == std::string::npos) continue;
    // search_line is 1-based. Left and right hold the line's text before and after the hit, for
    // example "DEVICE=" and ".SYS" for "himem" in "DEVICE=HIMEM.SYS".
    world.vars->search_line = std::to_string(i + 1);
    world.vars->left = line.substr(0, hit);
    world.vars->right = line.substr(hit + wanted.size());
    return CondResult::True;
  }
  return CondResult::False;
}

// Depth first from a folder; symbolic links are never followed, so the walk ends.
std::optional<std::string> FindInTree(const fs::path& host, const std::string& win_dir,
                                      const std::string& name) {
  if (!MatchEntries(host, name, false).empty()) return win_dir;
  for (const std::string& sub : MatchEntries(host, "*", true)) {
    std::error_code ec;
    // symlink_status reports the link itself, so a link to a folder is not treated as a folder.
    if (!fs::is_directory(fs::symlink_status(host / sub, ec))) continue;
    auto found = FindInTree(host / sub, JoinWin(win_dir, sub), name);
    if (found) return found;
  }
  return std::nullopt;
}

CondResult LocateCondition(LineCursor& cursor, ConditionWorld& world) {
  std::string name = cursor.Name();
  std::string drive = LeadingReplace(*world.vars, cursor.Word());
  if (name.empty()) return CondResult::Error;
  // A single letter searches only that drive, whatever its type and even if it is the source
  // drive. "local" searches fixed drives only, "network" remote drives only, and an empty word
  // both; these three skip the source drive.
  bool fixed = true, remote = true;
  char only = 0;
  if (drive.size() == 1 && IsLetter(drive[0])) {
    only = Upper(drive)[0];
  } else if (EqualNoCase(drive, "local")) {
    remote = false;
  } else if (EqualNoCase(drive, "network")) {
    fixed = false;
  } else if (!drive.empty()) {
    return CondResult::Error;
  }
  if (world.ui) world.ui->ShowBusy(world.locate_prompt);
  // Drives are tried from A to Z and the first hit wins, setting LocateDir (for example "C:\APPS")
  // and LocateDrive.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const common::DriveMapping* mapping = world.root->Drive(letter);
    if (mapping == nullptr) continue;
    if (only != 0) {
      if (letter != only) continue;
    } else {
      bool wanted_type = (fixed && mapping->type == common::DriveType::Fixed) ||
                         (remote && mapping->type == common::DriveType::Remote);
      if (!wanted_type || letter == world.source_drive) continue;
    }
    std::string drive_root = std::string(1, letter) + ":\\";
    auto found = FindInTree(mapping->host, drive_root, name);
    if (found) {
      (*world.vars)[Var::LocateDir] = *found;
      (*world.vars)[Var::LocateDrive] = std::string(1, letter);
      return CondResult::True;
    }
  }
  return CondResult::False;
}

// The condition's first word, with leading variables replaced, is compared case-insensitively with
// the following name, which is not replaced.
CondResult TextCondition(LineCursor& cursor, ConditionWorld& world, const std::string& word) {
  std::string left = LeadingReplace(*world.vars, word);
  auto op = ReadOperator(cursor);
  if (!op) return CondResult::Error;
  std::string right = cursor.Name();
  return FromBool(CompareWith(*op, CompareNoCase(left, right)));
}

bool IsAnswerWord(std::string_view word) {
  // For example "$ask3"; the digit's range is checked in AnswerCondition.
  return word.size() >= 5 && StartsWithNoCase(word, "$ask") && IsDigit(word[4]);
}

CondResult GroupCondition(LineCursor& cursor, ConditionWorld& world) {
  auto op = ReadOperator(cursor);
  if (!op || *op != Op::Equal) return CondResult::Error;
  bool any = false;
  int count = 0;
  // Accepts up to 100 numbers of one or two digits after '='. The result is true when any of them
  // is chosen, and false when the list is empty.
  while (!cursor.AtEnd()) {
    std::string word = cursor.Word();
    if (word.empty() || word.size() > 2 || !IsDigit(word[0]) ||
        (word.size() == 2 && !IsDigit(word[1])) || ++count > 100) {
      return CondResult::Error;
    }
    int number = std::atoi(word.c_str());
    if (world.chosen[static_cast<size_t>(number)]) any = true;
  }
  return FromBool(any);
}

CondResult AnswerCondition(LineCursor& cursor, ConditionWorld& world, const std::string& word) {
  int digit = word[4] - '0';
  // $ask1 to $ask5 map in order onto Ask1 to Ask5.
  if (digit < 1 || digit > 5) return CondResult::Error;
  const std::string& answer = (*world.vars)[static_cast<Var>(static_cast<int>(Var::Ask1) + digit - 1)];
  auto op = ReadOperator(cursor);
  if (!op) return CondResult::Error;
  if (auto text = cursor.Quoted()) {
    std::string wanted = SearchResultReplace(*world.vars, *text);
    // A quoted '=' or '<>' compares exactly, case included; the other operators use
    // case-insensitive order. Without quotes, only "range low high" is accepted, compared as
    // numbers with inclusive bounds.
    if (*op == Op::Equal) return FromBool(answer == wanted);
    if (*op == Op::Different) return FromBool(answer != wanted);
    return FromBool(CompareWith(*op, CompareNoCase(answer, wanted)));
  }
  if (!EqualNoCase(cursor.Word(), "range")) return CondResult::Error;
  std::string low = cursor.Word();
  std::string high = cursor.Word();
  if (low.empty() || high.empty()) return CondResult::Error;
  double value = ToNumber(answer);
  return FromBool(ToNumber(low) <= value && value <= ToNumber(high));
}

// The FileVersion of the library registered for a component class: the default value of
// HKEY_CLASSES_ROOT\CLSID\{id}\InprocServer(32) names it; a name without a folder is looked for
// in the system directory. "0.0.0.0" when the class is not registered or the library has no version.
std::string RegisteredComponentVersion(const ConditionWorld& world, std::string class_id, bool bits32) {
  constexpr const char* kNone = "0.0.0.0";
  // Braces are added where missing, so "123" becomes "{123}".
  if (class_id.empty() || class_id.front() != '{') class_id.insert(class_id.begin(), '{');
  if (class_id.back() != '}') class_id += '}';
  auto loaded = LoadRegistry(*world.root);
  const auto* registry = std::get_if<Registry>(&loaded);
  if (registry == nullptr) return kNone;
  const RegistryValue* server = registry->FindValue(
      kClassesRoot, "CLSID\\" + class_id + "\\InprocServer" + (bits32 ? "32" : ""), "");
  if (server == nullptr || (server->type != kRegSz && server->type != kRegExpandSz)) return kNone;
  // The library name ends at the first NUL byte of the value data.
  std::string library(server->data.begin(), std::find(server->data.begin(), server->data.end(), 0));
  auto host = HostPath(*world.root, library, world.root->SystemDirectory() + "\\");
  auto bytes = host ? common::ReadWholeFile(*host, uint64_t{64} << 20) : std::nullopt;
  auto version = bytes ? FileVersionString(*bytes) : std::nullopt;
  return version.value_or(kNone);
}

}  // namespace

// "==" is read as "=" and "<>" as Different. "=<", "=>", "><", ">>" and "<<" are refused. The
// first character is consumed even when it starts no operator.
std::optional<Op> ReadOperator(LineCursor& cursor) {
  cursor.SkipSeparators();
  char first = cursor.Peek();
  cursor.Advance();
  char second = cursor.Peek();
  auto take = [&](Op op) {
    cursor.Advance();
    return op;
  };
  switch (first) {
    case '=':
      if (second == '=') return take(Op::Equal);
      if (second == '<' || second == '>') return std::nullopt;
      return Op::Equal;
    case '>':
      if (second == '=') return take(Op::GreaterEqual);
      if (second == '<' || second == '>') return std::nullopt;
      return Op::Greater;
    case '<':
      if (second == '=') return take(Op::LessEqual);
      if (second == '>') return take(Op::Different);
      if (second == '<') return std::nullopt;
      return Op::Less;
    default:
      return std::nullopt;
  }
}

// order is the sign of comparing the left value with the right, as NumberOrder gives.
bool CompareWith(Op op, int order) {
  switch (op) {
    case Op::Equal: return order == 0;
    case Op::Greater: return order > 0;
    case Op::Less: return order < 0;
    case Op::GreaterEqual: return order >= 0;
    case Op::LessEqual: return order <= 0;
    case Op::Different: return order != 0;
  }
  return false;
}

CondResult EvaluateCondition(LineCursor& cursor, ConditionWorld& world) {
  std::string word = cursor.Word();
  // These conditions are only reported as deferred. EvaluateDeferredCondition reads the keyword
  // again, so it must be given a cursor set back to the start of the condition.
  if (EqualNoCase(word, "group") || IsAnswerWord(word)) return CondResult::Deferred;
  if (EqualNoCase(word, "isfile")) return IsFileCondition(cursor, world);
  if (EqualNoCase(word, "ocxfilever")) {
    auto class_id = cursor.Quoted();
    std::string bits = cursor.Word();
    auto op = ReadOperator(cursor);
    auto version = cursor.Quoted();
    // Expects "class id", 16 or 32, an operator and "version". Versions are compared as text with
    // CompareNoCase, not as numbers.
    if (!class_id || (bits != "16" && bits != "32") || !op || !version) return CondResult::Error;
    return FromBool(CompareWith(*op, CompareNoCase(RegisteredComponentVersion(world, *class_id, bits == "32"), *version)));
  }
  if (EqualNoCase(word, "search")) return SearchCondition(cursor, world);
  if (EqualNoCase(word, "locate")) return LocateCondition(cursor, world);
  if (EqualNoCase(word, "videocolor")) return VideoCondition(cursor, world.facts, 1);
  if (EqualNoCase(word, "videoresolution")) return VideoCondition(cursor, world.facts, 2);
  if (EqualNoCase(word, "video")) return VideoCondition(cursor, world.facts, 0);
  if (EqualNoCase(word, "memory")) return MemoryCondition(cursor, world.facts);
  if (EqualNoCase(word, "winver")) return VersionCondition(cursor, world.facts.windows_version);
  if (EqualNoCase(word, "dosver")) return VersionCondition(cursor, world.facts.dos_version);
  // Any other word is taken as a text comparison.
  return TextCondition(cursor, world, word);
}

CondResult EvaluateDeferredCondition(LineCursor& cursor, ConditionWorld& world) {
  std::string word = cursor.Word();
  if (EqualNoCase(word, "group")) return GroupCondition(cursor, world);
  if (IsAnswerWord(word)) return AnswerCondition(cursor, world, word);
  return CondResult::Error;
}

}  // namespace setup
