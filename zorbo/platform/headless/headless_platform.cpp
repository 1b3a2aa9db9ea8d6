// The headless platform: virtual clock, scripted input and dialogs, the picture kept in memory.
#include "zorbo/platform/headless/headless_platform.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "zorbo/platform/pixel_convert.h"
#include "zorbo/platform/window_layout.h"

namespace zorbo {

namespace {

std::string_view ButtonsName(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::Ok: return "ok";
    case MessageBoxButtons::OkCancel: return "ok/cancel";
    case MessageBoxButtons::YesNo: return "yes/no";
  }
  return "ok";
}

bool Fits(MessageBoxButtons buttons, MessageBoxAnswer answer) {
  switch (buttons) {
    case MessageBoxButtons::Ok: return answer == MessageBoxAnswer::Ok;
    case MessageBoxButtons::OkCancel: return answer == MessageBoxAnswer::Ok || answer == MessageBoxAnswer::Cancel;
    case MessageBoxButtons::YesNo: return answer == MessageBoxAnswer::Yes || answer == MessageBoxAnswer::No;
  }
  return false;
}

void CopyRect(const Picture& from, Picture& to, Rect rect) {
  rect = ClipToPicture(rect);
  const auto width = static_cast<size_t>(std::max(0, rect.right - rect.left));
  for (int y = rect.top; y < rect.bottom; ++y) {
    std::memcpy(to.Row(y) + rect.left, from.Row(y) + rect.left, width);
  }
}

}  // namespace

HeadlessPlatform::HeadlessPlatform(HeadlessOptions options)
    : screen_(options.screen),
      events_(options.events.begin(), options.events.end()),
      answers_(std::move(options.answers)),
      answer_used_(answers_.size(), false),
      dialog_log_(options.dialog_log) {
  layout_.mode = WindowMode::FullScreen;
  layout_.client = screen_;
}

void HeadlessPlatform::Present(const Picture& picture, std::span<const Rect> dirty) {
  ++presents_;
  // Showing a picture takes time on any real display. Giving it a fixed cost keeps loops that
  // measure the display against the clock (the video speed test) finite and their results the
  // same on every run.
  clock_ms_ += kPresentCostMs;
  shown_.palette = picture.palette;
  if (dirty.empty()) {
    shown_.pixels = picture.pixels;
  } else {
    for (const Rect& rect : dirty) CopyRect(picture, shown_, rect);
  }
  ComposeLastPicture();
}

void HeadlessPlatform::SetCursorOverlay(std::optional<CursorOverlay> cursor) {
  cursor_ = std::move(cursor);
  ComposeLastPicture();
}

void HeadlessPlatform::ComposeLastPicture() {
  last_ = shown_;
  if (!cursor_) return;
  const CursorOverlay& cursor = *cursor_;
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
      if (x < 0 || x >= kPictureWidth || index < 0 || index > 255) continue;
      last_.Row(y)[x] = static_cast<uint8_t>(index);
    }
  }
}

std::optional<Event> HeadlessPlatform::PollEvent() {
  while (!events_.empty() && events_.front().time_ms <= clock_ms_) {
    const ScriptedEvent scripted = events_.front();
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
  if (scripted.event.type != EventType::ButtonDown || scripted.position != ScriptedPosition::Picture) {
    return std::nullopt;
  }
  Event move;
  move.type = EventType::MouseMove;
  PictureToClient(layout_, scripted.event.x, scripted.event.y, move.x, move.y);
  if (move.x == mouse_x_ && move.y == mouse_y_) return std::nullopt;
  mouse_x_ = move.x;
  mouse_y_ = move.y;
  return move;
}

// Gives the event its window position and lets it change the window's state.
void HeadlessPlatform::Deliver(const ScriptedEvent& scripted, Event& event) {
  switch (scripted.position) {
    case ScriptedPosition::Picture:
      PictureToClient(layout_, scripted.event.x, scripted.event.y, event.x, event.y);
      mouse_x_ = event.x;
      mouse_y_ = event.y;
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

std::ostream& HeadlessPlatform::Log() const { return dialog_log_ != nullptr ? *dialog_log_ : std::cerr; }

const ScriptedAnswer* HeadlessPlatform::NextAnswer(DialogKind kind) {
  for (size_t i = 0; i < answers_.size(); ++i) {
    if (!answer_used_[i] && answers_[i].dialog == kind) {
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
  result.help_requested = answer == ProblemAnswer::Help;
  result.check_box_ticked = spec.with_check_box && answer == ProblemAnswer::OkCheck;
  result.shift_held = shift_held_;
  return result;
}

void HeadlessPlatform::OpenHelp(std::string_view help_file, int context) {
  Log() << "[help] " << help_file << " context " << context << std::endl;
}

}  // namespace zorbo
