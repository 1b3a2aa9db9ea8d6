// The window front end: setup's main window in SDL, with the script's colours, picture and title,
// the intro screen before it, and every dialog drawn over it by the widget set. With an answers
// front end behind it, each dialog is shown for a moment and then answered from the answers file
// (which also writes the transcript), so that an unattended installation can be watched.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "setup/front_end.h"

namespace setup {

class WindowFrontEnd : public FrontEnd {
 public:
  // How long an answered dialog stays on the screen before its answer is taken.
  static constexpr int kAnsweredDialogMs = 1500;

  // Report lines go to reports; answers, when given, answers every dialog. nullptr when no display
  // can be opened.
  static std::unique_ptr<WindowFrontEnd> Open(std::ostream& reports, FrontEnd* answers);
  ~WindowFrontEnd() override;

  void Message(const std::string& caption, const std::string& text, BoxIcon icon) override;
  Reply Ask(Question which, const std::string& text) override;
  Reply ShowScreen(const std::string& which, const Screen& screen, bool with_cancel) override;
  std::optional<std::string> AskAnswer(int number, const std::string& question,
                                       const std::string& default_answer) override;
  std::optional<std::string> AskDirectory(const std::string& which, DirectoryAsk mode,
                                          const std::string& question,
                                          const std::string& default_directory) override;
  std::optional<std::vector<int>> ChooseGroups(const GroupDialog& dialog) override;
  std::optional<std::string> AskDisk(const std::string& text) override;
  void ShowPopMessage(const PopMessage& message) override;
  void ShowProgress(int percent, const std::string& line1, const std::string& line2) override;
  void CloseProgress() override;
  bool CancelRequested() override;
  void ShowBusy(const std::string& text) override;
  void ShowReadme(const std::string& path, const std::string& text) override;
  void Report(const std::string& text) override;
  void ShowMainWindow(const MainWindowLook& look, const std::optional<Picture>& intro, int intro_seconds) override;

 private:
  class Window;
  WindowFrontEnd(std::ostream& reports, FrontEnd* answers);

  std::ostream& reports_;
  FrontEnd* answers_;
  std::unique_ptr<Window> window_;
  bool cancel_pressed_ = false;    // the progress window's Cancel, not yet asked about
  bool cancel_requested_ = false;  // the user confirmed the quit question

};

}  // namespace setup
