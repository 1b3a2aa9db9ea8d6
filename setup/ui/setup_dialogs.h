// setup's dialogs as widget descriptions: the screens written in the script (first and last
// screen, exit message, group choices, pop messages), the directory and answer dialogs, the
// progress window, message boxes, the disk prompt and the readme.
//
// Sizes are given in dialog units as a Windows dialog template would give them, for the widget
// set's 8 x 8 font: a character is 4 units wide and a line 8 units high. A horizontal unit is 2
// pixels; a vertical one 1.5 pixels, so that a line is 12 pixels, the height the widgets' check
// boxes and radio buttons take. Screen widths are counted in characters of that monospaced font,
// so a screen's longest line always fits its dialog, kept whole.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "setup/front_end.h"
#include "setup/install_plan.h"
#include "widgets/dialog_spec.h"

namespace setup {

// Dialog units to pixels.
int UnitsToPixelsX(int units);
int UnitsToPixelsY(int units);

// The results of the dialogs' buttons, as their ids: OK 1 and Cancel 2; a group dialog's boxes
// are 100 and up in their order.
inline constexpr int kResultOk = 1;
inline constexpr int kResultCancel = 2;
inline constexpr int kFirstGroupBox = 100;

// The texts of the buttons, from the script's OKPROMPT and CANCELPROMPT.
struct ButtonTexts {
  std::string ok = "OK";
  std::string cancel = "Cancel";
};

// A stored screen's width in characters: its widest line (tabs to the next multiple of 8),
// raised to an even number.
int ScreenWidthInCharacters(const std::vector<std::string>& lines);

// First screen, last screen (with Cancel) or exit message (OK alone).
widgets::DialogSpec ScreenDialog(const std::string& id, const Screen& screen, bool with_cancel,
                                 const ButtonTexts& buttons);

// A group dialog: each group line a check box (an EXCLUSIVE dialog: a radio button, each its own
// one-item group that reports its choice so that the others can be cleared), the other lines text.
widgets::DialogSpec GroupChoiceDialog(const GroupDialog& dialog, const ButtonTexts& buttons);
// The group numbers whose boxes are checked.
std::vector<int> CheckedGroups(const widgets::DialogSpec& spec, const GroupDialog& dialog);
// After the radio button of box `result` was chosen: it alone stays chosen.
void ChooseOnly(widgets::DialogSpec& spec, int result);

// A pop message: its lines, no buttons.
widgets::DialogSpec PopDialog(const PopMessage& message);

// A question longer than 45 characters in two lines: split at character 45 when that is a blank,
// else at the last blank before it (the blanks at the split dropped), else at character 44. A
// shorter question is the second line alone.
std::pair<std::string, std::string> SplitQuestion(const std::string& question);

// The directory dialogs: 250 directory only, 300 drive only, 350 drive and directory; the field
// "204" holds what the user types.
widgets::DialogSpec DirectoryDialog(const std::string& id, DirectoryAsk mode, const std::string& question,
                                    const std::string& default_directory, const ButtonTexts& buttons);
// The ASK dialog (601); the field "701" holds the answer.
widgets::DialogSpec AskDialog(int number, const std::string& question, const std::string& default_answer,
                              const ButtonTexts& buttons);

// The progress window (100): two text lines, the bar "102" and Cancel.
widgets::DialogSpec ProgressDialog(int percent, const std::string& line1, const std::string& line2,
                                   const ButtonTexts& buttons);

// A message box with a blank caption unless one is given: OK alone, or Yes and No.
widgets::DialogSpec MessageBox(const std::string& caption, const std::string& text, BoxIcon icon, bool yes_no,
                               widgets::Size canvas);
inline constexpr int kResultYes = 6;
inline constexpr int kResultNo = 7;

// The disk prompt: the text and a field "folder" for the folder that holds the disk.
widgets::DialogSpec DiskDialog(const std::string& text, const ButtonTexts& buttons);

// The readme: the file's lines in a list, and OK.
widgets::DialogSpec ReadmeDialog(const std::string& path, const std::string& text, widgets::Size canvas);

}  // namespace setup
