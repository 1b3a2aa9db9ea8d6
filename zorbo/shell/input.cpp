// Mouse and keyboard input, taken once per frame.
#include "zorbo/shell/input.h"

#include "zorbo/engine.h"
#include "zorbo/script/messages.h"
#include "zorbo/script/scheduler.h"

namespace zorbo {

void TakeFrameInput(Engine& engine) {
  InputState& input = engine.input;
  std::vector<int32_t>& vars = engine.script.TarskVariables;
  // InputEvent is cleared each frame, so an event lasts exactly one frame.
  input.InputEvent = 0;
  input.FrameKey = TakeFrameKey(input);
  // Each held variable gets 0x80 while the button is down, otherwise 0.
  vars[kLeftButtonHeld] = input.LeftButton & kButtonHeld;
  vars[kRightButtonHeld] = input.RightButton & kButtonHeld;

  // When both buttons were clicked, no click event is raised. Both clicks are marked taken and the
  // override key becomes the frame key.
  if (input.LeftButton == kButtonClicked && input.RightButton == kButtonClicked) {
    // Both buttons clicked between two frames: the player asks to skip, as with the override key.
    MarkClickTaken(input.LeftButton);
    MarkClickTaken(input.RightButton);
    input.FrameKey = vars[kOverrideKey];
  } else {
    if (input.LeftButton == kButtonClicked) {
      input.InputEvent = kLeftClickEvent;
      input.event_x = input.click_x;
      input.event_y = input.click_y;
      MarkClickTaken(input.LeftButton);
    }
    if (input.RightButton == kButtonClicked) {
      input.InputEvent = kRightClickEvent;
      input.event_x = input.click_x;
      input.event_y = input.click_y;
      MarkClickTaken(input.RightButton);
    }
  }

  const VirtualScreen& room_view = engine.screens.screens[kMainScreen];
  // The x offset follows the room view's horizontal start and y is measured from the view's top. A
  // pointer above or below the view gives a room y of -1.
  input.room_mouse_x = input.mouse_x + room_view.x_start;
  input.room_mouse_y = input.mouse_y - room_view.top;
  if (input.room_mouse_y < 0 || input.room_mouse_y >= room_view.height) input.room_mouse_y = -1;

  // Without a key, any click event set above stands for this frame.
  if (input.FrameKey == 0) return;
  // The pause key opens the dialog only when a callback is set. Otherwise it falls through and is
  // treated as an ordinary key.
  if (input.FrameKey == vars[kPauseKey] && input.show_pause_dialog) {
    input.show_pause_dialog();
    return;
  }
  // After TakeOverride the override key still becomes the input event, unless it is also the
  // message skip key.
  if (input.FrameKey == vars[kOverrideKey]) TakeOverride(engine);
  if (input.FrameKey == vars[kMessageSkipKey]) {
    StopMessage(engine);
    return;
  }
  // A key replaces any click event set earlier in this frame.
  input.InputEvent = input.FrameKey;
}
}  // namespace zorbo
