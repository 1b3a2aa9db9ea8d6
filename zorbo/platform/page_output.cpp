// Printed pages: saving them as numbered PDF files, and the print spooler's commands.
#include "zorbo/platform/page_output.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "zorbo/platform/child_process.h"

namespace zorbo {
namespace {

namespace fs = std::filesystem;

// At most 999 files per title; "%03d" gives 001 to 999.
constexpr int kMostNumbers = 999;
constexpr int kListTimeoutMs = 5000;
constexpr int kPrintTimeoutMs = 30000;
constexpr int kLetterWidthMm = 216;

// Splits at newlines and trims trailing whitespace, including the '\r' of CRLF output; a last line
// without a newline is still kept.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())) != 0) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A title made safe as a file name: letters, digits, '-' and '_' stay, everything else is '_'.
std::string FileStem(std::string_view title) {
  std::string stem;
  for (const char c : title) {
    const bool plain = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
    stem.push_back(plain ? c : '_');
  }
  // Only an empty title gives an empty stem, because every character maps to one character.
  return stem.empty() ? "page" : stem;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    // An interrupted write is retried; a write of zero bytes counts as failure, so the loop cannot
    // spin forever.
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  // The page is flushed to disk before it is linked under its final name, so a named file is never
  // partly written.
  return ::fsync(fd) == 0;
}

// The value of KEY="..." in a user-dirs.dirs file, with a leading $HOME replaced.
std::optional<fs::path> UserDir(const fs::path& file, std::string_view key, const fs::path& home) {
  std::ifstream in(file);
  const std::string prefix = std::string(key) + "=\"";
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(prefix)) continue;
    const size_t end = line.rfind('"');
    // rfind finds the last quote; if the only quote is the opening one, end is prefix.size() - 1
    // and the line is rejected.
    if (end < prefix.size()) return std::nullopt;
    std::string value = line.substr(prefix.size(), end - prefix.size());
    // "$HOME/Documents" becomes "/Documents", then relative_path gives "Documents" under home;
    // values that neither start with $HOME nor are absolute give nothing. Only the first matching
    // line counts.
    if (value.starts_with("$HOME")) return home / fs::path(value.substr(5)).relative_path();
    if (value.starts_with("/")) return fs::path(value);
    return std::nullopt;
  }
  return std::nullopt;
}

fs::path HomeFolder() {
  const char* home = std::getenv("HOME");
  // An unset or empty HOME falls back to the working directory.
  return home != nullptr && *home != '\0' ? fs::path(home) : fs::current_path();
}

}  // namespace

PrintOutcome SaveDocumentInFolder(const fs::path& folder, const PrintJob& job) {
  std::error_code error;
  // A failure here is ignored; it shows up at mkstemp, which then cannot create the file.
  fs::create_directories(folder, error);
  // The page is written to a file of its own first and then linked under the first free name, so
  // that no name is taken before the page is whole and no existing file is ever replaced.
  std::string temporary = (folder / ".print-XXXXXX").string();
  // mkstemp creates the file exclusively and writes the chosen name back into temporary, so it can
  // be linked and unlinked later.
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return {false, "cannot write in " + folder.string() + ": " + std::strerror(errno)};
  const bool written = WriteAll(fd, job.document);
  ::close(fd);
  PrintOutcome outcome{false, "cannot write in " + folder.string()};
  if (written) {
    const std::string stem = FileStem(job.title);
    for (int number = 1; number <= kMostNumbers; ++number) {
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, "-%03d.pdf", number);
      const fs::path target = folder / (stem + suffix);
      // link fails with EEXIST when the name is taken, so an existing file is never replaced; if
      // report-001.pdf exists, report-002.pdf is tried next.
      if (::link(temporary.c_str(), target.c_str()) == 0) {
        outcome = {true, target.string()};
        break;
      }
      // Any other error stops the search; if all 999 names are taken, the outcome keeps its
      // generic failure note.
      if (errno != EEXIST) {
        outcome.note = "cannot write " + target.string() + ": " + std::strerror(errno);
        break;
      }
    }
  }
  ::unlink(temporary.c_str());
  return outcome;
}

fs::path DocumentsFolder() {
  const fs::path home = HomeFolder();
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME is used only when it is an absolute path.
  const fs::path config_folder = config != nullptr && *config == '/' ? fs::path(config) : home / ".config";
  if (const auto documents = UserDir(config_folder / "user-dirs.dirs", "XDG_DOCUMENTS_DIR", home)) return *documents;
  std::error_code error;
  // On an error is_directory gives false, and the home folder itself is used.
  if (fs::is_directory(home / "Documents", error)) return home / "Documents";
  return home;
}

std::string LocalePaper() {
  // The empty locale name takes LC_PAPER from the environment; if no locale can be made, the paper
  // is A4.
  const locale_t locale = ::newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return "A4";
  // glibc gives the paper's width in millimetres as the item's value itself.
  const auto width = static_cast<int>(reinterpret_cast<intptr_t>(::nl_langinfo_l(_NL_PAPER_WIDTH, locale)));
  ::freelocale(locale);
  // Any width other than 216 mm is treated as A4.
  return width == kLetterWidthMm ? "Letter" : "A4";
}

std::vector<std::string> ParsePrinterNames(std::string_view lpstat_output) {
  std::vector<std::string> names;
  for (const std::string& line : Lines(lpstat_output)) {
    // Only lines that are a single word count as printer names; lines with a space or tab are
    // skipped.
    if (!line.empty() && line.find_first_of(" \t") == std::string::npos) names.push_back(line);
  }
  return names;
}

std::string ParseDefaultPrinter(std::string_view lpstat_output) {
  constexpr std::string_view kPrefix = "system default destination: ";
  for (const std::string& line : Lines(lpstat_output)) {
    if (line.starts_with(kPrefix)) return line.substr(kPrefix.size());
  }
  return "";
}

bool ParseMonochrome(std::string_view lpoptions_output) {
  for (const std::string& line : Lines(lpoptions_output)) {
    if (!line.starts_with("ColorModel/")) continue;
    const size_t star = line.find('*');
    if (star == std::string::npos) return false;
    // If no space follows the star, npos - star - 1 wraps around and substr takes the rest of the
    // line; "*Gray RGB" gives "gray". Only the first ColorModel line counts, and one without a
    // starred choice means colour.
    std::string choice = line.substr(star + 1, line.find(' ', star) - star - 1);
    for (char& c : choice) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return choice.find("gray") != std::string::npos || choice.find("grey") != std::string::npos ||
           choice.find("mono") != std::string::npos || choice == "black";
  }
  return false;
}

std::vector<std::string> LpArguments(const PrintJob& job) {
  std::vector<std::string> arguments = {"lp"};
  // With no printer named, -d is left out so that lp sends the job to its own default.
  if (!job.printer.empty()) {
    arguments.push_back("-d");
    arguments.push_back(job.printer);
  }
  arguments.push_back("-t");
  arguments.push_back(job.title);
  arguments.push_back("-o");
  arguments.push_back("media=" + job.paper);
  return arguments;
}

PrinterList SystemPrinters() {
  PrinterList list;
  list.default_paper = LocalePaper();
  list.without_printer = DocumentsFolder().string();
  const ChildResult names = RunChild({"lpstat", "-e"}, {}, kListTimeoutMs);
  // If lpstat fails, the list has no printers but still carries the paper and the folder for saved
  // pages.
  if (names.status != 0) return list;
  for (const std::string& name : ParsePrinterNames(names.output)) {
    const ChildResult options = RunChild({"lpoptions", "-p", name, "-l"}, {}, kListTimeoutMs);
    // A printer whose options cannot be read is counted as colour.
    list.printers.push_back({name, options.status == 0 && ParseMonochrome(options.output)});
  }
  const ChildResult fallback = RunChild({"lpstat", "-d"}, {}, kListTimeoutMs);
  if (fallback.status == 0) list.default_printer = ParseDefaultPrinter(fallback.output);
  return list;
}

PrintOutcome PrintOnSystem(const PrintJob& job) {
  // With no printer chosen and no system default, the job is saved as a PDF in the documents
  // folder instead of going to lp.
  if (job.printer.empty()) {
    const ChildResult fallback = RunChild({"lpstat", "-d"}, {}, kListTimeoutMs);
    if (fallback.status != 0 || ParseDefaultPrinter(fallback.output).empty()) {
      return SaveDocumentInFolder(DocumentsFolder(), job);
    }
  }
  const ChildResult printed = RunChild(LpArguments(job), job.document, kPrintTimeoutMs);
  // started is false when lp could not be run at all, as distinct from lp running and failing.
  if (!printed.started) return {false, "the print command lp cannot be run"};
  if (printed.status != 0) {
    const std::vector<std::string> lines = Lines(printed.errors);
    // The first line lp wrote to its error output becomes the note.
    return {false, lines.empty() ? "lp failed" : lines.front()};
  }
  const std::vector<std::string> lines = Lines(printed.output);
  // lp's first output line, if it wrote any, becomes the note.
  return {true, lines.empty() ? "sent to the printer" : lines.front()};
}

}  // namespace zorbo
