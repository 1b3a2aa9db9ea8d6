// The two files that drive a headless run: timed input events and the answers to dialogs.
//
// Events file: one event per line, `<ms> <event> <arguments>`. The time is in milliseconds of the
// virtual clock; an event is delivered once the clock has reached it, and times may not decrease.
// Positions are picture coordinates (0..639, 0..479); the platform turns them into window
// coordinates with the current layout, so the shell's mapping gives them back. Events:
//   move X Y                       the mouse moves
//   down left|right|middle X Y     a button is pressed at X Y (when the mouse is elsewhere, a
//                                  move to X Y is delivered first, as a real mouse gets there)
//   up left|right|middle           a button is released where the mouse is
//   click left|right|middle X Y    down and up at the same time
//   char C                         one character: a single printable character, or #N for the
//                                  code N (0..255), as in `char #13` for Enter; `char #` is '#'
//   text STRING                    every character of the rest of the line (after one space)
//   key F1..F12 [shift] [control]  a function key, with the modifiers held
//   hold shift|control on|off      a modifier is held down or let go (ShiftHeld, ControlHeld)
//   focus on|off                   the window gains or loses the keyboard focus
//   activate on|off                the program becomes the active application, or stops being it
//   minimize | restore | maximize  the window is minimised, restored or maximised
//   expose                         the window must be repainted
//   close                          the user asks to close the window
// A line whose first non-blank character is `#` is a comment; blank lines are skipped. Words are
// matched without regard to case; characters are UTF-8 in the file and must lie in Latin-1.
//
// Answers file: one answer per line, `<dialog> <answer>`:
//   problem ok|ok+check|help       the problem dialog (ok+check ticks its check box when it has one;
//                                  help asks for help, after which the dialog is shown again)
//   messagebox ok|cancel|yes|no    a message box
//   dialog ID BUTTON [NAME=VALUE]...
//                                  any other dialog, named by its id: its controls named NAME are
//                                  set first (a check box on or off, a radio group or list the
//                                  item's number counting from 0 or its text, a text field its
//                                  text), then its button named BUTTON is pressed. A value with
//                                  blanks is written in double quotes, "" standing for a quote.
// Each dialog takes the first unused line of its kind (and id); with none left it takes its
// default (OK for the problem dialog, the message box's default button, a dialog's default button
// or else its cancel button). Comments and blank lines as above.
//
// A file that breaks these rules is refused with a PlatformError naming the file and line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "zorbo/platform/platform.h"

namespace zorbo {

// The text `zorbo --help` prints about the two files.
extern const char* const kScriptedInputHelp;

enum class ScriptedPosition : uint8_t {
  None,     // the event has no position
  Picture,  // event.x and event.y are picture coordinates, mapped to the window on delivery
  Mouse,    // the event takes the mouse position at delivery (a button release)
};

enum class Modifier : uint8_t { Shift, Control };

struct ScriptedEvent {
  uint64_t time_ms = 0;
  int line = 0;
  bool is_hold = false;  // a modifier change instead of an event
  Modifier modifier = Modifier::Shift;
  bool held = false;
  Event event;
  ScriptedPosition position = ScriptedPosition::None;
};

enum class DialogKind : uint8_t { Problem, MessageBox, Dialog };
enum class ProblemAnswer : uint8_t { Ok, OkCheck, Help };

struct ControlAnswer {
  std::string name;
  std::string value;
};

struct ScriptedAnswer {
  DialogKind dialog = DialogKind::Problem;
  int line = 0;
  ProblemAnswer problem = ProblemAnswer::Ok;
  MessageBoxAnswer message_box = MessageBoxAnswer::Ok;
  std::string dialog_id;                // DialogKind::Dialog: the dialog's id,
  std::string button;                   // the button pressed,
  std::vector<ControlAnswer> controls;  // and the controls set first, in order
};

// Parse the text of a file; file_name only labels the errors. Throw PlatformError.
std::vector<ScriptedEvent> ParseEvents(std::string_view text, std::string_view file_name);
std::vector<ScriptedAnswer> ParseAnswers(std::string_view text, std::string_view file_name);

// Read and parse a file.
std::vector<ScriptedEvent> LoadEventsFile(const std::filesystem::path& file);
std::vector<ScriptedAnswer> LoadAnswersFile(const std::filesystem::path& file);

// The words the files use for answers, as the headless dialogs print them.
std::string_view AnswerName(ProblemAnswer answer);
std::string_view AnswerName(MessageBoxAnswer answer);

}  // namespace zorbo
