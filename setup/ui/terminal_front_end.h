// The terminal front end: questions and lists on standard input and output, and a progress bar.
// The end of the input cancels, as closing a dialog would.
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "setup/front_end.h"

namespace setup {

// FrontEnd on a pair of streams: every question is a prompt answered by one input line.
class TerminalFrontEnd : public FrontEnd {
 public:
  // Keeps references to both streams, so they must outlive the front end.
  TerminalFrontEnd(std::istream& in, std::ostream& out, bool draw_bar) : in_(in), out_(out), draw_bar_(draw_bar) {}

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
  // No input is read while progress runs, so a cancel can come only from a question.
  bool CancelRequested() override { return false; }
  void ShowBusy(const std::string& text) override;
  void ShowReadme(const std::string& path, const std::string& text) override;
  void Report(const std::string& text) override;

 private:
  std::optional<std::string> ReadLine(const std::string& prompt);
  void EndBar();

  std::istream& in_;
  std::ostream& out_;
  // When false, ShowProgress only records what it was given and draws nothing.
  bool draw_bar_;
  // True while the output sits at the end of a bar line that has no newline yet.
  bool bar_open_ = false;
  // -1 is no percent shown, so the first ShowProgress always draws.
  int shown_percent_ = -1;
  std::string shown_name_;
};

}  // namespace setup
