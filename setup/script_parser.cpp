// The flow of reading an install script: lines, the IF state, deferred blocks, sections and the
// second pass. The arguments of each keyword are read in script_keywords.cpp.
//
// IF has one level. A condition that can only be known after the dialogs (a group choice or an
// ASK answer) is not evaluated now: the IF line and the lines after it up to and including the
// next ENDIF are kept as a deferred block and read again, with their own line numbers, by
// SecondPass once the answers are in.
#include "setup/script_parser.h"

namespace setup {

namespace {
// A deferred block may hold at most this many lines, counting its IF and ENDIF lines. IfLine
// pushes a line and then checks the size, so a 61st line turns the whole IF into a syntax error.
constexpr size_t kMaxDeferredLines = 60;
}

// Each piece of a long line gets its own number, so the numbers after it shift. For example, a
// 2000-character first line gives pieces of 998, 998 and 4 characters, numbered 1 to 3, and the
// next script line becomes 4. Empty input gives no lines, and a final newline adds no empty line.
std::vector<std::pair<int, std::string>> SplitScriptLines(std::string_view bytes) {
  std::vector<std::pair<int, std::string>> lines;
  int number = 0;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string text;
    for (char c : bytes.substr(start, end - start)) {
      if (c != '\r') text.push_back(c);
    }
    // The do-while still emits one entry for an empty line, so blank lines keep their place in the
    // numbering.
    do {
      lines.emplace_back(++number, text.substr(0, kMaxScriptLine));
      text.erase(0, kMaxScriptLine);
    } while (!text.empty());
    start = end + 1;
  }
  return lines;
}

ParseOutcome ScriptParser::Parse(const Lines& lines) { return Run(lines, false); }

// The block's lines keep the numbers they had in the script, so errors here point at the real
// script line.
ParseOutcome ScriptParser::SecondPass(const DeferredBlock& block) {
  return Run(block.lines, true);
}

ParseOutcome ScriptParser::Fail(int line, const std::string& text) {
  ui_.Message("Syntax error, line:" + std::to_string(line), text, BoxIcon::Warning);
  return ParseOutcome{true, SyntaxError{line, text}};
}

// The IF state is reset for each run, so a deferred block starts outside any IF, as its first line
// is the IF itself.
ParseOutcome ScriptParser::Run(const Lines& lines, bool second_pass) {
  second_pass_ = second_pass;
  stop_after_endif_ = false;
  in_if_ = skipping_ = else_allowed_ = false;
  for (size_t index = 0; index < lines.size(); ++index) {
    // Line may move index past a section or a deferred block, so the starting position is kept to
    // report an error against the line that began this step.
    size_t at = index;
    switch (Line(lines, index)) {
      case Step::Error:
        return Fail(lines[at].first, lines[at].second);
      case Step::Stop:
        return ParseOutcome{true, std::nullopt};
      case Step::Next:
        break;
    }
    // Only set in the second pass: the run ends at the block's ENDIF without error and without
    // stopping the install.
    if (stop_after_endif_) return ParseOutcome{};
  }
  // An IF still open when the lines run out is reported against the last line.
  if (in_if_ && !lines.empty()) return Fail(lines.back().first, lines.back().second);
  return ParseOutcome{};
}

ScriptParser::Step ScriptParser::Line(const Lines& lines, size_t& index) {
  LineCursor cursor(lines[index].second, world_.vars);
  std::string keyword = cursor.Keyword();
  // IF, ELSE and ENDIF are checked before skipping, so an IF inside a skipped branch still fails
  // on the no-nesting rule. A second ELSE fails because else_allowed_ is cleared by the first.
  if (EqualNoCase(keyword, "IF")) return IfLine(lines, index, cursor);
  if (EqualNoCase(keyword, "ELSE")) {
    if (!in_if_ || !else_allowed_) return Step::Error;
    skipping_ = !skipping_;
    else_allowed_ = false;
    return Step::Next;
  }
  if (EqualNoCase(keyword, "ENDIF")) {
    if (!in_if_) return Step::Error;
    in_if_ = skipping_ = else_allowed_ = false;
    if (second_pass_) stop_after_endif_ = true;
    return Step::Next;
  }
  if (skipping_) {
    // A skipped exit message is passed over whole, so that its text lines are not read as keywords.
    if (EqualNoCase(keyword, "EXITMESSAGE")) return SectionLines(lines, index, "EXIT") ? Step::Next : Step::Error;
    return Step::Next;
  }
  // The refused check comes first, so a keyword in both lists would be an error.
  if (second_pass_ && RefusedInSecondPass(keyword)) return Step::Error;
  if (second_pass_ && SkippedInSecondPass(keyword)) return Step::Next;
  return Keyword(keyword, cursor, lines, index);
}

ScriptParser::Step ScriptParser::IfLine(const Lines& lines, size_t& index, LineCursor& cursor) {
  if (in_if_) return Step::Error;  // IFs do not nest
  CondResult result = second_pass_ ? EvaluateDeferredCondition(cursor, world_)
                                   : EvaluateCondition(cursor, world_);
  switch (result) {
    case CondResult::Error:
      return Step::Error;
    case CondResult::True:
    case CondResult::False:
      in_if_ = true;
      else_allowed_ = true;
      skipping_ = result == CondResult::False;
      return Step::Next;
    case CondResult::Deferred:
      break;
  }
  DeferredBlock block;
  // Collection starts at the IF line itself, and the ENDIF search starts on the line after it.
  // Inner lines are read without variables, only to find their keyword, and any ELSE is copied
  // into the block as is.
  for (size_t i = index; i < lines.size(); ++i) {
    block.lines.push_back(lines[i]);
    if (block.lines.size() > kMaxDeferredLines) return Step::Error;
    LineCursor line(lines[i].second, nullptr);
    if (i > index && EqualNoCase(line.Keyword(), "ENDIF")) {
      plan_.deferred.push_back(std::move(block));
      // Index is left on the ENDIF, so Run's loop resumes after the block; in_if_ is not set for a
      // deferred IF.
      index = i;
      return Step::Next;
    }
  }
  return Step::Error;  // no ENDIF before the end of the script
}

// These keywords are passed over silently in the second pass.
bool ScriptParser::SkippedInSecondPass(const std::string& keyword) const {
  for (std::string_view name : {"REM", "TITLE", "DEFAULTDIR", "DIR2", "DIR3", "TITLECOLOR",
                                "SCREENCOLOR", "MINCPUTYPE", "MINDISKSPACE", "SCREENGRAPHIC",
                                "INTROSCREEN"}) {
    if (EqualNoCase(keyword, name)) return true;
  }
  return false;
}

// These keywords in a deferred block are a syntax error.
bool ScriptParser::RefusedInSecondPass(const std::string& keyword) const {
  for (std::string_view name : {"ASK1", "ASK2", "ASK3", "ASK4", "ASK5", "RUNATSTART",
                                "BEGINFIRSTSCREEN", "BEGINGROUP"}) {
    if (EqualNoCase(keyword, name)) return true;
  }
  return false;
}

// The body excludes both the opening and the closing line. Only the first keyword of a line is
// compared, and the lines are returned as raw text. On success index moves to the closing line; on
// failure it is left unchanged.
std::optional<std::vector<std::string>> ScriptParser::SectionLines(const Lines& lines, size_t& index,
                                                                   std::string_view closing) {
  std::vector<std::string> body;
  for (size_t i = index + 1; i < lines.size(); ++i) {
    LineCursor cursor(lines[i].second, nullptr);
    if (EqualNoCase(cursor.Keyword(), closing)) {
      index = i;
      return body;
    }
    body.push_back(lines[i].second);
  }
  return std::nullopt;  // the section runs to the end of the script
}

// The section line takes an optional quoted font face and then an optional size. The size must
// start with a digit, and atoi keeps only its leading digits ("12x" gives 12). Any further word
// fails, and present is set only once the closing keyword is found.
bool ScriptParser::ScreenSection(LineCursor& cursor, const Lines& lines, size_t& index,
                                 Screen& screen, std::string_view closing) {
  if (auto face = cursor.Quoted()) screen.font_face = *face;
  if (!cursor.AtEnd()) {
    std::string size = cursor.Word();
    if (size.empty() || !IsDigit(size[0])) return false;
    screen.point_size = std::atoi(size.c_str());
  }
  if (!cursor.AtEnd()) return false;
  auto body = SectionLines(lines, index, closing);
  if (!body) return false;
  screen.present = true;
  screen.lines = std::move(*body);
  return true;
}

// Stop ends the run with stopped set and no error, so the exit screen is the last thing the parse
// does.
ScriptParser::Step ScriptParser::ExitMessage(const Lines& lines, size_t& index) {
  auto body = SectionLines(lines, index, "EXIT");
  if (!body) return Step::Error;
  plan_.exit_message.present = true;
  plan_.exit_message.lines = *body;
  ui_.ShowScreen("exit", plan_.exit_message, false);
  return Step::Stop;
}

// A 17th pop message fails. A face over 30 characters fails, and an empty quoted face keeps the
// default face.
bool ScriptParser::PopSection(LineCursor& cursor, const Lines& lines, size_t& index) {
  if (plan_.pop_messages.size() >= 16) return false;
  std::string number = cursor.Word();
  if (number.empty() || !IsDigit(number[0])) return false;
  PopMessage pop;
  pop.number = std::atoi(number.c_str());
  if (auto face = cursor.Quoted()) {
    if (face->size() > 30) return false;
    if (!face->empty()) pop.font_face = *face;
  }
  if (!cursor.AtEnd()) {
    std::string size = cursor.Word();
    if (size.empty() || !IsDigit(size[0])) return false;
    pop.point_size = std::atoi(size.c_str());
  }
  if (!cursor.AtEnd()) return false;
  auto body = SectionLines(lines, index, "ENDPOP");
  if (!body) return false;
  pop.lines = std::move(*body);
  plan_.pop_messages.push_back(std::move(pop));
  return true;
}

// The line takes EXCLUSIVE and at most one owner group of one or two digits, which must already be
// declared. Once an owner is set, another number falls to the failing branch.
bool ScriptParser::GroupSection(LineCursor& cursor, const Lines& lines, size_t& index) {
  GroupDialog dialog;
  while (!cursor.AtEnd()) {
    std::string word = cursor.Word();
    if (EqualNoCase(word, "EXCLUSIVE")) {
      dialog.exclusive = true;
    } else if (!word.empty() && IsDigit(word[0]) && word.size() <= 2 && dialog.owner_group < 0) {
      dialog.owner_group = std::atoi(word.c_str());
      if (!plan_.GroupDeclared(dialog.owner_group)) return false;
    } else {
      return false;
    }
  }
  auto body = SectionLines(lines, index, "ENDGROUP");
  if (!body) return false;
  // For example, "12 [X] Tools" gives number 12, a box at position 3 and chosen_at_first true,
  // with text " Tools". Lines whose first non-blank is not a digit are not choices, but they stay
  // in dialog.lines.
  for (const std::string& line : *body) {
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || !IsDigit(line[first])) continue;
    GroupChoice choice;
    size_t digits = (first + 1 < line.size() && IsDigit(line[first + 1])) ? 2 : 1;
    choice.number = std::atoi(line.substr(first, digits).c_str());
    size_t box = line.find('[', first);
    bool boxed = box != std::string::npos && box + 2 < line.size() && line[box + 2] == ']' &&
                 (line[box + 1] == ' ' || line[box + 1] == 'X' || line[box + 1] == 'x');
    // In an EXCLUSIVE dialog every choice needs a "[ ]", "[X]" or "[x]" box.
    if (!boxed && dialog.exclusive) return false;
    if (boxed) {
      choice.chosen_at_first = line[box + 1] != ' ';
      choice.text = line.substr(box + 3);
    } else {
      choice.text = line.substr(first + digits);
    }
    if (!plan_.GroupDeclared(choice.number)) {
      // A group number seen for the first time is added to group_order, and its index there is
      // recorded in group_position at the group's number.
      plan_.group_position[static_cast<size_t>(choice.number)] = static_cast<int>(plan_.group_order.size());
      plan_.group_order.push_back(choice.number);
    }
    dialog.choices.push_back(std::move(choice));
  }
  dialog.lines = std::move(*body);
  plan_.group_dialogs.push_back(std::move(dialog));
  return true;
}

}  // namespace setup
