// The headless platform: virtual clock and event timing, positions through the window layout,
// window state, scripted dialogs, the shown picture with its cursor, and the sound card's recording.
#include "zorbo/platform/headless/headless_platform.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "zorbo/platform/window_layout.h"

namespace zorbo {
namespace {

// Builds a platform from an event script and an answer script. The second argument of each parser
// is the name given to that script.
std::unique_ptr<HeadlessPlatform> Make(const char* events, const char* answers = "",
                                       std::ostream* log = nullptr) {
  HeadlessOptions options;
  options.events = ParseEvents(events, "events");
  options.answers = ParseAnswers(answers, "answers");
  options.dialog_log = log;
  return std::make_unique<HeadlessPlatform>(std::move(options));
}

TEST(HeadlessPlatform, ClockMovesOnlyBySleeping) {
  auto platform = Make("");
  EXPECT_EQ(platform->ClockMs(), 0u);
  // Reading the clock does not move it.
  EXPECT_EQ(platform->ClockMs(), 0u);
  platform->SleepMs(16);
  platform->SleepMs(17);
  // 16 + 17 = 33: only SleepMs advances the clock.
  EXPECT_EQ(platform->ClockMs(), 33u);
}

TEST(HeadlessPlatform, TimeOfDayIsFixedAndMovesWithTheVirtualClock) {
  auto platform = Make("");
  EXPECT_EQ(platform->TimeOfDay(), kHeadlessStartTime);
  platform->SleepMs(2500);
  // 2500 ms adds 2 whole seconds to the time of day; the remaining half second is dropped.
  EXPECT_EQ(platform->TimeOfDay(), kHeadlessStartTime + 2);
}

TEST(HeadlessPlatform, EventsArriveOnceTheClockReachesThem) {
  // Each script line starts with the time in milliseconds at which the event becomes due.
  auto platform = Make("0 char a\n100 char b\n100 char c\n250 close\n");
  ASSERT_TRUE(platform->PollEvent());
  // Only 'a' is due at time 0.
  EXPECT_FALSE(platform->PollEvent());
  platform->SleepMs(99);
  // At 99 ms, 'b' (due at 100) is still held back.
  EXPECT_FALSE(platform->PollEvent());
  platform->SleepMs(1);
  // Events due at the same moment come out one per poll, in script order.
  auto b = platform->PollEvent();
  auto c = platform->PollEvent();
  ASSERT_TRUE(b && c);
  EXPECT_EQ(b->character, 'b');
  EXPECT_EQ(c->character, 'c');
  EXPECT_FALSE(platform->PollEvent());
  platform->SleepMs(1000);  // a late poll gets the event all the same
  auto close = platform->PollEvent();
  ASSERT_TRUE(close);
  EXPECT_EQ(close->type, EventType::CloseRequested);
  // Every scripted event has now been delivered.
  EXPECT_EQ(platform->pending_events(), 0u);
}

TEST(HeadlessPlatform, PositionsAreMappedWithTheLayoutInForceAtDelivery) {
  auto platform = Make("0 move 100 50\n10 down left 639 479\n20 up left\n");
  // The default window is full screen on the default screen.
  EXPECT_EQ(platform->layout().client, (Size{1280, 1024}));  // full screen on the default screen
  auto move = platform->PollEvent();
  ASSERT_TRUE(move);
  // At zoom 1, a 640 x 480 picture centred in 1280 x 1024 starts at ((1280-640)/2, (1024-480)/2) =
  // (320, 272).
  EXPECT_EQ(move->x, 320 + 100);
  EXPECT_EQ(move->y, 272 + 50);

  const WindowLayout zoomed{WindowMode::FullScreen, {1280, 1024}, 2, 2};
  // The layout changes before the 10 ms events are delivered, so they are mapped with zoom 2.
  platform->ApplyWindowLayout(zoomed);
  platform->SleepMs(10);
  auto move_there = platform->PollEvent();  // the mouse goes where the button is pressed
  auto down = platform->PollEvent();
  ASSERT_TRUE(move_there && down);
  EXPECT_EQ(move_there->type, EventType::MouseMove);
  EXPECT_EQ(down->type, EventType::ButtonDown);
  // The added move lands exactly where the press happens.
  EXPECT_EQ(move_there->x, down->x);
  EXPECT_EQ(move_there->y, down->y);
  int x = 0;
  int y = 0;
  // Mapping back with the same layout returns the scripted picture position.
  ClientToPicture(zoomed, down->x, down->y, x, y);
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 479);
  platform->SleepMs(10);
  auto up = platform->PollEvent();
  ASSERT_TRUE(up);
  EXPECT_EQ(up->type, EventType::ButtonUp);
  EXPECT_EQ(up->x, down->x);  // released where the mouse is
  EXPECT_EQ(up->y, down->y);
}

TEST(HeadlessPlatform, APressWhereTheMouseIsComesWithoutAMove) {
  // The mouse is already at (5, 6), so the click adds no move. A click gives a press followed by a
  // release.
  auto platform = Make("0 move 5 6\n0 click left 5 6\n");
  std::vector<EventType> types;
  while (auto event = platform->PollEvent()) types.push_back(event->type);
  EXPECT_EQ(types, (std::vector<EventType>{EventType::MouseMove, EventType::ButtonDown, EventType::ButtonUp}));
}

TEST(HeadlessPlatform, WindowStateFollowsDeliveredEvents) {
  auto platform = Make("0 focus off\n0 activate off\n0 minimize\n0 hold shift on\n0 hold control on\n"
                       "5 restore\n5 focus on\n5 hold shift off\n");
  // Before any event is delivered, the window has focus and is active.
  EXPECT_TRUE(platform->HasKeyboardFocus());
  EXPECT_TRUE(platform->active());
  while (platform->PollEvent()) {
  }
  EXPECT_FALSE(platform->HasKeyboardFocus());
  EXPECT_FALSE(platform->active());
  EXPECT_TRUE(platform->IsMinimized());
  EXPECT_TRUE(platform->ShiftHeld());
  EXPECT_TRUE(platform->ControlHeld());
  platform->SleepMs(5);
  int delivered = 0;
  while (platform->PollEvent()) ++delivered;
  EXPECT_EQ(delivered, 2);  // the modifier change is not an event
  EXPECT_FALSE(platform->IsMinimized());
  EXPECT_TRUE(platform->HasKeyboardFocus());
  // Only shift was released, so control stays held.
  EXPECT_FALSE(platform->ShiftHeld());
}

TEST(HeadlessPlatform, DialogsTakeTheirAnswersInOrderThenDefaults) {
  std::ostringstream log;
  // Each kind of dialog takes the next unused answer line of its own kind, even when the kinds are
  // interleaved in the script.
  auto platform = Make("", "messagebox no\nproblem ok+check\nproblem help\nmessagebox ok\n", &log);

  ProblemDialogSpec problem{ProblemKind::General, "General problem",
                            "The following error was detected: 'boom'", true};
  EXPECT_TRUE(platform->ShowProblemDialog(problem).check_box_ticked);
  EXPECT_TRUE(platform->ShowProblemDialog(problem).help_requested);
  const auto by_default = platform->ShowProblemDialog(problem);
  // With no problem answer left, the default ticks nothing and asks for no help.
  EXPECT_FALSE(by_default.check_box_ticked || by_default.help_requested);

  MessageBoxSpec quit{"Confirm quit operation", "Are you sure you want to leave the game?",
                      MessageBoxButtons::YesNo, MessageBoxAnswer::Yes};
  EXPECT_EQ(platform->ShowMessageBox(quit), MessageBoxAnswer::No);
  EXPECT_EQ(platform->ShowMessageBox(quit), MessageBoxAnswer::Yes);  // "ok" does not fit yes/no
  EXPECT_EQ(platform->ShowMessageBox(quit), MessageBoxAnswer::Yes);  // none left: the default

  const std::string text = log.str();
  // The log line gives the kind, caption, text, "[check box]" when one exists, and the answer.
  EXPECT_NE(text.find("[problem] General problem: The following error was detected: 'boom' [check box] -> ok+check\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[messagebox] Confirm quit operation: Are you sure you want to leave the game? -> no\n"),
            std::string::npos);
  // An answer that does not fit the buttons is noted in the log before the default is taken.
  EXPECT_NE(text.find("does not fit buttons yes/no; default taken"), std::string::npos);
}

TEST(HeadlessPlatform, OkPlusCheckWithoutCheckBoxTicksNothing) {
  std::ostringstream log;
  auto platform = Make("", "problem ok+check\n", &log);
  // Asking to tick a check box that does not exist leaves check_box_ticked false.
  EXPECT_FALSE(platform->ShowProblemDialog({ProblemKind::Disk, "Disk problem", "x", false}).check_box_ticked);
}

// A dialog of every control that takes an answer.
widgets::DialogSpec Settings() {
  widgets::DialogSpec dialog;
  dialog.id = "settings";
  dialog.title = "Settings";
  dialog.size = {300, 200};
  dialog.controls = {
      widgets::MakeCheckBox("window", "&Window", false, {10, 10, 100, 22}),
      widgets::MakeRadioGroup("card", {"&None", "&Blaster"}, 0, {10, 30, 100, 54}),
      widgets::MakeListBox("folders", {"C:\\SAVES", "D:\\MORE"}, -1, {10, 60, 150, 100}),
      widgets::MakeTextField("path", "", 8, {10, 110, 150, 126}),
      widgets::MakeTextField("secret", "", 31, {10, 130, 150, 146}),
      widgets::MakeButton("ok", "OK", 1, {10, 160, 80, 182}),
      widgets::MakeButton("cancel", "Cancel", 2, {90, 160, 160, 182}),
  };
  dialog.Find("folders")->fills = "path";
  dialog.Find("secret")->password = true;
  // OK cannot be pressed while secret is empty.
  dialog.Find("ok")->needs_filled = {"secret"};
  dialog.default_button = "ok";
  dialog.cancel_button = "cancel";
  return dialog;
}

TEST(HeadlessPlatform, DialogsAreAnsweredByIdAndControlNames) {
  std::ostringstream log;
  // Answer lines name a dialog, a button, then name=value settings. The "other" line is not used
  // for this dialog. The next line is taken even though it writes the title, button and control in
  // other capitals, and it picks the radio item by its label and the list item by its index.
  auto platform = Make("",
                       "dialog other ok\n"
                       "dialog Settings OK Window=on card=blaster folders=1 secret=\"top secret\"\n"
                       "dialog settings ok card=7\n"
                       "dialog settings ok\n"
                       "dialog settings cancel path=\"far too long\"\n",
                       &log);
  widgets::DialogSpec first = Settings();
  // The result is the pressed button's number, 1 for OK.
  EXPECT_EQ(platform->ShowDialog(first), 1);
  EXPECT_TRUE(first.Find("window")->checked);
  EXPECT_EQ(first.Find("card")->selected, 1);
  EXPECT_EQ(first.Find("folders")->selected, 1);
  EXPECT_EQ(first.Find("path")->text, "D:\\MORE");  // the list fills its field
  EXPECT_EQ(first.Find("secret")->text, "top secret");

  // An item that does not exist, and OK while the field it needs is empty: the default answer
  // (OK cannot be pressed, so Cancel) with the values unchanged.
  for (int i = 0; i < 2; ++i) {
    widgets::DialogSpec misfit = Settings();
    EXPECT_EQ(platform->ShowDialog(misfit), 2);
    EXPECT_EQ(misfit.Find("card")->selected, 0);
  }
  widgets::DialogSpec cut = Settings();
  EXPECT_EQ(platform->ShowDialog(cut), 2);
  EXPECT_EQ(cut.Find("path")->text, "far too ");  // typing stops at the field's length
  widgets::DialogSpec unanswered = Settings();
  unanswered.Find("secret")->text = "x";
  // Secret is filled here, so the default button OK can be pressed.
  EXPECT_EQ(platform->ShowDialog(unanswered), 1);  // none left: the default button

  const std::string text = log.str();
  // The password appears as one asterisk per character: "top secret" has 10 characters, giving 10
  // asterisks.
  EXPECT_NE(text.find("[dialog] settings \"Settings\": window=on card=1 folders=1 path=D:\\MORE "
                      "secret=********** -> ok\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("top secret"), std::string::npos);
  // Answer lines are counted from 1 and include the "other" line.
  EXPECT_NE(text.find("(answer of line 3 does not fit: 'card' has no item '7'; default taken)"), std::string::npos);
  EXPECT_NE(text.find("(answer of line 4 does not fit: button 'ok' cannot be pressed; default taken)"),
            std::string::npos);
}

TEST(HeadlessPlatform, PresentKeepsOnlyDirtyRectanglesAndTheNewPalette) {
  auto platform = Make("");
  auto picture = std::make_unique<Picture>();
  picture->pixels.fill(1);
  platform->Present(*picture, {});
  picture->pixels.fill(2);
  picture->palette[2] = {9, 9, 9};
  const Rect dirty[] = {{10, 20, 12, 21}};
  platform->Present(*picture, dirty);

  const Picture& shown = platform->LastPicture();
  EXPECT_EQ(shown.Row(20)[10], 2);
  EXPECT_EQ(shown.Row(20)[11], 2);
  EXPECT_EQ(shown.Row(20)[12], 1);
  EXPECT_EQ(shown.Row(21)[10], 1);
  // The palette is taken in full even though only part of the picture is dirty.
  EXPECT_EQ(shown.palette[2], (Rgb{9, 9, 9}));
  EXPECT_EQ(platform->presents(), 2u);
}

TEST(HeadlessPlatform, CursorOverlayIsDrawnAtItsHotSpotAndClipped) {
  auto platform = Make("");
  auto picture = std::make_unique<Picture>();
  platform->Present(*picture, {});
  // The fields are width, height, hot spot, palette-index pixels and position. Pixels marked
  // kCursorTransparent leave the picture's pixel showing.
  CursorOverlay cursor{2, 2, 1, 1, {5, kCursorTransparent, 6, 7}, 0, 0};
  platform->SetCursorOverlay(cursor);
  // The hot spot (1, 1) sits on pixel (0, 0): only the cursor's bottom-right pixel is inside.
  EXPECT_EQ(platform->LastPicture().Row(0)[0], 7);
  EXPECT_EQ(platform->LastPicture().Row(0)[1], 0);

  cursor.x = 100;
  cursor.y = 50;
  platform->SetCursorOverlay(cursor);
  const Picture& shown = platform->LastPicture();
  EXPECT_EQ(shown.Row(49)[99], 5);
  EXPECT_EQ(shown.Row(49)[100], 0);  // transparent
  EXPECT_EQ(shown.Row(50)[99], 6);
  EXPECT_EQ(shown.Row(50)[100], 7);
  // Moving the overlay restores the pixels it covered before.
  EXPECT_EQ(shown.Row(0)[0], 0);  // the old position is clean again

  // Passing nullopt removes the overlay and restores what it covered.
  platform->SetCursorOverlay(std::nullopt);
  EXPECT_EQ(platform->LastPicture().Row(50)[100], 0);
}

// A run that writes no sound keeps none: the virtual card plays the same (its buffers are done on
// time), but its recording stays empty however long the run goes on.
TEST(HeadlessPlatform, TheSoundCardKeepsItsRecordingOnlyWhenAsked) {
  for (const bool record : {true, false}) {
    SCOPED_TRACE(record ? "recording" : "not recording");
    HeadlessOptions options;
    options.record_sound = record;
    HeadlessPlatform platform(std::move(options));
    WaveDevice& card = *platform.WaveOutput();
    ASSERT_TRUE(card.Open());
    // One buffer of 1000 bytes, each with the value 200.
    std::vector<uint8_t> bytes(1000, 200);
    WaveHeader header;
    header.lpData = bytes.data();
    header.dwBufferLength = static_cast<uint32_t>(bytes.size());
    ASSERT_TRUE(card.Prepare(header));
    ASSERT_TRUE(card.Write(header));
    // One virtual second is enough for the buffer to finish playing.
    platform.SleepMs(1000);
    EXPECT_TRUE(header.Done());
    const std::vector<uint8_t>& recording = platform.AudioRecording();
    if (!record) {
      EXPECT_TRUE(recording.empty());
      continue;
    }
    // After 1000 ms the recording holds at least kWaveRate bytes, more than the 1000 written, and
    // it begins with those bytes.
    ASSERT_GE(recording.size(), kWaveRate);
    EXPECT_EQ(std::vector<uint8_t>(recording.begin(), recording.begin() + 1000), bytes);
  }
}

}  // namespace
}  // namespace zorbo
