// Mouse and keyboard input, taken once per frame.
#include "zorbo/shell/input.h"

#include "zorbo/engine.h"
#include "zorbo/script/scheduler.h"

namespace zorbo {
namespace {

constexpr uint8_t kHeld = 0x80;
constexpr uint8_t kClicked = 1;
constexpr uint8_t kClickTaken = 3;

uint8_t& ButtonByte(InputState& input, MouseButton button) {
  // The middle button stands in for the left one.
  return button == MouseButton::Right ? input.RightButton : input.LeftButton;
}

void MarkClickTaken(uint8_t& button) { button = static_cast<uint8_t>((button & kHeld) | kClickTaken); }

}  // namespace

void PushKey(InputState& input, int32_t code) {
  if (input.key_count < kKeyBufferSize) input.KeyBuffer[input.key_count++] = code;
}

int32_t PopKey(InputState& input) {
  return input.key_count > 0 ? input.KeyBuffer[--input.key_count] : 0;
}

int32_t TakeFrameKey(InputState& input) {
  int32_t key = 0;
  while (input.key_count > 0) {
    int32_t code = PopKey(input);
    if (code == 0) code = PopKey(input) + 256;
    key = code;
  }
  return key;
}

void ButtonDown(InputState& input, MouseButton button, int32_t x, int32_t y) {
  ButtonByte(input, button) = kHeld | kClicked;
  input.click_x = x;
  input.click_y = y;
}

void ButtonUp(InputState& input, MouseButton button) {
  uint8_t& state = ButtonByte(input, button);
  state = static_cast<uint8_t>(state & ~kHeld);
  if (state == kClickTaken) state = 0;
}

void TakeFrameInput(Engine& engine) {
  InputState& input = engine.input;
  std::vector<int32_t>& vars = engine.script.TarskVariables;
  input.InputEvent = 0;
  input.FrameKey = TakeFrameKey(input);
  vars[kLeftButtonHeld] = input.LeftButton & kHeld;
  vars[kRightButtonHeld] = input.RightButton & kHeld;

  if (input.LeftButton == kClicked && input.RightButton == kClicked) {
    // Both buttons clicked between two frames: the player asks to skip, as with the override key.
    MarkClickTaken(input.LeftButton);
    MarkClickTaken(input.RightButton);
    input.FrameKey = vars[kOverrideKey];
  } else {
    if (input.LeftButton == kClicked) {
      input.InputEvent = kLeftClickEvent;
      input.event_x = input.click_x;
      input.event_y = input.click_y;
      MarkClickTaken(input.LeftButton);
    }
    if (input.RightButton == kClicked) {
      input.InputEvent = kRightClickEvent;
      input.event_x = input.click_x;
      input.event_y = input.click_y;
      MarkClickTaken(input.RightButton);
    }
  }

  const VideoState& video = engine.video;
  input.room_mouse_x = input.mouse_x + video.room_left_edge;
  input.room_mouse_y = input.mouse_y - video.main_screen_top;
  if (input.room_mouse_y < 0 || input.room_mouse_y >= video.main_screen_height) input.room_mouse_y = -1;

  if (input.FrameKey != 0 && input.FrameKey == vars[kOverrideKey]) TakeOverride(engine);
  if (input.FrameKey != 0) input.InputEvent = input.FrameKey;
}

void FlushInput(InputState& input) {
  TakeFrameKey(input);
  input.InputEvent = 0;
  MarkClickTaken(input.LeftButton);
  MarkClickTaken(input.RightButton);
}

}  // namespace zorbo
