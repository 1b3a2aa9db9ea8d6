// Dialogs that show a message: a title, an icon, wrapped text, optionally a check box under it,
// and a row of buttons. Message boxes and problem reports of both programs are made this way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "widgets/dialog_spec.h"

namespace widgets {

struct MessageButton {
  std::string name;
  std::string text;
  int result = 0;
};

struct MessageDialog {
  std::string id;
  std::string title;
  std::string text;  // shown as written: '&' is no mnemonic here
  Icon icon = Icon::None;
  std::vector<MessageButton> buttons;
  std::string default_button;
  std::string cancel_button;
  std::optional<std::string> check_box;  // the caption of a check box named "check"
  int width = 0;  // 0: as wide as the text needs (its lines wrap at 400 pixels)
};

// The layout on a canvas of that size: text that does not fit ends in a line "...".
DialogSpec MakeMessageDialog(const MessageDialog& message, Size canvas);

}  // namespace widgets
