// The plain state of printing: the printer chosen for the run and the print settings read at
// start-up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zorbo {

enum class PageOrientation : int32_t { Portrait = 1, Landscape = 2 };

// What pages are printed on: chosen in the printer set-up dialog, or at the first print from the
// machine's default printer.
struct PrinterChoice {
  std::string printer;  // empty: the machine's default printer (or none)
  PageOrientation orientation = PageOrientation::Landscape;
  std::string paper = "A4";  // "A4" or "Letter"
  bool greys = false;        // colours become greys (a monochrome printer)
};

struct PrintState {
  std::optional<PrinterChoice> choice;  // kept for the whole run once made
  int32_t PrintOrientation = 2;         // "MyComputer" settings, read at start-up
  int32_t PrintBanding = 0;
};

}  // namespace zorbo
