// The unattended front end: answers from a file, a transcript of every dialog.
#include "setup/ui/answers_front_end.h"

#include <fstream>
#include <sstream>

#include "setup/variables.h"

namespace setup {

namespace {

// Strips blanks, tabs and carriage returns from both ends; text made only of these gives an empty
// string.
std::string Trim(std::string_view text) {
  size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return std::string();
  size_t end = text.find_last_not_of(" \t\r");
  return std::string(text.substr(start, end - start + 1));
}

// The key under which each yes/no question's answers are looked up, also the name written to the
// transcript.
const char* QuestionKey(Question which) {
  switch (which) {
    case Question::Quit: return "quit";
    case Question::Overwrite: return "overwrite";
    case Question::Autoexec: return "autoexec";
    case Question::Config: return "config";
    case Question::IniFile: return "inifile";
    case Question::Reboot: return "reboot";
  }
  return "question";
}

}  // namespace

AnswersFrontEnd::AnswersFrontEnd(std::string_view answers, std::filesystem::path base_folder,
                                 std::ostream& transcript)
    : base_folder_(std::move(base_folder)), out_(transcript) {
  size_t start = 0;
  // The "<=" lets a last line without '\n' be read too; empty input yields one empty line, which
  // is skipped.
  while (start <= answers.size()) {
    size_t end = answers.find('\n', start);
    if (end == std::string_view::npos) end = answers.size();
    std::string line = Trim(answers.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    // The key is upper-cased after trimming and the value only trimmed; a repeated key appends,
    // keeping file order. Example: "Quit = yes" stores "yes" under "QUIT".
    answers_[Upper(Trim(std::string_view(line).substr(0, equals)))].values.push_back(
        Trim(std::string_view(line).substr(equals + 1)));
  }
}

std::unique_ptr<AnswersFrontEnd> AnswersFrontEnd::FromFile(const std::filesystem::path& file,
                                                           std::ostream& transcript) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream text;
  text << in.rdbuf();
  // Binary mode keeps the bytes as they are; the file's absolute folder becomes the base for
  // relative disk folders.
  return std::make_unique<AnswersFrontEnd>(text.str(), std::filesystem::absolute(file).parent_path(), transcript);
}

// Keys are matched upper-cased, as the constructor stores them. An absent key or used-up answers
// set missing_answer_, which stays set. With repeat_last the cursor stops on the last value:
// answers "no", "yes" give no, yes, yes, and so on.
std::optional<std::string> AnswersFrontEnd::Take(const std::string& key, bool repeat_last) {
  auto it = answers_.find(Upper(key));
  if (it == answers_.end() || it->second.next >= it->second.values.size()) {
    missing_answer_ = true;
    return std::nullopt;
  }
  Answers& a = it->second;
  const std::string& value = a.values[a.next];
  if (!repeat_last || a.next + 1 < a.values.size()) ++a.next;
  return value;
}

void AnswersFrontEnd::Message(const std::string& caption, const std::string& text, BoxIcon) {
  out_ << "message [" << caption << "]: " << text << "\n";
}

Reply AnswersFrontEnd::Ask(Question which, const std::string& text) {
  // Read before Take, which may set it, so only a miss in an earlier dialog forces the quit answer
  // to yes.
  bool after_missing = missing_answer_;
  auto answer = Take(QuestionKey(which), true);
  // Any answer other than "yes" (case ignored) is No; no answer at all is Cancelled.
  Reply reply = !answer ? Reply::Cancelled : (EqualNoCase(*answer, "yes") ? Reply::Yes : Reply::No);
  if (which == Question::Quit && after_missing) reply = Reply::Yes;
  out_ << "question " << QuestionKey(which) << ": " << text << " -> "
       << (reply == Reply::Yes ? "yes" : reply == Reply::No ? "no" : "no answer") << "\n";
  return reply;
}

Reply AnswersFrontEnd::ShowScreen(const std::string& which, const Screen& screen, bool with_cancel) {
  out_ << "screen " << which << ":\n";
  for (const std::string& line : screen.lines) out_ << "  | " << line << "\n";
  // A screen without cancel has only its ok button, so no answer is consumed.
  if (!with_cancel) return Reply::Ok;
  auto answer = Take("screen." + which);
  // Only "ok" counts; any other answer, or none, cancels the screen.
  bool ok = answer && EqualNoCase(*answer, "ok");
  out_ << "  -> " << (ok ? "ok" : "cancel") << "\n";
  return ok ? Reply::Ok : Reply::Cancelled;
}

std::optional<std::string> AnswersFrontEnd::AskAnswer(int number, const std::string& question,
                                                      const std::string& default_answer) {
  auto answer = Take("ask" + std::to_string(number));
  out_ << "ask" << number << ": " << question << " [" << default_answer << "] -> "
       << (answer ? *answer : std::string("cancel")) << "\n";
  return answer;
}

std::optional<std::string> AnswersFrontEnd::AskDirectory(const std::string& which, DirectoryAsk,
                                                         const std::string& question,
                                                         const std::string& default_directory) {
  auto answer = Take(which);
  out_ << which << ": " << question << " [" << default_directory << "] -> "
       << (answer ? *answer : std::string("cancel")) << "\n";
  return answer;
}

std::optional<std::vector<int>> AnswersFrontEnd::ChooseGroups(const GroupDialog& dialog) {
  // A negative owner_group is the main dialog; otherwise the group number is part of the key, as
  // "groups.3".
  std::string key = dialog.owner_group < 0 ? "groups" : "groups." + std::to_string(dialog.owner_group);
  auto answer = Take(key);
  out_ << key << " -> " << (answer ? *answer : std::string("cancel")) << "\n";
  if (!answer) return std::nullopt;
  std::vector<int> chosen;
  // "none" gives an empty list, unlike a missing answer, which gives nullopt.
  if (EqualNoCase(*answer, "none")) return chosen;
  std::istringstream list(*answer);
  std::string item;
  while (std::getline(list, item, ',')) {
    item = Trim(item);
    // Items go through atoi, so an item that is not a number becomes 0.
    if (!item.empty()) chosen.push_back(std::atoi(item.c_str()));
  }
  return chosen;
}

std::optional<std::string> AnswersFrontEnd::AskDisk(const std::string& text) {
  auto answer = Take("disk");
  out_ << "disk: " << text << " -> " << (answer ? *answer : std::string("cancel")) << "\n";
  if (!answer) return std::nullopt;
  std::filesystem::path folder(*answer);
  return (folder.is_absolute() ? folder : base_folder_ / folder).string();
}

void AnswersFrontEnd::ShowPopMessage(const PopMessage& message) {
  out_ << "pop " << message.number << ":\n";
  for (const std::string& line : message.lines) out_ << "  | " << line << "\n";
}

void AnswersFrontEnd::ShowProgress(int percent, const std::string&, const std::string&) {
  // Only the last percent is kept, so the transcript gets one line per progress dialog rather than
  // one per update.
  last_percent_ = percent;
}

void AnswersFrontEnd::CloseProgress() {
  // -1 means nothing was shown since the last close, so a second close writes nothing.
  if (last_percent_ >= 0) out_ << "progress closed at " << last_percent_ << "%\n";
  last_percent_ = -1;
}

void AnswersFrontEnd::ShowBusy(const std::string& text) { out_ << "busy: " << text << "\n"; }

void AnswersFrontEnd::ShowReadme(const std::string& path, const std::string& text) {
  out_ << "readme " << path << ":\n" << text;
  // Keeps the next transcript entry on its own line when the readme lacks a final newline.
  if (!text.empty() && text.back() != '\n') out_ << "\n";
}

void AnswersFrontEnd::Report(const std::string& text) { out_ << "report: " << text << "\n"; }

}  // namespace setup
