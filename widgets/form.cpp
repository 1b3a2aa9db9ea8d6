// Layout, input handling and drawing of a form (the rules are listed in the header).
#include "widgets/form.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "widgets/bitmap_font.h"

namespace widgets {

namespace {

constexpr int kCheckSize = 12;   // the box of a check box
constexpr int kRadioSize = 12;   // the circle of a radio item
constexpr int kCaptionGap = 6;   // between a box or circle and its caption
constexpr int kScrollBarWidth = 14;
constexpr int kFieldPadding = 4;  // between a text field's edge and its text
// Rows a list scrolls per wheel step. Handle negates the step count, so a positive step lowers the
// list's top row.
constexpr int kWheelRows = 3;

// The circle of a radio item, 12 x 12: 'd' shadow, 'k' black, 'w' white, 'g' face.
constexpr std::string_view kRadioArt[kRadioSize] = {
    "....dddd....", "..ddkkkkdd..", ".dkkwwwwkkw.", ".dkwwwwwwgw.", "dkwwwwwwwwgw", "dkwwwwwwwwgw",
    "dkwwwwwwwwgw", "dkwwwwwwwwgw", ".dkwwwwwwgw.", ".dggwwwwggw.", "..wwggggww..", "....wwww....",
};

// Accepts codes 32 to 255 except 127. Control characters, and any character above 255, are never
// typed into a text field.
bool Printable(int32_t character) { return character >= 32 && character <= 255 && character != 127; }

// Labels, group boxes, icons and progress bars are never focused, clicked or hit by ControlAt.
bool TakesFocus(ControlKind kind) {
  switch (kind) {
    case ControlKind::Button:
    case ControlKind::CheckBox:
    case ControlKind::RadioGroup:
    case ControlKind::TextField:
    case ControlKind::ListBox: return true;
    default: return false;
  }
}

// For a 200 x 100 frame on a 640 x 480 canvas this gives left 220 and top 95. A frame as large as
// the canvas lands at 0, 0.
Rect PlaceFrame(Size frame, Size canvas) {
  // Centred across, its top at a quarter of the free height.
  const int left = std::max(0, (canvas.width - frame.width) / 2);
  const int top = std::max(0, (canvas.height - frame.height) / 4);
  return {left, top, left + frame.width, top + frame.height};
}

}  // namespace

Input Input::Press(Key key) {
  Input input;
  input.kind = Kind::Key;
  input.key = key;
  return input;
}

Input Input::Typed(int32_t character) {
  Input input;
  input.kind = Kind::Character;
  input.character = character;
  return input;
}

// The caller passes the kind, so one maker serves mouse down, move and up; Scroll builds on it
// with Kind::Wheel.
Input Input::Mouse(Kind kind, int x, int y) {
  Input input;
  input.kind = kind;
  input.x = x;
  input.y = y;
  return input;
}

Input Input::Scroll(int x, int y, int steps) {
  Input input = Mouse(Kind::Wheel, x, y);
  input.wheel = steps;
  return input;
}

// state_ holds one ControlState per control, indexed like spec_.controls. The frame is the client
// size plus the title bar, with each side capped at the canvas size. A given position is clamped
// so the frame stays on the canvas: x 600 with a 200-wide frame on a 640-wide canvas becomes 440.
Form::Form(DialogSpec spec, Size canvas) : spec_(std::move(spec)), state_(spec_.controls.size()) {
  const Size frame{std::min(spec_.size.width, canvas.width),
                   std::min(spec_.size.height + kTitleHeight, canvas.height)};
  if (spec_.position) {
    const int left = std::clamp(spec_.position->x, 0, std::max(0, canvas.width - frame.width));
    const int top = std::clamp(spec_.position->y, 0, std::max(0, canvas.height - frame.height));
    frame_ = {left, top, left + frame.width, top + frame.height};
  } else {
    frame_ = PlaceFrame(frame, canvas);
  }
  // The client area's top-left on the canvas, just below the title bar; OnCanvas shifts every
  // control rectangle by it.
  client_ = {frame_.left, frame_.top + kTitleHeight};
  for (size_t i = 0; i < spec_.controls.size(); ++i) {
    Control& control = spec_.controls[i];
    if (control.kind == ControlKind::TextField) {
      // Repeats the cut for controls not made by MakeTextField. The caret starts at the end of the
      // text, and the scroll is adjusted so the caret shows.
      if (control.text.size() > control.max_length) control.text.resize(control.max_length);
      state_[i].caret = control.text.size();
      KeepCaretVisible(static_cast<int>(i));
    }
    if (control.kind == ControlKind::RadioGroup || control.kind == ControlKind::ListBox) {
      // Texts are cut and selections fixed before FirstFocus runs, because a button's focusability
      // depends on the text fields it needs.
      if (control.selected >= static_cast<int>(control.items.size())) control.selected = -1;
      if (control.kind == ControlKind::ListBox) KeepListSelectionVisible(static_cast<int>(i));
    }
  }
  focus_ = FirstFocus();
}

Rect Form::OnCanvas(const Rect& rect) const { return rect.Moved(client_.x, client_.y); }

// An unknown name gives an empty rectangle.
Rect Form::ControlRect(std::string_view name) const {
  const Control* control = spec_.Find(name);
  return control == nullptr ? Rect{} : OnCanvas(control->rect);
}

// Radio items are fixed rows down from the control's top. List items count from the scrolled top
// row, and only visible rows get a rectangle, inset past the 2-pixel bevel and narrowed by the
// scroll bar. With top 5, item 7 is row 2, spanning inner.top + 24 to inner.top + 36.
Rect Form::ItemRect(std::string_view name, int item) const {
  const Control* control = spec_.Find(name);
  if (control == nullptr || item < 0 || item >= static_cast<int>(control->items.size())) return {};
  const Rect rect = OnCanvas(control->rect);
  if (control->kind == ControlKind::RadioGroup) {
    return {rect.left, rect.top + item * kItemHeight, rect.right, rect.top + (item + 1) * kItemHeight};
  }
  if (control->kind != ControlKind::ListBox) return {};
  // Find returns a pointer into spec_.controls, so the difference from data() is the control's
  // index.
  const int index = static_cast<int>(control - spec_.controls.data());
  const int row = item - StateOf(index).top;
  if (row < 0 || row >= ListRows(index)) return {};
  const Rect inner = rect.Inset(2);
  const int right = ListHasScrollBar(index) ? inner.right - kScrollBarWidth : inner.right;
  return {inner.left, inner.top + row * kItemHeight, right, inner.top + (row + 1) * kItemHeight};
}

std::string_view Form::focused() const { return focus_ < 0 ? std::string_view() : At(focus_).name; }

// A button waiting on unfilled fields cannot take focus, and neither can a radio group with no
// items.
bool Form::Focusable(int index) const {
  const Control& control = At(index);
  if (!control.enabled || !TakesFocus(control.kind)) return false;
  if (control.kind == ControlKind::Button) return ButtonUsable(spec_, control);
  if (control.kind == ControlKind::RadioGroup) return !control.items.empty();
  return true;
}

// Tries the spec's focus, then the default button, then the first focusable control in order; -1
// when none can take focus.
int Form::FirstFocus() const {
  for (const std::string* name : {&spec_.focus, &spec_.default_button}) {
    if (const Control* control = spec_.Find(*name)) {
      const int index = static_cast<int>(control - spec_.controls.data());
      if (Focusable(index)) return index;
    }
  }
  for (int i = 0; i < static_cast<int>(spec_.controls.size()); ++i) {
    if (Focusable(i)) return i;
  }
  return -1;
}

// Wraps around the control list. Without focus, forward starts at index 0 and backward at the last
// control. After count steps an only focusable control returns to itself, and when none is
// focusable the focus is unchanged.
void Form::MoveFocus(int direction) {
  const int count = static_cast<int>(spec_.controls.size());
  if (count == 0) return;
  int index = focus_ < 0 ? (direction > 0 ? -1 : 0) : focus_;
  for (int step = 0; step < count; ++step) {
    index = (index + direction + count) % count;
    if (Focusable(index)) {
      focus_ = index;
      return;
    }
  }
}

// Used only while a button has focus, so count is above zero. Non-button controls are skipped, and
// if no other button is usable the focus comes back to the same button.
void Form::MoveAmongButtons(int direction) {
  const int count = static_cast<int>(spec_.controls.size());
  int index = focus_;
  for (int step = 0; step < count; ++step) {
    index = (index + direction + count) % count;
    if (At(index).kind == ControlKind::Button && Focusable(index)) {
      focus_ = index;
      return;
    }
  }
}

// The enabled control that takes input under a point; the last one drawn wins.
int Form::ControlAt(int x, int y) const {
  // Walks backwards, so where rectangles overlap the later control, drawn on top, takes the point;
  // disabled controls are passed over.
  for (int i = static_cast<int>(spec_.controls.size()) - 1; i >= 0; --i) {
    const Control& control = At(i);
    if (control.enabled && TakesFocus(control.kind) && OnCanvas(control.rect).Contains(x, y)) return i;
  }
  return -1;
}

// The control a typed letter acts on, and for a radio group the item; -1 when none.
int Form::FindMnemonic(char letter, int& item) const {
  // The first enabled match in control order wins, and the caller passes the letter lower-cased. A
  // radio group matches through its items' texts. Text fields are skipped, since their text is
  // content rather than a caption, and so are plain_text labels.
  item = -1;
  for (int i = 0; i < static_cast<int>(spec_.controls.size()); ++i) {
    const Control& control = At(i);
    if (!control.enabled) continue;
    if (control.kind == ControlKind::RadioGroup) {
      for (size_t k = 0; k < control.items.size(); ++k) {
        if (MnemonicOf(control.items[k]) == letter) {
          item = static_cast<int>(k);
          return i;
        }
      }
    } else if (control.kind != ControlKind::TextField && !control.plain_text && MnemonicOf(control.text) == letter) {
      return i;
    }
  }
  return -1;
}

// An unknown or unusable button gives no result, so Escape or a close request does nothing when
// the dialog has no usable cancel button.
std::optional<int> Form::ResultOf(const std::string& button_name) const {
  const Control* button = spec_.Find(button_name);
  if (button == nullptr || !ButtonUsable(spec_, *button)) return std::nullopt;
  return button->result;
}

std::optional<int> Form::Handle(const Input& input) {
  switch (input.kind) {
    case Input::Kind::Key: return HandleKey(input.key);
    case Input::Kind::Character: return HandleCharacter(input.character);
    case Input::Kind::MouseDown: return HandleMouseDown(input.x, input.y);
    case Input::Kind::MouseMove:
      // Tracks only whether the pointer is still over the pressed control, so a pressed button
      // looks pushed in only while the pointer stays on it.
      pressed_inside_ = pressed_ >= 0 && ControlAt(input.x, input.y) == pressed_;
      return std::nullopt;
    case Input::Kind::MouseUp: return HandleMouseUp(input.x, input.y);
    case Input::Kind::Wheel: {
      const int index = ControlAt(input.x, input.y);
      // Only list boxes scroll on the wheel, and scrolling leaves the selection unchanged.
      if (index >= 0 && At(index).kind == ControlKind::ListBox) ScrollList(index, -input.wheel * kWheelRows);
      return std::nullopt;
    }
    case Input::Kind::Close: return ResultOf(spec_.cancel_button);
  }
  return std::nullopt;
}

std::optional<int> Form::HandleKey(Key key) {
  switch (key) {
    case Key::Tab: MoveFocus(1); return std::nullopt;
    case Key::BackTab: MoveFocus(-1); return std::nullopt;
    case Key::Enter:
      // A usable focused button wins over the default button.
      if (focus_ >= 0 && At(focus_).kind == ControlKind::Button && Focusable(focus_)) return At(focus_).result;
      return ResultOf(spec_.default_button);
    case Key::Escape: return ResultOf(spec_.cancel_button);
    default: break;
  }
  // Keys other than Tab, Enter and Escape go to the focused control; without focus they are
  // ignored.
  if (focus_ < 0) return std::nullopt;
  Control& control = At(focus_);
  switch (control.kind) {
    case ControlKind::Button:
      if (key == Key::Space && Focusable(focus_)) return control.result;
      if (key == Key::Left || key == Key::Up) MoveAmongButtons(-1);
      if (key == Key::Right || key == Key::Down) MoveAmongButtons(1);
      return std::nullopt;
    case ControlKind::CheckBox:
      if (key == Key::Space) return Toggle(focus_);
      return std::nullopt;
    case ControlKind::RadioGroup: {
      // From no selection (-1), Up gives max(0, -2) = 0 and Down gives 0, so the first arrow picks
      // item 0.
      const int last = static_cast<int>(control.items.size()) - 1;
      if (key == Key::Up || key == Key::Left) return Choose(focus_, std::max(0, control.selected - 1));
      if (key == Key::Down || key == Key::Right) return Choose(focus_, std::min(last, control.selected + 1));
      if (key == Key::Home) return Choose(focus_, 0);
      if (key == Key::End) return Choose(focus_, last);
      return std::nullopt;
    }
    case ControlKind::ListBox: {
      const int last = static_cast<int>(control.items.size()) - 1;
      // A page is one row less than the visible rows, so one row stays in view across a page: with
      // 8 rows, PageDown from item 3 asks for item 10, capped at the last item.
      const int page = std::max(1, ListRows(focus_) - 1);
      switch (key) {
        case Key::Up: return Choose(focus_, std::max(0, control.selected - 1));
        case Key::Down: return Choose(focus_, std::min(last, control.selected + 1));
        case Key::Home: return Choose(focus_, 0);
        case Key::End: return Choose(focus_, last);
        case Key::PageUp: return Choose(focus_, std::max(0, control.selected - page));
        // From no selection, max(0, -1) makes PageDown land on the page's own item.
        case Key::PageDown: return Choose(focus_, std::min(last, std::max(0, control.selected) + page));
        default: return std::nullopt;
      }
    }
    // EditText ignores the keys it does not handle.
    case ControlKind::TextField: EditText(focus_, key); return std::nullopt;
    default: return std::nullopt;
  }
}

std::optional<int> Form::HandleCharacter(int32_t character) {
  // While a text field has focus every character is typing, so mnemonics are off; characters that
  // are not printable are dropped.
  if (focus_ >= 0 && At(focus_).kind == ControlKind::TextField) {
    if (Printable(character)) TypeCharacter(focus_, static_cast<char>(character));
    return std::nullopt;
  }
  // The range check keeps std::isalnum within the values it accepts.
  if (character < 0 || character > 255 || !std::isalnum(character)) return std::nullopt;
  int item = -1;
  const int index = FindMnemonic(static_cast<char>(std::tolower(character)), item);
  if (index < 0) return std::nullopt;
  switch (At(index).kind) {
    // A button's letter acts like pressing it: it takes the focus and closes the dialog with its
    // result at once.
    case ControlKind::Button:
      if (!Focusable(index)) return std::nullopt;
      focus_ = index;
      return At(index).result;
    case ControlKind::CheckBox:
      focus_ = index;
      return Toggle(index);
    case ControlKind::RadioGroup:
      focus_ = index;
      return Choose(index, item);
    // Any other kind, such as a label or group box, passes the focus to the next focusable control
    // after it. There is no wrap-around, so with none after it the focus stays where it was.
    default: {
      // A caption's letter: the focus goes to the control that follows it.
      const int count = static_cast<int>(spec_.controls.size());
      for (int next = index + 1; next < count; ++next) {
        if (Focusable(next)) {
          focus_ = next;
          break;
        }
      }
      return std::nullopt;
    }
  }
}

std::optional<int> Form::HandleMouseDown(int x, int y) {
  // Each press first drops any earlier press that never got its release.
  pressed_ = -1;
  pressed_inside_ = false;
  const int index = ControlAt(x, y);
  if (index < 0) return std::nullopt;
  // Only a focusable control takes the focus, so an unusable button under the pointer is neither
  // focused nor pressed.
  if (Focusable(index)) focus_ = index;
  Control& control = At(index);
  switch (control.kind) {
    case ControlKind::Button:
      if (!Focusable(index)) return std::nullopt;
      // Buttons and check boxes act on release: here they are only armed, and HandleMouseUp
      // decides.
      [[fallthrough]];
    case ControlKind::CheckBox:
      pressed_ = index;
      pressed_inside_ = true;
      return std::nullopt;
    case ControlKind::RadioGroup: {
      // ControlAt already placed y inside the rectangle; a row below the last item is ignored.
      const int item = (y - OnCanvas(control.rect).top) / kItemHeight;
      if (item >= 0 && item < static_cast<int>(control.items.size())) return Choose(index, item);
      return std::nullopt;
    }
    case ControlKind::TextField: {
      ControlState& state = StateOf(index);
      // Adding half a glyph width rounds to the nearer gap between characters, so a click right of
      // a visible character's middle puts the caret after it. The column counts from the scroll
      // offset and is capped at the text length.
      const int column = (x - OnCanvas(control.rect).left - kFieldPadding + kGlyphWidth / 2) / kGlyphWidth;
      state.caret = std::min(control.text.size(), state.scroll + static_cast<size_t>(std::max(0, column)));
      return std::nullopt;
    }
    case ControlKind::ListBox: {
      std::optional<int> result;
      ClickListBox(index, x, y, result);
      return result;
    }
    default: return std::nullopt;
  }
}

std::optional<int> Form::HandleMouseUp(int x, int y) {
  // A press counts only when released over the same control that took it, judged again by
  // ControlAt.
  const int released = pressed_;
  pressed_ = -1;
  pressed_inside_ = false;
  if (released < 0 || ControlAt(x, y) != released) return std::nullopt;
  // A check box toggles without further checks. A button is checked again, because its needed
  // fields may have changed since the press.
  if (At(released).kind == ControlKind::CheckBox) return Toggle(released);
  if (!Focusable(released)) return std::nullopt;
  return At(released).result;
}

// With notify set, the result closes the dialog so the program can react to the change.
std::optional<int> Form::Toggle(int index) {
  Control& control = At(index);
  control.checked = !control.checked;
  if (control.notify) return control.result;
  return std::nullopt;
}

std::optional<int> Form::Choose(int index, int item) {
  Control& control = At(index);
  // Picking the item already selected does nothing and sends no notification; an item out of range
  // is ignored.
  if (item < 0 || item >= static_cast<int>(control.items.size()) || item == control.selected) return std::nullopt;
  control.selected = item;
  if (control.kind == ControlKind::ListBox) {
    KeepListSelectionVisible(index);
    // When fills names a text field, the chosen item's text replaces the field's text, cut to its
    // max_length, with the caret at the end. An empty fills finds no control.
    if (Control* field = spec_.Find(control.fills); field != nullptr && field->kind == ControlKind::TextField) {
      field->text = control.items[static_cast<size_t>(item)].substr(0, field->max_length);
      const int field_index = static_cast<int>(field - spec_.controls.data());
      StateOf(field_index).caret = field->text.size();
      KeepCaretVisible(field_index);
    }
  }
  if (control.notify) return control.result;
  return std::nullopt;
}

void Form::EditText(int index, Key key) {
  Control& control = At(index);
  ControlState& state = StateOf(index);
  switch (key) {
    case Key::Left:
      if (state.caret > 0) --state.caret;
      break;
    case Key::Right:
      if (state.caret < control.text.size()) ++state.caret;
      break;
    case Key::Home: state.caret = 0; break;
    case Key::End: state.caret = control.text.size(); break;
    case Key::Backspace:
      // The caret is decremented before erase runs, so the character just left of the old caret is
      // removed.
      if (state.caret > 0) control.text.erase(--state.caret, 1);
      break;
    case Key::Delete:
      if (state.caret < control.text.size()) control.text.erase(state.caret, 1);
      break;
    // Unhandled keys return here, leaving the scroll untouched.
    default: return;
  }
  KeepCaretVisible(index);
}

void Form::TypeCharacter(int index, char character) {
  Control& control = At(index);
  // A full field ignores typing; otherwise the character goes in at the caret.
  if (control.text.size() >= control.max_length) return;
  ControlState& state = StateOf(index);
  control.text.insert(state.caret, 1, character);
  ++state.caret;
  KeepCaretVisible(index);
}

// Keeps the caret within the visible columns, from scroll to scroll + columns - 1. With 10
// columns, caret 15 and scroll 0, the scroll becomes 6. The caret is clamped first because the
// text may have been replaced beneath it.
void Form::KeepCaretVisible(int index) {
  const Control& control = At(index);
  ControlState& state = StateOf(index);
  const size_t columns = static_cast<size_t>(std::max(1, (control.rect.Width() - 2 * kFieldPadding) / kGlyphWidth));
  state.caret = std::min(state.caret, control.text.size());
  if (state.caret < state.scroll) state.scroll = state.caret;
  if (state.caret >= state.scroll + columns) state.scroll = state.caret - columns + 1;
}

// The 4 pixels are the 2-pixel bevel at top and bottom: a 100-pixel list shows 96 / 12 = 8 rows,
// never fewer than 1.
int Form::ListRows(int index) const { return std::max(1, (At(index).rect.Height() - 4) / kItemHeight); }

// The scroll bar appears only when there are more items than rows.
bool Form::ListHasScrollBar(int index) const { return static_cast<int>(At(index).items.size()) > ListRows(index); }

Rect Form::ListScrollBar(int index) const {
  const Rect inner = OnCanvas(At(index).rect).Inset(2);
  return {inner.right - kScrollBarWidth, inner.top, inner.right, inner.bottom};
}

void Form::ScrollList(int index, int rows) {
  // The top row stays between 0 and items - rows: 20 items in 8 rows allow tops 0 to 12.
  const int most = std::max(0, static_cast<int>(At(index).items.size()) - ListRows(index));
  ControlState& state = StateOf(index);
  state.top = std::clamp(state.top + rows, 0, most);
}

void Form::KeepListSelectionVisible(int index) {
  const int selected = At(index).selected;
  ControlState& state = StateOf(index);
  if (selected >= 0 && selected < state.top) state.top = selected;
  // Scrolls the least amount that shows the selection: with 8 rows and top 0, selecting item 10
  // makes top 3. The final call reclamps top even when nothing moved.
  if (selected >= state.top + ListRows(index)) state.top = selected - ListRows(index) + 1;
  ScrollList(index, 0);
}

// A press on a list: on its scroll bar the arrows move one row and the track a page; elsewhere
// the row under the pointer is chosen.
void Form::ClickListBox(int index, int x, int y, std::optional<int>& result) {
  // The arrows are kScrollBarWidth-square ends of the bar. The track between them pages toward the
  // half of the bar that was clicked, whatever the thumb's position.
  if (ListHasScrollBar(index) && ListScrollBar(index).Contains(x, y)) {
    const Rect bar = ListScrollBar(index);
    const int page = std::max(1, ListRows(index) - 1);
    if (y < bar.top + kScrollBarWidth) {
      ScrollList(index, -1);
    } else if (y >= bar.bottom - kScrollBarWidth) {
      ScrollList(index, 1);
    } else {
      ScrollList(index, y < (bar.top + bar.bottom) / 2 ? -page : page);
    }
    return;
  }
  const Rect inner = OnCanvas(At(index).rect).Inset(2);
  // The y >= inner.top check is needed because integer division turns a click on the top bevel
  // into row 0. Rows past ListRows are ignored, and Choose ignores items past the end.
  const int row = (y - inner.top) / kItemHeight;
  const int item = StateOf(index).top + row;
  if (y >= inner.top && row < ListRows(index)) result = Choose(index, item);
}

void Form::Draw(Canvas& canvas) const {
  // The title is clipped inside the title bar. The clip is reset to the frame before each control
  // because the drawers for text fields and list boxes set their own clips.
  canvas.Fill(frame_, colors::kFace);
  canvas.Bevel(frame_, true);
  const Rect title_bar{frame_.left + 2, frame_.top + 2, frame_.right - 2, frame_.top + kTitleHeight};
  canvas.Fill(title_bar, colors::kTitle);
  canvas.SetClip(title_bar.Inset(1));
  canvas.Text(title_bar.left + 4, title_bar.top + 2, spec_.title, colors::kWhite);
  for (int i = 0; i < static_cast<int>(spec_.controls.size()); ++i) {
    canvas.SetClip(frame_.Inset(2));
    DrawControl(canvas, i);
  }
  canvas.ClearClip();
}

void Form::DrawControl(Canvas& canvas, int index) const {
  const Control& control = At(index);
  switch (control.kind) {
    case ControlKind::Label: DrawLabel(canvas, control); return;
    case ControlKind::GroupBox: DrawGroupBox(canvas, control); return;
    case ControlKind::IconImage: {
      const Rect rect = OnCanvas(control.rect);
      canvas.DrawIcon(control.icon, rect.left, rect.top);
      return;
    }
    case ControlKind::Button: DrawButton(canvas, index); return;
    case ControlKind::CheckBox: DrawCheckBox(canvas, index); return;
    case ControlKind::RadioGroup: DrawRadioGroup(canvas, index); return;
    case ControlKind::TextField: DrawTextField(canvas, index); return;
    case ControlKind::ListBox: DrawListBox(canvas, index); return;
    case ControlKind::ProgressBar: DrawProgressBar(canvas, index); return;
  }
}

void Form::DrawLabel(Canvas& canvas, const Control& control) const {
  const Rect rect = OnCanvas(control.rect);
  const std::vector<std::string> lines = WrapText(control.text, std::max(1, rect.Width() / kGlyphWidth));
  for (size_t i = 0; i < lines.size(); ++i) {
    const int y = rect.top + static_cast<int>(i) * kLabelLineHeight;
    // Lines that would cross the label's bottom are dropped, but the first line is always drawn.
    if (y + kGlyphHeight > rect.bottom && i > 0) break;
    if (control.enabled) {
      canvas.Text(rect.left, y, lines[i], colors::kBlack, !control.plain_text);
    } else {
      canvas.GreyText(rect.left, y, lines[i], !control.plain_text);
    }
  }
}

void Form::DrawGroupBox(Canvas& canvas, const Control& control) const {
  const Rect rect = OnCanvas(control.rect);
  // The etched frame starts half a glyph down so its top line runs through the caption. The
  // face-coloured fill behind the caption breaks that line, leaving 2 pixels either side.
  canvas.Etch({rect.left, rect.top + kGlyphHeight / 2, rect.right, rect.bottom});
  if (control.text.empty()) return;
  const int width = TextWidth(control.text, true);
  canvas.Fill({rect.left + 6, rect.top, rect.left + 10 + width, rect.top + kGlyphHeight + 1}, colors::kFace);
  canvas.Text(rect.left + 8, rect.top, control.text, colors::kBlack, true);
}

void Form::DrawButton(Canvas& canvas, int index) const {
  const Control& button = At(index);
  const bool usable = ButtonUsable(spec_, button);
  const bool focused = focus_ == index;
  const bool pressed = pressed_ == index && pressed_inside_;
  // The button that Enter presses wears a black outline.
  const bool focus_on_button = focus_ >= 0 && At(focus_).kind == ControlKind::Button;
  // This matches Enter: the focused button, or the usable default button while no button has
  // focus.
  const bool is_default = focused || (!focus_on_button && button.name == spec_.default_button && usable);
  Rect face = OnCanvas(button.rect);
  canvas.Fill(face, colors::kFace);
  if (is_default) {
    canvas.Frame(face, colors::kBlack);
    face = face.Inset(1);
  }
  // A pressed button shows a sunken bevel and its caption moves one pixel right and down.
  canvas.Bevel(face, !pressed);
  const int shift = pressed ? 1 : 0;
  const int text_x = face.left + (face.Width() - TextWidth(button.text, true)) / 2 + shift;
  const int text_y = face.top + (face.Height() - kGlyphHeight) / 2 + shift;
  if (usable) {
    canvas.Text(text_x, text_y, button.text, colors::kBlack, true);
  } else {
    canvas.GreyText(text_x, text_y, button.text, true);
  }
  if (focused) canvas.DottedFrame(face.Inset(3), colors::kBlack);
}

void Form::DrawCheckBox(Canvas& canvas, int index) const {
  const Control& control = At(index);
  const Rect rect = OnCanvas(control.rect);
  const int box_top = rect.top + (rect.Height() - kCheckSize) / 2;
  const Rect box{rect.left, box_top, rect.left + kCheckSize, box_top + kCheckSize};
  canvas.Fill(box, control.enabled ? colors::kWhite : colors::kFace);
  canvas.Bevel(box, false);
  if (control.checked) {
    const Pixel ink = control.enabled ? colors::kBlack : colors::kShadow;
    // Draws two diagonals from pixel 3 to pixel kCheckSize - 4, six pixels each for a 12-pixel
    // box, making a cross.
    for (int i = 3; i < kCheckSize - 3; ++i) {
      canvas.Fill({box.left + i, box.top + i, box.left + i + 1, box.top + i + 1}, ink);
      canvas.Fill({box.right - 1 - i, box.top + i, box.right - i, box.top + i + 1}, ink);
    }
  }
  const int text_x = box.right + kCaptionGap;
  const int text_y = box.top + (kCheckSize - kGlyphHeight) / 2;
  if (control.enabled) {
    canvas.Text(text_x, text_y, control.text, colors::kBlack, true);
  } else {
    canvas.GreyText(text_x, text_y, control.text, true);
  }
  if (focus_ == index) {
    canvas.DottedFrame({text_x - 2, text_y - 2, text_x + TextWidth(control.text, true) + 2, text_y + kGlyphHeight + 3},
                       colors::kBlack);
  }
}

void Form::DrawRadioGroup(Canvas& canvas, int index) const {
  const Control& control = At(index);
  const Rect rect = OnCanvas(control.rect);
  for (int item = 0; item < static_cast<int>(control.items.size()); ++item) {
    const int top = rect.top + item * kItemHeight;
    for (int row = 0; row < kRadioSize; ++row) {
      for (int column = 0; column < kRadioSize; ++column) {
        const char c = kRadioArt[row][static_cast<size_t>(column)];
        if (c == '.') continue;
        Pixel color = c == 'd' ? colors::kShadow : c == 'k' ? colors::kBlack : c == 'g' ? colors::kFace : colors::kWhite;
        // In a disabled group the white inside the ring becomes face colour, while the outer rim
        // keeps its white.
        if (c == 'w' && !control.enabled && column > 1 && column < kRadioSize - 2 && row > 1 && row < kRadioSize - 2) {
          color = colors::kFace;
        }
        canvas.Fill({rect.left + column, top + row, rect.left + column + 1, top + row + 1}, color);
      }
    }
    if (item == control.selected) {
      canvas.Fill({rect.left + 4, top + 4, rect.left + 8, top + 8}, control.enabled ? colors::kBlack : colors::kShadow);
    }
    const int text_x = rect.left + kRadioSize + kCaptionGap;
    const int text_y = top + (kRadioSize - kGlyphHeight) / 2;
    const std::string& text = control.items[static_cast<size_t>(item)];
    if (control.enabled) {
      canvas.Text(text_x, text_y, text, colors::kBlack, true);
    } else {
      canvas.GreyText(text_x, text_y, text, true);
    }
    // The focus frame sits on the selected item, or on the first item when none is selected.
    const bool focus_here = focus_ == index && (item == control.selected || (control.selected < 0 && item == 0));
    if (focus_here) {
      canvas.DottedFrame({text_x - 2, text_y - 2, text_x + TextWidth(text, true) + 2, text_y + kGlyphHeight + 3},
                         colors::kBlack);
    }
  }
}

void Form::DrawTextField(Canvas& canvas, int index) const {
  const Control& control = At(index);
  const ControlState& state = StateOf(index);
  const Rect rect = OnCanvas(control.rect);
  canvas.Fill(rect, control.enabled ? colors::kWhite : colors::kFace);
  canvas.Bevel(rect, false);
  const Rect inner = rect.Inset(2);
  // Clipped to the field's inside, so text longer than the field never spills over its edge.
  canvas.SetClip(inner.Intersect(frame_.Inset(2)));
  // A password shows one '*' per byte of text.
  const std::string shown = control.password ? std::string(control.text.size(), '*') : control.text;
  const int text_x = rect.left + kFieldPadding;
  const int text_y = rect.top + (rect.Height() - kGlyphHeight) / 2;
  const std::string_view visible = std::string_view(shown).substr(std::min(state.scroll, shown.size()));
  if (control.enabled) {
    canvas.Text(text_x, text_y, visible, colors::kBlack);
  } else {
    canvas.Text(text_x, text_y, visible, colors::kShadow);
  }
  if (focus_ == index) {
    // The min keeps the unsigned subtraction from wrapping if the caret were ever left of the
    // scroll.
    const int caret_x = text_x + static_cast<int>(state.caret - std::min(state.caret, state.scroll)) * kGlyphWidth;
    canvas.Fill({caret_x, text_y - 1, caret_x + 1, text_y + kGlyphHeight + 1}, colors::kBlack);
  }
}

void Form::DrawListBox(Canvas& canvas, int index) const {
  const Control& control = At(index);
  const ControlState& state = StateOf(index);
  const Rect rect = OnCanvas(control.rect);
  canvas.Fill(rect, control.enabled ? colors::kWhite : colors::kFace);
  canvas.Bevel(rect, false);
  const bool scroll_bar = ListHasScrollBar(index);
  const Rect inner = rect.Inset(2);
  const int rows_right = scroll_bar ? inner.right - kScrollBarWidth : inner.right;
  const int rows = ListRows(index);
  for (int row = 0; row < rows; ++row) {
    const int item = state.top + row;
    if (item >= static_cast<int>(control.items.size())) break;
    const Rect line{inner.left, inner.top + row * kItemHeight, rows_right, inner.top + (row + 1) * kItemHeight};
    // Each row is clipped to itself, so a long item stops short of the scroll bar.
    canvas.SetClip(line.Intersect(frame_.Inset(2)));
    const bool chosen = item == control.selected;
    if (chosen) canvas.Fill(line, control.enabled ? colors::kTitle : colors::kShadow);
    const Pixel ink = chosen ? colors::kWhite : control.enabled ? colors::kBlack : colors::kShadow;
    canvas.Text(line.left + 2, line.top + (kItemHeight - kGlyphHeight) / 2, control.items[static_cast<size_t>(item)], ink);
    if (chosen && focus_ == index) canvas.DottedFrame(line, colors::kWhite);
  }
  canvas.SetClip(frame_.Inset(2));
  // A focused list whose selection is out of view, or absent (-1 is below any top), frames its
  // first visible row instead.
  if (focus_ == index && (control.selected < state.top || control.selected >= state.top + rows)) {
    canvas.DottedFrame({inner.left, inner.top, rows_right, inner.top + kItemHeight}, colors::kBlack);
  }
  if (!scroll_bar) return;
  const Rect bar = ListScrollBar(index);
  canvas.Fill(bar, 0xE0E0E0);
  const Rect up{bar.left, bar.top, bar.right, bar.top + kScrollBarWidth};
  const Rect down{bar.left, bar.bottom - kScrollBarWidth, bar.right, bar.bottom};
  for (const Rect& arrow : {up, down}) {
    canvas.Fill(arrow, colors::kFace);
    canvas.Bevel(arrow, true);
  }
  for (int i = 0; i < 4; ++i) {
    const int centre = (bar.left + bar.right) / 2;
    // Each arrow is a four-row triangle that widens by two pixels per row, pointing up at the top
    // and down at the bottom.
    canvas.Fill({centre - i, up.top + 5 + i, centre + i + 1, up.top + 6 + i}, colors::kBlack);
    canvas.Fill({centre - i, down.bottom - 6 - i, centre + i + 1, down.bottom - 5 - i}, colors::kBlack);
  }
  const int track = bar.Height() - 2 * kScrollBarWidth;
  const int count = static_cast<int>(control.items.size());
  // The thumb's length follows rows / items, at least 8 pixels, and its offset follows top / most.
  // With a 100-pixel track, 8 rows, 20 items and top 6, the thumb is 40 long and starts 60 * 6 /
  // 12 = 30 below the up arrow.
  const int thumb = std::max(8, track * rows / std::max(1, count));
  const int most = std::max(1, count - rows);
  const int thumb_top = up.bottom + (track - thumb) * state.top / most;
  const Rect thumb_rect{bar.left, thumb_top, bar.right, thumb_top + thumb};
  canvas.Fill(thumb_rect, colors::kFace);
  canvas.Bevel(thumb_rect, true);
}

void Form::DrawProgressBar(Canvas& canvas, int index) const {
  const Control& control = At(index);
  const Rect rect = OnCanvas(control.rect);
  canvas.Fill(rect, colors::kWhite);
  canvas.Bevel(rect, false);
  const Rect inner = rect.Inset(2);
  const int percent = std::clamp(control.percent, 0, 100);
  // The fill is proportional to the percent: a 200-pixel inside at 37 fills 74 pixels.
  canvas.Fill({inner.left, inner.top, inner.left + inner.Width() * percent / 100, inner.bottom}, colors::kTitle);
  const std::string text = std::to_string(percent) + "%";
  const int text_x = inner.left + (inner.Width() - TextWidth(text)) / 2;
  const int text_y = inner.top + (inner.Height() - kGlyphHeight) / 2;
  // A white copy drawn one pixel right and down, behind the black text, keeps the figure readable
  // over the filled part.
  canvas.Text(text_x + 1, text_y + 1, text, colors::kWhite);
  canvas.Text(text_x, text_y, text, colors::kBlack);
}

}  // namespace widgets
