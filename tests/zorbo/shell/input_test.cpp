// The per-frame input: clicks, keys and the special keys.
#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"
#include "zorbo/shell/input.h"

namespace zorbo {
namespace {

using test_support::EngineFixture;

// One step of what the player does between two frames.
struct Action {
  // Down and Up press and release a button, Char pushes a key code, Frame runs TakeFrameInput and
  // Flush empties the pending input.
  enum Kind { Down, Up, Char, Frame, Flush } kind;
  MouseButton button = MouseButton::Left;
  int32_t value = 0;  // character code, or x for a button press
};

struct InputCase {
  const char* name;
  std::vector<Action> actions;  // ends with a Frame, whose result is checked
  // input_event is the expected InputEvent after the last Frame. event_x is checked only when that
  // event is a click.
  int32_t input_event;
  int32_t event_x;
};

class FrameInputTest : public testing::TestWithParam<InputCase> {};

// For Down, value carries the x of the press; for Char, it carries the key code.
Action Down(MouseButton button, int32_t x) { return {Action::Down, button, x}; }
Action Up(MouseButton button) { return {Action::Up, button, 0}; }
Action Char(int32_t code) { return {Action::Char, MouseButton::Left, code}; }
Action Frame() { return {Action::Frame}; }
Action Flush() { return {Action::Flush}; }

constexpr auto L = MouseButton::Left;
constexpr auto R = MouseButton::Right;
constexpr auto M = MouseButton::Middle;
// Any value would do here; the test only checks that the kOverrideKey variable's value comes back
// when both buttons are clicked.
constexpr int32_t kOverride = 27;

TEST_P(FrameInputTest, GivesTheFramesEvent) {
  EngineFixture fixture;
  Engine& engine = fixture.engine();
  engine.script.TarskVariables[kOverrideKey] = kOverride;
  for (const Action& action : GetParam().actions) {
    switch (action.kind) {
      // Every press is made at y 20, so click cases also expect event_y 20.
      case Action::Down: ButtonDown(engine.input, action.button, action.value, 20); break;
      case Action::Up: ButtonUp(engine.input, action.button); break;
      case Action::Char: PushKey(engine.input, action.value); break;
      case Action::Frame: TakeFrameInput(engine); break;
      case Action::Flush: FlushInput(engine.input); break;
    }
  }
  EXPECT_EQ(engine.input.InputEvent, GetParam().input_event);
  if (GetParam().input_event == kLeftClickEvent || GetParam().input_event == kRightClickEvent) {
    EXPECT_EQ(engine.input.event_x, GetParam().event_x);
    EXPECT_EQ(engine.input.event_y, 20);
  }
}

// A click is reported only on release, at the press position, and a frame uses it up. Two whole
// clicks before one frame report the later press (x 9). Middle counts as left. A left and a right
// click in one frame give the kOverrideKey value. Several keys give the first pushed, and a key
// beats a click. Pushing 59 and then 0 gives 256 + 59 = 315. Flush drops both a held press and
// queued keys.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameInputTest,
    testing::Values(
        InputCase{"nothing", {Frame()}, 0, 0},
        InputCase{"held_button_waits_for_release", {Down(L, 5), Frame()}, 0, 0},
        InputCase{"release_gives_the_press_position", {Down(L, 5), Frame(), Up(L), Frame()}, kLeftClickEvent, 5},
        InputCase{"click_counts_once", {Down(L, 5), Up(L), Frame(), Frame()}, 0, 0},
        InputCase{"two_clicks_count_as_one", {Down(L, 5), Up(L), Down(L, 9), Up(L), Frame()}, kLeftClickEvent, 9},
        InputCase{"middle_acts_as_left", {Down(M, 6), Up(M), Frame()}, kLeftClickEvent, 6},
        InputCase{"right_click", {Down(R, 7), Up(R), Frame()}, kRightClickEvent, 7},
        InputCase{"both_buttons_give_the_override_key", {Down(L, 1), Up(L), Down(R, 2), Up(R), Frame()}, kOverride, 0},
        InputCase{"first_of_several_characters", {Char('a'), Char('b'), Char('c'), Frame()}, 'a', 0},
        InputCase{"zero_prefix_adds_256", {Char(59), Char(0), Frame()}, 256 + 59, 0},
        InputCase{"key_wins_over_click", {Down(L, 5), Up(L), Char('k'), Frame()}, 'k', 0},
        InputCase{"flush_drops_a_held_click", {Down(L, 5), Flush(), Up(L), Frame()}, 0, 0},
        InputCase{"flush_drops_keys", {Char('q'), Flush(), Frame()}, 0, 0}),
    [](const testing::TestParamInfo<InputCase>& param_info) { return std::string(param_info.param.name); });

// The room position is the mouse position shifted by the main screen's origin. Here x is 10 + 160
// = 170 and y is 30 - 16 = 14. A held right button is published as 0x80 and the unheld left as 0.
// At y 416, which is top plus height, the mouse is outside the screen and the room y becomes -1.
TEST(FrameInputTest, PublishesHeldButtonsAndRoomPosition) {
  EngineFixture fixture;
  Engine& engine = fixture.engine();
  engine.screens.screens[kMainScreen].x_start = 160;
  engine.screens.screens[kMainScreen].top = 16;
  engine.screens.screens[kMainScreen].height = 400;
  ButtonDown(engine.input, MouseButton::Right, 0, 0);
  engine.input.mouse_x = 10;
  engine.input.mouse_y = 30;
  TakeFrameInput(engine);
  EXPECT_EQ(engine.script.TarskVariables[kLeftButtonHeld], 0);
  EXPECT_EQ(engine.script.TarskVariables[kRightButtonHeld], 0x80);
  EXPECT_EQ(engine.input.room_mouse_x, 170);
  EXPECT_EQ(engine.input.room_mouse_y, 14);
  engine.input.mouse_y = 416;  // below the main screen
  TakeFrameInput(engine);
  EXPECT_EQ(engine.input.room_mouse_y, -1);
}

// The pause key goes to the scripts as a normal key until show_pause_dialog is set. After that,
// the key calls the callback and leaves InputEvent at 0. Other keys still come through.
TEST(FrameInputTest, ThePauseKeyShowsThePauseDialogInsteadOfReachingTheScripts) {
  EngineFixture fixture;
  Engine& engine = fixture.engine();
  engine.script.TarskVariables[kPauseKey] = 'p';
  PushKey(engine.input, 'p');
  TakeFrameInput(engine);
  EXPECT_EQ(engine.input.InputEvent, 'p');  // no dialog to show yet

  int shown = 0;
  engine.input.show_pause_dialog = [&shown] { ++shown; };
  PushKey(engine.input, 'p');
  TakeFrameInput(engine);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(engine.input.InputEvent, 0);
  PushKey(engine.input, 'q');
  TakeFrameInput(engine);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(engine.input.InputEvent, 'q');
}

// Pushes past kKeyBufferSize are dropped. PopKey takes the newest key, and TakeFrameKey takes the
// oldest and leaves nothing behind, so the next PopKey returns 0.
TEST(KeyBufferTest, DropsPushesWhenFullAndPopsNewestFirst) {
  InputState input;
  for (int i = 1; i <= kKeyBufferSize + 5; ++i) PushKey(input, i);
  EXPECT_EQ(input.key_count, kKeyBufferSize);
  EXPECT_EQ(PopKey(input), kKeyBufferSize);
  EXPECT_EQ(TakeFrameKey(input), 1);
  EXPECT_EQ(PopKey(input), 0);
}

}  // namespace
}  // namespace zorbo
