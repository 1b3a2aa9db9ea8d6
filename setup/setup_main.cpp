// The setup program: reads the command line, opens the machine's root folder, chooses the front
// end and runs the installation.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/win_path.h"
#include "setup/attached_store.h"
#include "setup/install_run.h"
#include "setup/ui/answers_front_end.h"
#include "setup/ui/terminal_front_end.h"
#include "setup/ui/window_front_end.h"

namespace {

// Printed to standard output for --help, and to standard error after a bad option.
constexpr const char* kHelp =
    "Usage: setup [--root DIR] [--answers FILE] [--window | --terminal] [--desktop-entries]\n"
    "             [SCRIPT] [-WORD ...]\n"
    "\n"
    "Installs a product as its install script describes: questions, file copies from one or\n"
    "more source disks, edits of AUTOEXEC.BAT, CONFIG.SYS, settings and text files, registry\n"
    "keys, program groups and the install log.\n"
    "\n"
    "  SCRIPT          the install script (default: this program's name with \".cfg\"). Its folder\n"
    "                  is the source disk: a folder mapped in drives.ini keeps its drive letter,\n"
    "                  any other folder is mapped to a free letter for this run.\n"
    "  -WORD           up to three words that the script sees as $SYSTEM$, $SYS2$ and $SYS3$\n"
    "  --root DIR      the folder that stands for the machine (else $QUILLMOOR_ROOT, else\n"
    "                  $XDG_DATA_HOME/quillmoor): drive_c/ is C:, drives.ini maps more drives\n"
    "  --answers FILE  an unattended install: every dialog takes its answer from FILE, a dialog\n"
    "                  without an answer cancels; what the dialogs showed goes to standard output\n"
    "  --window        show the setup window even with --answers (each answered dialog stays\n"
    "                  on the screen for a moment); without --answers the window is used\n"
    "                  whenever a display can be opened\n"
    "  --terminal      ask in the terminal even when a display could be opened\n"
    "  --desktop-entries\n"
    "                  program groups go to your own applications menu ($XDG_DATA_HOME/\n"
    "                  applications) instead of the root's applications folder\n"
    "  --help          this text\n"
    "\n"
    "When a disk is asked for, give the folder that holds it; a disk with a volume label must be\n"
    "a folder mapped with that label in drives.ini, or a folder named after the label.\n"
    "\n"
    "Registry keys are kept in registry.reg in the root folder. Each program group is a folder\n"
    "of .desktop files in the root's applications folder (add the root to XDG_DATA_DIRS to see\n"
    "them in the desktop's menu): an item that starts a game runs zorbo with the game.\n"
    "\n"
    "Exit status: 0 installed; 1 stopped (cancelled, a script error or a failed copy);\n"
    "2 bad command line; 3 installed and a restart of Windows requested; 4 installed and a\n"
    "restart of the machine requested (this machine itself is never restarted).\n";

struct Options {
  std::optional<std::filesystem::path> root;
  std::optional<std::filesystem::path> answers;
  std::vector<std::string> words;
  bool help = false;
  bool desktop_entries = false;
  bool window = false;
  bool terminal = false;
};

// A --root or --answers with no value after it falls to the unknown-option branch. A repeated
// --root or --answers keeps the last value. Every other argument, including -WORD and the script,
// is kept in words in command-line order.
std::optional<Options> ReadOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help") {
      options.help = true;
    } else if (arg == "--desktop-entries") {
      options.desktop_entries = true;
    } else if (arg == "--window") {
      options.window = true;
    } else if (arg == "--terminal") {
      options.terminal = true;
    } else if ((arg == "--root" || arg == "--answers") && i + 1 < argc) {
      (arg == "--root" ? options.root : options.answers) = std::filesystem::path(argv[++i]);
    } else if (arg.rfind("--", 0) == 0) {
      std::cerr << "setup: unknown option " << arg << "\n";
      return std::nullopt;
    } else {
      options.words.push_back(arg);
    }
  }
  return options;
}

// /proc/self/exe names the running program even when started through a link or the PATH. If it
// cannot be read, argv[0] is made absolute against the current folder.
std::filesystem::path OwnFile(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::absolute(argv0) : self;
}

}  // namespace

int main(int argc, char** argv) {
  auto options = ReadOptions(argc, argv);
  // A bad option prints the help to standard error and exits with the usage status.
  if (!options) {
    std::cerr << kHelp;
    return setup::kExitUsage;
  }
  if (options->help) {
    std::cout << kHelp;
    return 0;
  }
  common::WinRoot root = common::WinRoot::Open(options->root);
  std::filesystem::path program = OwnFile(argv[0]);
  // The answers file decides every answer when it is given; the window shows the dialogs when a
  // display exists (with answers only when asked for), the terminal otherwise.
  std::unique_ptr<setup::FrontEnd> answers;
  if (options->answers) {
    answers = setup::AnswersFrontEnd::FromFile(*options->answers, std::cout);
    if (!answers) {
      std::cerr << "setup: cannot read the answers file " << options->answers->string() << "\n";
      return setup::kExitUsage;
    }
  }
  std::unique_ptr<setup::FrontEnd> window;
  // The window is tried with --window, or when neither --answers nor --terminal is given. It
  // receives the answers front end, which is null without --answers. Without a display the window
  // is required only with --window; otherwise setup falls back silently.
  if (options->window || (!options->answers && !options->terminal)) {
    window = setup::WindowFrontEnd::Open(std::cout, answers.get());
    if (!window && options->window) {
      std::cerr << "setup: --window needs a display, and none can be opened\n";
      return setup::kExitUsage;
    }
  }
  std::unique_ptr<setup::FrontEnd> terminal;
  // The terminal is used only when there is neither a window nor an answers file. So --terminal
  // together with --answers still takes every answer from the file.
  if (!window && !answers) {
    terminal = std::make_unique<setup::TerminalFrontEnd>(std::cin, std::cout, isatty(STDOUT_FILENO) != 0);
  }
  // Precedence is window, then answers, then terminal, and the branches above make sure one of
  // them exists.
  setup::FrontEnd* ui = window ? window.get() : answers ? answers.get() : terminal.get();
  // Menu entries start the interpreter that lies beside this program, else the one on the PATH.
  setup::MenuEntriesConfig menus;
  menus.applications_folder = options->desktop_entries ? setup::UserApplicationsFolder()
                                                       : setup::RootApplicationsFolder(root);
  std::error_code ec;
  // If no regular file named zorbo lies beside this program, zorbo_program keeps the value
  // MenuEntriesConfig gives it.
  if (std::filesystem::is_regular_file(program.parent_path() / "zorbo", ec)) {
    menus.zorbo_program = (program.parent_path() / "zorbo").string();
  }
  setup::InstallRun run(root, *ui, setup::ReadMachineFacts(), setup::AttachedStoreLookup(program), menus);
  // The words go on unchanged, and Main's result becomes the exit status.
  return run.Main(setup::CommandLine{program, options->words});
}
