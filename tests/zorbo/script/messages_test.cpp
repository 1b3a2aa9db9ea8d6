// Messages over the frames, their escapes, text with values, print-at and the print instructions
// as byte code, in the text tests' charset (letters 3 wide and 4 high, space 2, line height 6).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fatal_message.h"
#include "tests/zorbo/text/text_fixture.h"
#include "zorbo/script/arrays.h"
#include "zorbo/script/messages.h"
#include "zorbo/shell/input.h"
#include "zorbo/text/charsets.h"

namespace {

using test_support::FatalMessage;
using text_test::TextFixture;

constexpr uint8_t kBack = 50;
constexpr uint8_t kColour = 7;

class MessageTest : public testing::Test {
 protected:
  explicit MessageTest(const std::map<int32_t, std::string>& scripts = {})
      : fixture_({{1, text_test::TestCharset()}}, 12, scripts) {
    fixture_.EnterRoom();
    fixture_.Paint(kBack, kBack);
    zorbo::SelectCharset(engine(), 1);
    Slot().working.colour = kColour;
    Slot().working.x = 20;
    Slot().working.y = 40;
  }
  zorbo::Engine& engine() { return fixture_.engine(); }
  zorbo::MessageState& messages() { return engine().messages; }
  zorbo::TextSlot& Slot() { return messages().slots[zorbo::kMessageSlot]; }
  bool Shown(int32_t x, int32_t y) { return fixture_.Front(x, y) == kColour; }
  // The number of the first frame after the start in which the text was gone.
  int FramesUntilErased(int32_t jiffies, int limit = 400) {
    for (int frame = 1; frame <= limit; ++frame) {
      fixture_.Frame(jiffies);
      if (messages().state == zorbo::kPrinterIdle) return frame;
    }
    return -1;
  }

  TextFixture fixture_;
};

// The slot's working block is what the message instructions leave; tests set it directly.
zorbo::TextSettings& WorkingOf(zorbo::MessageState& messages, int slot) {
  return messages.slots[static_cast<size_t>(slot)].working;
}

TEST_F(MessageTest, AMessageStaysForTheStartDelayAndItsCharactersTime) {
  struct Case {
    std::string text;
    int32_t per_character;
    int32_t jiffies_per_frame;
    int erased_at;  // frame
  };
  const std::vector<Case> cases = {
      {"abcdefghij", 4, 1, 100},   // 60 + 10 x 4
      {"abcdefghij", 4, 6, 17},    // 100 jiffies in frames of 6
      {"abcdefghij", 0, 15, 4},
      {"ab@ncd", 4, 1, 76},        // a line break adds nothing
      {"a@ttalk.wav@b", 4, 1, 68}, // nor does a talk token
      {"", 4, 1, 60},
  };
  for (const Case& c : cases) {
    fixture_.G(zorbo::kJiffiesPerCharacter) = c.per_character;
    zorbo::StartMessage(engine(), c.text, zorbo::kNoTalkingActor);
    if (!c.text.empty()) {
      EXPECT_TRUE(Shown(20, 40)) << c.text;
    }
    EXPECT_EQ(fixture_.G(zorbo::kMessageState), zorbo::kPrinterWaiting);
    EXPECT_EQ(FramesUntilErased(c.jiffies_per_frame), c.erased_at) << c.text;
    EXPECT_FALSE(Shown(20, 40)) << c.text;
    EXPECT_EQ(fixture_.Front(20, 40), kBack);
  }
}

TEST_F(MessageTest, EscapesPlaceTheText) {
  struct Case {
    std::string text;
    std::vector<std::pair<int32_t, int32_t>> shown;
    std::vector<std::pair<int32_t, int32_t>> clear;
  };
  // Letters are drawn from x 20, y 40; a line is 6 rows lower.
  const std::vector<Case> cases = {
      {"ab", {{20, 40}, {23, 40}}, {{26, 40}}},
      {"a@nb", {{20, 40}, {20, 46}}, {{23, 40}}},
      {"a\rb", {{20, 40}, {20, 46}}, {{23, 40}}},
      {"a@bc", {{20, 40}, {23, 40}, {26, 40}}, {}},           // "@b" is "b"
      {"a@tx@b", {{20, 40}, {23, 40}}, {{26, 40}}},           // the token is not drawn
      {"a@T1,2@b", {{20, 40}, {23, 40}}, {{26, 40}}},
      {std::string("a\0b", 3), {{20, 40}}, {{23, 40}}},       // the text ends at 0
  };
  for (const Case& c : cases) {
    zorbo::StartMessage(engine(), c.text, zorbo::kNoTalkingActor);
    for (const auto& [x, y] : c.shown) EXPECT_TRUE(Shown(x, y)) << c.text << " " << x << "," << y;
    for (const auto& [x, y] : c.clear) EXPECT_FALSE(Shown(x, y)) << c.text << " " << x << "," << y;
    zorbo::StopMessage(engine());
  }
}

TEST_F(MessageTest, WaitShowsTheRestAsANewPageAndHoldLetsTheNextMessageGoOn) {
  fixture_.G(zorbo::kJiffiesPerCharacter) = 4;
  zorbo::StartMessage(engine(), "ab@wcd", zorbo::kNoTalkingActor);
  EXPECT_TRUE(Shown(20, 40));
  EXPECT_EQ(messages().state, zorbo::kPrinterPrinting);
  EXPECT_EQ(messages().timer, 68);
  for (int frame = 0; frame < 68; ++frame) fixture_.Frame(1);
  // The second page replaced the first at the same place: "cd" is as wide as "ab".
  EXPECT_TRUE(Shown(20, 40));
  EXPECT_EQ(messages().state, zorbo::kPrinterWaiting);
  EXPECT_EQ(messages().read_position, 6);
  EXPECT_EQ(FramesUntilErased(1), 68);

  zorbo::StartMessage(engine(), "ab@h", zorbo::kNoTalkingActor);
  EXPECT_EQ(fixture_.G(zorbo::kMessageState), zorbo::kPrinterIdle);
  zorbo::StartMessage(engine(), "cd", zorbo::kNoTalkingActor);
  // The second message goes on after the first, which stays until the second ends.
  EXPECT_TRUE(Shown(20, 40));
  EXPECT_TRUE(Shown(26, 40));
  EXPECT_FALSE(Shown(32, 40));
  EXPECT_EQ(FramesUntilErased(1), 68);
  EXPECT_FALSE(Shown(20, 40));
  EXPECT_FALSE(Shown(26, 40));
}

TEST_F(MessageTest, LongLinesWrapAtTheMarginAndCentredLinesCentre) {
  // "abc def" drawn from x 20 ends on column 39: with the margin there it fits, one column less
  // sends "def" to the next line; "ghi" never fits.
  Slot().working.margin = 39;
  zorbo::StartMessage(engine(), "abc def ghi", zorbo::kNoTalkingActor);
  EXPECT_TRUE(Shown(39, 40));
  EXPECT_TRUE(Shown(20, 46));
  EXPECT_FALSE(Shown(20, 52));
  zorbo::StopMessage(engine());
  Slot().working.margin = 38;
  zorbo::StartMessage(engine(), "abc def ghi", zorbo::kNoTalkingActor);
  EXPECT_FALSE(Shown(31, 40));
  EXPECT_TRUE(Shown(26, 46));
  EXPECT_TRUE(Shown(20, 52));
  zorbo::StopMessage(engine());

  Slot().working.margin = 639;
  Slot().working.centred = 1;
  Slot().working.x = 100;
  zorbo::StartMessage(engine(), "abc@nab", zorbo::kNoTalkingActor);
  // Widths 10 and 7 (they count from 1): the lines start at 100 - 5 and 100 - 3.
  EXPECT_FALSE(Shown(94, 40));
  EXPECT_TRUE(Shown(95, 40));
  EXPECT_FALSE(Shown(96, 46));
  EXPECT_TRUE(Shown(97, 46));
  zorbo::StopMessage(engine());
  Slot().working.x = 2;
  zorbo::StartMessage(engine(), "abcdef", zorbo::kNoTalkingActor);
  EXPECT_TRUE(Shown(0, 40));  // centred lines never start left of 0
  zorbo::StopMessage(engine());

  // Scripts may place a message anywhere: off the screen nothing is drawn.
  Slot().working = {INT32_MIN, INT32_MAX, 1, 0, 0, INT32_MAX, kColour, 0};
  zorbo::StartMessage(engine(), "ab cd@nef", zorbo::kNoTalkingActor);
  EXPECT_TRUE(messages().covered.Empty());
  Slot().working = {INT32_MAX, 40, 0, 0, 0, INT32_MAX, kColour, 0};
  zorbo::StartMessage(engine(), "ab cd@nef", zorbo::kNoTalkingActor);
  EXPECT_TRUE(messages().covered.Empty());
}

TEST_F(MessageTest, TheTextIsCutAtTheBufferAndRefusedBeyondTheStack) {
  fixture_.G(zorbo::kJiffiesPerCharacter) = 1;
  zorbo::StartMessage(engine(), std::string(300, 'a'), zorbo::kNoTalkingActor);
  EXPECT_EQ(messages().timer, 60 + 255);
  EXPECT_EQ(FatalMessage([&] { zorbo::StartMessage(engine(), std::string(500, 'a'), zorbo::kNoTalkingActor); }),
            "Message stack overflow");
  EXPECT_EQ(FatalMessage([&] { zorbo::StartMessage(engine(), "a@tnever closed", zorbo::kNoTalkingActor); }),
            "Talkie token not teminated");
  EXPECT_EQ(FatalMessage([&] { zorbo::StartMessage(engine(), "a@T12@", zorbo::kNoTalkingActor); }),
            "Talkie token not teminated");
  EXPECT_EQ(FatalMessage([&] { zorbo::StartMessage(engine(), "@t../x.wav@", zorbo::kNoTalkingActor); }),
            "Talkie file '../x.wav' is not a plain file name");
}

TEST_F(MessageTest, SpeechGoesThroughTheSeamAndHoldsTheMessage) {
  std::vector<std::string> heard;
  bool playing = false;
  zorbo::MessageHooks& hooks = messages().hooks;
  hooks.speak_file = [&](std::string_view file, int32_t x, int32_t y) {
    heard.push_back(std::string(file) + " at " + std::to_string(x) + "," + std::to_string(y));
    playing = true;
  };
  hooks.speak_part = [&](int32_t offset, int32_t length, int32_t, int32_t) {
    heard.push_back(std::to_string(offset) + "+" + std::to_string(length));
  };
  hooks.speech_playing = [&] { return playing; };
  hooks.stop_speech = [&] { heard.push_back("stopped"); };

  fixture_.G(zorbo::kMessagesIgnoreSpeech) = 1;
  zorbo::StartMessage(engine(), "a@tLINE01.WAV@b@T700,1200@", zorbo::kNoTalkingActor);
  EXPECT_EQ(heard, (std::vector<std::string>{"LINE01.WAV at 23,40", "700+1200"}));
  EXPECT_TRUE(Shown(23, 40));
  // The time is over but the speech is not: the message waits for it.
  EXPECT_EQ(FramesUntilErased(100, 3), -1);
  playing = false;
  EXPECT_EQ(FramesUntilErased(1), 1);
  EXPECT_EQ(heard.back(), "stopped");

  // Unless messages ignore speech, a message with speech shows no text.
  fixture_.G(zorbo::kMessagesIgnoreSpeech) = 0;
  zorbo::StartMessage(engine(), "@tLINE02.WAV@ab", zorbo::kNoTalkingActor);
  EXPECT_FALSE(Shown(20, 40));
}

TEST_F(MessageTest, TalkingActorsComeThroughTheSeam) {
  std::vector<std::string> calls;
  zorbo::MessageHooks& hooks = messages().hooks;
  hooks.actor_talk = [](int32_t actor) -> std::optional<zorbo::ActorTalk> {
    if (actor != 3) return std::nullopt;  // actor 3 is in the room, the others elsewhere
    zorbo::ActorTalk talk;
    talk.x = 700;
    talk.y = 300;
    talk.talk_x = 10;
    talk.talk_y = -100;
    talk.scale = 127;
    talk.talk_colour = 9;
    return talk;
  };
  hooks.talk_started = [&](int32_t actor, bool animate) {
    calls.push_back("start " + std::to_string(actor) + (animate ? " animated" : ""));
  };
  hooks.talk_animation = [&](int32_t actor) { calls.push_back("talk " + std::to_string(actor)); };
  hooks.talk_stopped = [&](int32_t actor, bool in_room) {
    calls.push_back("stop " + std::to_string(actor) + (in_room ? " here" : ""));
  };

  fixture_.G(zorbo::kTalkingActor) = 42;
  zorbo::StartMessage(engine(), "ab", 5);  // actor 5 is in another room: nothing happens
  EXPECT_EQ(fixture_.G(zorbo::kTalkingActor), 42);
  EXPECT_EQ(messages().state, zorbo::kPrinterIdle);
  EXPECT_TRUE(calls.empty());

  engine().camera.x = 480;  // the view shows room x 160 to 799
  zorbo::StartMessage(engine(), "ab", 3);
  EXPECT_EQ(fixture_.G(zorbo::kTalkingActor), 3);
  // Talk offsets at scale 127: 10 -> 4 + 3 = 7, -100 -> -49 - 25 = -74; x on the screen 547.
  EXPECT_EQ(messages().line_x, 547);
  EXPECT_TRUE(Shown(547, 226));
  zorbo::StopMessage(engine());
  EXPECT_EQ(calls, (std::vector<std::string>{"start 3 animated", "talk 3", "stop 3 here"}));
  EXPECT_EQ(fixture_.G(zorbo::kTalkingActor), zorbo::kNoTalkingActor);
}

TEST_F(MessageTest, TheSkipKeyEndsTheMessage) {
  fixture_.G(zorbo::kMessageSkipKey) = 46;
  zorbo::StartMessage(engine(), "ab", zorbo::kNoTalkingActor);
  zorbo::PushKey(engine().input, 46);
  zorbo::TakeFrameInput(engine());
  EXPECT_EQ(messages().state, zorbo::kPrinterIdle);
  EXPECT_FALSE(Shown(20, 40));
  EXPECT_EQ(engine().input.InputEvent, 0);  // the key does not reach the scripts
}

TEST_F(MessageTest, FormatTextFillsInValues) {
  const int32_t array = zorbo::MakeStringArray(engine(), 80, "moon");
  struct Case {
    std::string format;
    std::vector<int32_t> values;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"%d + %d", {3, -4}, "3 + -4"},
      {"%s!", {array}, "moon!"},
      {"[%s][%s]", {0, 7}, "[(NULLSTR)][(NULLSTR)]"},
      {"%d %d %s", {1}, "1 0 (NULLSTR)"},  // escapes that find no value
      {"100%% %x%", {}, "100%% %x%"},
  };
  for (const Case& c : cases) EXPECT_EQ(zorbo::FormatText(engine(), c.format, c.values, 500), c.text) << c.format;
  EXPECT_EQ(zorbo::FormatText(engine(), "%s%s", std::vector<int32_t>{array, array}, 5), "moonmo");
}

TEST_F(MessageTest, PrintTextDrawsAtOnce) {
  zorbo::TextSettings settings;
  settings.x = 30;
  settings.y = 60;
  settings.colour = kColour;
  const zorbo::PrintedText printed = zorbo::PrintText(engine(), "ab@ncd@hef", settings);
  EXPECT_TRUE(Shown(30, 60));
  EXPECT_TRUE(Shown(33, 66));
  EXPECT_FALSE(Shown(36, 66));  // "@h" ended it
  EXPECT_EQ(printed.x, 36);
  EXPECT_EQ(printed.y, 66);
  EXPECT_EQ(printed.extent, (zorbo::Rect{30, 60, 36, 70}));
  // An empty text is one space.
  EXPECT_EQ(zorbo::PrintText(engine(), "", settings).x, 32);
}

class PrintInstructionTest : public MessageTest {
 protected:
  PrintInstructionTest()
      : MessageTest({{1, R"(
        push-byte 1
        cursor-command charset
        print-at begin
        push-byte 30
        push-byte 60
        print-at at
        push-byte 7
        print-at color
        print-at text "ab"
        print-at end
        print-at begin
        print-at text "c"
        print-at end
        print-in-message begin
        push-byte 12
        push-byte 1
        print-in-message colors
        push-byte 9
        push-byte 2
        push-byte 1
        push-byte 2
        print-in-message format "%d-%d-%d"
        print-in-message end
        push-word 300
        push-byte 0
        push-byte 200
        push-byte 5
        push-byte 7
        fill-rectangle
        push-word 300
        push-byte 0
        read-pixel screen
        write-var G90
        end-script
)"}}) {}
};

TEST_F(PrintInstructionTest, PrintsFillAndReadAsByteCode) {
  fixture_.Start(1);
  // print-at: "ab" at 30, 60; the end position went to the defaults, where "c" followed.
  EXPECT_TRUE(Shown(30, 60));
  EXPECT_TRUE(Shown(36, 60));
  EXPECT_EQ(WorkingOf(messages(), zorbo::kPrintSlot).x, 39);
  EXPECT_EQ(messages().slots[zorbo::kPrintSlot].defaults.x, 39);
  // The message "9-2-1", its colour from a one-colour list.
  EXPECT_EQ(messages().slots[zorbo::kMessageSlot].defaults.colour, 12);
  EXPECT_EQ(messages().state, zorbo::kPrinterWaiting);
  EXPECT_EQ(messages().timer, 60 + 5 * 4);
  EXPECT_EQ(fixture_.G(90), 7);
}

}  // namespace
