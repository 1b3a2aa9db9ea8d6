// The one interface through which setup talks to the user: message boxes, questions, the screens
// written in the script, the directory and answer dialogs, group choices, disk prompts and the
// progress window. The terminal front end and the answers-file front end implement it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "setup/bitmap_file.h"
#include "setup/install_plan.h"

namespace setup {

// What the script says about the main window: its title, colours and picture, the texts of its
// dialogs' OK and Cancel buttons, and the question that Cancel on the progress window asks.
struct MainWindowLook {
  std::string title;
  TitleFont title_font;
  Colour title_colour{128, 128, 255};
  Colour top{0, 0, 255};
  Colour bottom{0, 0, 0};
  std::optional<Picture> picture;
  int picture_position = 0;  // 0 centred, 1 TOPLEFT ... 8 MIDDLELEFT, 9 TILE, 10 FULLSCREEN
  std::string ok_text = "OK";
  std::string cancel_text = "Cancel";
  std::string quit_text = "Do you wish to quit?";
};

enum class BoxIcon { None, Information, Warning, Question, Exclamation };

// The answer to a question. Cancelled stands for an answer that could not be had (a closed input,
// a missing entry in an answers file); each caller says what that means for its question.
enum class Reply { Ok, Yes, No, Cancelled };

// Which question is asked, so that an answers file can name it.
enum class Question { Quit, Overwrite, Autoexec, Config, IniFile, Reboot };

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // A box with only an OK button: warnings and information.
  virtual void Message(const std::string& caption, const std::string& text, BoxIcon icon) = 0;
  // A Yes/No question.
  virtual Reply Ask(Question which, const std::string& text) = 0;

  // A script screen (first, last, exit message): Ok, or Cancelled when the user pressed Cancel
  // (the caller then asks the quit question).
  virtual Reply ShowScreen(const std::string& which, const Screen& screen, bool with_cancel) = 0;
  // An ASK dialog; nullopt when cancelled.
  virtual std::optional<std::string> AskAnswer(int number, const std::string& question,
                                               const std::string& default_answer) = 0;
  // A directory dialog for DEFAULTDIR ("defaultdir"), DIR2 or DIR3; returns the typed text in
  // the form of the dialog's mode, nullopt when cancelled.
  virtual std::optional<std::string> AskDirectory(const std::string& which, DirectoryAsk mode,
                                                  const std::string& question,
                                                  const std::string& default_directory) = 0;
  // A group dialog; returns the numbers of the groups checked, nullopt when cancelled.
  virtual std::optional<std::vector<int>> ChooseGroups(const GroupDialog& dialog) = 0;
  // Asks for the next source disk: returns the host folder that holds it, nullopt when cancelled.
  virtual std::optional<std::string> AskDisk(const std::string& text) = 0;

  virtual void ShowPopMessage(const PopMessage& message) = 0;
  virtual void ShowProgress(int percent, const std::string& line1, const std::string& line2) = 0;
  virtual void CloseProgress() = 0;
  // True once the user asked to stop from the progress window and confirmed it.
  virtual bool CancelRequested() = 0;
  // The "please wait" banner of a long search.
  virtual void ShowBusy(const std::string& text) = 0;
  // The readme file's text, which a Windows machine would open in its text editor.
  virtual void ShowReadme(const std::string& path, const std::string& text) = 0;
  // A plain report line: what the Linux edition did instead of a Windows action.
  virtual void Report(const std::string& text) = 0;
  // The main window with the script's look, after the intro picture (shown for intro_seconds, or
  // until a key or a click when 0). Only a window shows them.
  virtual void ShowMainWindow(const MainWindowLook& /*look*/, const std::optional<Picture>& /*intro*/,
                              int /*intro_seconds*/) {}
};

}  // namespace setup
