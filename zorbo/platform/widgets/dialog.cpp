// Layout, input handling and drawing of the message box and the problem dialog.
//
// Keyboard: Tab and Shift+Tab move the focus through the buttons and the check box, the arrow
// keys between buttons; Enter presses the focused button (the default button when the check box
// has the focus); Space presses the focused button or toggles the check box; Escape presses the
// cancelling button where there is one; the check box's underlined letter toggles it. Mouse: a
// button acts when released over the control it was pressed on.
#include "zorbo/platform/widgets/dialog.h"

#include <algorithm>
#include <cctype>

#include "zorbo/platform/widgets/bitmap_font.h"

namespace zorbo {

namespace {

constexpr int kTitleHeight = 14;
constexpr int kMargin = 12;
constexpr int kLineHeight = 10;
constexpr int kButtonWidth = 72;
constexpr int kButtonHeight = 22;
constexpr int kIconPixels = kIconSize * 2;
constexpr int kCheckSize = 12;
// The problem dialog's fixed width.
constexpr int kProblemWidth = 360;
constexpr int kMaxDialogWidth = 600;
// Message-box text wraps at this width, as a system message box keeps its lines readable.
constexpr int kMessageTextWidth = 400;
constexpr int kMinDialogWidth = 200;

// Half-open: the right and bottom edges are outside.
bool Inside(const Rect& rect, int x, int y) {
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// Maps each problem kind to its icon; the last return covers values outside the enum.
DialogIcon ProblemIcon(ProblemKind kind) {
  switch (kind) {
    case ProblemKind::Sound: return DialogIcon::Sound;
    case ProblemKind::Memory: return DialogIcon::Memory;
    case ProblemKind::General: return DialogIcon::General;
    case ProblemKind::System: return DialogIcon::System;
    case ProblemKind::Disk: return DialogIcon::Disk;
  }
  return DialogIcon::General;
}

DialogIcon MessageIcon(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::None: return DialogIcon::None;
    case MessageBoxIcon::Information: return DialogIcon::Information;
    case MessageBoxIcon::Warning: return DialogIcon::Warning;
    case MessageBoxIcon::Error: return DialogIcon::Error;
    case MessageBoxIcon::Question: return DialogIcon::Question;
  }
  return DialogIcon::None;
}

// The most text lines a dialog can show and still fit the picture with its buttons.
constexpr int kMaxLines = (kPictureHeight - kTitleHeight - 4 * kMargin - kButtonHeight) / kLineHeight;

// On a 480-pixel picture kMaxLines is (480 − 14 − 48 − 22) / 10 = 39. A 50-line text keeps 38
// lines, and the 39th becomes "...".
void LimitLines(std::vector<std::string>& lines) {
  if (static_cast<int>(lines.size()) <= kMaxLines) return;
  lines.resize(kMaxLines);
  lines.back() = "...";
}

Rect PlaceFrame(int width, int height) {
  // Centred across, its top at a quarter of the free height.
  const int left = std::max(0, (kPictureWidth - width) / 2);
  // A 120-pixel dialog on a 480-pixel picture gets top (480 − 120) / 4 = 90. A frame larger than
  // the picture is pinned to 0.
  const int top = std::max(0, (kPictureHeight - height) / 4);
  return {left, top, left + width, top + height};
}

}  // namespace

// Buttons and text are built first, the frame is sized from them, and only then are rectangles
// placed. Every position depends on the frame.
Dialog Dialog::ForMessageBox(const MessageBoxSpec& spec) {
  Dialog dialog;
  dialog.title_ = spec.caption;
  dialog.icon_ = MessageIcon(spec.icon);
  switch (spec.buttons) {
    case MessageBoxButtons::Ok:
      dialog.buttons_ = {{"OK", static_cast<int>(MessageBoxAnswer::Ok), {}}};
      dialog.cancel_result_ = static_cast<int>(MessageBoxAnswer::Ok);
      break;
    case MessageBoxButtons::OkCancel:
      dialog.buttons_ = {{"OK", static_cast<int>(MessageBoxAnswer::Ok), {}},
                         {"Cancel", static_cast<int>(MessageBoxAnswer::Cancel), {}}};
      dialog.cancel_result_ = static_cast<int>(MessageBoxAnswer::Cancel);
      break;
    case MessageBoxButtons::YesNo:
      dialog.buttons_ = {{"Yes", static_cast<int>(MessageBoxAnswer::Yes), {}},
                         {"No", static_cast<int>(MessageBoxAnswer::No), {}}};
      break;
  }
  // Takes the last button whose result matches default_answer; when none matches, default_button_
  // keeps its initial value.
  for (size_t i = 0; i < dialog.buttons_.size(); ++i) {
    if (dialog.buttons_[i].result == static_cast<int>(spec.default_answer)) dialog.default_button_ = i;
  }
  // The focus starts on the default button, so Enter presses it at once.
  dialog.focus_ = static_cast<int>(dialog.default_button_);

  // Without an icon the text starts at the left margin.
  const int icon_space = dialog.icon_ == DialogIcon::None ? 0 : kIconPixels + kMargin;
  const int max_columns = kMessageTextWidth / kGlyphWidth;
  dialog.lines_ = WrapText(spec.text, max_columns);
  LimitLines(dialog.lines_);
  int text_width = 0;
  for (const auto& line : dialog.lines_) text_width = std::max(text_width, TextWidth(line));
  // Two buttons need 2 * (72 + 12) + 12 = 180 pixels.
  const int buttons_width = static_cast<int>(dialog.buttons_.size()) * (kButtonWidth + kMargin) + kMargin;
  // The widest of text with icon and margins, the button row, the caption and the minimum, clamped
  // to 200..600. Two buttons with short text give 200.
  const int width = std::clamp(std::max({text_width + icon_space + 2 * kMargin, buttons_width,
                                         TextWidth(spec.caption) + 2 * kMargin, kMinDialogWidth}),
                               kMinDialogWidth, kMaxDialogWidth);
  // The text block is at least as tall as the icon, so the buttons never overlap it.
  const int text_height = std::max(icon_space > 0 ? kIconPixels : 0,
                                   static_cast<int>(dialog.lines_.size()) * kLineHeight);
  const int height = kTitleHeight + kMargin + text_height + kMargin + kButtonHeight + kMargin;
  dialog.frame_ = PlaceFrame(width, height);
  const int body_top = dialog.frame_.top + kTitleHeight + kMargin;
  dialog.icon_rect_ = {dialog.frame_.left + kMargin, body_top, dialog.frame_.left + kMargin + kIconPixels,
                       body_top + kIconPixels};
  dialog.text_origin_ = {dialog.frame_.left + kMargin + icon_space, body_top, dialog.frame_.right - kMargin,
                         body_top + text_height};
  dialog.LayOutButtons(body_top + text_height + kMargin);
  return dialog;
}

// Fixed width of 360, with the text always beside an icon.
Dialog Dialog::ForProblem(const ProblemDialogSpec& spec) {
  Dialog dialog;
  dialog.title_ = spec.title.empty() ? "A problem has occurred" : spec.title;
  dialog.icon_ = ProblemIcon(spec.kind);
  dialog.buttons_ = {{"OK", kProblemOk, {}}, {"Help", kProblemHelp, {}}};
  dialog.cancel_result_ = kProblemOk;
  dialog.has_check_box_ = spec.with_check_box;

  // The text starts 12 + 32 + 12 = 56 pixels in. That leaves (360 − 56 − 12) = 292 pixels, divided
  // into whole glyph columns.
  const int text_left = kMargin + kIconPixels + kMargin;
  dialog.lines_ = WrapText(spec.text, (kProblemWidth - text_left - kMargin) / kGlyphWidth);
  LimitLines(dialog.lines_);
  const int text_height = std::max(kIconPixels, static_cast<int>(dialog.lines_.size()) * kLineHeight);
  const int check_height = spec.with_check_box ? kCheckSize + kMargin : 0;
  const int height = kTitleHeight + kMargin + text_height + kMargin + check_height + kButtonHeight + kMargin;
  // The height is capped at the picture; LimitLines already keeps the text within that.
  dialog.frame_ = PlaceFrame(kProblemWidth, std::min(height, kPictureHeight));

  const int body_top = dialog.frame_.top + kTitleHeight + kMargin;
  dialog.icon_rect_ = {dialog.frame_.left + kMargin, body_top, dialog.frame_.left + kMargin + kIconPixels,
                       body_top + kIconPixels};
  dialog.text_origin_ = {dialog.frame_.left + text_left, body_top, dialog.frame_.right - kMargin,
                         body_top + text_height};
  int y = body_top + text_height + kMargin;
  if (spec.with_check_box) {
    const int left = dialog.frame_.left + kMargin;
    // The rectangle spans box, gap and label, so clicking the label also toggles the box.
    dialog.check_rect_ = {left, y, left + kCheckSize + 6 + TextWidth(kCheckBoxLabel, true), y + kCheckSize};
    y += check_height;
  }
  dialog.LayOutButtons(y);
  return dialog;
}

void Dialog::LayOutButtons(int top) {
  const int count = static_cast<int>(buttons_.size());
  const int total = count * kButtonWidth + (count - 1) * kMargin;
  // Two buttons take 2 * 72 + 12 = 156 pixels; in a 360-pixel frame the row starts (360 − 156) / 2
  // = 102 pixels in.
  int left = frame_.left + (frame_.right - frame_.left - total) / 2;
  for (Button& button : buttons_) {
    button.rect = {left, top, left + kButtonWidth, top + kButtonHeight};
    left += kButtonWidth + kMargin;
  }
}

// Returns an empty rectangle when no button has that result.
Rect Dialog::ButtonRect(int result) const {
  for (const Button& button : buttons_) {
    if (button.result == result) return button.rect;
  }
  return {};
}

// Controls are numbered with buttons first; index buttons_.size() is the check box.
int Dialog::ControlCount() const { return static_cast<int>(buttons_.size()) + (has_check_box_ ? 1 : 0); }

bool Dialog::FocusIsCheckBox() const { return has_check_box_ && focus_ == static_cast<int>(buttons_.size()); }

// Returns -1 when the point is over no control.
int Dialog::ControlAt(int x, int y) const {
  for (size_t i = 0; i < buttons_.size(); ++i) {
    if (Inside(buttons_[i].rect, x, y)) return static_cast<int>(i);
  }
  if (has_check_box_ && Inside(check_rect_, x, y)) return static_cast<int>(buttons_.size());
  return -1;
}

// The check box toggles and yields no result; a button yields its result. The control must be a
// valid index.
std::optional<int> Dialog::Activate(int control) {
  if (has_check_box_ && control == static_cast<int>(buttons_.size())) {
    checked_ = !checked_;
    return std::nullopt;
  }
  return buttons_[static_cast<size_t>(control)].result;
}

std::optional<int> Dialog::Handle(const DialogInput& input) {
  const int count = ControlCount();
  const int button_count = static_cast<int>(buttons_.size());
  switch (input.kind) {
    case DialogInput::Kind::Key:
      switch (input.key) {
        case DialogKey::Enter:
          // With the check box focused, Enter presses the default button instead.
          return buttons_[FocusIsCheckBox() ? default_button_ : static_cast<size_t>(focus_)].result;
        case DialogKey::Escape: return cancel_result_;
        case DialogKey::Space: return Activate(focus_);
        // Tab cycles through every control: with two buttons and a check box, focus 2 goes to 0.
        case DialogKey::Tab: focus_ = (focus_ + 1) % count; break;
        // Adding count before the modulo keeps the result non-negative: focus 0 with count 3 gives
        // 2.
        case DialogKey::BackTab: focus_ = (focus_ + count - 1) % count; break;
        case DialogKey::Right:
          // The arrows move only among buttons and do nothing while the check box has the focus.
          if (focus_ < button_count) focus_ = (focus_ + 1) % button_count;
          break;
        case DialogKey::Left:
          if (focus_ < button_count) focus_ = (focus_ + button_count - 1) % button_count;
          break;
      }
      return std::nullopt;
    case DialogInput::Kind::Character:
      // Compared in lower case, so either case of the mnemonic toggles the box and moves the focus
      // to it.
      if (has_check_box_ && std::tolower(input.character) == check_mnemonic_) {
        focus_ = button_count;
        checked_ = !checked_;
      }
      return std::nullopt;
    case DialogInput::Kind::MouseDown:
      pressed_ = ControlAt(input.x, input.y);
      // Decides whether the pressed control is drawn sunken.
      pressed_inside_ = pressed_ >= 0;
      if (pressed_ >= 0) focus_ = pressed_;
      return std::nullopt;
    case DialogInput::Kind::MouseMove:
      // Dragging off the pressed control raises it; dragging back presses it again.
      pressed_inside_ = pressed_ >= 0 && ControlAt(input.x, input.y) == pressed_;
      return std::nullopt;
    case DialogInput::Kind::MouseUp: {
      const int released = pressed_;
      // The press state is cleared first, so the next press starts fresh whether or not this
      // release acts.
      pressed_ = -1;
      pressed_inside_ = false;
      if (released >= 0 && ControlAt(input.x, input.y) == released) return Activate(released);
      return std::nullopt;
    }
    // Closing the window acts like Escape.
    case DialogInput::Kind::Close: return cancel_result_;
  }
  return std::nullopt;
}

void Dialog::DrawButton(Canvas& canvas, size_t index) const {
  const Button& button = buttons_[index];
  const bool focused = focus_ == static_cast<int>(index);
  const bool pressed = pressed_ == static_cast<int>(index) && pressed_inside_;
  // The button that Enter presses wears a black outline.
  const bool is_default = focused || (FocusIsCheckBox() && index == default_button_);
  Rect face = button.rect;
  canvas.Fill(face, colors::kFace);
  if (is_default) {
    canvas.Frame(face, colors::kBlack);
    // The face shrinks one pixel inside the outline, so the bevel sits within it.
    face = {face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
  }
  canvas.Bevel(face, !pressed);
  // A pressed label moves one pixel down and right.
  const int shift = pressed ? 1 : 0;
  const int text_x = face.left + (face.right - face.left - TextWidth(button.label)) / 2 + shift;
  const int text_y = face.top + (face.bottom - face.top - kGlyphHeight) / 2 + shift;
  canvas.Text(text_x, text_y, button.label, colors::kBlack);
  // The focus marker is a dotted rectangle 3 pixels inside the face.
  if (focused) canvas.DottedFrame({face.left + 3, face.top + 3, face.right - 3, face.bottom - 3}, colors::kBlack);
}

void Dialog::DrawCheckBox(Canvas& canvas) const {
  const Rect box{check_rect_.left, check_rect_.top, check_rect_.left + kCheckSize, check_rect_.top + kCheckSize};
  canvas.Fill(box, colors::kWhite);
  canvas.Bevel(box, false);
  if (checked_) {
    // Draws an X as two diagonals of single pixels; i runs 3..8 for a 12-pixel box.
    for (int i = 3; i < kCheckSize - 3; ++i) {
      canvas.Fill({box.left + i, box.top + i, box.left + i + 1, box.top + i + 1}, colors::kBlack);
      canvas.Fill({box.right - 1 - i, box.top + i, box.right - i, box.top + i + 1}, colors::kBlack);
    }
  }
  const int text_x = box.right + 6;
  const int text_y = box.top + (kCheckSize - kGlyphHeight) / 2;
  canvas.Text(text_x, text_y, kCheckBoxLabel, colors::kBlack, true);
  if (FocusIsCheckBox()) {
    // The focus frame surrounds the label, not the box.
    canvas.DottedFrame({text_x - 2, text_y - 2, check_rect_.right + 2, text_y + kGlyphHeight + 3}, colors::kBlack);
  }
}

// Later parts paint over earlier ones: frame, title, icon, text, check box, then buttons.
void Dialog::Draw(Canvas& canvas) const {
  canvas.Fill(frame_, colors::kFace);
  canvas.Bevel(frame_, true);
  const Rect title_bar{frame_.left + 2, frame_.top + 2, frame_.right - 2, frame_.top + kTitleHeight};
  canvas.Fill(title_bar, colors::kTitle);
  // The title is cut to the whole glyphs that fit the bar, leaving 4 pixels of padding on each
  // side.
  const size_t title_columns = static_cast<size_t>(std::max(0, (title_bar.right - title_bar.left - 8) / kGlyphWidth));
  canvas.Text(title_bar.left + 4, title_bar.top + 2, std::string_view(title_).substr(0, title_columns), colors::kWhite);
  canvas.Icon(icon_, icon_rect_.left, icon_rect_.top);
  for (size_t i = 0; i < lines_.size(); ++i) {
    canvas.Text(text_origin_.left, text_origin_.top + static_cast<int>(i) * kLineHeight, lines_[i], colors::kBlack);
  }
  if (has_check_box_) DrawCheckBox(canvas);
  for (size_t i = 0; i < buttons_.size(); ++i) DrawButton(canvas, i);
}

}  // namespace zorbo
