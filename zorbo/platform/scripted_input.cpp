// Parsing of the headless events and answers files (their format is described in the header).
#include "zorbo/platform/scripted_input.h"

#include <array>
#include <cctype>
#include <charconv>
#include <optional>

#include "common/atomic_file.h"
#include "zorbo/platform/platform_error.h"

namespace zorbo {

// The verbs and answer words listed here are the ones EventParser::Parse and ParseAnswers accept,
// matched without regard to case.
const char* const kScriptedInputHelp =
    "Headless input (--events FILE): one event per line, '<ms> <event> <arguments>', where <ms> is\n"
    "the time on the virtual clock (never decreasing) from which the event is delivered and\n"
    "positions are picture coordinates (0..639, 0..479):\n"
    "  move X Y                       the mouse moves\n"
    "  down left|right|middle X Y     a button is pressed (the mouse moves there first)\n"
    "  up left|right|middle           a button is released where the mouse is\n"
    "  click left|right|middle X Y    press and release\n"
    "  char C                         one character, or #N for code N (char #13 is Enter)\n"
    "  text STRING                    the characters of the rest of the line\n"
    "  key F1..F12 [shift] [control]  a function key\n"
    "  hold shift|control on|off      a modifier held down or let go\n"
    "  focus on|off, activate on|off, minimize, restore, maximize, expose, close\n"
    "Headless dialogs (--answers FILE): one answer per line, '<dialog> <answer>':\n"
    "  problem ok|ok+check|help       the problem dialog\n"
    "  messagebox ok|cancel|yes|no    a message box\n"
    "  dialog ID BUTTON [NAME=VALUE]...\n"
    "                                 any other dialog, by its id: the controls named NAME are set\n"
    "                                 (check box on|off; radio group or list: the item's number\n"
    "                                 from 0, or its text; text field: the text), then BUTTON is\n"
    "                                 pressed; a value with blanks goes in double quotes (\"\" is a\n"
    "                                 quote)\n"
    "Each dialog takes the next answer of its kind (and id), or its default button when none is\n"
    "left; dialogs print their id, title, controls and answer to standard error (a password\n"
    "field's text as stars). In both files a line starting with # is a comment.\n";

namespace {

// A file larger than this is not an input script.
constexpr uint64_t kMaxScriptBytes = 16u << 20;
// 2^40 ms, about 34.8 years. A larger time is rejected just as a word that is not a number is.
constexpr uint64_t kMaxTimeMs = uint64_t{1} << 40;

// The message reads "file:line: what", e.g. "events.txt:7: unknown event 'jump'". It is
// [[noreturn]], so a branch that calls it needs no return value after it.
[[noreturn]] void Fail(std::string_view file, int line, const std::string& what) {
  throw PlatformError(std::string(file) + ":" + std::to_string(line) + ": " + what);
}

// '\n' is not a blank because ForEachLine has already cut the text at newlines. '\r' counts as a
// blank, so a CRLF file splits into the same words as an LF file.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Goes through unsigned char because std::tolower on a negative char is undefined. Callers compare
// the lowered copy and quote the original word in error messages.
std::string Lower(std::string_view word) {
  std::string out(word);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// One line cut into words, remembering where each starts so `text` can take the raw rest.
struct Line {
  // The raw line. words and starts are views and offsets into it, so the script text must outlive
  // the Line.
  std::string_view text;
  std::vector<std::string_view> words;
  // The offset of each word within text, in step with words. ParseText uses it to take the raw
  // rest of a line.
  std::vector<size_t> starts;
};

// Runs of blanks separate words, and only non-empty words are kept, so any word has at least one
// character. Leading, trailing and repeated blanks produce nothing.
Line SplitLine(std::string_view text) {
  Line line{text, {}, {}};
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    if (i > start) {
      line.words.push_back(text.substr(start, i - start));
      line.starts.push_back(start);
    }
  }
  return line;
}

// Only the first character of the first word is checked. An indented "  # note" is therefore a
// comment, while a '#' further on (as in "char #13") is ordinary text.
bool IsCommentOrBlank(const Line& line) { return line.words.empty() || line.words[0][0] == '#'; }

// Calls each(line_number, line) for every line that is not a comment or blank.
template <typename Each>
void ForEachLine(std::string_view text, Each each) {
  // Counts every line, comments and blanks included, so error messages give the file's real line
  // numbers.
  int number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    ++number;
    const Line line = SplitLine(text.substr(pos, end - pos));
    if (!IsCommentOrBlank(line)) each(number, line);
    // Steps past the newline. After the last line, pos reaches text.size() and the loop ends, so a
    // trailing newline adds no empty line.
    pos = end + 1;
  }
}

// The whole word must be digits. "", "+5", "-1" and "12x" fail, and so does a value over 2^64 - 1,
// which from_chars reports as out of range.
std::optional<uint64_t> ParseUnsigned(std::string_view word) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// Decodes UTF-8 into Latin-1 codes; fails on malformed text or on a character beyond 255.
std::optional<std::vector<int32_t>> DecodeLatin1(std::string_view text) {
  // Example: "é" is the bytes C3 A9. ((0xC3 & 0x1F) << 6) | (0xA9 & 0x3F) = 192 + 41 = 233, the
  // Latin-1 code of é.
  std::vector<int32_t> codes;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      codes.push_back(lead);
      ++i;
      continue;
    }
    // Two-byte sequences C2..C3 cover 0x80..0xFF; anything else lies beyond Latin-1 or is broken.
    if ((lead != 0xC2 && lead != 0xC3) || i + 1 >= text.size()) return std::nullopt;
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    codes.push_back(((lead & 0x1F) << 6) | (next & 0x3F));
    i += 2;
  }
  return codes;
}

// One parser per event line. It keeps a reference to the Line, so it must not outlive it. words[0]
// is the time, words[1] the event name, and the arguments start at index 2.
class EventParser {
 public:
  EventParser(std::string_view file, int number, const Line& line, uint64_t time)
      : file_(file), number_(number), line_(line), time_(time) {}

  void Parse(std::vector<ScriptedEvent>& out);

 private:
  [[noreturn]] void Error(const std::string& what) const { Fail(file_, number_, what); }
  void ExpectWords(size_t count) const;
  MouseButton Button(size_t index) const;
  int Coordinate(size_t index, int limit, const char* axis) const;
  bool OnOff(size_t index) const;
  ScriptedEvent Make(EventType type) const;
  ScriptedEvent MakeAt(EventType type, size_t x_index) const;
  void ParseChar(std::vector<ScriptedEvent>& out) const;
  void ParseText(std::vector<ScriptedEvent>& out) const;
  ScriptedEvent ParseKey() const;
  ScriptedEvent ParseHold() const;

  std::string_view file_;
  int number_;
  const Line& line_;
  uint64_t time_;
};

// count includes the time and the name, hence count - 2 arguments in the message. For example, "0
// move 5" reports "'move' takes 2 argument(s)".
void EventParser::ExpectWords(size_t count) const {
  if (line_.words.size() != count) {
    Error("'" + std::string(line_.words[1]) + "' takes " + std::to_string(count - 2) + " argument(s)");
  }
}

MouseButton EventParser::Button(size_t index) const {
  const std::string word = Lower(line_.words[index]);
  if (word == "left") return MouseButton::Left;
  if (word == "right") return MouseButton::Right;
  if (word == "middle") return MouseButton::Middle;
  Error("unknown button '" + std::string(line_.words[index]) + "' (left, right or middle)");
}

// limit is exclusive. X = 640 fails with "X must be a number from 0 to 639, not '640'".
int EventParser::Coordinate(size_t index, int limit, const char* axis) const {
  const auto value = ParseUnsigned(line_.words[index]);
  if (!value || *value >= static_cast<uint64_t>(limit)) {
    Error(std::string(axis) + " must be a number from 0 to " + std::to_string(limit - 1) + ", not '" +
          std::string(line_.words[index]) + "'");
  }
  return static_cast<int>(*value);
}

bool EventParser::OnOff(size_t index) const {
  const std::string word = Lower(line_.words[index]);
  if (word == "on") return true;
  if (word == "off") return false;
  Error("expected on or off, not '" + std::string(line_.words[index]) + "'");
}

// Every event made from one line carries that line's time and line number.
ScriptedEvent EventParser::Make(EventType type) const {
  ScriptedEvent scripted;
  scripted.time_ms = time_;
  scripted.line = number_;
  scripted.event.type = type;
  return scripted;
}

ScriptedEvent EventParser::MakeAt(EventType type, size_t x_index) const {
  ScriptedEvent scripted = Make(type);
  scripted.event.x = Coordinate(x_index, kPictureWidth, "X");
  scripted.event.y = Coordinate(x_index + 1, kPictureHeight, "Y");
  scripted.position = ScriptedPosition::Picture;
  return scripted;
}

// A lone "#" is one character long, so it is typed as the character '#' itself. "#13" gives 13 and
// "#256" fails. A word such as "é" decodes to the single code 233.
void EventParser::ParseChar(std::vector<ScriptedEvent>& out) const {
  ExpectWords(3);
  const std::string_view word = line_.words[2];
  int32_t code = 0;
  if (word.size() > 1 && word[0] == '#') {
    const auto value = ParseUnsigned(word.substr(1));
    if (!value || *value > 255) Error("character code must be #0 to #255, not '" + std::string(word) + "'");
    code = static_cast<int32_t>(*value);
  } else {
    const auto codes = DecodeLatin1(word);
    if (!codes || codes->size() != 1) {
      Error("'char' takes one Latin-1 character or #N, not '" + std::string(word) + "'");
    }
    code = codes->front();
  }
  ScriptedEvent scripted = Make(EventType::Character);
  scripted.event.character = code;
  out.push_back(scripted);
}

void EventParser::ParseText(std::vector<ScriptedEvent>& out) const {
  if (line_.words.size() < 3) Error("'text' needs the characters to type");
  // The rest of the line after the one blank that follows the word "text", without a final CR.
  std::string_view rest = line_.text.substr(line_.starts[1] + line_.words[1].size() + 1);
  // A CR is left only at the end of a line from a CRLF file, because lines are cut only at '\n'.
  if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
  const auto codes = DecodeLatin1(rest);
  if (!codes) Error("'text' takes Latin-1 characters written as UTF-8");
  for (const int32_t code : *codes) {
    ScriptedEvent scripted = Make(EventType::Character);
    scripted.event.character = code;
    out.push_back(scripted);
  }
}

ScriptedEvent EventParser::ParseKey() const {
  // The key and at most two modifiers may follow. A repeated modifier ("shift shift") is accepted
  // and simply sets the same flag again.
  if (line_.words.size() < 3 || line_.words.size() > 5) Error("'key' takes F1..F12 and optionally shift, control");
  const std::string name = Lower(line_.words[2]);
  // "f10" is lowered, and ParseUnsigned("10") gives 10. A bare "f" is excluded by the length test,
  // and "f0" or "f13" fail the range check.
  const auto number = name.size() >= 2 && name[0] == 'f' ? ParseUnsigned(std::string_view(name).substr(1))
                                                          : std::nullopt;
  if (!number || *number < 1 || *number > 12) Error("unknown key '" + std::string(line_.words[2]) + "' (F1..F12)");
  ScriptedEvent scripted = Make(EventType::KeyDown);
  // Depends on F1..F12 being consecutive in Key. For example, number 10 gives F1 + 9, which is
  // F10.
  scripted.event.key = static_cast<Key>(static_cast<int>(Key::F1) + static_cast<int>(*number) - 1);
  for (size_t i = 3; i < line_.words.size(); ++i) {
    const std::string modifier = Lower(line_.words[i]);
    if (modifier == "shift") {
      scripted.event.shift = true;
    } else if (modifier == "control") {
      scripted.event.control = true;
    } else {
      Error("unknown modifier '" + std::string(line_.words[i]) + "' (shift or control)");
    }
  }
  return scripted;
}

// A modifier change travels as a KeyDown event with is_hold set. modifier says which key is meant
// and held whether it is down.
ScriptedEvent EventParser::ParseHold() const {
  ExpectWords(4);
  ScriptedEvent scripted = Make(EventType::KeyDown);
  scripted.is_hold = true;
  const std::string which = Lower(line_.words[2]);
  if (which == "shift") {
    scripted.modifier = Modifier::Shift;
  } else if (which == "control") {
    scripted.modifier = Modifier::Control;
  } else {
    Error("'hold' takes shift or control, not '" + std::string(line_.words[2]) + "'");
  }
  scripted.held = OnOff(3);
  return scripted;
}

// Events without arguments are tried first. Any other name falls through to its own parser, and an
// unknown name is an error.
void EventParser::Parse(std::vector<ScriptedEvent>& out) {
  const std::string name = Lower(line_.words[1]);
  // Events without arguments.
  static constexpr std::array<std::pair<std::string_view, EventType>, 5> kPlain = {{
      {"minimize", EventType::Minimized},
      {"restore", EventType::Restored},
      {"maximize", EventType::Maximized},
      {"expose", EventType::Expose},
      {"close", EventType::CloseRequested},
  }};
  for (const auto& [word, type] : kPlain) {
    if (name == word) {
      ExpectWords(2);
      out.push_back(Make(type));
      return;
    }
  }
  if (name == "move") {
    ExpectWords(4);
    out.push_back(MakeAt(EventType::MouseMove, 2));
  } else if (name == "down" || name == "click") {
    ExpectWords(5);
    // The button is word 2 and the coordinates are words 3 and 4. For a click, the up event is a
    // copy of the down event, so it shares its time, line, button and position.
    ScriptedEvent down = MakeAt(EventType::ButtonDown, 3);
    down.event.button = Button(2);
    out.push_back(down);
    if (name == "click") {
      ScriptedEvent up = down;
      up.event.type = EventType::ButtonUp;
      out.push_back(up);
    }
  } else if (name == "up") {
    ExpectWords(3);
    ScriptedEvent up = Make(EventType::ButtonUp);
    up.event.button = Button(2);
    // No coordinates are given. Mouse marks the event as taking the current mouse position.
    up.position = ScriptedPosition::Mouse;
    out.push_back(up);
  } else if (name == "char") {
    ParseChar(out);
  } else if (name == "text") {
    ParseText(out);
  } else if (name == "key") {
    out.push_back(ParseKey());
  } else if (name == "hold") {
    out.push_back(ParseHold());
  } else if (name == "focus") {
    ExpectWords(3);
    out.push_back(Make(OnOff(2) ? EventType::FocusGained : EventType::FocusLost));
  } else if (name == "activate") {
    ExpectWords(3);
    out.push_back(Make(OnOff(2) ? EventType::Activated : EventType::Deactivated));
  } else {
    Error("unknown event '" + std::string(line_.words[1]) + "'");
  }
}

// ReadWholeFile's nullopt does not say why the read failed, so the message names all three causes.
std::string ReadScript(const std::filesystem::path& file) {
  const auto bytes = common::ReadWholeFile(file, kMaxScriptBytes);
  if (!bytes) throw PlatformError("Cannot read '" + file.string() + "' (missing, unreadable or over 16 MB)");
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace

// Events come out in file order, and one line may give several (click, text). Equal times are
// allowed: "100 …" followed by "100 …" is fine, while "90 …" after "100 …" fails.
std::vector<ScriptedEvent> ParseEvents(std::string_view text, std::string_view file_name) {
  std::vector<ScriptedEvent> events;
  uint64_t last_time = 0;
  ForEachLine(text, [&](int number, const Line& line) {
    const auto time = ParseUnsigned(line.words[0]);
    if (!time || *time > kMaxTimeMs) {
      Fail(file_name, number, "expected a time in milliseconds, not '" + std::string(line.words[0]) + "'");
    }
    if (*time < last_time) {
      Fail(file_name, number, "time " + std::to_string(*time) + " is before the previous event's " +
                                  std::to_string(last_time));
    }
    // The time is checked first, so a line holding only a number fails here rather than in
    // EventParser.
    if (line.words.size() < 2) Fail(file_name, number, "an event must follow the time");
    last_time = *time;
    EventParser(file_name, number, line, *time).Parse(events);
  });
  return events;
}

namespace {

// The words of a dialog answer: blanks separate them, and a double quote opens a stretch in which
// blanks are kept until the closing quote ("" inside it is one quote).
std::vector<std::string> SplitQuoted(std::string_view text, std::string_view file, int number) {
  // Example: name="a ""b"" c" gives the one word name=a "b" c. A quote may open in the middle of a
  // word, and a line ending inside quotes fails.
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size()) break;
    std::string word;
    while (i < text.size() && !IsBlank(text[i])) {
      if (text[i] != '"') {
        word += text[i++];
        continue;
      }
      ++i;
      for (;;) {
        if (i >= text.size()) Fail(file, number, "a quoted value is not closed");
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            word += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        word += text[i++];
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

// The raw line is split again because SplitLine knows nothing of quotes. words[0] is "dialog". The
// id, the button and the control names are lowered, while the values keep their case.
ScriptedAnswer ParseDialogAnswer(const Line& line, std::string_view file, int number) {
  const std::vector<std::string> words = SplitQuoted(line.text, file, number);
  if (words.size() < 3) Fail(file, number, "expected 'dialog ID BUTTON [NAME=VALUE]...'");
  ScriptedAnswer scripted;
  scripted.dialog = DialogKind::Dialog;
  scripted.line = number;
  scripted.dialog_id = Lower(words[1]);
  scripted.button = Lower(words[2]);
  for (size_t i = 3; i < words.size(); ++i) {
    const size_t equals = words[i].find('=');
    // The split is at the first '=', so a value may itself contain '='. "name=" gives an empty
    // value, and "=x" is rejected.
    if (equals == std::string::npos || equals == 0) {
      Fail(file, number, "expected NAME=VALUE, not '" + words[i] + "'");
    }
    scripted.controls.push_back({Lower(words[i].substr(0, equals)), words[i].substr(equals + 1)});
  }
  return scripted;
}

}  // namespace

// A "dialog" line takes its own path. Every other line must be exactly '<kind> <answer>', with
// both words matched without regard to case.
std::vector<ScriptedAnswer> ParseAnswers(std::string_view text, std::string_view file_name) {
  static constexpr std::array<std::pair<std::string_view, ProblemAnswer>, 3> kProblem = {{
      {"ok", ProblemAnswer::Ok}, {"ok+check", ProblemAnswer::OkCheck}, {"help", ProblemAnswer::Help}}};
  static constexpr std::array<std::pair<std::string_view, MessageBoxAnswer>, 4> kMessageBox = {{
      {"ok", MessageBoxAnswer::Ok},
      {"cancel", MessageBoxAnswer::Cancel},
      {"yes", MessageBoxAnswer::Yes},
      {"no", MessageBoxAnswer::No}}};
  std::vector<ScriptedAnswer> answers;
  ForEachLine(text, [&](int number, const Line& line) {
    const std::string dialog = Lower(line.words[0]);
    if (dialog == "dialog") {
      answers.push_back(ParseDialogAnswer(line, file_name, number));
      return;
    }
    if (line.words.size() != 2) Fail(file_name, number, "expected '<dialog> <answer>'");
    const std::string answer = Lower(line.words[1]);
    ScriptedAnswer scripted;
    scripted.line = number;
    bool known = false;
    if (dialog == "problem") {
      scripted.dialog = DialogKind::Problem;
      // The table's words are distinct, so at most one entry matches even though the loop does not
      // stop early.
      for (const auto& [word, value] : kProblem) {
        if (answer == word) {
          scripted.problem = value;
          known = true;
        }
      }
      if (!known) {
        Fail(file_name, number,
             "a problem dialog answers ok, ok+check or help, not '" + std::string(line.words[1]) + "'");
      }
    } else if (dialog == "messagebox") {
      scripted.dialog = DialogKind::MessageBox;
      for (const auto& [word, value] : kMessageBox) {
        if (answer == word) {
          scripted.message_box = value;
          known = true;
        }
      }
      if (!known) {
        Fail(file_name, number,
             "a message box answers ok, cancel, yes or no, not '" + std::string(line.words[1]) + "'");
      }
    } else {
      Fail(file_name, number,
           "unknown dialog '" + std::string(line.words[0]) + "' (problem, messagebox or dialog)");
    }
    answers.push_back(scripted);
  });
  return answers;
}

// The file name given to the parser becomes the prefix of each error message.
std::vector<ScriptedEvent> LoadEventsFile(const std::filesystem::path& file) {
  return ParseEvents(ReadScript(file), file.string());
}

std::vector<ScriptedAnswer> LoadAnswersFile(const std::filesystem::path& file) {
  return ParseAnswers(ReadScript(file), file.string());
}

std::string_view AnswerName(ProblemAnswer answer) {
  switch (answer) {
    case ProblemAnswer::Ok: return "ok";
    case ProblemAnswer::OkCheck: return "ok+check";
    case ProblemAnswer::Help: return "help";
  }
  // Reached only for a value outside the enumerators, which falls back to "ok".
  return "ok";
}

std::string_view AnswerName(MessageBoxAnswer answer) {
  switch (answer) {
    case MessageBoxAnswer::Ok: return "ok";
    case MessageBoxAnswer::Cancel: return "cancel";
    case MessageBoxAnswer::Yes: return "yes";
    case MessageBoxAnswer::No: return "no";
  }
  return "ok";
}

}  // namespace zorbo
