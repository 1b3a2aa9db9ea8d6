// Dialog descriptions: lookups, the rules every presenter of a dialog shares, and the makers of
// controls.
#include "widgets/dialog_spec.h"

#include <algorithm>
#include <utility>

#include "widgets/bitmap_font.h"

namespace widgets {

// Scans the controls in order and returns the first whose name matches. An empty name always gives
// null, so unnamed decoration can never be found this way. It also means an empty default_button,
// cancel_button, focus or fills acts as "none".
Control* DialogSpec::Find(std::string_view name) {
  if (name.empty()) return nullptr;
  for (Control& control : controls) {
    if (control.name == name) return &control;
  }
  return nullptr;
}

// Shares the scan of the mutable overload; the cast only drops const for that call, and the
// pointer goes back out as const.
const Control* DialogSpec::Find(std::string_view name) const {
  return const_cast<DialogSpec*>(this)->Find(name);
}

// A blank at either end counts as unfilled: "ab" is filled, while " ab", "ab " and "" are not.
bool IsFilled(std::string_view text) { return !text.empty() && text.front() != ' ' && text.back() != ' '; }

// A name in needs_filled that matches no control makes the button unusable. A match of any kind
// whose text is not filled does the same.
bool ButtonUsable(const DialogSpec& dialog, const Control& button) {
  if (button.kind != ControlKind::Button || !button.enabled) return false;
  for (const std::string& name : button.needs_filled) {
    const Control* field = dialog.Find(name);
    if (field == nullptr || !IsFilled(field->text)) return false;
  }
  return true;
}

// The pixel width becomes a count of characters per line, at least one, so a very narrow label
// still wraps. Even if WrapText returns no lines, one line's height is kept; three wrapped lines
// give 3 * kLabelLineHeight = 30.
int LabelHeight(std::string_view text, int width) {
  const size_t lines = WrapText(text, std::max(1, width / kGlyphWidth)).size();
  return static_cast<int>(std::max<size_t>(1, lines)) * kLabelLineHeight;
}

// The default button is tried first, then the cancel button, then the usable buttons in control
// order. A result of 0 from a button cannot be told apart from having no usable button.
int UnattendedResult(const DialogSpec& dialog) {
  for (const std::string* name : {&dialog.default_button, &dialog.cancel_button}) {
    const Control* button = dialog.Find(*name);
    if (button != nullptr && ButtonUsable(dialog, *button)) return button->result;
  }
  for (const Control& control : dialog.controls) {
    if (ButtonUsable(dialog, control)) return control.result;
  }
  return 0;
}

namespace {

// Sets only kind, name, text and rect; every other field keeps Control's defaults, such as
// enabled, selected -1 and max_length 255.
Control Make(ControlKind kind, std::string name, std::string text, Rect rect) {
  Control control;
  control.kind = kind;
  control.name = std::move(name);
  control.text = std::move(text);
  control.rect = rect;
  return control;
}

}  // namespace

Control MakeLabel(std::string text, Rect rect) { return Make(ControlKind::Label, "", std::move(text), rect); }

Control MakeGroupBox(std::string text, Rect rect) { return Make(ControlKind::GroupBox, "", std::move(text), rect); }

// Only the top-left is given; the rectangle is derived as kIconPixels square from it.
Control MakeIcon(Icon icon, int x, int y) {
  Control control = Make(ControlKind::IconImage, "", "", {x, y, x + kIconPixels, y + kIconPixels});
  control.icon = icon;
  return control;
}

Control MakeButton(std::string name, std::string text, int result, Rect rect) {
  Control control = Make(ControlKind::Button, std::move(name), std::move(text), rect);
  control.result = result;
  return control;
}

Control MakeCheckBox(std::string name, std::string text, bool checked, Rect rect) {
  Control control = Make(ControlKind::CheckBox, std::move(name), std::move(text), rect);
  control.checked = checked;
  return control;
}

// selected is stored as given; Form's constructor turns an index past the last item into -1.
Control MakeRadioGroup(std::string name, std::vector<std::string> items, int selected, Rect rect) {
  Control control = Make(ControlKind::RadioGroup, std::move(name), "", rect);
  control.items = std::move(items);
  control.selected = selected;
  return control;
}

// Text longer than max_length is cut to max_length bytes, so max_length 0 leaves an empty field.
Control MakeTextField(std::string name, std::string text, size_t max_length, Rect rect) {
  Control control = Make(ControlKind::TextField, std::move(name), std::move(text), rect);
  control.max_length = max_length;
  if (control.text.size() > max_length) control.text.resize(max_length);
  return control;
}

Control MakeListBox(std::string name, std::vector<std::string> items, int selected, Rect rect) {
  Control control = Make(ControlKind::ListBox, std::move(name), "", rect);
  control.items = std::move(items);
  control.selected = selected;
  return control;
}

// percent is stored unclamped; DrawProgressBar clamps it to 0..100 when drawing.
Control MakeProgressBar(std::string name, int percent, Rect rect) {
  Control control = Make(ControlKind::ProgressBar, std::move(name), "", rect);
  control.percent = percent;
  return control;
}

}  // namespace widgets
