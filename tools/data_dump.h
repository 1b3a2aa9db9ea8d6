// Printing data files: any file as a tree of blocks (ID, offset, length), and for an index file
// also its maxima, room names and directory entries as tables. The file may be plain or scrambled
// with any data key (learned from its first block); damage is reported, never read past.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>

namespace rktool {

// Returns false (after printing what it could) when the file is not a sound block file.
bool DumpDataFile(std::span<const uint8_t> file, std::ostream& out);

}  // namespace rktool
