// The install run: start-up, parsing, the installation sequence and the end of the program.
// Copying lives in file_copy.cpp and installer archives in archive_install.cpp.
#include "setup/install_run.h"

#include <sys/statvfs.h>

#include <system_error>
#include <tuple>

#include "common/atomic_file.h"
#include "setup/programs.h"
#include "setup/registry_sections.h"
#include "setup/script_parser.h"
#include "setup/short_names.h"
#include "setup/system_edits.h"
#include "setup/win_files.h"

namespace setup {

namespace fs = std::filesystem;

// When no menu configuration is given, entries go to the applications folder of the root.
InstallRun::InstallRun(common::WinRoot& root, FrontEnd& ui, MachineFacts facts, StoreLookup store,
                       std::optional<MenuEntriesConfig> menus)
    : root_(root), ui_(ui), sources_(root, std::move(store)),
      menus_(menus.value_or(MenuEntriesConfig{RootApplicationsFolder(root)})) {
  world_.root = &root_;
  world_.vars = &vars_;
  world_.facts = facts;
  world_.ui = &ui_;
  // A searched file is the machine's own file on its disk; the attached store holds source files only.
  world_.read_file = [this](std::string_view path) -> std::optional<std::string> {
    auto host = HostPath(root_, path, source_dir_ + "\\");
    // Files go through HostPath and the disk only, never through sources_. A failed mapping or a
    // failed read under the 64 MiB limit gives nullopt.
    auto bytes = host ? common::ReadWholeFile(*host, uint64_t{64} << 20) : std::nullopt;
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
  };
}

// The order is fixed: StartUp, ParseScript, main window, RUNATSTART, Sequence, EndOfProgram.
// EndOfProgram runs whether or not the sequence completed.
int InstallRun::Main(const CommandLine& command_line) {
  if (!StartUp(command_line)) return kExitStopped;
  // A parse that stops (a syntax error or an exit message) runs none of the end-of-run actions.
  if (!ParseScript()) return kExitStopped;
  ShowMainWindow();
  if (!plan_.run_at_start.empty()) {
    // run_at_start was already expanded in ParseScript. If it fails to start, only a report line
    // is written and the install goes on.
    auto started = StartScriptProgram(root_, plan_.run_at_start, source_dir_ + "\\", true);
    if (started.result != StartResult::Started) ui_.Report("RUNATSTART not run: " + plan_.run_at_start);
  }
  bool completed = Sequence() == Result::Go;
  EndOfProgram(completed);
  if (!completed) return kExitStopped;
  // EndOfProgram may have reset restart_request to 0 when the reboot question was not answered
  // Yes, so the exit code follows the user's answer.
  if (plan_.restart_request == 1) return kExitRestartWindows;
  if (plan_.restart_request == 2) return kExitRestartSystem;
  return kExitInstalled;
}

bool InstallRun::StartUp(const CommandLine& command_line) {
  program_ = command_line.program;
  std::string script_word;
  int system_words = 0;
  for (const std::string& word : command_line.words) {
    if (!word.empty() && word[0] == '-') {
      // The break ends the whole loop. With "-a -b -c -d x", System and the next two variables get
      // "a", "b" and "c", and the script word "x" is never read.
      if (system_words == 3) break;  // words after the third are not read
      vars_[static_cast<Var>(static_cast<int>(Var::System) + system_words++)] = word.substr(1);
    } else if (script_word.empty()) {
      // Only the first word without a dash is used; later ones are ignored.
      script_word = word;
    }
  }
  fs::path script_host;
  if (script_word.empty()) {
    // Without a script word, the script sits beside the program with its extension replaced:
    // /opt/x/setup gives /opt/x/setup.cfg.
    script_host = program_;
    script_host.replace_extension(".cfg");
  } else if (HasDrive(script_word) && IsLetter(script_word[0])) {
    auto host = HostPath(root_, script_word);
    if (!host) {
      Warn(plan_.Prompt(PromptId::FileNotFound) + " " + script_word + ". ");
      return false;
    }
    script_host = *host;
  } else if (script_word.find('/') == std::string::npos && script_word.find('\\') == std::string::npos) {
    script_host = program_.parent_path() / script_word;
  } else {
    script_host = fs::absolute(script_word);
  }
  std::error_code ec;
  fs::path folder = script_host.parent_path();
  if (!fs::is_directory(folder, ec)) {
    Warn(plan_.Prompt(PromptId::BadDir));
    return false;
  }
  source_dir_ = StripTrailingSlash(root_.MapHostFolder(fs::canonical(folder, ec)));
  while (!source_dir_.empty() && source_dir_.back() == '\\') source_dir_.pop_back();
  if (source_dir_.size() < 2) {  // no drive letter was free for the source folder
    Warn(plan_.Prompt(PromptId::BadDir));
    return false;
  }
  // The source drive is the upper-cased first letter of the mapped source directory.
  source_drive_ = Upper(source_dir_.substr(0, 1))[0];
  script_path_ = source_dir_ + "\\" + script_host.filename().string();
  const common::DriveMapping* drive_a = root_.Drive('A');
  // The boot drive is A only when drive A is mapped as a fixed drive; otherwise it is C.
  boot_drive_ = (drive_a != nullptr && drive_a->type == common::DriveType::Fixed) ? 'A' : 'C';
  vars_[Var::SourceDir] = source_dir_;
  vars_[Var::SourceDir8] = ShortPath(source_dir_);
  vars_[Var::SourceDrive] = std::string(1, source_drive_);
  vars_[Var::WinDir] = root_.WindowsDirectory();
  // The Windows drive is the first two characters of the Windows directory, for example "C:".
  vars_[Var::WinDrive] = root_.WindowsDirectory().substr(0, 2);
  vars_[Var::WinHelpDir] = root_.WindowsDirectory() + "\\help";
  vars_[Var::WinSysDir] = root_.SystemDirectory();
  // The current directory is the source directory, so the default lies on the boot drive.
  vars_[Var::DefaultDir] = std::string(1, boot_drive_) + ":\\NEWFILES";
  world_.source_drive = source_drive_;
  return true;
}

bool InstallRun::ParseScript() {
  // The script is read through sources_ like any source file. If it is not found, the program
  // stops before any screen is shown.
  auto text = sources_.ReadWhole(script_path_);
  if (!text) {
    Warn(plan_.Prompt(PromptId::FileNotFound) + " " + script_path_ + ". ");
    return false;
  }
  ScriptParser parser(plan_, world_, ui_);
  if (parser.Parse(SplitScriptLines(*text)).stopped) return false;
  // Expanded after the parse, so variables the script set are used.
  plan_.run_at_start = FullReplace(vars_, plan_.run_at_start);
  if (!plan_.default_dir.declared) {
    plan_.default_dir.text = std::string(1, boot_drive_) + ":\\NEWFILES";
    plan_.default_dir.ask = DirectoryAsk::DriveAndDirectory;
  }
  // The log exists only from here on, and it writes nothing unless the script asked for uninstall
  // support.
  log_ = std::make_unique<InstallLog>(root_, plan_.uninstall);
  return true;
}

// The pictures are read like every source file (the attached store first); a name with neither a
// drive nor a leading backslash lies in the source directory, a rooted one on its drive.
std::optional<Picture> InstallRun::LoadPicture(const std::string& name) {
  std::string path = LeadingReplace(vars_, name);
  // Example: "logo.bmp" with source "D:\SETUP" becomes "D:\SETUP\logo.bmp".
  if (!HasDrive(path) && !IsRooted(path)) path = JoinWin(source_dir_, path);
  auto bytes = sources_.ReadWhole(path, source_dir_ + "\\");
  if (!bytes) return std::nullopt;
  return ReadBitmapFile(std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
}

void InstallRun::ShowMainWindow() {
  // The initialiser follows the field order of MainWindowLook. The picture starts empty; a picture
  // that fails to load stays empty, and the window is shown without it.
  MainWindowLook look{plan_.title, plan_.title_font, plan_.title_colour, plan_.screen_top, plan_.screen_bottom,
                      std::nullopt, plan_.screen_graphic_position, plan_.Prompt(PromptId::Ok),
                      plan_.Prompt(PromptId::Cancel), plan_.Prompt(PromptId::Quit)};
  if (!plan_.screen_graphic.empty()) look.picture = LoadPicture(plan_.screen_graphic);
  std::optional<Picture> intro;
  if (!plan_.intro_screen.empty()) intro = LoadPicture(plan_.intro_screen);
  ui_.ShowMainWindow(look, intro, plan_.intro_seconds);
}

void InstallRun::Warn(const std::string& text, const std::string& caption) {
  ui_.Message(caption, text, BoxIcon::Warning);
}

// Any reply other than No counts as quitting, so a Cancelled reply (a closed input or a missing
// answer) stops the install.
bool InstallRun::ConfirmQuit() { return ui_.Ask(Question::Quit, plan_.Prompt(PromptId::Quit)) != Reply::No; }

InstallRun::Result InstallRun::Sequence() {
  // Only the 486 and 586 thresholds are checked. A MINCPU of 386 never fails, and 686 passes on a
  // 586.
  if ((plan_.min_cpu >= 486 && world_.facts.processor < 486) ||
      (plan_.min_cpu >= 586 && world_.facts.processor < 586)) {
    Warn(plan_.Prompt(PromptId::Cpu) + " " + std::to_string(plan_.min_cpu));
    return Result::Stop;
  }
  // The deferred IF blocks are parsed after the ask and group dialogs. DiskSpace needs the free
  // space that Directories measures, so the steps must keep this order.
  for (auto step : {&InstallRun::FirstScreen, &InstallRun::AskDialogs, &InstallRun::GroupDialogs,
                    &InstallRun::SecondPass, &InstallRun::Directories, &InstallRun::DiskSpace}) {
    if ((this->*step)() == Result::Stop) return Result::Stop;
  }
  // Written after Directories has set the log path, so these records go straight to the file.
  LogUninstallTexts();
  EditContext edits;
  edits.root = &root_;
  edits.vars = &vars_;
  edits.plan = &plan_;
  edits.ui = &ui_;
  edits.log = log_.get();
  edits.boot_drive = boot_drive_;
  edits.destination = destination_;
  edits.windows_dir = root_.WindowsDirectory();
  RunRenames(edits);
  Result copied = ItemLoop();
  // DiskSpace always creates progress_ before returning Go, so it is set here. The window gets its
  // final percent and is closed before a stopped copy returns.
  if (progress_ && progress_->by_bytes()) progress_->Finish();
  if (progress_shown_) {
    ui_.ShowProgress(progress_->percent(), std::string(), std::string());
    ui_.CloseProgress();
  }
  if (copied == Result::Stop) return Result::Stop;
  RunAutoexecEdit(edits);
  RunConfigEdit(edits);
  RunIniFileEdits(edits);
  RegisterLibraries();
  RunAddTextEdits(edits);
  // Cancelling the last screen and confirming the quit skips the deletes, the registry sections
  // and the program groups.
  if (LastScreen() == Result::Stop) return Result::Stop;
  RunDeletes(edits);
  // Expanded now, once every directory variable is settled, for EndOfProgram to start.
  for (std::string& command : plan_.run_at_exit) command = FullReplace(vars_, command);
  ApplyRegistrySections(root_, plan_.registry, vars_, *log_, ui_);
  MakeProgramGroups(root_, plan_.win_items, vars_, destination_, menus_, *log_, ui_);
  return Result::Go;
}

InstallRun::Result InstallRun::FirstScreen() {
  // The loop runs until Ok. A Cancel whose quit is refused shows the screen again. With no first
  // screen the step passes.
  while (plan_.first_screen.present) {
    if (ui_.ShowScreen("first", plan_.first_screen, true) == Reply::Ok) break;
    if (ConfirmQuit()) return Result::Stop;
  }
  return Result::Go;
}

InstallRun::Result InstallRun::LastScreen() {
  while (plan_.last_screen.present) {
    if (ui_.ShowScreen("last", plan_.last_screen, true) == Reply::Ok) break;
    if (ConfirmQuit()) return Result::Stop;
  }
  return Result::Go;
}

InstallRun::Result InstallRun::AskDialogs() {
  for (int n = 1; n <= 5; ++n) {
    const AskSpec& spec = plan_.asks[static_cast<size_t>(n - 1)];
    if (!spec.declared) continue;
    std::optional<std::string> answer;
    // A cancelled answer asks the quit question; a refused quit shows the same dialog again.
    while (!(answer = ui_.AskAnswer(n, spec.prompt, spec.default_answer))) {
      if (ConfirmQuit()) return Result::Stop;
    }
    // Leading tabs, line ends, spaces, parentheses and commas are dropped, then the text is cut to
    // 498 characters. "  (yes)" becomes "yes)".
    size_t start = answer->find_first_not_of("\t\n\r (),");
    std::string text = start == std::string::npos ? std::string() : answer->substr(start);
    vars_[static_cast<Var>(static_cast<int>(Var::Ask1) + n - 1)] = text.substr(0, 498);
  }
  return Result::Go;
}

InstallRun::Result InstallRun::GroupDialogs() {
  auto show = [&](const GroupDialog& dialog) {
    for (;;) {
      auto checked = ui_.ChooseGroups(dialog);
      if (!checked) {
        if (ConfirmQuit()) return Result::Stop;
        continue;
      }
      // Numbers that are not among the dialog's choices are dropped. In an exclusive dialog only
      // the first valid number is kept: checked {3, 5} gives {3}. With none valid, the NoGroup
      // warning is shown and the dialog is shown again.
      std::vector<int> valid;
      for (int number : *checked) {
        for (const GroupChoice& choice : dialog.choices) {
          if (choice.number == number && (!dialog.exclusive || valid.empty())) valid.push_back(number);
        }
      }
      if (valid.empty()) {
        Warn(plan_.Prompt(PromptId::NoGroup));
        continue;
      }
      for (int number : valid) world_.chosen[static_cast<size_t>(number)] = true;
      return Result::Go;
    }
  };
  for (const GroupDialog& dialog : plan_.group_dialogs) {
    if (dialog.owner_group < 0 && show(dialog) == Result::Stop) return Result::Stop;
  }
  // Sub-dialogs follow declaration order, and chosen is tested when each group is reached. A group
  // chosen in a sub-dialog triggers its own dialog only if it is declared later.
  for (int group : plan_.group_order) {
    if (!world_.chosen[static_cast<size_t>(group)]) continue;
    for (const GroupDialog& dialog : plan_.group_dialogs) {
      if (dialog.owner_group == group && show(dialog) == Result::Stop) return Result::Stop;
    }
  }
  return Result::Go;
}

InstallRun::Result InstallRun::SecondPass() {
  ScriptParser parser(plan_, world_, ui_);
  // A copy of the list, because the parser holds plan_ and could change the deferred vector while
  // it is being walked.
  const std::vector<DeferredBlock> blocks = plan_.deferred;
  for (const DeferredBlock& block : blocks) {
    if (parser.SecondPass(block).stopped) return Result::Stop;
  }
  return Result::Go;
}

std::optional<std::string> InstallRun::SettleDirectory(const DirectorySpec& spec, const std::string& which,
                                                       bool log_levels) {
  std::string directory = NormaliseDirectory(FullReplace(vars_, spec.text));
  auto create = [&](const std::string& path) {
    auto created = CreateDirectories(root_, path);
    if (!created) {
      Warn(plan_.Prompt(PromptId::BadDir));
      return false;
    }
    if (log_levels && !created->empty()) log_->Write(DirectoryRecord(*created));
    return true;
  };
  // In the Nothing mode the directory is created without asking, and a failed creation ends the
  // install.
  if (spec.ask == DirectoryAsk::Nothing) return create(directory) ? std::optional(directory) : std::nullopt;
  static const char* kQuestions[] = {"Please enter the destination drive and directory:",
                                     "Please enter the destination directory:",
                                     "Please enter the destination drive:"};
  // The Nothing mode returned above, so the index stays within the three questions.
  std::string question = spec.prompt.empty() ? kQuestions[static_cast<int>(spec.ask)] : spec.prompt;
  for (;;) {
    auto typed = ui_.AskDirectory(which, spec.ask, question, LeadingReplace(vars_, directory));
    if (!typed) {
      if (ConfirmQuit()) return std::nullopt;
      continue;
    }
    std::string path;
    if (spec.ask == DirectoryAsk::DirectoryOnly) {
      // The text is cut at the first space or comma and leading slashes are dropped, then it goes
      // after the default's "X:\". Default "C:\NEWFILES" and typed "\APPS" give "C:\APPS".
      std::string text = typed->substr(0, typed->find_first_of(" ,")).substr(0, 498);
      while (!text.empty() && (text[0] == '\\' || text[0] == '/')) text.erase(0, 1);
      path = directory.substr(0, 3) + text;
    } else if (spec.ask == DirectoryAsk::DriveOnly) {
      if (typed->empty() || !IsLetter((*typed)[0])) {
        Warn(plan_.Prompt(PromptId::BadDrive));
        continue;
      }
      // Only the drive letter changes: default "C:\NEWFILES" and typed "d" give "D:\NEWFILES".
      path = Upper(typed->substr(0, 1)) + directory.substr(1);
    } else {
      std::string text = typed->substr(0, typed->find(','));
      bool drive_form = !text.empty() && IsLetter(text[0]) &&
                        (text.size() == 1 || text[1] == ':');
      // "D" or "D:" becomes "D:\". "D:\APPS" is kept as typed, without upper-casing. "D:APPS" is
      // refused with the BadDrive warning.
      if (!drive_form || (text.size() > 2 && text[2] != '\\')) {
        Warn(plan_.Prompt(PromptId::BadDrive));
        continue;
      }
      path = text.size() <= 2 ? Upper(text.substr(0, 1)) + ":\\" : text;
    }
    path = StripTrailingSlash(path);
    // A failed creation has already warned, and the loop asks again.
    if (create(path)) return path;
  }
}

InstallRun::Result InstallRun::Directories() {
  bool asked = plan_.default_dir.ask != DirectoryAsk::Nothing;
  auto destination = SettleDirectory(plan_.default_dir, "defaultdir", true);
  if (!destination) return Result::Stop;
  destination_ = *destination;
  vars_[Var::DefaultDir] = destination_;
  vars_[Var::DefaultDir8] = ShortPath(destination_);
  vars_[Var::DefaultDrive] = Upper(destination_.substr(0, 1));
  // The DIRECTORY records of the destination were written before this path was known. They wait in
  // the pending text and land in front of DEFAULTDIR.
  log_->SetPath(JoinWin(destination_, "install.log"));
  // When the directory was not asked for, an extra line end follows the record, leaving an empty
  // line.
  log_->Write(LogRecord("DEFAULTDIR", {destination_}) + std::string(asked ? "" : kLogLineEnd));
  struct statvfs space {};
  auto drive_root = HostPath(root_, destination_.substr(0, 2) + "\\");
  if (!drive_root || statvfs(drive_root->c_str(), &space) != 0) {
    Warn(plan_.Prompt(PromptId::BadDrive));
    return Result::Stop;
  }
  // The free space is the space available to unprivileged users at the root of the destination
  // drive: blocks times fragment size.
  free_space_ = static_cast<uint64_t>(space.f_bavail) * space.f_frsize;
  // DIR2 comes before DIR3, and each is settled only when declared.
  for (auto [spec, var, which] : {std::tuple{&plan_.dir2, Var::Dir2, "dir2"}, std::tuple{&plan_.dir3, Var::Dir3, "dir3"}}) {
    if (!spec->declared) continue;
    auto directory = SettleDirectory(*spec, which, true);
    if (!directory) return Result::Stop;
    vars_[var] = *directory;
  }
  return Result::Go;
}

InstallRun::Result InstallRun::DiskSpace() {
  uint64_t need = plan_.min_disk_space;
  for (int group : plan_.group_order) {
    // A chosen group without a declared size counts as 1 byte. Two such groups with no minimum
    // give a need of 2.
    if (world_.chosen[static_cast<size_t>(group)]) need += plan_.group_space[static_cast<size_t>(group)].value_or(1);
  }
  // A need of zero skips the check.
  if (need != 0 && free_space_ < need) {
    Warn(plan_.Prompt(PromptId::NoSpace));
    return Result::Stop;
  }
  // A need above 100 is used as the byte total, and a PROGRESSBAR above 100 overrides it;
  // otherwise the total is 0. Only FILE lines are counted; INSERTDISK lines are not.
  uint64_t total = need > 100 ? need : 0;
  if (plan_.progress_bar > 100) total = plan_.progress_bar;
  int file_lines = 0;
  for (const PlanItem& item : plan_.items) file_lines += item.is_disk ? 0 : 1;
  progress_.emplace(total, file_lines, plan_.external_extraction);
  return Result::Go;
}

void InstallRun::LogUninstallTexts() {
  log_->Write(LogRecord("UNINSTALLBEGINPROMPT", {plan_.uninstall_begin_prompt}));
  log_->Write(LogRecord("UNINSTALLENDPROMPT", {plan_.uninstall_end_prompt}));
  log_->Write(LogRecord("UNINSTALLTITLEPROMPT", {plan_.uninstall_title_prompt}));
}

void InstallRun::RegisterLibraries() {
  for (const std::string& name : plan_.reg_servers) {
    std::string path = FullReplace(vars_, name);
    // A relative name is taken in the destination. Each name gets a report line and a warning box.
    if (!IsRooted(path) && !HasDrive(path)) path = JoinWin(destination_, path);
    // Self-registration calls into a Windows library, which this machine cannot load.
    ui_.Report("REGSERVER: Windows libraries are not registered on this machine: " + path);
    ui_.Message(path, path + " has not been successfully registered.", BoxIcon::Warning);
  }
}

void InstallRun::EndOfProgram(bool completed) {
  // A stopped run clears the readme, the exit programs and the restart. It still copies the
  // uninstaller below when a destination was settled.
  if (!completed) {
    plan_.show_readme.clear();
    plan_.run_at_exit.clear();
    plan_.restart_request = 0;
  }
  if (!plan_.show_readme.empty()) {
    std::string path = FullReplace(vars_, plan_.show_readme);
    if (!IsRooted(path) && !HasDrive(path)) path = JoinWin(destination_, path);
    // The installed file on the disk, never a copy in the attached store.
    auto host = HostPath(root_, path, destination_ + "\\");
    auto bytes = host ? common::ReadWholeFile(*host, uint64_t{64} << 20) : std::nullopt;
    if (bytes) ui_.ShowReadme(path, std::string(bytes->begin(), bytes->end()));
    else ui_.Report("readme not found: " + path);
  }
  for (const std::string& command : plan_.run_at_exit) {
    if (command.empty()) continue;
    // Each command starts from the destination. Failures are only reported and never stop the
    // others.
    auto started = StartScriptProgram(root_, command, destination_ + "\\", false);
    if (started.result == StartResult::WindowsProgram) ui_.Report("RUNATEXIT: a Windows program is not run: " + command);
    else if (started.result != StartResult::Started) ui_.Report("RUNATEXIT: cannot run: " + command);
  }
  // Only an explicit Yes keeps the restart. No or Cancelled clears it, and Main then returns
  // kExitInstalled.
  if (plan_.restart_request != 0 && ui_.Ask(Question::Reboot, plan_.Prompt(PromptId::Reboot)) != Reply::Yes) {
    plan_.restart_request = 0;
  }
  if (plan_.restart_request != 0) {
    ui_.Report(std::string("a restart of ") + (plan_.restart_request == 1 ? "Windows" : "the system") +
               " is requested; this machine is not restarted");
  }
  if (plan_.uninstall && !destination_.empty()) {
    auto from = HostPath(root_, JoinWin(destination_, "unstall.exe"));
    auto to = HostPath(root_, JoinWin(root_.WindowsDirectory(), "unstall.exe"));
    std::error_code ec;
    // Overwrites any uninstaller already in the Windows directory. A missing source or a failed
    // copy is ignored through ec.
    if (from && to && fs::is_regular_file(*from, ec)) fs::copy_file(*from, *to, fs::copy_options::overwrite_existing, ec);
  }
}

}  // namespace setup
