// The events and answers files: what each line turns into, and the errors that name file and line.
#include "zorbo/platform/scripted_input.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "zorbo/platform/platform_error.h"

namespace zorbo {
namespace {

// One events line and the fields its single event must have; fields a line does not set are
// expected to hold their defaults: left button, character 0, coordinates 0.
struct EventCase {
  const char* line;
  EventType type;
  ScriptedPosition position;
  int x, y;
  MouseButton button;
  int32_t character;
};

// The table fixes these rules: "up" without coordinates takes its position from the mouse. "#13"
// and "#0" are character codes, while a lone "#" is the character itself. UTF-8 é arrives as
// Latin-1 0xE9. Event words ignore case ("FOCUS"). A trailing carriage return is accepted.
TEST(ScriptedEvents, EachEventLine) {
  const EventCase cases[] = {
      {"5 move 10 20", EventType::MouseMove, ScriptedPosition::Picture, 10, 20, MouseButton::Left, 0},
      {"5 down right 639 479", EventType::ButtonDown, ScriptedPosition::Picture, 639, 479, MouseButton::Right, 0},
      {"5 up middle", EventType::ButtonUp, ScriptedPosition::Mouse, 0, 0, MouseButton::Middle, 0},
      {"5 char a", EventType::Character, ScriptedPosition::None, 0, 0, MouseButton::Left, 'a'},
      {"5 char #13", EventType::Character, ScriptedPosition::None, 0, 0, MouseButton::Left, 13},
      {"5 char #0", EventType::Character, ScriptedPosition::None, 0, 0, MouseButton::Left, 0},
      {"5 char #", EventType::Character, ScriptedPosition::None, 0, 0, MouseButton::Left, '#'},
      {"5 char \xC3\xA9", EventType::Character, ScriptedPosition::None, 0, 0, MouseButton::Left, 0xE9},
      {"5 FOCUS off", EventType::FocusLost, ScriptedPosition::None, 0, 0, MouseButton::Left, 0},
      {"5 focus on", EventType::FocusGained, ScriptedPosition::None, 0, 0, MouseButton::Left, 0},
      {"5 activate off", EventType::Deactivated, ScriptedPosition::None, 0, 0, MouseButton::Left, 0},
      {"5 activate on", EventType::Activated, ScriptedPosition::None, 0, 0, MouseButton::Left, 0},
      {"5 minimize", EventType::Minimized, ScriptedPosition::None, 0, 0, MouseButton::Left, 0},
      {"5 restore", EventType::Restored, ScriptedPosition::None, 0, 0, MouseButton::Left, 0},
      {"5 maximize", EventType::Maximized, ScriptedPosition::None, 0, 0, MouseButton::Left, 0},
      {"5 expose", EventType::Expose, ScriptedPosition::None, 0, 0, MouseButton::Left, 0},
      {"5 close\r", EventType::CloseRequested, ScriptedPosition::None, 0, 0, MouseButton::Left, 0},
  };
  // Each line is parsed on its own and must give exactly one event at time 5 that is not a hold.
  for (const EventCase& c : cases) {
    const auto events = ParseEvents(c.line, "e");
    ASSERT_EQ(events.size(), 1u) << c.line;
    const ScriptedEvent& e = events[0];
    EXPECT_EQ(e.time_ms, 5u) << c.line;
    EXPECT_FALSE(e.is_hold) << c.line;
    EXPECT_EQ(e.event.type, c.type) << c.line;
    EXPECT_EQ(e.position, c.position) << c.line;
    EXPECT_EQ(e.event.x, c.x) << c.line;
    EXPECT_EQ(e.event.y, c.y) << c.line;
    EXPECT_EQ(e.event.button, c.button) << c.line;
    EXPECT_EQ(e.event.character, c.character) << c.line;
  }
}

TEST(ScriptedEvents, ExpandingLinesKeysHoldsAndComments) {
  const auto events = ParseEvents(
      "# a comment\n"
      "\n"
      "   # an indented comment\n"
      "0 click left 1 2\n"
      "10 text Hi #1 \xC3\xBF\n"
      "20 key f7 shift\n"
      "20 key F12 control shift\n"
      "30 hold control on\n",
      "e");
  // Comment and blank lines give nothing. A click gives a down and an up. "text Hi #1 ÿ" gives one
  // character per letter, seven in all: H, i, blank, #, 1, blank, ÿ. Each key line gives one
  // event, and the hold line one record.
  ASSERT_EQ(events.size(), 2u + 7u + 2u + 1u);
  EXPECT_EQ(events[0].event.type, EventType::ButtonDown);
  EXPECT_EQ(events[1].event.type, EventType::ButtonUp);
  EXPECT_EQ(events[1].position, ScriptedPosition::Picture);
  EXPECT_EQ(events[1].event.x, 1);
  EXPECT_EQ(events[0].line, 4);

  std::string typed;
  // Inside "text", "#1" stays the two characters # and 1; it is not a code as it would be after
  // "char".
  for (size_t i = 2; i < 9; ++i) {
    EXPECT_EQ(events[i].event.type, EventType::Character);
    EXPECT_EQ(events[i].time_ms, 10u);
    typed.push_back(static_cast<char>(events[i].event.character));
  }
  EXPECT_EQ(typed, "Hi #1 \xFF");

  // Key names match in either case ("f7", "F12"), and modifiers may come in any order.
  EXPECT_EQ(events[9].event.key, Key::F7);
  EXPECT_TRUE(events[9].event.shift);
  EXPECT_FALSE(events[9].event.control);
  EXPECT_EQ(events[10].event.key, Key::F12);
  EXPECT_TRUE(events[10].event.shift && events[10].event.control);
  // A hold line yields a record marked is_hold, with its modifier and on/off state, rather than an
  // ordinary event.
  EXPECT_TRUE(events[11].is_hold);
  EXPECT_EQ(events[11].modifier, Modifier::Control);
  EXPECT_TRUE(events[11].held);
}

TEST(ScriptedEvents, ErrorsNameFileLineAndReason) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"x move 1 2", "ev.txt:1: expected a time"},
      {"-1 move 1 2", "ev.txt:1: expected a time"},
      {"99999999999999999999 move 1 2", "ev.txt:1: expected a time"},
      {"5", "ev.txt:1: an event must follow"},
      {"10 move 1 2\n5 move 1 2", "ev.txt:2: time 5 is before"},
      {"\n\n1 jump", "ev.txt:3: unknown event 'jump'"},
      {"1 move 640 0", "X must be a number from 0 to 639"},
      {"1 move 0 480", "Y must be a number from 0 to 479"},
      {"1 move 1", "'move' takes 2 argument(s)"},
      {"1 move 1 2 3", "'move' takes 2 argument(s)"},
      {"1 down up 1 2", "unknown button 'up'"},
      {"1 up left 3 4", "'up' takes 1 argument(s)"},
      {"1 char ab", "'char' takes one Latin-1 character"},
      {"1 char #256", "character code must be #0 to #255"},
      {"1 char #x", "character code must be"},
      {"1 char \xE2\x82\xAC", "'char' takes one Latin-1"},
      {"1 text \xFF", "'text' takes Latin-1 characters"},
      {"1 text", "'text' needs the characters"},
      {"1 key F13", "unknown key 'F13'"},
      {"1 key F1 alt", "unknown modifier 'alt'"},
      {"1 hold alt on", "'hold' takes shift or control"},
      {"1 focus maybe", "expected on or off"},
      {"1 close now", "'close' takes 0 argument(s)"},
  };
  // Each case must throw PlatformError; returning normally is a failure, and any other exception
  // type would leave the test uncaught.
  for (const auto& c : cases) {
    try {
      ParseEvents(c.text, "ev.txt");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const PlatformError& error) {
      EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos)
          << c.text << " gave: " << error.what();
    }
  }
}

TEST(ScriptedAnswers, AnswersAndErrors) {
  // Comments and blank lines are skipped, and dialog and answer words ignore case ("PROBLEM
  // help").
  const auto answers = ParseAnswers("# answers\nproblem ok+check\n\nmessagebox No\nPROBLEM help\n", "a");
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0].dialog, DialogKind::Problem);
  EXPECT_EQ(answers[0].problem, ProblemAnswer::OkCheck);
  EXPECT_EQ(answers[0].line, 2);
  EXPECT_EQ(answers[1].dialog, DialogKind::MessageBox);
  EXPECT_EQ(answers[1].message_box, MessageBoxAnswer::No);
  EXPECT_EQ(answers[2].problem, ProblemAnswer::Help);

  // A problem dialog answers ok, ok+check or help, and a message box ok, cancel, yes or no. A line
  // must have exactly two words, so one word or three are both refused with the same message.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"problem yes", "an.txt:1: a problem dialog answers ok, ok+check or help"},
      {"messagebox help", "a message box answers ok, cancel, yes or no"},
      {"\nwindow ok", "an.txt:2: unknown dialog 'window'"},
      {"problem", "expected '<dialog> <answer>'"},
      {"problem ok ok", "expected '<dialog> <answer>'"},
  };
  for (const auto& c : cases) {
    try {
      ParseAnswers(c.text, "an.txt");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const PlatformError& error) {
      EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos)
          << c.text << " gave: " << error.what();
    }
  }
}

// The dialog id, the button and the control names come back lower-cased, while values keep their
// case. A quoted value may hold blanks and backslashes as written, a doubled quote inside quotes
// stands for one quote, and "" gives an empty value.
TEST(ScriptedAnswers, DialogAnswersWithQuotedValues) {
  const auto answers =
      ParseAnswers("dialog Options OK Window=on path=\"C:\\My Saves\" say=\"a \"\"quote\"\"\" empty=\"\"\n", "a");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].dialog, DialogKind::Dialog);
  EXPECT_EQ(answers[0].dialog_id, "options");
  EXPECT_EQ(answers[0].button, "ok");
  ASSERT_EQ(answers[0].controls.size(), 4u);
  EXPECT_EQ(answers[0].controls[0].name, "window");
  EXPECT_EQ(answers[0].controls[0].value, "on");
  EXPECT_EQ(answers[0].controls[1].value, "C:\\My Saves");
  EXPECT_EQ(answers[0].controls[2].value, "a \"quote\"");
  EXPECT_EQ(answers[0].controls[3].value, "");

  // A dialog line needs at least an id and a button. Each further word must be NAME=VALUE with a
  // non-empty name, and a quote opened in a value must be closed.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"dialog options", "a:1: expected 'dialog ID BUTTON [NAME=VALUE]...'"},
      {"dialog options ok window", "expected NAME=VALUE, not 'window'"},
      {"dialog options ok =on", "expected NAME=VALUE, not '=on'"},
      {"dialog options ok path=\"open", "a quoted value is not closed"},
  };
  for (const auto& c : cases) {
    try {
      ParseAnswers(c.text, "a");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const PlatformError& error) {
      EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << c.text << " gave: " << error.what();
    }
  }
}

// LoadEventsFile puts the path, as the string of the given path, in front of the line number of
// the error.
TEST(ScriptedFiles, LoadReadsTheFileAndNamesItInErrors) {
  test_support::TempDir dir;
  const auto events = dir.Write("events.txt", "0 move 1 1\n1 bogus\n");
  try {
    LoadEventsFile(events);
    ADD_FAILURE() << "accepted a bad events file";
  } catch (const PlatformError& error) {
    EXPECT_EQ(std::string(error.what()), events.string() + ":2: unknown event 'bogus'");
  }
  EXPECT_EQ(LoadAnswersFile(dir.Write("answers.txt", "problem help\n")).size(), 1u);
  // A file that cannot be read is refused with PlatformError, the same type as a parse error.
  EXPECT_THROW(LoadAnswersFile(dir.path() / "missing.txt"), PlatformError);
}

}  // namespace
}  // namespace zorbo
