// The platform without a display, for tests, benchmarks and CI: a virtual clock, input from an
// events file, dialog answers from an answers file, and the shown picture kept for screenshots.
// Every dialog prints what it shows and how it was answered to the dialog log, and every printed
// page where it went.
//
// The clock starts at 0 and moves only when SleepMs is called or a picture is presented, so a run is
// the same every time. The virtual wave device plays as the clock moves.
// The window is a record in memory: the layout last applied, the title, focus, activation and
// minimised state, changed only by scripted events. Present keeps the picture as the window
// would show it: only the dirty rectangles are taken over, the palette always (a palette change
// recolours the whole window).
//
// The mouse cursor is drawn into the screenshot picture as a software cursor, with its hot spot
// at the mouse position that the scripted events left (in picture pixels, where it may lie
// partly or wholly off the picture). Its black and white are the palette entries nearest to
// black and white at the time the picture is composed, as a window system draws cursors in its
// own colours whatever the game's palette. The system arrow and wait cursors are small built-in
// images, so that a screenshot also shows when the game's own cursor is not in use.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "zorbo/platform/headless/virtual_wave_device.h"
#include "zorbo/platform/platform.h"
#include "zorbo/platform/scripted_input.h"

namespace zorbo {

// The time of day a headless run starts at unless told otherwise (1 January 1996, noon UTC): a
// fixed one, so that the random numbers and the game's clock are the same on every run.
inline constexpr std::time_t kHeadlessStartTime = 820497600;

// Every present moves the virtual clock on by this much.
inline constexpr uint64_t kPresentCostMs = 1;

struct HeadlessOptions {
  Size screen{1280, 1024};
  std::vector<ScriptedEvent> events;
  std::vector<ScriptedAnswer> answers;
  std::ostream* dialog_log = nullptr;  // where dialogs print themselves; standard error when null
  bool quiet = false;                  // dialogs print nothing (fuzzing, benchmarks)
  bool sound_card = true;              // false: the machine has no wave-output device
  bool record_sound = true;            // false: what the virtual card plays is not kept
  // Printed pages are saved here as PDF files; without it the run has no printer and keeps none.
  std::optional<std::filesystem::path> print_to;
  std::time_t start_time = kHeadlessStartTime;  // the time of day at clock 0
};

// A cursor drawn into the screenshot picture: palette indexes, kCursorTransparent where the
// picture shows through. The hot spot is placed at the position.
inline constexpr int16_t kCursorTransparent = -1;
struct CursorOverlay {
  int width = 0;
  int height = 0;
  int hot_x = 0;
  int hot_y = 0;
  std::vector<int16_t> pixels;  // width * height, row by row
  int x = 0;                    // picture position of the hot spot
  int y = 0;
};

class HeadlessPlatform final : public Platform {
 public:
  explicit HeadlessPlatform(HeadlessOptions options = {});

  Size ScreenSize() const override { return screen_; }
  void ApplyWindowLayout(const WindowLayout& layout) override;
  void ShowWindow() override { visible_ = true; }
  void RaiseWindow() override {}
  void SetTitle(std::string_view title) override { title_ = title; }
  bool IsMinimized() const override { return minimized_; }
  bool HasKeyboardFocus() const override { return focused_; }
  void Present(const Picture& picture, std::span<const Rect> dirty) override;

  std::optional<Event> PollEvent() override;
  bool ControlHeld() const override { return control_held_; }
  bool ShiftHeld() const override { return shift_held_; }
  uint64_t ClockMs() const override { return clock_ms_; }
  void SleepMs(uint32_t ms) override { MoveClock(ms); }
  std::time_t TimeOfDay() const override {
    return start_time_ + static_cast<std::time_t>(clock_ms_ / 1000);
  }

  MessageBoxAnswer ShowMessageBox(const MessageBoxSpec& spec) override;
  ProblemDialogResult ShowProblemDialog(const ProblemDialogSpec& spec) override;
  int ShowDialog(widgets::DialogSpec& dialog) override;
  void OpenHelp(std::string_view help_file, int context) override;
  void SetCursor(const CursorShape& shape) override;
  void SetSystemCursor(SystemCursor cursor) override;
  PrinterList ListPrinters() override;
  PrintOutcome PrintDocument(const PrintJob& job) override;

  // The shown picture with the cursor overlay drawn in.
  const Picture& LastPicture() const override { return last_; }

  WaveDevice* WaveOutput() override { return sound_card_ ? &wave_ : nullptr; }
  // Everything the virtual wave device played.
  const std::vector<uint8_t>& AudioRecording() const { return wave_.recording(); }

  // Sets (or with nullopt removes) a fixed cursor drawn into LastPicture over the mouse cursor;
  // takes effect at once.
  void SetCursorOverlay(std::optional<CursorOverlay> cursor);

  // The mouse cursor last set, and the mouse position in picture pixels (not clamped).
  const std::optional<CursorShape>& pointer() const { return pointer_; }
  void PointerPosition(int& picture_x, int& picture_y) const;

  // What the in-memory window looks like, for tests.
  const WindowLayout& layout() const { return layout_; }
  const std::string& title() const { return title_; }
  bool visible() const { return visible_; }
  bool active() const { return active_; }
  size_t presents() const { return presents_; }
  // Events not yet delivered.
  size_t pending_events() const { return events_.size(); }

 private:
  std::ostream& Log() const;
  const ScriptedAnswer* NextAnswer(DialogKind kind, std::string_view dialog_id = {});
  std::optional<Event> MoveBeforePress(const ScriptedEvent& scripted);
  void Deliver(const ScriptedEvent& scripted, Event& event);
  void ComposeLastPicture();
  void DrawPointer();
  void ChangePointer(const CursorShape& shape);
  void MouseMoved(int client_x, int client_y);
  void MoveClock(uint64_t ms);

  Size screen_;
  std::deque<ScriptedEvent> events_;
  std::vector<ScriptedAnswer> answers_;
  std::vector<bool> answer_used_;
  std::ostream* dialog_log_;
  std::ostream quiet_log_{nullptr};  // a stream without a buffer drops what it is given
  std::optional<std::filesystem::path> print_to_;

  uint64_t clock_ms_ = 0;
  WindowLayout layout_;
  std::string title_;
  bool visible_ = false;
  bool minimized_ = false;
  bool focused_ = true;
  bool active_ = true;
  bool shift_held_ = false;
  bool control_held_ = false;
  int mouse_x_ = 0;  // client coordinates of the last mouse event
  int mouse_y_ = 0;

  Picture shown_;
  Picture last_;
  std::optional<CursorOverlay> cursor_;
  std::optional<CursorShape> pointer_;
  size_t presents_ = 0;
  bool sound_card_ = true;
  std::time_t start_time_ = kHeadlessStartTime;
  VirtualWaveDevice wave_;
};

}  // namespace zorbo
