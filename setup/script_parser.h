// Reading an install script into the install plan: lines, keywords, sections, IF/ELSE/ENDIF with
// deferred blocks, and the second pass over those blocks once the dialogs have been answered.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "setup/conditions.h"
#include "setup/front_end.h"
#include "setup/install_plan.h"
#include "setup/line_cursor.h"

namespace setup {

// Splits script bytes into numbered lines: newlines end lines, carriage returns are dropped, and a
// line longer than 998 characters is cut into pieces of that length.
std::vector<std::pair<int, std::string>> SplitScriptLines(std::string_view bytes);
constexpr size_t kMaxScriptLine = 998;

struct SyntaxError {
  int line = 0;
  std::string text;
};

struct ParseOutcome {
  bool stopped = false;  // a syntax error, or an exit message was shown
  std::optional<SyntaxError> error;
};

class ScriptParser {
 public:
  ScriptParser(InstallPlan& plan, ConditionWorld& world, FrontEnd& ui)
      : plan_(plan), world_(world), ui_(ui) {}

  // The first pass over the whole script. A syntax error is shown in a warning box captioned
  // "Syntax error, line:N" and stops the parse.
  ParseOutcome Parse(const std::vector<std::pair<int, std::string>>& lines);
  // The second pass over one deferred block, after the dialogs.
  ParseOutcome SecondPass(const DeferredBlock& block);

 private:
  using Lines = std::vector<std::pair<int, std::string>>;
  enum class Step { Next, Error, Stop };

  ParseOutcome Run(const Lines& lines, bool second_pass);
  Step Line(const Lines& lines, size_t& index);
  Step IfLine(const Lines& lines, size_t& index, LineCursor& cursor);
  Step Keyword(const std::string& keyword, LineCursor& cursor, const Lines& lines, size_t& index);
  bool SkippedInSecondPass(const std::string& keyword) const;
  bool RefusedInSecondPass(const std::string& keyword) const;
  ParseOutcome Fail(int line, const std::string& text);

  // Sections: the lines after the opening line up to the closing keyword.
  std::optional<std::vector<std::string>> SectionLines(const Lines& lines, size_t& index,
                                                       std::string_view closing);
  bool ScreenSection(LineCursor& cursor, const Lines& lines, size_t& index, Screen& screen,
                     std::string_view closing);
  bool GroupSection(LineCursor& cursor, const Lines& lines, size_t& index);
  bool PopSection(LineCursor& cursor, const Lines& lines, size_t& index);
  bool RegistrySection(const Lines& lines, size_t& index);
  Step ExitMessage(const Lines& lines, size_t& index);

  // Keywords with arguments.
  bool Title(LineCursor& cursor);
  bool ColourArgument(LineCursor& cursor, Colour& colour);
  bool ScreenGraphic(LineCursor& cursor);
  bool Directory(LineCursor& cursor, DirectorySpec& spec);
  bool Ask(LineCursor& cursor, int number);
  bool File(LineCursor& cursor);
  bool InsertDisk(LineCursor& cursor);
  bool MinDiskSpace(LineCursor& cursor);
  bool Autoexec(LineCursor& cursor);
  bool Config(LineCursor& cursor);
  bool IniFile(LineCursor& cursor);
  bool AddText(LineCursor& cursor);
  bool WinItem(LineCursor& cursor);
  bool Prompt(LineCursor& cursor, int prompt_index);

  InstallPlan& plan_;
  ConditionWorld& world_;
  FrontEnd& ui_;
  bool second_pass_ = false;
  bool stop_after_endif_ = false;
  // The IF state: one level only.
  bool in_if_ = false, skipping_ = false, else_allowed_ = false;
};

// The keyword-table lookups shared by the reader and its tests.
std::optional<int> PromptIndex(std::string_view keyword);
std::string_view PromptBuiltIn(int prompt_index);
size_t PromptLimit(int prompt_index);
bool IsIgnoredKeyword(std::string_view keyword);
// A size: a number with an optional K (x 1000) or M (x 1000000); nullopt when not a number.
std::optional<uint64_t> ParseSize(std::string_view text);
// DEFAULTDIR normalisation.
std::string NormaliseDirectory(std::string_view name);

}  // namespace setup
