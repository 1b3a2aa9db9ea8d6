// The layouts of setup's dialogs.
#include "setup/ui/setup_dialogs.h"

#include <algorithm>
#include <cctype>

#include "widgets/bitmap_font.h"
#include "widgets/message_dialog.h"

namespace setup {

namespace {

constexpr int kMargin = 6;  // pixels between the frame and the dialog units' origin
// Tab stops fall every 8 characters.
constexpr int kTabWidth = 8;
// The most characters a text field accepts.
constexpr size_t kMaxTyped = 498;

// A tab adds blanks up to the next multiple of 8, and a full 8 when already on one: "ab\tc"
// becomes "ab", six blanks, "c".
std::string ExpandTabs(std::string_view line) {
  std::string out;
  for (char c : line) {
    if (c != '\t') {
      out += c;
      continue;
    }
    do out += ' ';
    while (out.size() % kTabWidth != 0);
  }
  return out;
}

// A rectangle given in dialog units, placed inside the margin.
widgets::Rect Units(int x, int y, int width, int height) {
  // Example: (4, 4, 180, 8) gives left 14, top 12, right 374, bottom 24.
  const int left = kMargin + UnitsToPixelsX(x);
  const int top = kMargin + UnitsToPixelsY(y);
  return {left, top, left + UnitsToPixelsX(width), top + UnitsToPixelsY(height)};
}

widgets::Size DialogSize(int width_units, int height_units) {
  // The margin is added on both sides of each axis.
  return {UnitsToPixelsX(width_units) + 2 * kMargin, UnitsToPixelsY(height_units) + 2 * kMargin};
}

widgets::Control Label(std::string text, widgets::Rect rect, bool enabled = true) {
  widgets::Control label = widgets::MakeLabel(std::move(text), rect);
  label.plain_text = true;  // the script's texts show '&' as it is
  label.enabled = enabled;
  return label;
}

// One line of a screen at a height in units: each run of characters between blanks a label of
// its own at its column, so that the line's spaces, leading ones included, are kept.
void AddTextLine(widgets::DialogSpec& spec, std::string_view line, int x_units, int y_units, int line_units) {
  const std::string text = ExpandTabs(line);
  size_t column = 0;
  while (column < text.size()) {
    // Blanks make no labels; they keep their width only through the column of the next label.
    column = text.find_first_not_of(' ', column);
    if (column == std::string::npos) break;
    size_t end = std::min(text.find(' ', column), text.size());
    // Each character takes 4 units, 8 pixels, the glyph width.
    const int x = x_units + static_cast<int>(column) * 4;
    spec.controls.push_back(Label(text.substr(column, end - column), Units(x, y_units, static_cast<int>(end - column) * 4, line_units)));
    column = end;
  }
}

void AddButtons(widgets::DialogSpec& spec, const ButtonTexts& texts, int ok_x, int cancel_x, int y, int width,
                bool with_cancel, int shift = 0) {
  // Buttons are 12 units high; shift moves both right by the same amount.
  spec.controls.push_back(widgets::MakeButton("ok", texts.ok, kResultOk, Units(ok_x + shift, y, width, 12)));
  if (with_cancel) {
    spec.controls.push_back(widgets::MakeButton("cancel", texts.cancel, kResultCancel, Units(cancel_x + shift, y, width, 12)));
  }
  spec.default_button = "ok";
  // Without a cancel button, ok is also the cancel button.
  spec.cancel_button = with_cancel ? "cancel" : "ok";
}

// The fixed dialogs are 180 units wide with their controls from 16 on; a question line of 45
// characters of the monospaced font takes 180 units, so these dialogs are 8 units wider, their
// controls 4 units further right and the question lines start at 4.
constexpr int kFixedWidth = 188;
widgets::Rect Fixed(int x, int y, int width, int height) { return Units(x + 4, y, width, height); }

// The question lines 301 and 302 of the fixed dialogs.
void AddQuestion(widgets::DialogSpec& spec, const std::string& question) {
  // A question of up to 45 characters takes only the second line, leaving the first empty.
  auto [first, second] = SplitQuestion(question);
  widgets::Control line1 = Label(first, Units(4, 4, 180, 8));
  widgets::Control line2 = Label(second, Units(4, 12, 180, 8));
  line1.name = "301";
  line2.name = "302";
  spec.controls.push_back(std::move(line1));
  spec.controls.push_back(std::move(line2));
}

// Every fixed dialog is 66 units high unless its maker changes the size.
widgets::DialogSpec FixedDialog(std::string id) {
  widgets::DialogSpec spec;
  spec.id = std::move(id);
  spec.size = DialogSize(kFixedWidth, 66);
  return spec;
}

widgets::Control Field(std::string name, std::string text, widgets::Rect rect) {
  return widgets::MakeTextField(std::move(name), std::move(text), kMaxTyped, rect);
}

// CheckedGroups and ChooseOnly find each box by this name, built from its position among the
// choices.
std::string BoxName(size_t position) { return "box" + std::to_string(position); }

}  // namespace

// Example: 180 units are 360 pixels wide; 66 units are 99 pixels high, the integer division
// dropping halves.
int UnitsToPixelsX(int units) { return units * 2; }
int UnitsToPixelsY(int units) { return units * 3 / 2; }

int ScreenWidthInCharacters(const std::vector<std::string>& lines) {
  size_t widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, ExpandTabs(line).size());
  // The widest tab-expanded line, rounded up to an even count: 41 characters give 42.
  return static_cast<int>((widest + 1) / 2 * 2);
}

widgets::DialogSpec ScreenDialog(const std::string& id, const Screen& screen, bool with_cancel,
                                 const ButtonTexts& buttons) {
  // At least 40 characters, each 4 units wide; 16 units under the lines hold the buttons.
  const int width = std::max(40, ScreenWidthInCharacters(screen.lines));
  const int lines = static_cast<int>(screen.lines.size());
  widgets::DialogSpec spec;
  spec.id = id;
  spec.size = DialogSize(width * 4, lines * 8 + 16);
  for (int i = 0; i < lines; ++i) AddTextLine(spec, screen.lines[static_cast<size_t>(i)], 0, i * 8, 8);
  if (with_cancel) {
    // Example: width 40 (160 units) puts ok at 28 and cancel at 92, both 40 wide, about the middle
    // at 80; alone, ok goes at 60, centred.
    AddButtons(spec, buttons, width - 12, width * 3 - 28, lines * 8, 40, true);
  } else {
    AddButtons(spec, buttons, width * 2 - 20, 0, lines * 8, 40, false);
  }
  return spec;
}

widgets::DialogSpec GroupChoiceDialog(const GroupDialog& dialog, const ButtonTexts& buttons) {
  const int width = std::max(40, ScreenWidthInCharacters(dialog.lines));
  const int lines = static_cast<int>(dialog.lines.size());
  // Radio rows are 10 units high instead of 8, and the dialog gets 3 more units below them.
  const int step = dialog.exclusive ? 10 : 8;
  widgets::DialogSpec spec;
  spec.id = dialog.owner_group < 0 ? "groups" : "groups." + std::to_string(dialog.owner_group);
  spec.size = DialogSize(width * 4, dialog.exclusive ? lines * 10 + 19 : lines * 8 + 16);
  size_t position = 0;
  bool radio_chosen = false;
  for (int i = 0; i < lines; ++i) {
    const std::string line = ExpandTabs(dialog.lines[static_cast<size_t>(i)]);
    const size_t first = line.find_first_not_of(" \t");
    // Only a line whose first non-blank is a digit gets a box, while choices remain; choices are
    // matched to such lines in order, other lines shown as text.
    const bool group_line = first != std::string::npos && line[first] >= '0' && line[first] <= '9';
    if (!group_line || position >= dialog.choices.size()) {
      AddTextLine(spec, line, 0, i * step, step);
      continue;
    }
    const GroupChoice& choice = dialog.choices[position];
    const size_t bracket = line.find('[', first);
    // The box starts two characters before '[', so its mark takes the bracket's place; without '['
    // it starts at the digit. Example: '[' at column 5 gives x 12 units.
    const int x = bracket == std::string::npos ? static_cast<int>(first) * 4 : std::max(0, static_cast<int>(bracket) - 2) * 4;
    const widgets::Rect rect = Units(x, i * step, width * 4 - x, step);
    if (dialog.exclusive) {
      // Only the first choice chosen at first is selected, so the separate radio controls act as
      // one group.
      const bool chosen = choice.chosen_at_first && !radio_chosen;
      radio_chosen = radio_chosen || chosen;
      widgets::Control radio = widgets::MakeRadioGroup(BoxName(position), {choice.text}, chosen ? 0 : -1, rect);
      radio.notify = true;
      // The result carries the box's position, which ChooseOnly turns back into its name.
      radio.result = kFirstGroupBox + static_cast<int>(position);
      spec.controls.push_back(std::move(radio));
    } else {
      spec.controls.push_back(widgets::MakeCheckBox(BoxName(position), choice.text, choice.chosen_at_first, rect));
    }
    ++position;
  }
  if (dialog.exclusive) {
    // Example: width 40 puts ok at 20 units and cancel at 100, both 36 wide.
    spec.controls.push_back(widgets::MakeButton("ok", buttons.ok, kResultOk, Units((width - 30) / 2 * 4, lines * 10, 36, 12)));
    spec.controls.push_back(
        widgets::MakeButton("cancel", buttons.cancel, kResultCancel, Units(width / 2 * 4 + 20, lines * 10, 36, 12)));
    spec.default_button = "ok";
    spec.cancel_button = "cancel";
  } else {
    AddButtons(spec, buttons, width - 12, width * 3 - 28, lines * 8, 40, true);
  }
  return spec;
}

std::vector<int> CheckedGroups(const widgets::DialogSpec& spec, const GroupDialog& dialog) {
  std::vector<int> checked;
  // Boxes are matched to choices by position and one not found is skipped; a radio counts when its
  // only item is selected.
  for (size_t position = 0; position < dialog.choices.size(); ++position) {
    const widgets::Control* box = spec.Find(BoxName(position));
    if (box == nullptr) continue;
    if ((box->kind == widgets::ControlKind::CheckBox && box->checked) ||
        (box->kind == widgets::ControlKind::RadioGroup && box->selected == 0)) {
      checked.push_back(dialog.choices[position].number);
    }
  }
  return checked;
}

void ChooseOnly(widgets::DialogSpec& spec, int result) {
  // result must be a radio's result from GroupChoiceDialog; that box alone is selected, every
  // other radio group cleared, and it takes the focus.
  const std::string chosen = BoxName(static_cast<size_t>(result - kFirstGroupBox));
  for (widgets::Control& control : spec.controls) {
    if (control.kind == widgets::ControlKind::RadioGroup) control.selected = control.name == chosen ? 0 : -1;
  }
  spec.focus = chosen;
}

widgets::DialogSpec PopDialog(const PopMessage& message) {
  const int width = ScreenWidthInCharacters(message.lines);
  const int lines = static_cast<int>(message.lines.size());
  widgets::DialogSpec spec;
  spec.id = "pop";
  // No buttons, and no 40-character minimum: the size holds just the lines.
  spec.size = DialogSize(width * 4, lines * 8);
  for (int i = 0; i < lines; ++i) AddTextLine(spec, message.lines[static_cast<size_t>(i)], 0, i * 8, 8);
  return spec;
}

std::pair<std::string, std::string> SplitQuestion(const std::string& question) {
  constexpr size_t kLine = 45;
  // Example: with a letter at index 45 and the last blank before it at 40, the first line ends at
  // 40; with no blank in the first 45, it is cut at 44.
  if (question.size() <= kLine) return {std::string(), question};
  size_t split = kLine;
  size_t rest = kLine;
  if (question[kLine] != ' ') {
    const size_t blank = question.rfind(' ', kLine - 1);
    split = rest = blank == std::string::npos ? kLine - 1 : blank;
  }
  // The blanks at the split are dropped.
  while (split > 0 && question[split - 1] == ' ') --split;
  while (rest < question.size() && question[rest] == ' ') ++rest;
  return {question.substr(0, split), question.substr(rest)};
}

widgets::DialogSpec DirectoryDialog(const std::string& id, DirectoryAsk mode, const std::string& question,
                                    const std::string& default_directory, const ButtonTexts& buttons) {
  widgets::DialogSpec spec = FixedDialog(id);
  AddQuestion(spec, question);
  // Up to three characters, as "C:\", its drive letter upper-cased.
  std::string drive = default_directory.substr(0, std::min<size_t>(3, default_directory.size()));
  if (!drive.empty()) drive[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
  switch (mode) {
    case DirectoryAsk::DirectoryOnly:
      // DirectoryOnly shows the drive as a disabled label and lets the rest be typed; DriveOnly
      // does the reverse; any other mode edits the whole path.
      spec.controls.push_back(Label(drive, Fixed(16, 26, 16, 8), false));
      spec.controls.push_back(Field("204", default_directory.size() > 3 ? default_directory.substr(3) : "", Fixed(32, 24, 132, 12)));
      break;
    case DirectoryAsk::DriveOnly:
      spec.controls.push_back(Field("204", default_directory.substr(0, 1), Fixed(16, 24, 10, 12)));
      spec.controls.push_back(Label(default_directory.size() > 1 ? default_directory.substr(1) : "", Fixed(28, 26, 136, 8), false));
      break;
    default:
      spec.controls.push_back(Field("204", default_directory, Fixed(20, 24, 140, 12)));
      break;
  }
  // The shift of 4 matches the offset Fixed gives the other controls.
  AddButtons(spec, buttons, 36, 108, 46, 40, true, 4);
  spec.focus = "204";
  return spec;
}

widgets::DialogSpec AskDialog(int number, const std::string& question, const std::string& default_answer,
                              const ButtonTexts& buttons) {
  widgets::DialogSpec spec = FixedDialog("ask" + std::to_string(number));
  AddQuestion(spec, question);
  spec.controls.push_back(Field("701", default_answer, Fixed(20, 24, 140, 12)));
  AddButtons(spec, buttons, 36, 108, 46, 40, true, 4);
  spec.focus = "701";
  return spec;
}

widgets::DialogSpec ProgressDialog(int percent, const std::string& line1, const std::string& line2,
                                   const ButtonTexts& buttons) {
  widgets::DialogSpec spec = FixedDialog("progress");
  spec.controls.push_back(Label(line1, Fixed(8, 4, 170, 8)));
  spec.controls.push_back(Label(line2, Fixed(8, 13, 170, 8)));
  spec.controls.push_back(widgets::MakeProgressBar("102", percent, Fixed(20, 26, 140, 12)));
  // Cancel is the only button, so it is also the cancel button.
  spec.controls.push_back(widgets::MakeButton("cancel", buttons.cancel, kResultCancel, Fixed(70, 48, 40, 12)));
  spec.cancel_button = "cancel";
  return spec;
}

widgets::DialogSpec MessageBox(const std::string& caption, const std::string& text, BoxIcon icon, bool yes_no,
                               widgets::Size canvas) {
  widgets::MessageDialog message;
  // The id tells a yes/no box from a plain message.
  message.id = yes_no ? "question" : "message";
  message.title = caption;
  message.text = text;
  switch (icon) {
    case BoxIcon::Information: message.icon = widgets::Icon::Information; break;
    case BoxIcon::Question: message.icon = widgets::Icon::Question; break;
    case BoxIcon::Warning:
    // Warning and Exclamation share one icon; None leaves the icon unset.
    case BoxIcon::Exclamation: message.icon = widgets::Icon::Warning; break;
    case BoxIcon::None: break;
  }
  if (yes_no) {
    message.buttons = {{"yes", "&Yes", kResultYes}, {"no", "&No", kResultNo}};
    message.default_button = "yes";
    // No is the cancel button, so dismissing a question answers no.
    message.cancel_button = "no";
  } else {
    message.buttons = {{"ok", "OK", kResultOk}};
    message.default_button = message.cancel_button = "ok";
  }
  return widgets::MakeMessageDialog(message, canvas);
}

widgets::DialogSpec DiskDialog(const std::string& text, const ButtonTexts& buttons) {
  // On this machine a disk is a folder: the prompt asks for it under the disk's text (two lines).
  widgets::DialogSpec spec = FixedDialog("disk");
  // 12 units higher than the other fixed dialogs, for the two-line disk text.
  spec.size = DialogSize(kFixedWidth, 78);
  spec.controls.push_back(Label(text, Units(4, 4, 180, 16)));
  spec.controls.push_back(Label("The folder that holds it:", Units(4, 22, 180, 8)));
  spec.controls.push_back(Field("folder", "", Fixed(16, 34, 148, 12)));
  AddButtons(spec, buttons, 36, 108, 58, 40, true, 4);
  spec.focus = "folder";
  return spec;
}

widgets::DialogSpec ReadmeDialog(const std::string& path, const std::string& text, widgets::Size canvas) {
  widgets::DialogSpec spec;
  spec.id = "readme";
  spec.title = path;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    // Splits at each '\n', dropping a '\r' before it; a final '\n' adds no empty line.
    size_t end = std::min(text.find('\n', start), text.size());
    std::string line = ExpandTabs(std::string_view(text).substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  // At most 82 characters wide and 30 list rows high, less when the canvas lacks 40 and 60 pixels
  // of room around it.
  const int width = std::min(canvas.width - 40, 82 * widgets::kGlyphWidth);
  const int height = std::min(canvas.height - 60, 30 * widgets::kItemHeight);
  spec.size = {width, height};
  // The list leaves 8 pixels round it and 34 below for the 80-pixel-wide ok button, centred; -1
  // selects no line.
  spec.controls.push_back(widgets::MakeListBox("text", std::move(lines), -1, {8, 8, width - 8, height - 34}));
  spec.controls.push_back(widgets::MakeButton("ok", "OK", kResultOk, {width / 2 - 40, height - 26, width / 2 + 40, height - 8}));
  spec.default_button = spec.cancel_button = "ok";
  return spec;
}

}  // namespace setup
