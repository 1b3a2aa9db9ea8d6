// The files stored at the end of the setup program's own file: a chain of entries (a 276-byte
// header and the file's bytes) and a 16-byte trailer that starts with "[Oxtail]".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rktool {

struct StoredFile {
  std::string name;   // a plain file name, at most 255 characters
  std::string bytes;
  uint16_t dos_date = 0x2a21;  // 1 January 2001
  uint16_t dos_time = 0x6000;  // 12:00:00
};

// The bytes of a program with the entries and the trailer appended. Throws std::invalid_argument
// for a name that does not fit its field or a store that would not fit 32-bit offsets.
std::string AppendStore(std::string program, const std::vector<StoredFile>& files);

}  // namespace rktool
