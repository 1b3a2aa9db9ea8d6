// SDL events as widget input, and the modal loop of a form.
#include "widgets/sdl/sdl_forms.h"

#include <optional>

namespace widgets {

namespace {

// The wait timeout means the loop redraws and re-shows the form at least every 100 ms, even when
// no events arrive.
constexpr uint32_t kRepaintMs = 100;

// Keys not listed here give no input; typed characters arrive as SDL_TEXTINPUT instead. Shift
// turns Tab into BackTab.
std::optional<Key> ToKey(const SDL_Keysym& key) {
  const bool shift = (key.mod & KMOD_SHIFT) != 0;
  switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_TAB: return shift ? Key::BackTab : Key::Tab;
    case SDLK_SPACE: return Key::Space;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_DELETE: return Key::Delete;
    default: return std::nullopt;
  }
}

Input MouseInput(Input::Kind kind, int window_x, int window_y, const ToCanvas& to_canvas) {
  const Point point = to_canvas(window_x, window_y);
  return Input::Mouse(kind, point.x, point.y);
}

}  // namespace

// Reads the sequence length from each lead byte. Two-byte sequences are decoded; for example, C3
// A9 gives ((0x03) << 6) | 0x29 = 0xE9. Three- and four-byte sequences are skipped whole. Codes
// below 0x20 and 0x7F are dropped.
std::vector<int32_t> Latin1Characters(const char* text) {
  std::vector<int32_t> codes;
  for (size_t i = 0; text[i] != '\0';) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 1;
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    int32_t code = lead;
    if (length == 2) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      // A second byte that is not a continuation byte ends the decoding; the characters gathered
      // so far are returned.
      if ((next & 0xC0) != 0x80) break;
      code = ((lead & 0x1F) << 6) | (next & 0x3F);
    }
    // A sequence cut short by the terminator ends the decoding without reading past it.
    for (size_t k = 1; k < length; ++k) {
      if (text[i + k] == '\0') return codes;
    }
    if (length <= 2 && code >= 0x20 && code <= 0xFF && code != 0x7F) codes.push_back(code);
    i += length;
  }
  return codes;
}

void TranslateEvent(const SDL_Event& event, const ToCanvas& to_canvas, std::vector<Input>& out) {
  switch (event.type) {
    case SDL_QUIT: {
      Input input;
      input.kind = Input::Kind::Close;
      out.push_back(input);
      return;
    }
    case SDL_KEYDOWN:
      if (const auto key = ToKey(event.key.keysym)) out.push_back(Input::Press(*key));
      return;
    case SDL_TEXTINPUT:
      for (const int32_t code : Latin1Characters(event.text.text)) out.push_back(Input::Typed(code));
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Only the left button produces input; other buttons are ignored.
      if (event.button.button != SDL_BUTTON_LEFT) return;
      out.push_back(MouseInput(event.type == SDL_MOUSEBUTTONDOWN ? Input::Kind::MouseDown : Input::Kind::MouseUp,
                               event.button.x, event.button.y, to_canvas));
      return;
    case SDL_MOUSEMOTION:
      out.push_back(MouseInput(Input::Kind::MouseMove, event.motion.x, event.motion.y, to_canvas));
      return;
    case SDL_MOUSEWHEEL: {
      int x = 0;
      int y = 0;
      // Wheel events carry no position, so the current mouse position is read and mapped to the
      // canvas. Flipped wheels are negated so that positive always scrolls up. A wheel event with
      // no vertical steps produces nothing.
      SDL_GetMouseState(&x, &y);
      const Point point = to_canvas(x, y);
      const int steps = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      if (steps != 0) out.push_back(Input::Scroll(point.x, point.y, steps));
      return;
    }
    default: return;
  }
}

// Each round draws the form over a fresh copy of the background, shows it, and waits for an event.
// It then handles that event and every event already queued before drawing again. It stops at the
// first input that returns a result; later inputs of that event and the queue are left unhandled.
int RunModalForm(Form& form, std::span<const Pixel> background, Size canvas,
                 const std::function<void(std::span<const Pixel>)>& show, const ToCanvas& to_canvas) {
  std::vector<Pixel> pixels;
  std::vector<Input> inputs;
  std::optional<int> result;
  while (!result) {
    pixels.assign(background.begin(), background.end());
    // The buffer always has the canvas's size. A shorter background is padded with zero pixels,
    // and a longer one is cut.
    pixels.resize(static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height));
    Canvas drawing(pixels, canvas);
    form.Draw(drawing);
    show(pixels);
    SDL_Event event;
    // On timeout, the loop redraws and waits again.
    if (SDL_WaitEventTimeout(&event, kRepaintMs) == 0) continue;
    do {
      inputs.clear();
      TranslateEvent(event, to_canvas, inputs);
      for (const Input& input : inputs) {
        result = form.Handle(input);
        if (result) break;
      }
    } while (!result && SDL_PollEvent(&event) != 0);
  }
  return *result;
}

}  // namespace widgets
