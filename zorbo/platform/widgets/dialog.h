// The platform's own modal dialogs as a small widget set: the message box and the problem
// dialog, laid out in picture coordinates and drawn over the frozen game picture. The model
// knows nothing of SDL: the platform feeds it inputs and draws it, so it is tested without a
// display.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zorbo/platform/platform.h"
#include "zorbo/platform/widgets/canvas.h"

namespace zorbo {

enum class DialogKey : uint8_t { Enter, Escape, Tab, BackTab, Space, Left, Right };

// One input to a dialog; positions are picture coordinates.
struct DialogInput {
  enum class Kind : uint8_t { Key, Character, MouseDown, MouseUp, MouseMove, Close };
  Kind kind = Kind::Key;
  DialogKey key = DialogKey::Enter;
  int32_t character = 0;
  int x = 0;
  int y = 0;
};

// The results of the problem dialog's buttons; a message box answers with its MessageBoxAnswer.
inline constexpr int kProblemOk = 0;
inline constexpr int kProblemHelp = 1;

inline constexpr const char* kCheckBoxLabel = "&Please don't show me this message again.";

class Dialog {
 public:
  static Dialog ForMessageBox(const MessageBoxSpec& spec);
  static Dialog ForProblem(const ProblemDialogSpec& spec);

  // Takes one input; returns the result of the button that closes the dialog, if one does.
  std::optional<int> Handle(const DialogInput& input);
  void Draw(Canvas& canvas) const;

  bool checked() const { return checked_; }
  const Rect& frame() const { return frame_; }
  const std::vector<std::string>& lines() const { return lines_; }
  // Where a button lies, for tests and pointers; -1 when there is no such button.
  Rect ButtonRect(int result) const;
  const Rect& check_rect() const { return check_rect_; }

 private:
  struct Button {
    std::string label;
    int result = 0;
    Rect rect;
  };

  void LayOutButtons(int top);
  int ControlCount() const;
  bool FocusIsCheckBox() const;
  int ControlAt(int x, int y) const;
  std::optional<int> Activate(int control);
  void DrawButton(Canvas& canvas, size_t index) const;
  void DrawCheckBox(Canvas& canvas) const;

  std::string title_;
  std::vector<std::string> lines_;
  DialogIcon icon_ = DialogIcon::None;
  std::vector<Button> buttons_;
  std::optional<int> cancel_result_;
  size_t default_button_ = 0;
  bool has_check_box_ = false;
  bool checked_ = false;
  char check_mnemonic_ = 'p';
  Rect frame_;
  Rect text_origin_;  // left and top of the text; right is its wrap edge
  Rect icon_rect_;
  Rect check_rect_;   // the box and its label
  int focus_ = 0;     // index of a button, or the button count for the check box
  int pressed_ = -1;  // the control under a held mouse button
  bool pressed_inside_ = false;
};

}  // namespace zorbo
