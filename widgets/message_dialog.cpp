// The layout of message dialogs.
#include "widgets/message_dialog.h"

#include <algorithm>

#include "widgets/bitmap_font.h"
#include "widgets/form.h"

namespace widgets {

namespace {

// kMargin is used for the dialog's border, for the space between the text, the check box and the
// button row, and for the gap between buttons.
constexpr int kMargin = 12;
constexpr int kButtonWidth = 72;
constexpr int kButtonHeight = 22;
constexpr int kCheckHeight = 12;
constexpr int kMaxDialogWidth = 600;
constexpr int kMinDialogWidth = 200;
// Message text wraps at this width, as a system message box keeps its lines readable.
constexpr int kMessageTextWidth = 400;

// Joins the lines with '\n' and adds none after the last one; no lines give an empty string.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

}  // namespace

// Wraps the text, cuts it to the lines the canvas height allows, then picks a width. It then
// stacks the controls: the icon at the top left, the text to its right, the check box, and a
// centred row of buttons.
DialogSpec MakeMessageDialog(const MessageDialog& message, Size canvas) {
  const bool with_icon = message.icon != Icon::None;
  const int icon_space = with_icon ? kIconPixels + kMargin : 0;
  const int button_count = static_cast<int>(message.buttons.size());
  const int check_height = message.check_box ? kCheckHeight + kMargin : 0;
  // With an explicit width, the text wraps to what is left after the margins and the icon. The
  // max(1, …) below keeps a very narrow width from asking for zero or fewer columns.
  const int text_columns = message.width > 0 ? (message.width - icon_space - 2 * kMargin) / kGlyphWidth
                                             : kMessageTextWidth / kGlyphWidth;
  std::vector<std::string> lines = WrapText(message.text, std::max(1, text_columns));
  // The most lines the dialog can show and still fit the canvas with its buttons.
  const int fixed_height = kTitleHeight + 3 * kMargin + check_height + kButtonHeight;
  // For example, with no check box the fixed part is 14 + 36 + 0 + 22 = 72. A 480-pixel canvas
  // then leaves 480 − 72 − 12 = 396 pixels for the text lines. At least one line is always
  // allowed.
  const int max_lines = std::max(1, (canvas.height - fixed_height - kMargin) / kLabelLineHeight);
  if (static_cast<int>(lines.size()) > max_lines) {
    // The last kept line is replaced by "...", so a cut message shows max_lines − 1 lines of text
    // followed by the marker.
    lines.resize(static_cast<size_t>(max_lines));
    lines.back() = "...";
  }
  int text_width = 0;
  for (const std::string& line : lines) text_width = std::max(text_width, TextWidth(line));

  int width = message.width;
  if (width <= 0) {
    // Each button is counted with a margin after it, plus one leading margin. For example, three
    // buttons need 3 × 84 + 12 = 264 pixels.
    const int buttons_width = button_count * (kButtonWidth + kMargin) + kMargin;
    const int check_width = message.check_box ? kCheckHeight + 6 + TextWidth(*message.check_box, true) + 2 * kMargin : 0;
    width = std::max({text_width + icon_space + 2 * kMargin, buttons_width, check_width,
                      TextWidth(message.title) + 2 * kMargin, kMinDialogWidth});
  }
  // Explicit widths are clamped too. The result never exceeds 600 pixels or the canvas width.
  width = std::clamp(width, kMinDialogWidth, std::min(kMaxDialogWidth, canvas.width));
  // The text area is at least as tall as the icon, so short text still leaves room for the icon.
  const int text_height = std::max(with_icon ? kIconPixels : 0, static_cast<int>(lines.size()) * kLabelLineHeight);

  DialogSpec dialog;
  dialog.id = message.id;
  dialog.title = message.title;
  dialog.default_button = message.default_button;
  dialog.cancel_button = message.cancel_button;
  dialog.size = {width, kMargin + text_height + kMargin + check_height + kButtonHeight + kMargin};
  if (with_icon) dialog.controls.push_back(MakeIcon(message.icon, kMargin, kMargin));
  Control text = MakeLabel(JoinLines(lines), {kMargin + icon_space, kMargin, width - kMargin, kMargin + text_height});
  // This keeps '&' in the message as written instead of treating it as a mnemonic.
  text.plain_text = true;
  dialog.controls.push_back(std::move(text));

  int y = kMargin + text_height + kMargin;
  if (message.check_box) {
    const int check_width = kCheckHeight + 6 + TextWidth(*message.check_box, true);
    // The check box is always named "check" and starts unchecked.
    dialog.controls.push_back(MakeCheckBox("check", *message.check_box, false,
                                           {kMargin, y, kMargin + check_width, y + kCheckHeight}));
    y += check_height;
  }
  // This is the button row's width without outer margins. For example, two buttons take 144 + 12 =
  // 156 pixels, which centres them at left 22 in a 200-pixel dialog.
  const int total = button_count * kButtonWidth + std::max(0, button_count - 1) * kMargin;
  int left = (width - total) / 2;
  for (const MessageButton& button : message.buttons) {
    dialog.controls.push_back(MakeButton(button.name, button.text, button.result,
                                         {left, y, left + kButtonWidth, y + kButtonHeight}));
    left += kButtonWidth + kMargin;
  }
  return dialog;
}

}  // namespace widgets
