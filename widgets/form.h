// A dialog on a canvas: a description laid out, the user's keys and mouse applied to its controls,
// and its drawing. It knows nothing of any window system: a presenter feeds it input and draws it,
// so it is tested without a display.
//
// Keyboard: Tab and Shift+Tab move the focus through the controls that can take it; Enter presses
// the focused button, or the default button when the focus is elsewhere; Escape presses the
// cancel button; Space presses the focused button or toggles the focused check box; the arrow keys
// move between buttons, through a radio group's items or a list's rows, and the caret in a text
// field, where Home, End, Backspace and Delete edit as usual and typed characters are inserted
// up to the field's length; Page Up and Page Down scroll a list. Elsewhere a typed letter acts on
// the control whose mnemonic it is. Mouse: buttons and check boxes act when the button is released
// over the control it went down on; radio items and list rows are chosen when pressed; a list's
// scroll bar and the wheel scroll it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "widgets/canvas.h"
#include "widgets/dialog_spec.h"

namespace widgets {

enum class Key : uint8_t {
  Enter, Escape, Tab, BackTab, Space, Left, Right, Up, Down, Home, End, PageUp, PageDown, Backspace, Delete,
};

// One input to a form; positions are canvas coordinates.
struct Input {
  enum class Kind : uint8_t { Key, Character, MouseDown, MouseUp, MouseMove, Wheel, Close };
  Kind kind = Kind::Key;
  Key key = Key::Enter;
  int32_t character = 0;  // a Latin-1 code
  int x = 0;
  int y = 0;
  int wheel = 0;  // steps; positive scrolls up

  static Input Press(Key key);
  static Input Typed(int32_t character);
  static Input Mouse(Kind kind, int x, int y);
  static Input Scroll(int x, int y, int steps);
};

inline constexpr int kTitleHeight = 14;

class Form {
 public:
  // The dialog is placed on a canvas of that size (its size cut to the canvas where larger).
  Form(DialogSpec spec, Size canvas);

  // Takes one input; returns the result when it closes the dialog (a button pressed, or a
  // notifying control changed).
  std::optional<int> Handle(const Input& input);
  void Draw(Canvas& canvas) const;

  // The description with the controls' present values.
  const DialogSpec& spec() const { return spec_; }
  const Rect& frame() const { return frame_; }
  // A control's rectangle on the canvas; empty when there is no such control.
  Rect ControlRect(std::string_view name) const;
  // An item's row of a radio group or a list on the canvas; empty when it is not shown.
  Rect ItemRect(std::string_view name, int item) const;
  // The name of the control with the keyboard focus ("" for none or an unnamed one).
  std::string_view focused() const;

 private:
  struct ControlState {
    size_t caret = 0;   // text field: the caret's position in the text
    size_t scroll = 0;  // text field: the first character shown
    int top = 0;        // list box: the first row shown
  };

  const Control& At(int index) const { return spec_.controls[static_cast<size_t>(index)]; }
  Control& At(int index) { return spec_.controls[static_cast<size_t>(index)]; }
  ControlState& StateOf(int index) { return state_[static_cast<size_t>(index)]; }
  const ControlState& StateOf(int index) const { return state_[static_cast<size_t>(index)]; }
  Rect OnCanvas(const Rect& rect) const;
  bool Focusable(int index) const;
  int FirstFocus() const;
  void MoveFocus(int direction);
  void MoveAmongButtons(int direction);
  int ControlAt(int x, int y) const;
  int FindMnemonic(char letter, int& item) const;
  std::optional<int> ResultOf(const std::string& button_name) const;

  std::optional<int> HandleKey(Key key);
  std::optional<int> HandleCharacter(int32_t character);
  std::optional<int> HandleMouseDown(int x, int y);
  std::optional<int> HandleMouseUp(int x, int y);
  std::optional<int> Toggle(int index);
  std::optional<int> Choose(int index, int item);
  void EditText(int index, Key key);
  void TypeCharacter(int index, char character);
  void ClickListBox(int index, int x, int y, std::optional<int>& result);
  void ScrollList(int index, int rows);
  void KeepListSelectionVisible(int index);
  void KeepCaretVisible(int index);
  int ListRows(int index) const;
  bool ListHasScrollBar(int index) const;
  Rect ListScrollBar(int index) const;

  void DrawControl(Canvas& canvas, int index) const;
  void DrawButton(Canvas& canvas, int index) const;
  void DrawCheckBox(Canvas& canvas, int index) const;
  void DrawRadioGroup(Canvas& canvas, int index) const;
  void DrawTextField(Canvas& canvas, int index) const;
  void DrawListBox(Canvas& canvas, int index) const;
  void DrawProgressBar(Canvas& canvas, int index) const;
  void DrawLabel(Canvas& canvas, const Control& control) const;
  void DrawGroupBox(Canvas& canvas, const Control& control) const;

  DialogSpec spec_;
  std::vector<ControlState> state_;
  Rect frame_;
  Point client_;       // the client area's top-left on the canvas
  int focus_ = -1;     // index of the focused control
  int pressed_ = -1;   // the button or check box under a held mouse button
  bool pressed_inside_ = false;
};

}  // namespace widgets
