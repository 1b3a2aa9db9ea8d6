// The window front end: an SDL window showing a canvas, enlarged by whole pixels so that it is at
// least 640 x 480, with the main window's picture under modal dialogs, the pop window, the
// progress window and the "please wait" banner.
#include "setup/ui/window_front_end.h"

#include <SDL.h>

#include <algorithm>
#include <span>

#include "setup/ui/main_window.h"
#include "setup/ui/setup_dialogs.h"
#include "widgets/form.h"
#include "widgets/sdl/sdl_forms.h"

namespace setup {

namespace {

constexpr const char* kWindowTitle = "Rigmore";
constexpr widgets::Size kLeastCanvas{640, 480};
// The longest wait on events before the picture is presented again.
constexpr uint32_t kRepaintMs = 100;
constexpr uint32_t kProgressFrameMs = 30;  // the progress window is repainted at most this often
constexpr int kBelowPop = 24;               // pixels between the pop window and the progress window

// The largest whole enlargement that leaves a canvas of at least 640 x 480.
int ZoomFor(int width, int height) {
  // A 1920 x 1080 output gives min(3, 2) = 2; an output narrower than 640 gives 0, raised to 1.
  return std::max(1, std::min(width / kLeastCanvas.width, height / kLeastCanvas.height));
}

// One SDL window with a renderer and a texture the size of its canvas.
class SdlScreen {
 public:
  // Each step runs only when the one before succeeded; the texture is made by Resize, so ok() is
  // false after any failure.
  SdlScreen(SDL_Rect bounds, uint32_t flags) {
    window_ = SDL_CreateWindow(kWindowTitle, bounds.x, bounds.y, bounds.w, bounds.h, flags);
    if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ != nullptr) Resize();
  }
  // Destroyed in the reverse order of creation.
  ~SdlScreen() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
  }
  SdlScreen(const SdlScreen&) = delete;
  SdlScreen& operator=(const SdlScreen&) = delete;

  bool ok() const { return texture_ != nullptr; }
  SDL_Window* window() const { return window_; }
  widgets::Size canvas() const { return canvas_; }

  // Takes the window's present size; true when the canvas changed.
  bool Resize() {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    zoom_ = ZoomFor(width, height);
    const widgets::Size canvas{std::max(1, width / zoom_), std::max(1, height / zoom_)};
    // Centres the remainder, under one zoom step on each axis, left after the whole-pixel scaling.
    offset_ = {(width - canvas.width * zoom_) / 2, (height - canvas.height * zoom_) / 2};
    // An unchanged canvas keeps its texture; only the zoom and offset are taken anew.
    if (texture_ != nullptr && canvas == canvas_) return false;
    canvas_ = canvas;
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, canvas_.width,
                                 canvas_.height);
    // No blending, so the pixels' alpha bytes do not matter when the texture is copied.
    if (texture_ != nullptr) SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    return true;
  }

  void Present(std::span<const widgets::Pixel> pixels) {
    // The pitch is one canvas row, so pixels must hold canvas width times height. The black clear
    // fills the border around the enlarged picture.
    SDL_UpdateTexture(texture_, nullptr, pixels.data(), canvas_.width * static_cast<int>(sizeof(widgets::Pixel)));
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect target{offset_.x, offset_.y, canvas_.width * zoom_, canvas_.height * zoom_};
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
  }

  // Takes off the offset and divides by the zoom: at zoom 2 with no offset, window x 301 is canvas
  // x 150.
  widgets::Point ToCanvas(int x, int y) const { return {(x - offset_.x) / zoom_, (y - offset_.y) / zoom_}; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  widgets::Size canvas_;
  widgets::Point offset_;
  int zoom_ = 1;
};

// The usable bounds or the whole display's; if SDL fails, 640 x 480 at the origin.
SDL_Rect DisplayArea(bool usable) {
  SDL_Rect bounds{0, 0, kLeastCanvas.width, kLeastCanvas.height};
  if ((usable ? SDL_GetDisplayUsableBounds(0, &bounds) : SDL_GetDisplayBounds(0, &bounds)) != 0) {
    bounds = {0, 0, kLeastCanvas.width, kLeastCanvas.height};
  }
  return bounds;
}

widgets::Point Centred(const widgets::DialogSpec& spec, widgets::Size canvas) {
  // The title height is taken from the free height before halving, along with the dialog's own
  // height.
  return {(canvas.width - spec.size.width) / 2, (canvas.height - spec.size.height - widgets::kTitleHeight) / 2};
}

}  // namespace

// The main window and what is drawn on it between dialogs.
class WindowFrontEnd::Window {
 public:
  // Made hidden and maximized; it is shown on the first Show, which takes its size then.
  Window() : screen_(DisplayArea(true), SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_MAXIMIZED) {
    if (screen_.ok()) Repaint();
  }

  bool ok() const { return screen_.ok(); }
  const MainWindowLook& look() const { return look_; }
  ButtonTexts buttons() const { return {look_.ok_text, look_.cancel_text}; }
  widgets::Size canvas() const { return screen_.canvas(); }

  void SetLook(const MainWindowLook& look) {
    look_ = look;
    Repaint();
  }

  void Centre(widgets::DialogSpec& spec) const { spec.position = Centred(spec, canvas()); }

  // Runs a dialog until one of its controls closes it; the dialog's description takes the controls' values.
  int Run(widgets::DialogSpec& spec) {
    Show();
    widgets::Form form(spec, canvas());
    // The background already holds the busy banner, pop and progress windows, so the dialog is
    // drawn over them.
    const std::vector<widgets::Pixel> background = Compose();
    const int result = widgets::RunModalForm(
        form, background, canvas(), [this](std::span<const widgets::Pixel> pixels) { screen_.Present(pixels); },
        [this](int x, int y) { return screen_.ToCanvas(x, y); });
    // Copied back so callers can read typed fields such as "701" from spec.
    spec = form.spec();
    return result;
  }

  // Shows a dialog for a while without taking any input from it.
  void Hold(const widgets::DialogSpec& spec, int ms) {
    Show();
    const widgets::Form form(spec, canvas());
    std::vector<widgets::Pixel> pixels = Compose();
    widgets::Canvas drawing(pixels, canvas());
    form.Draw(drawing);
    // SDL_TICKS_PASSED compares across tick-counter wraparound.
    const uint32_t end = SDL_GetTicks() + static_cast<uint32_t>(ms);
    for (uint32_t now = SDL_GetTicks(); !SDL_TICKS_PASSED(now, end); now = SDL_GetTicks()) {
      screen_.Present(pixels);
      SDL_Event event;
      // Waits up to the repaint interval or the time left; the event taken is dropped, so input
      // during a hold does nothing.
      SDL_WaitEventTimeout(&event, static_cast<int>(std::min(kRepaintMs, end - now)));
    }
  }

  void SetPop(std::optional<widgets::DialogSpec> pop) {
    pop_ = std::move(pop);
    // Centred across, its top at a fifth of the height: 96 on a 480-high canvas.
    if (pop_) pop_->position = widgets::Point{(canvas().width - pop_->size.width) / 2, canvas().height / 5};
  }
  void SetProgress(std::optional<widgets::DialogSpec> progress) {
    progress_ = std::move(progress);
    if (!progress_) return;
    progress_->position = Centred(*progress_, canvas());
    // Depends on pop_, so any change of the pop must be set before the progress window.
    if (pop_) progress_->position->y = widgets::Form(*pop_, canvas()).frame().bottom + kBelowPop;
  }
  void SetBusy(std::optional<std::string> text) { busy_ = std::move(text); }

  // Shows the main window with the pop and progress windows; when throttled, not more often than
  // every few milliseconds.
  void Refresh(bool throttled) {
    const uint32_t now = SDL_GetTicks();
    // The first refresh, before the window is shown, is never skipped. Last drawn at 1000 ms, a
    // throttled call at 1020 is skipped and one at 1030 draws.
    if (throttled && shown_ && !SDL_TICKS_PASSED(now, last_refresh_ + kProgressFrameMs)) return;
    last_refresh_ = now;
    Show();
    screen_.Present(Compose());
  }

  // Takes the events that came while no dialog was running; true when the progress window's
  // Cancel was pressed or the window was asked to close.
  bool TakeEvents() {
    bool cancel = false;
    SDL_Event event;
    std::vector<widgets::Input> inputs;
    while (SDL_PollEvent(&event) != 0) {
      // A resize makes a new canvas and repaints; it is not passed to the widgets.
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        if (screen_.Resize()) Repaint();
        continue;
      }
      inputs.clear();
      widgets::TranslateEvent(event, [this](int x, int y) { return screen_.ToCanvas(x, y); }, inputs);
      // CancelPressed comes first so it sees every input, keeping the mouse-down state current
      // even after a cancel was found.
      for (const widgets::Input& input : inputs) cancel = CancelPressed(input) || cancel;
    }
    return cancel;
  }

  void RunIntro(const Picture& picture, int seconds, int answered_ms) {
    const bool was_shown = shown_;
    // The intro covers the whole display in its own borderless window, and the main window comes
    // back only if it was showing.
    if (shown_) SDL_HideWindow(screen_.window());
    SdlScreen intro(DisplayArea(false), SDL_WINDOW_BORDERLESS);
    if (intro.ok()) {
      std::vector<widgets::Pixel> pixels(static_cast<size_t>(intro.canvas().width) * static_cast<size_t>(intro.canvas().height));
      widgets::Canvas drawing(pixels, intro.canvas());
      PaintIntro(drawing, picture);
      // Closed by a key, a mouse button or its timer; an answered run has no one to press a key.
      const int wait_ms = seconds > 0 ? seconds * 1000 : answered_ms;
      const uint32_t end = SDL_GetTicks() + static_cast<uint32_t>(wait_ms);
      for (bool closed = false; !closed && (wait_ms <= 0 || !SDL_TICKS_PASSED(SDL_GetTicks(), end));) {
        intro.Present(pixels);
        SDL_Event event;
        // A timeout presents the picture again.
        if (SDL_WaitEventTimeout(&event, static_cast<int>(kRepaintMs)) == 0) continue;
        closed = event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_QUIT;
      }
    }
    if (was_shown) SDL_ShowWindow(screen_.window());
  }

 private:
  void Show() {
    if (shown_) return;
    SDL_ShowWindow(screen_.window());
    shown_ = true;
    // The size is read again once shown, and the background redrawn if the canvas changed.
    if (screen_.Resize()) Repaint();
  }

  void Repaint() {
    // Rebuilt at the present canvas size, then the pop and progress windows are placed again for
    // it, in the order SetProgress needs.
    background_.assign(static_cast<size_t>(canvas().width) * static_cast<size_t>(canvas().height), 0);
    widgets::Canvas drawing(background_, canvas());
    PaintMainWindow(drawing, look_);
    SetPop(pop_);
    SetProgress(progress_);
  }

  std::vector<widgets::Pixel> Compose() const {
    std::vector<widgets::Pixel> pixels = background_;
    widgets::Canvas drawing(pixels, canvas());
    // Drawn in this order, so the progress window lies over the pop and both over the banner.
    if (busy_) PaintBusyBanner(drawing, *busy_);
    if (pop_) widgets::Form(*pop_, canvas()).Draw(drawing);
    if (progress_) widgets::Form(*progress_, canvas()).Draw(drawing);
    return pixels;
  }

  // A click on the progress window's Cancel (released where it was pressed), Escape, or a request
  // to close the window.
  bool CancelPressed(const widgets::Input& input) {
    // Nothing cancels while no progress window is shown.
    if (!progress_) return false;
    if (input.kind == widgets::Input::Kind::Close) return true;
    if (input.kind == widgets::Input::Kind::Key) return input.key == widgets::Key::Escape;
    const widgets::Rect button = widgets::Form(*progress_, canvas()).ControlRect("cancel");
    // A press counts only if it goes down and comes up inside the button.
    if (input.kind == widgets::Input::Kind::MouseDown) cancel_down_ = button.Contains(input.x, input.y);
    if (input.kind != widgets::Input::Kind::MouseUp) return false;
    const bool pressed = cancel_down_ && button.Contains(input.x, input.y);
    cancel_down_ = false;
    return pressed;
  }

  SdlScreen screen_;
  MainWindowLook look_;
  std::vector<widgets::Pixel> background_;  // the main window's picture for the canvas
  std::optional<widgets::DialogSpec> pop_;
  std::optional<widgets::DialogSpec> progress_;
  std::optional<std::string> busy_;
  bool shown_ = false;
  bool cancel_down_ = false;
  uint32_t last_refresh_ = 0;
};

std::unique_ptr<WindowFrontEnd> WindowFrontEnd::Open(std::ostream& reports, FrontEnd* answers) {
  // Null when video cannot start or the window cannot be made; in the second case destroying ui
  // quits video again.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  // Nearest scaling keeps the whole-pixel enlargement sharp.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  std::unique_ptr<WindowFrontEnd> ui(new WindowFrontEnd(reports, answers));
  ui->window_ = std::make_unique<Window>();
  if (!ui->window_->ok()) return nullptr;
  return ui;
}

WindowFrontEnd::WindowFrontEnd(std::ostream& reports, FrontEnd* answers) : reports_(reports), answers_(answers) {}

WindowFrontEnd::~WindowFrontEnd() {
  // The window's SDL objects go before the video subsystem is quit.
  window_.reset();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowFrontEnd::ShowMainWindow(const MainWindowLook& look, const std::optional<Picture>& intro, int intro_seconds) {
  window_->SetLook(look);
  // In an answered run the intro closes by itself after kAnsweredDialogMs, and with zero seconds
  // unanswered it waits for a key.
  if (intro) window_->RunIntro(*intro, intro_seconds, answers_ != nullptr ? kAnsweredDialogMs : 0);
  window_->Refresh(false);
}

void WindowFrontEnd::Message(const std::string& caption, const std::string& text, BoxIcon icon) {
  widgets::DialogSpec spec = MessageBox(caption, text, icon, false, window_->canvas());
  window_->SetBusy(std::nullopt);
  // In an answered run each dialog is only shown for kAnsweredDialogMs and the answering front end
  // gives the result; the busy banner is cleared before any dialog.
  if (answers_ != nullptr) {
    window_->Hold(spec, kAnsweredDialogMs);
    answers_->Message(caption, text, icon);
    return;
  }
  window_->Run(spec);
}

Reply WindowFrontEnd::Ask(Question which, const std::string& text) {
  const BoxIcon icon = which == Question::Quit ? BoxIcon::Exclamation
                       : which == Question::Reboot ? BoxIcon::None
                                                   : BoxIcon::Question;
  widgets::DialogSpec spec = MessageBox("", text, icon, true, window_->canvas());
  window_->SetBusy(std::nullopt);
  if (answers_ != nullptr) {
    window_->Hold(spec, kAnsweredDialogMs);
    return answers_->Ask(which, text);
  }
  // Any other result, closing included, is No.
  return window_->Run(spec) == kResultYes ? Reply::Yes : Reply::No;
}

Reply WindowFrontEnd::ShowScreen(const std::string& which, const Screen& screen, bool with_cancel) {
  widgets::DialogSpec spec = ScreenDialog(which, screen, with_cancel, window_->buttons());
  window_->Centre(spec);
  window_->SetBusy(std::nullopt);
  if (answers_ != nullptr) {
    window_->Hold(spec, kAnsweredDialogMs);
    return answers_->ShowScreen(which, screen, with_cancel);
  }
  return window_->Run(spec) == kResultOk ? Reply::Ok : Reply::Cancelled;
}

std::optional<std::string> WindowFrontEnd::AskAnswer(int number, const std::string& question,
                                                     const std::string& default_answer) {
  widgets::DialogSpec spec = AskDialog(number, question, default_answer, window_->buttons());
  window_->Centre(spec);
  window_->SetBusy(std::nullopt);
  if (answers_ != nullptr) {
    window_->Hold(spec, kAnsweredDialogMs);
    return answers_->AskAnswer(number, question, default_answer);
  }
  if (window_->Run(spec) != kResultOk) return std::nullopt;
  return spec.Find("701")->text;
}

std::optional<std::string> WindowFrontEnd::AskDirectory(const std::string& which, DirectoryAsk mode,
                                                        const std::string& question,
                                                        const std::string& default_directory) {
  widgets::DialogSpec spec = DirectoryDialog(which, mode, question, default_directory, window_->buttons());
  window_->Centre(spec);
  window_->SetBusy(std::nullopt);
  if (answers_ != nullptr) {
    window_->Hold(spec, kAnsweredDialogMs);
    return answers_->AskDirectory(which, mode, question, default_directory);
  }
  if (window_->Run(spec) != kResultOk) return std::nullopt;
  return spec.Find("204")->text;
}

std::optional<std::vector<int>> WindowFrontEnd::ChooseGroups(const GroupDialog& dialog) {
  widgets::DialogSpec spec = GroupChoiceDialog(dialog, window_->buttons());
  window_->Centre(spec);
  window_->SetBusy(std::nullopt);
  if (answers_ != nullptr) {
    window_->Hold(spec, kAnsweredDialogMs);
    return answers_->ChooseGroups(dialog);
  }
  for (;;) {
    // A result that is neither OK nor Cancel is the id of a chosen radio button: the others are
    // cleared and the dialog runs again.
    const int result = window_->Run(spec);
    if (result == kResultOk) return CheckedGroups(spec, dialog);
    if (result == kResultCancel) return std::nullopt;
    ChooseOnly(spec, result);  // a radio button was chosen: the others are cleared
  }
}

std::optional<std::string> WindowFrontEnd::AskDisk(const std::string& text) {
  widgets::DialogSpec spec = DiskDialog(text, window_->buttons());
  window_->Centre(spec);
  window_->SetBusy(std::nullopt);
  if (answers_ != nullptr) {
    window_->Hold(spec, kAnsweredDialogMs);
    return answers_->AskDisk(text);
  }
  // An empty folder counts as a cancel.
  if (window_->Run(spec) != kResultOk || spec.Find("folder")->text.empty()) return std::nullopt;
  return spec.Find("folder")->text;
}

void WindowFrontEnd::ShowPopMessage(const PopMessage& message) {
  window_->SetPop(PopDialog(message));
  // A pop message replaces the progress window.
  window_->SetProgress(std::nullopt);
  window_->Refresh(false);
  if (answers_ != nullptr) answers_->ShowPopMessage(message);
}

void WindowFrontEnd::ShowProgress(int percent, const std::string& line1, const std::string& line2) {
  window_->SetBusy(std::nullopt);
  window_->SetProgress(ProgressDialog(percent, line1, line2, window_->buttons()));
  window_->Refresh(true);
  // Events are taken on each update; a press is latched until CancelRequested takes it.
  cancel_pressed_ = window_->TakeEvents() || cancel_pressed_;
  if (answers_ != nullptr) answers_->ShowProgress(percent, line1, line2);
}

void WindowFrontEnd::CloseProgress() {
  window_->SetProgress(std::nullopt);
  window_->SetPop(std::nullopt);
  window_->Refresh(false);
  if (answers_ != nullptr) answers_->CloseProgress();
}

bool WindowFrontEnd::CancelRequested() {
  cancel_pressed_ = window_->TakeEvents() || cancel_pressed_;
  if (cancel_pressed_) {
    cancel_pressed_ = false;
    // A press is confirmed by the Quit question; No lets setup go on, and Yes stays in effect for
    // good.
    if (Ask(Question::Quit, window_->look().quit_text) == Reply::Yes) cancel_requested_ = true;
  }
  // An answering front end may also request a cancel.
  return cancel_requested_ || (answers_ != nullptr && answers_->CancelRequested());
}

void WindowFrontEnd::ShowBusy(const std::string& text) {
  window_->SetBusy(text);
  window_->Refresh(false);
  if (answers_ != nullptr) answers_->ShowBusy(text);
}

void WindowFrontEnd::ShowReadme(const std::string& path, const std::string& text) {
  widgets::DialogSpec spec = ReadmeDialog(path, text, window_->canvas());
  window_->Centre(spec);
  window_->SetBusy(std::nullopt);
  if (answers_ != nullptr) {
    window_->Hold(spec, kAnsweredDialogMs);
    answers_->ShowReadme(path, text);
    return;
  }
  window_->Run(spec);
}

void WindowFrontEnd::Report(const std::string& text) {
  // With answers, reports go only to that front end, not to the report stream.
  if (answers_ != nullptr) {
    answers_->Report(text);
    return;
  }
  reports_ << "setup: " << text << "\n";
}

}  // namespace setup
