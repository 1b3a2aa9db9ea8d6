// Forms in an SDL window: SDL's events as widget input, and the modal loop that shows a form over
// a frozen background until one of its controls closes it. Only this part of the widget set
// includes SDL.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "widgets/form.h"

namespace widgets {

// Where a window position lies on the canvas.
using ToCanvas = std::function<Point(int window_x, int window_y)>;

// Appends the inputs one SDL event stands for (a text event may carry several characters).
void TranslateEvent(const SDL_Event& event, const ToCanvas& to_canvas, std::vector<Input>& out);

// The Latin-1 characters of SDL's UTF-8 text; characters beyond Latin-1 are dropped.
std::vector<int32_t> Latin1Characters(const char* text);

// Runs the form until a control closes it and returns that control's result. After every change
// the form is drawn over the background (canvas-sized) and the canvas handed to show; the window
// keeps repainting while the loop waits for events.
int RunModalForm(Form& form, std::span<const Pixel> background, Size canvas,
                 const std::function<void(std::span<const Pixel>)>& show, const ToCanvas& to_canvas);

}  // namespace widgets
