// The headless platform: virtual clock, scripted input and dialogs, the picture kept in memory.
#include "zorbo/platform/headless/headless_platform.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <iostream>
#include <span>
#include <string_view>

#include "widgets/dialog_spec.h"
#include "zorbo/platform/cursor_pixels.h"
#include "zorbo/platform/page_output.h"
#include "zorbo/platform/pixel_convert.h"
#include "zorbo/platform/window_layout.h"

namespace zorbo {

namespace {

// The button set's name used in the log's note when a scripted answer does not fit.
std::string_view ButtonsName(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::Ok: return "ok";
    case MessageBoxButtons::OkCancel: return "ok/cancel";
    case MessageBoxButtons::YesNo: return "yes/no";
  }
  return "ok";
}

// Whether a scripted answer is one of the buttons the box shows; an answer that is not is replaced
// by the default.
bool Fits(MessageBoxButtons buttons, MessageBoxAnswer answer) {
  switch (buttons) {
    case MessageBoxButtons::Ok: return answer == MessageBoxAnswer::Ok;
    case MessageBoxButtons::OkCancel: return answer == MessageBoxAnswer::Ok || answer == MessageBoxAnswer::Cancel;
    case MessageBoxButtons::YesNo: return answer == MessageBoxAnswer::Yes || answer == MessageBoxAnswer::No;
  }
  return false;
}

// One byte per pixel: each row of the clipped rectangle is copied; a rectangle clipped to nothing
// copies nothing.
void CopyRect(const Picture& from, Picture& to, Rect rect) {
  rect = ClipToPicture(rect);
  const auto width = static_cast<size_t>(std::max(0, rect.right - rect.left));
  for (int y = rect.top; y < rect.bottom; ++y) {
    std::memcpy(to.Row(y) + rect.left, from.Row(y) + rect.left, width);
  }
}

// The window system's own cursors as screenshots show them: '#' black, 'o' white, '.' clear.
constexpr std::string_view kArrowArt[] = {
    "#...........", "##..........", "#o#.........", "#oo#........", "#ooo#.......",
    "#oooo#......", "#ooooo#.....", "#oooooo#....", "#ooooooo#...", "#oooooooo#..",
    "#ooooooooo#.", "#oooooo#####", "#ooo#oo#....", "#oo#.#oo#...", "#o#..#oo#...",
    "##....#oo#..", "#.....#oo#..", ".......#oo#.", ".......###..",
};
constexpr std::string_view kWaitArt[] = {
    "#############", "#ooooooooooo#", "#############", ".#ooooooooo#.", ".#o#o#o#o#o#.",
    "..#o#o#o#o#..", "...#o#o#o#...", "....#o#o#....", ".....#o#.....", ".....#o#.....",
    "....#ooo#....", "...#ooooo#...", "..#ooo#ooo#..", ".#ooo#o#ooo#.", ".#oo#o#o#oo#.",
    "#############", "#ooooooooooo#", "#############",
};

// The width comes from the first row, so every row must be as long; any character other than '#'
// and 'o' is clear.
CursorShape ShapeFromArt(std::span<const std::string_view> rows, int hot_x, int hot_y) {
  CursorShape shape;
  shape.width = static_cast<int>(rows.front().size());
  shape.height = static_cast<int>(rows.size());
  shape.hot_x = hot_x;
  shape.hot_y = hot_y;
  for (const std::string_view row : rows) {
    for (const char c : row) {
      shape.pixels.push_back(c == '#' ? CursorPixel::Black : c == 'o' ? CursorPixel::White : CursorPixel::Transparent);
    }
  }
  return shape;
}

// Rounds toward minus infinity: FloorDiv(-1, 2) is -1, not 0, so a pointer just left of the image
// maps to a column off the picture rather than to column 0.
int FloorDiv(int value, int divisor) {
  const int quotient = value / divisor;
  return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char keeps tolower defined for bytes above 127; the lowering is per byte,
  // by the C locale.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Names in answers files are matched without regard to case.
widgets::Control* FindControl(widgets::DialogSpec& dialog, std::string_view name) {
  for (widgets::Control& control : dialog.controls) {
    // Only the control's name is lowered here; the name passed in is compared as it is, and
    // unnamed controls never match.
    if (!control.name.empty() && Lower(control.name) == name) return &control;
  }
  return nullptr;
}

// An item by its number from 0, or by its text (without its mnemonic mark); -1 when none fits.
int FindItem(const widgets::Control& control, std::string_view value) {
  int number = -1;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // The whole value must be a number to be taken as one: "2x" is matched as text. A number outside
  // the items gives -1 without trying the text.
  if (error == std::errc() && end == value.data() + value.size()) {
    return number >= 0 && number < static_cast<int>(control.items.size()) ? number : -1;
  }
  for (size_t i = 0; i < control.items.size(); ++i) {
    std::string item = control.items[i];
    // Every '&' is removed, so "&Save" matches "save".
    std::erase(item, '&');
    if (Lower(item) == Lower(value)) return static_cast<int>(i);
  }
  return -1;
}

// Sets one control as an answer says; the reason when the answer does not fit the dialog.
std::optional<std::string> ApplyControlAnswer(widgets::DialogSpec& dialog, const ControlAnswer& answer) {
  widgets::Control* control = FindControl(dialog, answer.name);
  // The checks come in order, a missing control and then a disabled one, before the value is
  // looked at.
  if (control == nullptr) return "the dialog has no control '" + answer.name + "'";
  if (!control->enabled) return "control '" + answer.name + "' is disabled";
  switch (control->kind) {
    case widgets::ControlKind::CheckBox: {
      const std::string value = Lower(answer.value);
      // "on" and "off" are taken in any case; any other value leaves the box unchanged.
      if (value != "on" && value != "off") return "check box '" + answer.name + "' takes on or off";
      control->checked = value == "on";
      return std::nullopt;
    }
    case widgets::ControlKind::RadioGroup:
    case widgets::ControlKind::ListBox: {
      const int item = FindItem(*control, answer.value);
      if (item < 0) return "'" + answer.name + "' has no item '" + answer.value + "'";
      control->selected = item;
      // Choosing an item also writes its text, cut to the field's length, into the text field the
      // control fills, if that control is a text field.
      widgets::Control* field = dialog.Find(control->fills);
      if (field != nullptr && field->kind == widgets::ControlKind::TextField) {
        field->text = control->items[static_cast<size_t>(item)].substr(0, field->max_length);
      }
      return std::nullopt;
    }
    case widgets::ControlKind::TextField:
      // Typing stops at the field's length.
      control->text = answer.value.substr(0, control->max_length);
      return std::nullopt;
    default:
      return "control '" + answer.name + "' takes no value";
  }
}

std::string QuotedValue(const std::string& value) {
  // A value goes bare when it is non-empty and has no space, tab or quote; otherwise it is quoted
  // with inner quotes doubled: say "hi" becomes "say ""hi""", and an empty value becomes "".
  if (!value.empty() && value.find_first_of(" \t\"") == std::string::npos) return value;
  std::string quoted = "\"";
  for (const char c : value) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

// The values of a dialog's named controls as an answers file would set them.
std::string DescribeControls(const widgets::DialogSpec& dialog) {
  std::string text;
  for (const widgets::Control& control : dialog.controls) {
    if (control.name.empty()) continue;
    std::string value;
    switch (control.kind) {
      case widgets::ControlKind::CheckBox: value = control.checked ? "on" : "off"; break;
      case widgets::ControlKind::RadioGroup:
      // Radio groups and list boxes are described by item number, which FindItem accepts back.
      case widgets::ControlKind::ListBox: value = std::to_string(control.selected); break;
      case widgets::ControlKind::TextField:
        // A password is never printed.
        value = control.password ? std::string(control.text.size(), '*') : QuotedValue(control.text);
        break;
      default: continue;
    }
    // Each named control is written as " name=value", the form of an answers line.
    text += " " + control.name + "=" + value;
  }
  return text;
}

std::string ButtonName(const widgets::DialogSpec& dialog, int result) {
  for (const widgets::Control& control : dialog.controls) {
    // The first button with that result names it; a result no button has is logged as its number.
    if (control.kind == widgets::ControlKind::Button && control.result == result) return control.name;
  }
  return std::to_string(result);
}

}  // namespace

HeadlessPlatform::HeadlessPlatform(HeadlessOptions options)
    : screen_(options.screen),
      events_(options.events.begin(), options.events.end()),
      answers_(std::move(options.answers)),
      answer_used_(answers_.size(), false),
      dialog_log_(options.quiet ? &quiet_log_ : options.dialog_log),
      print_to_(std::move(options.print_to)),
      sound_card_(options.sound_card),
      start_time_(options.start_time) {
  wave_.KeepRecording(options.record_sound);
  // The headless window counts as full screen, with its client area the size of the screen.
  layout_.mode = WindowMode::FullScreen;
  layout_.client = screen_;
}

void HeadlessPlatform::Present(const Picture& picture, std::span<const Rect> dirty) {
  ++presents_;
  // Showing a picture takes time on any real display. Giving it a fixed cost keeps loops that
  // measure the display against the clock (the video speed test) finite and their results the
  // same on every run.
  MoveClock(kPresentCostMs);
  shown_.palette = picture.palette;
  // With no dirty rectangles the whole picture is taken; otherwise only those rectangles are
  // copied into shown_, and the rest keeps what was shown before.
  if (dirty.empty()) {
    shown_.pixels = picture.pixels;
  } else {
    for (const Rect& rect : dirty) CopyRect(picture, shown_, rect);
  }
  // shown_ stays without cursors; the pointer and the overlay are drawn only into last_.
  ComposeLastPicture();
}

void HeadlessPlatform::MoveClock(uint64_t ms) {
  clock_ms_ += ms;
  // The recorded sound is advanced to the same virtual clock, so sound and picture stay in step.
  wave_.AdvanceTo(clock_ms_);
}

void HeadlessPlatform::SetCursorOverlay(std::optional<CursorOverlay> cursor) {
  cursor_ = std::move(cursor);
  ComposeLastPicture();
}

void HeadlessPlatform::ApplyWindowLayout(const WindowLayout& layout) {
  layout_ = layout;
  // The pointer stays where it is on the screen while the picture moves under it.
  if (pointer_) ComposeLastPicture();
}

void HeadlessPlatform::SetCursor(const CursorShape& shape) { ChangePointer(shape); }

void HeadlessPlatform::SetSystemCursor(SystemCursor cursor) {
  if (cursor == SystemCursor::Wait) {
    ChangePointer(ShapeFromArt(kWaitArt, 6, 9));
  } else {
    ChangePointer(ShapeFromArt(kArrowArt, 0, 0));
  }
}

// The engine sets its cursor at every frame; only a change is drawn.
void HeadlessPlatform::ChangePointer(const CursorShape& shape) {
  // Shapes are compared whole, so setting the same shape every frame redraws nothing.
  if (pointer_ && *pointer_ == shape) return;
  pointer_ = shape;
  ComposeLastPicture();
}

void HeadlessPlatform::MouseMoved(int client_x, int client_y) {
  const bool moved = client_x != mouse_x_ || client_y != mouse_y_;
  mouse_x_ = client_x;
  mouse_y_ = client_y;
  // A redraw is needed only when the mouse really moved and some pointer is set.
  if (moved && pointer_) ComposeLastPicture();
}

void HeadlessPlatform::PointerPosition(int& picture_x, int& picture_y) const {
  const Rect image = ImageDestination(layout_);
  // Client to picture: the image's top-left is subtracted and the result divided by the zoom,
  // rounding down. Example: zoom 2, image left 10, mouse x 9 gives FloorDiv(-1, 2) = -1, off the
  // picture.
  picture_x = FloorDiv(mouse_x_ - image.left, std::max(1, layout_.zoom_x));
  picture_y = FloorDiv(mouse_y_ - image.top, std::max(1, layout_.zoom_y));
}

void HeadlessPlatform::DrawPointer() {
  if (!pointer_ || !pointer_->Valid()) return;
  const CursorShape& shape = *pointer_;
  // Black and white are the nearest entries of the palette being shown, since last_ holds palette
  // indexes.
  const uint8_t black = NearestPaletteIndex(last_.palette, Rgb{0, 0, 0});
  const uint8_t white = NearestPaletteIndex(last_.palette, Rgb{255, 255, 255});
  int pointer_x = 0;
  int pointer_y = 0;
  PointerPosition(pointer_x, pointer_y);
  for (int row = 0; row < shape.height; ++row) {
    // The hot spot lies on the pointer position: a hot spot of (6, 9) draws the shape 6 left of
    // and 9 above it; rows and columns off the picture are skipped one by one.
    const int y = pointer_y - shape.hot_y + row;
    if (y < 0 || y >= kPictureHeight) continue;
    for (int column = 0; column < shape.width; ++column) {
      const int x = pointer_x - shape.hot_x + column;
      const CursorPixel pixel = shape.pixels[static_cast<size_t>(row * shape.width + column)];
      if (x < 0 || x >= kPictureWidth || pixel == CursorPixel::Transparent) continue;
      // Inverting pixels are drawn black, as colour cursors show them.
      last_.Row(y)[x] = pixel == CursorPixel::White ? white : black;
    }
  }
}

void HeadlessPlatform::ComposeLastPicture() {
  // Built from scratch every time: the shown picture, then the pointer, then the overlay, which
  // therefore covers the pointer where both lie.
  last_ = shown_;
  DrawPointer();
  if (!cursor_) return;
  const CursorOverlay& cursor = *cursor_;
  // An overlay whose pixel count does not match its size is left out entirely.
  if (cursor.width <= 0 || cursor.height <= 0 ||
      cursor.pixels.size() != static_cast<size_t>(cursor.width) * static_cast<size_t>(cursor.height)) {
    return;
  }
  for (int row = 0; row < cursor.height; ++row) {
    const int y = cursor.y - cursor.hot_y + row;
    if (y < 0 || y >= kPictureHeight) continue;
    for (int column = 0; column < cursor.width; ++column) {
      const int x = cursor.x - cursor.hot_x + column;
      const int16_t index = cursor.pixels[static_cast<size_t>(row * cursor.width + column)];
      // An index outside 0..255, a negative one for example, is transparent.
      if (x < 0 || x >= kPictureWidth || index < 0 || index > 255) continue;
      last_.Row(y)[x] = static_cast<uint8_t>(index);
    }
  }
}

std::optional<Event> HeadlessPlatform::PollEvent() {
  // Only events whose time has come on the virtual clock are given out; later ones wait for
  // MoveClock.
  while (!events_.empty() && events_.front().time_ms <= clock_ms_) {
    const ScriptedEvent scripted = events_.front();
    // A press elsewhere first yields a mouse move and stays queued; on the next poll the mouse is
    // already there and the press itself is delivered.
    if (const auto move = MoveBeforePress(scripted)) return move;
    events_.pop_front();
    if (scripted.is_hold) {
      (scripted.modifier == Modifier::Shift ? shift_held_ : control_held_) = scripted.held;
      continue;
    }
    Event event = scripted.event;
    Deliver(scripted, event);
    return event;
  }
  return std::nullopt;
}

// A real mouse is at the place where a button goes down: when a press lies elsewhere, the mouse
// moves there first (and the press stays queued for the next poll).
std::optional<Event> HeadlessPlatform::MoveBeforePress(const ScriptedEvent& scripted) {
  // Only button presses placed on the picture move the mouse first.
  if (scripted.event.type != EventType::ButtonDown || scripted.position != ScriptedPosition::Picture) {
    return std::nullopt;
  }
  Event move;
  move.type = EventType::MouseMove;
  PictureToClient(layout_, scripted.event.x, scripted.event.y, move.x, move.y);
  // When the mouse is already at the press, no move event is made.
  if (move.x == mouse_x_ && move.y == mouse_y_) return std::nullopt;
  MouseMoved(move.x, move.y);
  return move;
}

// Gives the event its window position and lets it change the window's state.
void HeadlessPlatform::Deliver(const ScriptedEvent& scripted, Event& event) {
  switch (scripted.position) {
    case ScriptedPosition::Picture:
      // A picture position is turned into client coordinates, and the mouse moves there as a real
      // one would.
      PictureToClient(layout_, scripted.event.x, scripted.event.y, event.x, event.y);
      MouseMoved(event.x, event.y);
      break;
    case ScriptedPosition::Mouse:
      event.x = mouse_x_;
      event.y = mouse_y_;
      break;
    case ScriptedPosition::None:
      break;
  }
  switch (event.type) {
    case EventType::FocusGained: focused_ = true; break;
    case EventType::FocusLost: focused_ = false; break;
    case EventType::Activated: active_ = true; break;
    case EventType::Deactivated: active_ = false; break;
    case EventType::Minimized: minimized_ = true; break;
    case EventType::Restored:
    case EventType::Maximized: minimized_ = false; break;
    default: break;
  }
}

// Without a log stream, dialogs are logged to standard error.
std::ostream& HeadlessPlatform::Log() const { return dialog_log_ != nullptr ? *dialog_log_ : std::cerr; }

const ScriptedAnswer* HeadlessPlatform::NextAnswer(DialogKind kind, std::string_view dialog_id) {
  for (size_t i = 0; i < answers_.size(); ++i) {
    // Answers are taken in file order, each at most once: the first unused one of this kind and
    // dialog id.
    if (!answer_used_[i] && answers_[i].dialog == kind && answers_[i].dialog_id == dialog_id) {
      answer_used_[i] = true;
      return &answers_[i];
    }
  }
  return nullptr;
}

MessageBoxAnswer HeadlessPlatform::ShowMessageBox(const MessageBoxSpec& spec) {
  MessageBoxAnswer answer = spec.default_answer;
  std::string note;
  if (const ScriptedAnswer* scripted = NextAnswer(DialogKind::MessageBox)) {
    // A scripted answer that fits none of the buttons is still used up; the default is taken and
    // the log says why.
    if (Fits(spec.buttons, scripted->message_box)) {
      answer = scripted->message_box;
    } else {
      note = " (answer '" + std::string(AnswerName(scripted->message_box)) + "' of line " +
             std::to_string(scripted->line) + " does not fit buttons " + std::string(ButtonsName(spec.buttons)) +
             "; default taken)";
    }
  }
  Log() << "[messagebox] " << spec.caption << ": " << spec.text << " -> " << AnswerName(answer) << note
        << std::endl;
  return answer;
}

ProblemDialogResult HeadlessPlatform::ShowProblemDialog(const ProblemDialogSpec& spec) {
  ProblemAnswer answer = ProblemAnswer::Ok;
  if (const ScriptedAnswer* scripted = NextAnswer(DialogKind::Problem)) answer = scripted->problem;
  Log() << "[problem] " << spec.title << ": " << spec.text << (spec.with_check_box ? " [check box]" : "")
        << " -> " << AnswerName(answer) << std::endl;
  ProblemDialogResult result;
  // A help answer asks for help; the check box counts as ticked only when the dialog has one and
  // the answer ticks it. The Shift state comes from the scripted holds.
  result.help_requested = answer == ProblemAnswer::Help;
  result.check_box_ticked = spec.with_check_box && answer == ProblemAnswer::OkCheck;
  result.shift_held = shift_held_;
  return result;
}

int HeadlessPlatform::ShowDialog(widgets::DialogSpec& dialog) {
  int result = widgets::UnattendedResult(dialog);
  std::string note;
  // The dialog id is lowered before matching, so answers files can name it in any case.
  if (const ScriptedAnswer* scripted = NextAnswer(DialogKind::Dialog, Lower(dialog.id))) {
    // Answers are applied to a copy, so an answer that does not fit leaves the dialog as it was
    // and the unattended result is taken.
    widgets::DialogSpec answered = dialog;
    std::optional<std::string> misfit;
    for (const ControlAnswer& control : scripted->controls) {
      misfit = ApplyControlAnswer(answered, control);
      if (misfit) break;
    }
    const widgets::Control* button = FindControl(answered, scripted->button);
    // The named button must exist, be a button and be usable in the dialog as answered.
    if (!misfit && (button == nullptr || button->kind != widgets::ControlKind::Button)) {
      misfit = "the dialog has no button '" + scripted->button + "'";
    } else if (!misfit && !widgets::ButtonUsable(answered, *button)) {
      misfit = "button '" + scripted->button + "' cannot be pressed";
    }
    if (misfit) {
      note = " (answer of line " + std::to_string(scripted->line) + " does not fit: " + *misfit + "; default taken)";
      result = widgets::UnattendedResult(dialog);
    } else {
      // The answered controls replace the dialog's own, so the caller reads the values the answers
      // set.
      dialog = std::move(answered);
      result = button->result;
    }
  }
  // The log describes the dialog after answering, with passwords shown as stars.
  Log() << "[dialog] " << dialog.id << " \"" << dialog.title << "\":" << DescribeControls(dialog) << " -> "
        << ButtonName(dialog, result) << note << std::endl;
  return result;
}

void HeadlessPlatform::OpenHelp(std::string_view help_file, int context) {
  // Help is not opened; the request is only logged.
  Log() << "[help] " << help_file << " context " << context << std::endl;
}

// A fixed paper, whatever the machine's locale, keeps a run the same everywhere.
PrinterList HeadlessPlatform::ListPrinters() {
  PrinterList list;
  list.default_paper = "A4";
  // Without a --print-to folder there is no printer-less target; with one, printing saves into
  // that folder.
  if (print_to_) list.without_printer = print_to_->string();
  return list;
}

PrintOutcome HeadlessPlatform::PrintDocument(const PrintJob& job) {
  // A run without a --print-to folder prints nothing and says so in the outcome's note, which is
  // also logged.
  const PrintOutcome outcome =
      print_to_ ? SaveDocumentInFolder(*print_to_, job) : PrintOutcome{false, "the run has no --print-to folder"};
  Log() << "[print] " << job.title << " (" << job.paper << ", " << job.document.size() << " bytes) -> "
        << (outcome.printed ? "" : "not printed: ") << outcome.note << std::endl;
  return outcome;
}

}  // namespace zorbo
