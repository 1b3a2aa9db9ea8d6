// The SDL2 platform: one window showing the picture through a streaming texture, magnified by
// whole steps with nearest scaling and centred; SDL's events turned into ours; the dialogs of the
// widget set drawn over the frozen picture in a modal loop of their own. The game's cursors are
// colour cursors made from their shapes, magnified with the picture and made again when the zoom
// changes; while a dialog is open the system arrow shows.
#include "zorbo/platform/sdl/sdl_platform.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <vector>

#include "widgets/form.h"
#include "widgets/sdl/sdl_forms.h"
#include "zorbo/platform/cursor_pixels.h"
#include "zorbo/platform/page_output.h"
#include "zorbo/platform/pixel_convert.h"
#include "zorbo/platform/platform_error.h"
#include "zorbo/platform/sdl/sdl_wave_device.h"
#include "zorbo/platform/standard_dialogs.h"
#include "zorbo/platform/window_layout.h"

namespace zorbo {

namespace {

[[noreturn]] void FailSdl(const char* what) { throw PlatformError(std::string(what) + ": " + SDL_GetError()); }

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

std::optional<MouseButton> ToButton(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    default: return std::nullopt;
  }
}

// The character a key stands for when SDL sends no text for it: the control characters scripts
// expect for Enter, Escape, Backspace and Tab, and 1..26 for Control with a letter.
std::optional<int32_t> ControlCharacter(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 13;
    case SDLK_ESCAPE: return 27;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    default: break;
  }
  if ((key.mod & KMOD_CTRL) != 0 && key.sym >= SDLK_a && key.sym <= SDLK_z) return key.sym - SDLK_a + 1;
  return std::nullopt;
}

std::optional<Key> ToKey(SDL_Keycode sym) {
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (sym - SDLK_F1));
  if (sym == SDLK_LCTRL || sym == SDLK_RCTRL) return Key::Control;
  if (sym == SDLK_LSHIFT || sym == SDLK_RSHIFT) return Key::Shift;
  return std::nullopt;
}

class SdlPlatform final : public Platform {
 public:
  SdlPlatform(std::string_view title, std::optional<std::filesystem::path> print_to);
  ~SdlPlatform() override;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  Size ScreenSize() const override;
  void ApplyWindowLayout(const WindowLayout& layout) override;
  void ShowWindow() override;
  void RaiseWindow() override { SDL_RaiseWindow(window_); }
  void SetTitle(std::string_view title) override { SDL_SetWindowTitle(window_, std::string(title).c_str()); }
  bool IsMinimized() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }
  bool HasKeyboardFocus() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }
  void Present(const Picture& picture, std::span<const Rect> dirty) override;

  std::optional<Event> PollEvent() override;
  bool ControlHeld() const override { return (SDL_GetModState() & KMOD_CTRL) != 0; }
  bool ShiftHeld() const override { return (SDL_GetModState() & KMOD_SHIFT) != 0; }
  uint64_t ClockMs() const override { return SDL_GetTicks64(); }
  void SleepMs(uint32_t ms) override { SDL_Delay(ms); }

  MessageBoxAnswer ShowMessageBox(const MessageBoxSpec& spec) override;
  ProblemDialogResult ShowProblemDialog(const ProblemDialogSpec& spec) override;
  int ShowDialog(widgets::DialogSpec& dialog) override;
  void OpenHelp(std::string_view help_file, int context) override;
  void SetCursor(const CursorShape& shape) override;
  void SetSystemCursor(SystemCursor cursor) override;

  // Pages go to the machine's printers, or all into the folder given instead.
  PrinterList ListPrinters() override {
    if (!print_to_) return SystemPrinters();
    PrinterList list;
    list.default_paper = LocalePaper();
    list.without_printer = print_to_->string();
    return list;
  }
  PrintOutcome PrintDocument(const PrintJob& job) override {
    return print_to_ ? SaveDocumentInFolder(*print_to_, job) : PrintOnSystem(job);
  }

  const Picture& LastPicture() const override { return *shown_; }
  WaveDevice* WaveOutput() override;

 private:
  void Translate(const SDL_Event& sdl, std::deque<Event>& out);
  void ToLayoutClient(int window_x, int window_y, int& x, int& y) const;
  void UploadWhole(std::span<const ScreenPixel> pixels);
  void Render();
  int RunDialog(widgets::Form& form);
  widgets::Point WindowToPicture(int window_x, int window_y) const;
  void MakeGameCursor();
  SDL_Cursor* CreateGameCursor() const;
  void DropGameCursor();
  SDL_Cursor* SystemCursorFor(SystemCursor cursor);
  void UseCursor(SDL_Cursor* cursor);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  WindowLayout layout_;
  std::unique_ptr<Picture> shown_ = std::make_unique<Picture>();
  ScreenLut lut_;
  bool lut_valid_ = false;
  std::deque<Event> pending_;

  std::optional<CursorShape> game_shape_;  // the game's cursor, as last set
  SDL_Cursor* game_cursor_ = nullptr;      // made from it at the present zoom
  std::array<SDL_Cursor*, 2> system_cursors_{};
  std::optional<SystemCursor> system_in_use_;  // set while a system cursor is the one in use
  SDL_Cursor* in_use_ = nullptr;               // the cursor the game last asked for; null: the default
  std::unique_ptr<WaveDevice> wave_;
  bool wave_looked_for_ = false;
  std::optional<std::filesystem::path> print_to_;
};

// The audio output is looked for when the mixer first asks, not when the window is made.
WaveDevice* SdlPlatform::WaveOutput() {
  if (!wave_looked_for_) {
    wave_looked_for_ = true;
    wave_ = MakeSdlWaveDevice();
  }
  return wave_.get();
}

SdlPlatform::SdlPlatform(std::string_view title, std::optional<std::filesystem::path> print_to)
    : print_to_(std::move(print_to)) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) FailSdl("Cannot start the display");
  window_ = SDL_CreateWindow(std::string(title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kPictureWidth, kPictureHeight, SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) FailSdl("Cannot create the window");
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) FailSdl("Cannot draw into the window");
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, kPictureWidth,
                               kPictureHeight);
  if (texture_ == nullptr) FailSdl("Cannot make the picture texture");
  layout_.mode = WindowMode::Windowed;
  layout_.client = {kPictureWidth, kPictureHeight};
  UploadWhole(std::vector<ScreenPixel>(static_cast<size_t>(kPictureWidth) * kPictureHeight, 0));
  SDL_StartTextInput();
}

SdlPlatform::~SdlPlatform() {
  wave_.reset();
  if (game_cursor_ != nullptr) SDL_FreeCursor(game_cursor_);
  for (SDL_Cursor* cursor : system_cursors_) {
    if (cursor != nullptr) SDL_FreeCursor(cursor);
  }
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  // The platform owns SDL for the whole program.
  SDL_Quit();
}

Size SdlPlatform::ScreenSize() const {
  SDL_DisplayMode mode;
  const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  if (SDL_GetDesktopDisplayMode(display, &mode) != 0) return {kPictureWidth, kPictureHeight};
  return {mode.w, mode.h};
}

void SdlPlatform::ApplyWindowLayout(const WindowLayout& layout) {
  const bool zoom_changed = layout.zoom_x != layout_.zoom_x || layout.zoom_y != layout_.zoom_y;
  layout_ = layout;
  if (zoom_changed && game_shape_) MakeGameCursor();
  if (layout.mode == WindowMode::FullScreen) {
    // A borderless window over the whole display rather than a change of video mode.
    SDL_Rect bounds{0, 0, layout.client.width, layout.client.height};
    SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds);
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowSize(window_, layout.client.width, layout.client.height);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
  } else {
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, layout.client.width, layout.client.height);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  Render();
}

void SdlPlatform::ShowWindow() {
  SDL_ShowWindow(window_);
  Render();
}

void SdlPlatform::Present(const Picture& picture, std::span<const Rect> dirty) {
  // A new palette recolours the whole window, as a palette device does.
  const bool palette_changed = !lut_valid_ || picture.palette != shown_->palette;
  shown_->palette = picture.palette;
  if (palette_changed) {
    lut_ = MakeScreenLut(picture.palette);
    lut_valid_ = true;
  }
  const Rect whole[] = {kWholePicture};
  const std::span<const Rect> taken = dirty.empty() ? std::span<const Rect>(whole) : dirty;
  for (const Rect& requested : taken) {
    const Rect rect = ClipToPicture(requested);
    for (int y = rect.top; y < rect.bottom; ++y) {
      std::copy(picture.Row(y) + rect.left, picture.Row(y) + rect.right, shown_->Row(y) + rect.left);
    }
  }
  const std::span<const Rect> converted = palette_changed ? std::span<const Rect>(whole) : taken;
  for (const Rect& requested : converted) {
    const Rect rect = ClipToPicture(requested);
    if (rect.Empty()) continue;
    const SDL_Rect area{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, &area, &pixels, &pitch) != 0) continue;
    ConvertRect(*shown_, lut_, rect, static_cast<ScreenPixel*>(pixels), static_cast<size_t>(pitch));
    SDL_UnlockTexture(texture_);
  }
  Render();
}

void SdlPlatform::UploadWhole(std::span<const ScreenPixel> pixels) {
  SDL_UpdateTexture(texture_, nullptr, pixels.data(), kPictureWidth * static_cast<int>(sizeof(ScreenPixel)));
}

void SdlPlatform::Render() {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const Size image = ImageSize(layout_);
  const SDL_Rect destination{(width - image.width) / 2, (height - image.height) / 2, image.width, image.height};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &destination);
  SDL_RenderPresent(renderer_);
}

void SdlPlatform::SetCursor(const CursorShape& shape) {
  // The engine sets its cursor at every frame; only a change makes a new one.
  const bool same_shape = game_shape_ && *game_shape_ == shape;
  if (!system_in_use_ && same_shape) return;
  system_in_use_.reset();
  if (same_shape && game_cursor_ != nullptr) {
    UseCursor(game_cursor_);
    return;
  }
  game_shape_ = shape;
  MakeGameCursor();
}

// Makes the game's cursor at the present zoom, in use unless a system cursor is. Where the
// window system cannot take the shape, the window's default cursor stands in for it.
void SdlPlatform::MakeGameCursor() {
  SDL_Cursor* made = CreateGameCursor();
  if (made == nullptr) {
    DropGameCursor();
    return;
  }
  SDL_Cursor* old = game_cursor_;
  game_cursor_ = made;
  if (!system_in_use_) UseCursor(made);
  if (old != nullptr) SDL_FreeCursor(old);
}

SDL_Cursor* SdlPlatform::CreateGameCursor() const {
  const std::vector<uint32_t> argb = CursorArgb(*game_shape_, layout_.zoom_x, layout_.zoom_y);
  if (argb.empty()) return nullptr;
  const int zoom_x = std::max(1, layout_.zoom_x);
  const int zoom_y = std::max(1, layout_.zoom_y);
  const int width = game_shape_->width * zoom_x;
  const int height = game_shape_->height * zoom_y;
  // SDL only reads the pixels while the cursor is made.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb.data()), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return nullptr;
  const int hot_x = std::clamp(game_shape_->hot_x * zoom_x, 0, width - 1);
  const int hot_y = std::clamp(game_shape_->hot_y * zoom_y, 0, height - 1);
  SDL_Cursor* made = SDL_CreateColorCursor(surface, hot_x, hot_y);
  SDL_FreeSurface(surface);
  return made;
}

// The game's cursor no longer matches its shape: it goes, and where it was in use the window's
// default cursor takes its place.
void SdlPlatform::DropGameCursor() {
  if (game_cursor_ == nullptr) return;
  if (in_use_ == game_cursor_) UseCursor(nullptr);
  SDL_FreeCursor(game_cursor_);
  game_cursor_ = nullptr;
}

void SdlPlatform::SetSystemCursor(SystemCursor cursor) {
  if (system_in_use_ == cursor) return;
  system_in_use_ = cursor;
  if (SDL_Cursor* made = SystemCursorFor(cursor)) UseCursor(made);
}

SDL_Cursor* SdlPlatform::SystemCursorFor(SystemCursor cursor) {
  SDL_Cursor*& made = system_cursors_[cursor == SystemCursor::Wait ? 1 : 0];
  if (made == nullptr) {
    made = SDL_CreateSystemCursor(cursor == SystemCursor::Wait ? SDL_SYSTEM_CURSOR_WAIT : SDL_SYSTEM_CURSOR_ARROW);
  }
  return made;
}

void SdlPlatform::UseCursor(SDL_Cursor* cursor) {
  in_use_ = cursor;
  SDL_SetCursor(cursor != nullptr ? cursor : SDL_GetDefaultCursor());
}

// The window may not (yet) have the size the layout asked for; positions are moved so that they
// fall on the same picture point in the layout's client area, where the shell maps them.
void SdlPlatform::ToLayoutClient(int window_x, int window_y, int& x, int& y) const {
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  const Size image = ImageSize(layout_);
  const Rect wanted = ImageDestination(layout_);
  x = window_x - (width - image.width) / 2 + wanted.left;
  y = window_y - (height - image.height) / 2 + wanted.top;
}

void SdlPlatform::Translate(const SDL_Event& sdl, std::deque<Event>& out) {
  Event event;
  switch (sdl.type) {
    case SDL_QUIT:
      event.type = EventType::CloseRequested;
      out.push_back(event);
      break;
    case SDL_WINDOWEVENT:
      switch (sdl.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          out.push_back({EventType::FocusGained});
          out.push_back({EventType::Activated});
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          out.push_back({EventType::FocusLost});
          out.push_back({EventType::Deactivated});
          break;
        case SDL_WINDOWEVENT_MINIMIZED: out.push_back({EventType::Minimized}); break;
        case SDL_WINDOWEVENT_RESTORED: out.push_back({EventType::Restored}); break;
        case SDL_WINDOWEVENT_MAXIMIZED: out.push_back({EventType::Maximized}); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          Render();
          out.push_back({EventType::Expose});
          break;
        default: break;
      }
      break;
    case SDL_MOUSEMOTION:
      event.type = EventType::MouseMove;
      ToLayoutClient(sdl.motion.x, sdl.motion.y, event.x, event.y);
      out.push_back(event);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (const auto button = ToButton(sdl.button.button)) {
        event.type = sdl.type == SDL_MOUSEBUTTONDOWN ? EventType::ButtonDown : EventType::ButtonUp;
        event.button = *button;
        ToLayoutClient(sdl.button.x, sdl.button.y, event.x, event.y);
        out.push_back(event);
      }
      break;
    case SDL_TEXTINPUT:
      for (const int32_t code : widgets::Latin1Characters(sdl.text.text)) {
        event.type = EventType::Character;
        event.character = code;
        out.push_back(event);
      }
      break;
    case SDL_KEYDOWN:
      if (const auto code = ControlCharacter(sdl.key.keysym)) {
        event.type = EventType::Character;
        event.character = *code;
        out.push_back(event);
      } else if (const auto key = ToKey(sdl.key.keysym.sym)) {
        event.type = EventType::KeyDown;
        event.key = *key;
        event.shift = (sdl.key.keysym.mod & KMOD_SHIFT) != 0;
        event.control = (sdl.key.keysym.mod & KMOD_CTRL) != 0;
        out.push_back(event);
      }
      break;
    default: break;
  }
}

std::optional<Event> SdlPlatform::PollEvent() {
  SDL_Event sdl;
  while (pending_.empty() && SDL_PollEvent(&sdl) != 0) Translate(sdl, pending_);
  if (pending_.empty()) return std::nullopt;
  const Event event = pending_.front();
  pending_.pop_front();
  return event;
}

widgets::Point SdlPlatform::WindowToPicture(int window_x, int window_y) const {
  int client_x = 0;
  int client_y = 0;
  widgets::Point point;
  ToLayoutClient(window_x, window_y, client_x, client_y);
  ClientToPicture(layout_, client_x, client_y, point.x, point.y);
  return point;
}

// The modal loop: the dialog is drawn over the picture as it was when the dialog opened, and the
// window keeps repainting; no engine frame runs until a control closes the dialog.
int SdlPlatform::RunDialog(widgets::Form& form) {
  // A problem found during start-up is shown before the game shows its window.
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN) != 0) SDL_ShowWindow(window_);
  std::vector<ScreenPixel> frozen(static_cast<size_t>(kPictureWidth) * kPictureHeight);
  if (lut_valid_) ConvertRect(*shown_, lut_, kWholePicture, frozen.data(), kPictureWidth * sizeof(ScreenPixel));
  // The pointer over a dialog is the system arrow, whatever cursor the game shows.
  if (SDL_Cursor* arrow = SystemCursorFor(SystemCursor::Arrow)) SDL_SetCursor(arrow);
  const int result = widgets::RunModalForm(
      form, frozen, {kPictureWidth, kPictureHeight},
      [this](std::span<const widgets::Pixel> pixels) {
        UploadWhole(pixels);
        Render();
      },
      [this](int x, int y) { return WindowToPicture(x, y); });
  UploadWhole(frozen);
  Render();
  UseCursor(in_use_);
  return result;
}

MessageBoxAnswer SdlPlatform::ShowMessageBox(const MessageBoxSpec& spec) {
  widgets::Form form(MessageBoxDialog(spec), {kPictureWidth, kPictureHeight});
  return static_cast<MessageBoxAnswer>(RunDialog(form));
}

ProblemDialogResult SdlPlatform::ShowProblemDialog(const ProblemDialogSpec& spec) {
  widgets::Form form(ProblemDialog(spec), {kPictureWidth, kPictureHeight});
  const int pressed = RunDialog(form);
  ProblemDialogResult result;
  result.help_requested = pressed == kProblemHelp;
  const widgets::Control* check = form.spec().Find("check");
  result.check_box_ticked = check != nullptr && check->checked;
  result.shift_held = ShiftHeld();
  return result;
}

int SdlPlatform::ShowDialog(widgets::DialogSpec& dialog) {
  widgets::Form form(dialog, {kPictureWidth, kPictureHeight});
  const int result = RunDialog(form);
  dialog = form.spec();
  return result;
}

void SdlPlatform::OpenHelp(std::string_view help_file, int context) {
  MessageBoxSpec spec;
  spec.caption = "Help";
  spec.text = "Help cannot be shown: this system has no viewer for the help file '" + std::string(help_file) +
              "' (context " + std::to_string(context) + ").";
  spec.icon = MessageBoxIcon::Information;
  ShowMessageBox(spec);
}

}  // namespace

bool DisplayAvailable() {
  if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return true;
}

std::unique_ptr<Platform> MakeSdlPlatform(std::string_view title, std::optional<std::filesystem::path> print_to) {
  return std::make_unique<SdlPlatform>(title, std::move(print_to));
}

}  // namespace zorbo
