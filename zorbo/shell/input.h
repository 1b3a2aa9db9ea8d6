// Mouse and keyboard: what the window reports, and the input a frame hands to the scripts.
#pragma once

#include <cstdint>

#include "zorbo/platform/platform.h"
#include "zorbo/shell/shell_state.h"

namespace zorbo {

struct Engine;

inline constexpr int32_t kLeftClickEvent = 0x8000;
inline constexpr int32_t kRightClickEvent = 0x4000;

// A button byte: bit 7 while held; the low bits 1 for a click not yet taken, 3 once a frame took it.
inline constexpr uint8_t kButtonHeld = 0x80;
inline constexpr uint8_t kButtonClicked = 1;
void MarkClickTaken(uint8_t& button);

// The key buffer: a push on a full buffer is dropped; a pop takes the newest code, 0 when empty.
void PushKey(InputState& input, int32_t code);
int32_t PopKey(InputState& input);
// The oldest code typed since the last frame (a 0 prefix adds 256 to the code that follows it);
// the buffer is emptied.
int32_t TakeFrameKey(InputState& input);

void ButtonDown(InputState& input, MouseButton button, int32_t x, int32_t y);
void ButtonUp(InputState& input, MouseButton button);

// The per-frame input: the frame key, the button variables, click events, the mouse position in
// room coordinates, and the special keys.
void TakeFrameInput(Engine& engine);
// Discards the pending key and clicks, so that a held button gives no click when released.
void FlushInput(InputState& input);

}  // namespace zorbo
