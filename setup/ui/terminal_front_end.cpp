// The terminal front end.
#include "setup/ui/terminal_front_end.h"

#include <sstream>

#include "setup/variables.h"

namespace setup {

namespace {
constexpr int kBarWidth = 30;
}

// The bar is drawn after a carriage return with no newline, so any other output must first end its
// line or it would run on after the bar; clearing bar_open_ makes a second call write nothing.
void TerminalFrontEnd::EndBar() {
  if (!bar_open_) return;
  out_ << "\n";
  bar_open_ = false;
}

// Ends the bar and flushes the prompt so it shows before the read. At end of input or a failed
// read, a newline keeps later output off the prompt's line, and the empty result is what every
// caller treats as a cancel.
std::optional<std::string> TerminalFrontEnd::ReadLine(const std::string& prompt) {
  EndBar();
  out_ << prompt << std::flush;
  std::string line;
  if (!std::getline(in_, line)) {
    out_ << "\n";
    return std::nullopt;
  }
  // Drops the carriage return that CRLF line ends leave behind.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The icon is ignored; a caption is set in brackets before the text, as in "[Error] disk full".
void TerminalFrontEnd::Message(const std::string& caption, const std::string& text, BoxIcon) {
  EndBar();
  out_ << (caption.empty() ? std::string() : "[" + caption + "] ") << text << "\n";
}

// Repeats the prompt until an answer starts with y or n in either case; empty or other answers ask
// again. End of input gives Cancelled. The kind of question is ignored.
Reply TerminalFrontEnd::Ask(Question, const std::string& text) {
  for (;;) {
    auto line = ReadLine(text + " [y/n] ");
    if (!line) return Reply::Cancelled;
    if (!line->empty() && (Upper(*line)[0] == 'Y')) return Reply::Yes;
    if (!line->empty() && (Upper(*line)[0] == 'N')) return Reply::No;
  }
}

// Lines are indented by two blanks. Only a screen with Cancel can be cancelled by typing, by an
// answer starting with c or C; end of input cancels any screen.
Reply TerminalFrontEnd::ShowScreen(const std::string&, const Screen& screen, bool with_cancel) {
  EndBar();
  out_ << "\n";
  for (const std::string& line : screen.lines) out_ << "  " << line << "\n";
  auto line = ReadLine(with_cancel ? "\nPress Enter to go on, or type c and Enter to cancel: " : "\nPress Enter: ");
  if (!line) return Reply::Cancelled;
  return (with_cancel && !line->empty() && Upper(*line)[0] == 'C') ? Reply::Cancelled : Reply::Ok;
}

// An empty line takes the default shown in brackets; the dialog number is ignored.
std::optional<std::string> TerminalFrontEnd::AskAnswer(int, const std::string& question,
                                                       const std::string& default_answer) {
  auto line = ReadLine(question + " [" + default_answer + "] ");
  if (!line) return std::nullopt;
  return line->empty() ? default_answer : *line;
}

// As AskAnswer: an empty line takes the default directory; which and mode are ignored.
std::optional<std::string> TerminalFrontEnd::AskDirectory(const std::string&, DirectoryAsk,
                                                          const std::string& question,
                                                          const std::string& default_directory) {
  auto line = ReadLine(question + " [" + default_directory + "] ");
  if (!line) return std::nullopt;
  return line->empty() ? default_directory : *line;
}

std::optional<std::vector<int>> TerminalFrontEnd::ChooseGroups(const GroupDialog& dialog) {
  EndBar();
  out_ << "\n";
  std::vector<int> defaults;
  for (const std::string& line : dialog.lines) out_ << "  " << line << "\n";
  for (const GroupChoice& choice : dialog.choices) {
    // The defaults are the groups chosen at first; in an exclusive dialog only the first of them,
    // as one radio choice.
    if (choice.chosen_at_first && (!dialog.exclusive || defaults.empty())) defaults.push_back(choice.number);
  }
  std::string shown;
  // Shown comma-joined: groups 2 and 5 give "2,5".
  for (int number : defaults) shown += (shown.empty() ? "" : ",") + std::to_string(number);
  auto line = ReadLine(std::string(dialog.exclusive ? "Choose one group" : "Choose groups (numbers, commas)") +
                       " [" + shown + "] ");
  if (!line) return std::nullopt;
  // An empty line takes the defaults, which may be empty.
  if (line->empty()) return defaults;
  std::vector<int> chosen;
  std::istringstream list(*line);
  std::string item;
  // Each comma-separated item that is not all blanks goes through atoi: "1, 3,," gives 1 and 3.
  // Numbers are kept as typed, duplicates included, and are not checked against the dialog's
  // choices.
  while (std::getline(list, item, ',')) {
    if (item.find_first_not_of(" \t") != std::string::npos) chosen.push_back(std::atoi(item.c_str()));
  }
  return chosen;
}

std::optional<std::string> TerminalFrontEnd::AskDisk(const std::string& text) {
  // The bell is written first; ReadLine then ends any open bar. An empty answer cancels, as there
  // is no default folder.
  out_ << "\a";
  auto line = ReadLine(text + ": the folder that holds it: ");
  if (!line || line->empty()) return std::nullopt;
  return *line;
}

void TerminalFrontEnd::ShowPopMessage(const PopMessage& message) {
  EndBar();
  // Pop lines are only printed; nothing is read.
  for (const std::string& line : message.lines) out_ << "  " << line << "\n";
}

void TerminalFrontEnd::ShowProgress(int percent, const std::string&, const std::string& line2) {
  // A call with the same percent and name as the last does nothing, so the bar is rewritten only
  // on change. The state is kept even when no bar is drawn.
  if (percent == shown_percent_ && line2 == shown_name_) return;
  shown_percent_ = percent;
  shown_name_ = line2;
  if (!draw_bar_) return;
  // With 30 cells, 47 percent fills 47 * 30 / 100 = 14.
  int filled = percent * kBarWidth / 100;
  out_ << "\r[" << std::string(static_cast<size_t>(filled), '#')
       << std::string(static_cast<size_t>(kBarWidth - filled), ' ') << "] ";
  std::string pct = std::to_string(percent);
  // The percent is right-aligned in three columns and the name cut or padded to 40, so a shorter
  // name blanks out a longer one left by the previous draw.
  out_ << std::string(3 - std::min<size_t>(3, pct.size()), ' ') << pct << "% " << line2.substr(0, 40)
       << std::string(40 - std::min<size_t>(40, line2.size()), ' ') << std::flush;
  bar_open_ = true;
}

void TerminalFrontEnd::CloseProgress() {
  EndBar();
  // Forgets the shown percent so the next progress, even with the same values, draws again.
  shown_percent_ = -1;
}

void TerminalFrontEnd::ShowBusy(const std::string& text) {
  EndBar();
  out_ << text << "\n";
}

void TerminalFrontEnd::ShowReadme(const std::string& path, const std::string& text) {
  EndBar();
  // A newline is added only when the text does not already end its last line.
  out_ << "\n--- " << path << " ---\n" << text << (text.empty() || text.back() == '\n' ? "" : "\n");
}

void TerminalFrontEnd::Report(const std::string& text) {
  EndBar();
  out_ << "setup: " << text << "\n";
}

}  // namespace setup
