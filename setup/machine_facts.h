// What the install conditions ask about the machine: processor, memory, display, Windows and DOS
// versions. Taken from the Linux machine where it has them, else documented defaults.
#pragma once

#include <cstdint>
#include <string>

namespace setup {

struct MachineFacts {
  int processor = 586;              // 386, 486 or 586 (anything later reports 586)
  uint64_t memory_bytes = 0;        // total physical memory
  uint64_t display_colours = uint64_t{1} << 24;
  int display_width = 1024;
  int display_height = 768;
  std::string windows_version = "4.0";  // "%d.%d" of the version word's two low bytes
  std::string dos_version = "7.0";      // "%d.%d" of the version word's two high bytes
};

// Processor and memory from the running Linux machine; the display and versions are the defaults
// above, since Linux has no such facts for a Windows program.
MachineFacts ReadMachineFacts();

}  // namespace setup
