// The key buffer and the mouse buttons as the window reports them, and the flush of both.
#include "zorbo/shell/input.h"

namespace zorbo {
namespace {

constexpr uint8_t kClickTaken = 3;

uint8_t& ButtonByte(InputState& input, MouseButton button) {
  // The middle button stands in for the left one.
  return button == MouseButton::Right ? input.RightButton : input.LeftButton;
}

}  // namespace

void MarkClickTaken(uint8_t& button) { button = static_cast<uint8_t>((button & kButtonHeld) | kClickTaken); }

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
  ButtonByte(input, button) = kButtonHeld | kButtonClicked;
  input.click_x = x;
  input.click_y = y;
}

void ButtonUp(InputState& input, MouseButton button) {
  uint8_t& state = ButtonByte(input, button);
  state = static_cast<uint8_t>(state & ~kButtonHeld);
  if (state == kClickTaken) state = 0;
}

void FlushInput(InputState& input) {
  TakeFrameKey(input);
  input.InputEvent = 0;
  MarkClickTaken(input.LeftButton);
  MarkClickTaken(input.RightButton);
}

}  // namespace zorbo
