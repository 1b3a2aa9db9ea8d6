// Where printed pages go: the machine's printers, reached through the print spooler's commands
// (lpstat to list them, lp to hand a page over), or a folder of PDF files: the one given with
// --print-to, or the user's documents folder when the machine has no printer at all.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "zorbo/platform/platform.h"

namespace zorbo {

// Saves the page in the folder (made when missing) as "<title>-NNN.pdf" with the lowest number
// from 001 not yet taken; an existing file is never overwritten. The outcome's note is the file.
PrintOutcome SaveDocumentInFolder(const std::filesystem::path& folder, const PrintJob& job);

// The user's documents folder: XDG_DOCUMENTS_DIR of the user's user-dirs.dirs, else ~/Documents
// when it exists, else the home folder.
std::filesystem::path DocumentsFolder();

// The paper of the machine's locale: "Letter" where its paper is 216 mm wide, else "A4".
std::string LocalePaper();

// The printers the spooler knows (none when it cannot be reached), which one is the default, the
// locale's paper, and the documents folder for pages printed with no printer.
PrinterList SystemPrinters();

// Hands the page to the spooler (lp), or, when the job names no printer and the machine has no
// default one, saves it in the documents folder.
PrintOutcome PrintOnSystem(const PrintJob& job);

// What the spooler's commands print, read (in the C locale).
std::vector<std::string> ParsePrinterNames(std::string_view lpstat_output);    // lpstat -e
std::string ParseDefaultPrinter(std::string_view lpstat_output);               // lpstat -d
bool ParseMonochrome(std::string_view lpoptions_output);                       // lpoptions -p P -l
// The argument vector of lp for a job; the page goes to lp's standard input.
std::vector<std::string> LpArguments(const PrintJob& job);

}  // namespace zorbo
