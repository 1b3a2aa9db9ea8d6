// The platform layer: everything the engine needs from the machine (window, input, clock,
// dialogs), behind one interface with an SDL implementation and a headless one for tests.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "widgets/dialog_spec.h"
#include "zorbo/platform/picture.h"
#include "zorbo/platform/wave_device.h"

namespace zorbo {

enum class MouseButton : uint8_t { Left, Right, Middle };

// Keys the shell reacts to by themselves; everything typed reaches the engine as characters.
enum class Key : uint8_t { Other, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, Control, Shift };

enum class EventType : uint8_t {
  MouseMove,       // x, y: client coordinates of the window
  ButtonDown,      // button, x, y
  ButtonUp,        // button, x, y
  KeyDown,         // key, shift, control
  Character,       // character: the code a script sees (Enter 13, Escape 27, Ctrl+A 1, ...)
  FocusGained,     // the window took the keyboard focus
  FocusLost,       // to_own_dialog: the focus went to one of the game's own dialogs
  Activated,       // the program became the active application
  Deactivated,
  Minimized,
  Restored,
  Maximized,
  CloseRequested,  // the user asked to close the window
  Expose,          // the window must be repainted
};

struct Event {
  EventType type = EventType::MouseMove;
  int x = 0;
  int y = 0;
  MouseButton button = MouseButton::Left;
  Key key = Key::Other;
  bool shift = false;
  bool control = false;
  bool to_own_dialog = false;
  int32_t character = 0;
};

enum class WindowMode : int32_t { FullScreen = 1, Windowed = 3 };

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// Where the 640 x 480 picture sits: the client area it is centred in and the magnification.
struct WindowLayout {
  WindowMode mode = WindowMode::FullScreen;
  Size client;  // the screen in full-screen mode, the image in windowed mode
  int zoom_x = 1;
  int zoom_y = 1;
};

enum class MessageBoxButtons : uint8_t { Ok, OkCancel, YesNo };
enum class MessageBoxAnswer : uint8_t { Ok, Cancel, Yes, No };
enum class MessageBoxIcon : uint8_t { None, Information, Warning, Error, Question };

struct MessageBoxSpec {
  std::string caption;
  std::string text;
  MessageBoxButtons buttons = MessageBoxButtons::Ok;
  MessageBoxAnswer default_answer = MessageBoxAnswer::Ok;
  MessageBoxIcon icon = MessageBoxIcon::None;
  bool beep = false;
};

// The five kinds of problem the shell reports, each with its own title and icon.
enum class ProblemKind : uint8_t { Sound, Memory, General, System, Disk };

struct ProblemDialogSpec {
  ProblemKind kind = ProblemKind::General;
  std::string title;
  std::string text;
  bool with_check_box = false;
};

struct ProblemDialogResult {
  bool check_box_ticked = false;
  bool shift_held = false;   // Shift was down when the dialog was closed
  bool help_requested = false;  // Help was pressed; the shell opens help and shows the dialog again
};

// One pixel of a monochrome cursor. The screen's own colours, whatever the picture's palette.
enum class CursorPixel : uint8_t { Transparent, Black, White, Inverted };

// A cursor as the game draws it, in picture pixels: the window magnifies it with the picture, so
// that it keeps its size on the picture at every zoom. The hot spot is the pixel that points.
struct CursorShape {
  int width = 0;
  int height = 0;
  int hot_x = 0;
  int hot_y = 0;
  std::vector<CursorPixel> pixels;  // width * height, row by row from the top

  bool Valid() const {
    return width > 0 && height > 0 && pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height);
  }
  bool operator==(const CursorShape&) const = default;
};

// The cursors the window system itself provides.
enum class SystemCursor : uint8_t { Arrow, Wait };

// The printers a machine offers for printed pages.
struct PrinterInfo {
  std::string name;
  bool monochrome = false;  // prints only in greys
};

struct PrinterList {
  std::vector<PrinterInfo> printers;
  std::string default_printer;  // one of the names; empty when there is no default
  std::string default_paper;    // the paper the machine uses: "A4" or "Letter"
  // Where a page goes when no printer is chosen (a folder of PDF files); empty: nowhere.
  std::string without_printer;
};

// One printed page, ready for a printer: a PDF document.
struct PrintJob {
  std::string printer;  // a name of the list; empty: the default printer (or none)
  std::string title;    // the document's name
  std::string paper;    // "A4" or "Letter"
  std::vector<uint8_t> document;
};

struct PrintOutcome {
  bool printed = false;
  std::string note;  // where the page went, or why it went nowhere
};

class Platform {
 public:
  virtual ~Platform() = default;

  // The window.
  virtual Size ScreenSize() const = 0;
  virtual void ApplyWindowLayout(const WindowLayout& layout) = 0;
  virtual void ShowWindow() = 0;
  virtual void RaiseWindow() = 0;
  virtual void SetTitle(std::string_view title) = 0;
  virtual bool IsMinimized() const = 0;
  virtual bool HasKeyboardFocus() const = 0;
  // Takes the picture and its palette and shows the given rectangles of it (all when empty).
  virtual void Present(const Picture& picture, std::span<const Rect> dirty) = 0;

  // Input and time.
  virtual std::optional<Event> PollEvent() = 0;
  virtual bool ControlHeld() const = 0;
  virtual bool ShiftHeld() const = 0;
  // Milliseconds of a monotonic clock; only differences matter.
  virtual uint64_t ClockMs() const = 0;
  // Gives the processor away for about this long; the headless clock simply moves on.
  virtual void SleepMs(uint32_t ms) = 0;
  // The time of day in seconds since the epoch: the game's clock and the random generator's seed.
  virtual std::time_t TimeOfDay() const { return std::time(nullptr); }

  // Dialogs. They are modal: no engine frame runs while one is open.
  virtual MessageBoxAnswer ShowMessageBox(const MessageBoxSpec& spec) = 0;
  virtual ProblemDialogResult ShowProblemDialog(const ProblemDialogSpec& spec) = 0;
  // Any other modal dialog: shown over the frozen picture (or answered from the answers file by
  // its id and its controls' names) until one of its buttons, or a notifying control, closes it.
  // Returns that control's result; the controls keep the values the user left them with.
  virtual int ShowDialog(widgets::DialogSpec& dialog) = 0;
  // Opens the game's help file at a context; the platform says where it could not.
  virtual void OpenHelp(std::string_view help_file, int context) = 0;

  // The mouse cursor over the window: a game cursor, or one of the system's own. The shape is
  // copied. A platform without a pointer shows none and may leave both as they are.
  virtual void SetCursor(const CursorShape& shape) { static_cast<void>(shape); }
  virtual void SetSystemCursor(SystemCursor cursor) { static_cast<void>(cursor); }

  // Printing. A platform without printers lists none and takes no page.
  virtual PrinterList ListPrinters() { return {}; }
  virtual PrintOutcome PrintDocument(const PrintJob& job) {
    static_cast<void>(job);
    return {false, "this machine has no way to print"};
  }

  // The picture as last presented, for screenshots.
  virtual const Picture& LastPicture() const = 0;

  // The wave-output device, or null when the machine has none. It stays owned by the platform.
  virtual WaveDevice* WaveOutput() { return nullptr; }
};

}  // namespace zorbo
