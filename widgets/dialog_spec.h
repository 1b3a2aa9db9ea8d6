// A modal dialog described as data: its id, title, size and controls, each with its state. A
// program hands the description to whatever shows it (drawn in a window by a Form, or answered
// from a file) and gets back the result of the button that closed it, with every control's value
// as the user left it.
//
// Control names are how results and answers files refer to controls, so they are unique within a
// dialog; decoration (labels, group boxes, icons) may leave its name empty. Texts may mark a
// mnemonic with '&' ("&&" is a plain '&'); typing the letter while the focus is not in a text
// field acts on the control (a label's letter moves the focus to the control after it).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "widgets/canvas.h"
#include "widgets/geometry.h"

namespace widgets {

enum class ControlKind : uint8_t {
  Label,        // text, wrapped inside its rectangle
  GroupBox,     // an engraved frame with its text as caption
  IconImage,    // one of the dialog icons, kIconPixels square
  Button,       // pressing it closes the dialog with its result
  CheckBox,     // checked or not
  RadioGroup,   // one row per item; selected is the chosen item (-1: none)
  TextField,    // one line of text: at most max_length characters, shown as '*' when password
  ListBox,      // one row per item, scrolling; selected is the chosen item (-1: none)
  ProgressBar,  // percent, 0 to 100
};

// The rows of radio groups and list boxes.
inline constexpr int kItemHeight = 12;
// The lines of a label's wrapped text.
inline constexpr int kLabelLineHeight = 10;

struct Control {
  ControlKind kind = ControlKind::Label;
  std::string name;
  std::string text;  // the caption, or a text field's contents
  Rect rect;         // in the dialog's client area
  bool enabled = true;
  bool plain_text = false;  // a label whose '&' is an ordinary character

  int result = 0;  // what a button returns; what a notifying control returns when it changes
  // A button that needs these text fields filled (not empty, and neither beginning nor ending
  // with a blank) is disabled until they are.
  std::vector<std::string> needs_filled;
  bool checked = false;             // check box
  std::vector<std::string> items;   // radio group, list box
  int selected = -1;                // radio group, list box
  size_t max_length = 255;          // text field, in characters
  bool password = false;            // text field
  std::string fills;                // list box: the text field that takes the chosen item's text
  // Check box, radio group, list box: a change by the user closes the dialog with `result`, so
  // that the program can react (ask for a password, fill other controls) and show it again.
  bool notify = false;
  int percent = 0;                  // progress bar
  Icon icon = Icon::None;           // icon image
};

struct DialogSpec {
  std::string id;     // names the dialog in answers files
  std::string title;
  Size size;          // the client area below the title bar
  std::vector<Control> controls;
  std::string default_button;  // what Enter presses when the focus is not on a button
  std::string cancel_button;   // what Escape and a close request press; none: they do nothing
  std::string focus;           // the control focused first; empty: the default button, else the first
  std::optional<Point> position;  // the frame's top-left; default centred across, a quarter down

  Control* Find(std::string_view name);
  const Control* Find(std::string_view name) const;
};

// A text field is filled when it is not empty and neither begins nor ends with a blank.
bool IsFilled(std::string_view text);
// Whether a button can be pressed now: enabled, with the fields it needs filled.
bool ButtonUsable(const DialogSpec& dialog, const Control& button);
// The height a label of that width needs for all the lines of its text (one line at least).
int LabelHeight(std::string_view text, int width);
// The result a dialog gives when nobody answers it: its default button when usable, else its
// cancel button, else the first usable button; 0 when it has none.
int UnattendedResult(const DialogSpec& dialog);

// Controls, made in one call each.
Control MakeLabel(std::string text, Rect rect);
Control MakeGroupBox(std::string text, Rect rect);
Control MakeIcon(Icon icon, int x, int y);
Control MakeButton(std::string name, std::string text, int result, Rect rect);
Control MakeCheckBox(std::string name, std::string text, bool checked, Rect rect);
Control MakeRadioGroup(std::string name, std::vector<std::string> items, int selected, Rect rect);
Control MakeTextField(std::string name, std::string text, size_t max_length, Rect rect);
Control MakeListBox(std::string name, std::vector<std::string> items, int selected, Rect rect);
Control MakeProgressBar(std::string name, int percent, Rect rect);

}  // namespace widgets
