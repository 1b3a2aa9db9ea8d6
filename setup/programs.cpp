// Starting programs with an argument vector, never through a shell.
#include "setup/programs.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <system_error>

#include "setup/variables.h"
#include "setup/win_files.h"

namespace setup {

namespace fs = std::filesystem;

// Each double quote toggles quoting and marks a word as present even if it is empty. Blanks inside
// quotes stay in the word, and a backslash has no special meaning. For example, `a "b c" ""` gives
// "a", "b c" and an empty word.
std::vector<std::string> SplitCommandLine(std::string_view command) {
  std::vector<std::string> words;
  std::string word;
  bool in_quotes = false, have_word = false;
  for (char c : command) {
    if (c == '"') {
      in_quotes = !in_quotes;
      have_word = true;
    } else if (!in_quotes && (c == ' ' || c == '\t')) {
      if (have_word) words.push_back(word);
      word.clear();
      have_word = false;
    } else {
      word.push_back(c);
      have_word = true;
    }
  }
  if (have_word) words.push_back(word);
  return words;
}

// The extension is compared in upper case, so ".exe" matches too. A file that cannot be opened or
// holds fewer than two bytes reads short and counts as not a Windows program.
bool IsWindowsProgram(const fs::path& file) {
  std::string extension = Upper(file.extension().string());
  if (extension == ".EXE" || extension == ".COM" || extension == ".BAT" || extension == ".PIF" ||
      extension == ".DLL") {
    return true;
  }
  std::ifstream in(file, std::ios::binary);
  std::array<char, 2> magic{};
  in.read(magic.data(), 2);
  return in.gcount() == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

namespace {

// argv holds pointers into argv_text's strings, so argv_text must stay alive and unchanged until
// execv. In the child, a failed chdir or exec exits with 127, so a waiting caller sees 127 rather
// than -1. Without wait the result is 0 and the child is not reaped here. A child ended by a
// signal gives -1.
int Spawn(const fs::path& program, const std::vector<std::string>& arguments,
          const fs::path& working_folder, bool wait, bool quiet) {
  std::vector<std::string> argv_text;
  argv_text.push_back(program.string());
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : argv_text) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (!working_folder.empty() && chdir(working_folder.c_str()) != 0) _exit(127);
    if (quiet) {
      int null_fd = open("/dev/null", O_RDWR);
      if (null_fd >= 0) {
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
      }
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  if (!wait) return 0;
  int status = 0;
  // waitpid is retried when a signal interrupts it, so only a real failure returns -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

Started StartScriptProgram(const common::WinRoot& root, std::string_view command,
                           std::string_view current_dir, bool wait) {
  Started out;
  auto words = SplitCommandLine(command);
  // An empty command keeps the default result Failed.
  if (words.empty()) return out;
  auto host = HostPath(root, words[0], current_dir);
  std::error_code ec;
  if (!host || !fs::is_regular_file(*host, ec)) {
    out.result = StartResult::NotFound;
    return out;
  }
  out.program = *host;
  if (IsWindowsProgram(*host)) {
    out.result = StartResult::WindowsProgram;
    return out;
  }
  if (access(host->c_str(), X_OK) != 0) {
    out.result = StartResult::NotRunnable;
    return out;
  }
  // If current_dir has no host path, an empty folder is passed and the child keeps this process's
  // working folder.
  auto folder = HostPath(root, current_dir);
  words.erase(words.begin());
  out.exit_status = Spawn(*host, words, folder.value_or(fs::path()), wait, false);
  // Without waiting, a child whose exec fails still counts as Started, because only its exit
  // status would show the failure.
  out.result = (wait && out.exit_status < 0) ? StartResult::Failed : StartResult::Started;
  return out;
}

int RunHostProgram(const fs::path& program, const std::vector<std::string>& arguments,
                   const fs::path& working_folder) {
  return Spawn(program, arguments, working_folder, true, true);
}

// Only these three folders are searched, in this order. The first one holding an executable file
// of that name wins.
std::optional<fs::path> FindSystemProgram(std::string_view name) {
  for (const char* folder : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    fs::path candidate = fs::path(folder) / std::string(name);
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

}  // namespace setup
