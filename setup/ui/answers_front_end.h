// The unattended front end: every dialog takes its answer from an answers file, and a dialog
// without an answer is cancelled instead of waiting. What each dialog showed is written to a
// transcript, so that a test or a log can see what the user would have seen.
//
// The answers file holds lines "key = value" ('#' starts a comment). Keys: screen.first,
// screen.last (ok or cancel); ask1 ... ask5 (the answer text); defaultdir, dir2, dir3 (the
// directory as typed into the dialog); groups (the main group dialog) and groups.N (the dialog
// shown for group N): group numbers separated by commas, or "none"; disk (the host folder that
// holds the next disk, relative to the answers file's folder); quit, overwrite, autoexec, config,
// inifile, reboot (yes or no). A key may appear several times: its answers are used in order. The
// last answer to a yes/no question goes on answering it; once any dialog found no answer, the
// quit question is answered yes, so that a missing answer ends the run instead of looping.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "setup/front_end.h"

namespace setup {

class AnswersFrontEnd : public FrontEnd {
 public:
  // Reads the answers from text; relative disk folders are taken under base_folder.
  AnswersFrontEnd(std::string_view answers, std::filesystem::path base_folder, std::ostream& transcript);
  // nullptr when the file cannot be read.
  static std::unique_ptr<AnswersFrontEnd> FromFile(const std::filesystem::path& file, std::ostream& transcript);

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
  bool CancelRequested() override { return false; }
  void ShowBusy(const std::string& text) override;
  void ShowReadme(const std::string& path, const std::string& text) override;
  void Report(const std::string& text) override;

 private:
  std::optional<std::string> Take(const std::string& key, bool repeat_last = false);

  struct Answers {
    std::vector<std::string> values;
    size_t next = 0;
  };
  std::map<std::string, Answers> answers_;
  std::filesystem::path base_folder_;
  std::ostream& out_;
  int last_percent_ = -1;
  bool missing_answer_ = false;
};

}  // namespace setup
