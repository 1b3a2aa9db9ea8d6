// The files stored at the end of the setup program's own file: a chain of entries (a 276-byte
// header and the file's bytes) found through a 16-byte trailer that starts with "[Oxtail]".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "setup/source_files.h"

namespace setup {

struct StoreEntry {
  std::string name;
  uint32_t attributes = 0;
  uint16_t dos_time = 0;
  uint16_t dos_date = 0;
  uint64_t offset = 0;  // of the file's bytes in the program file
  uint32_t size = 0;
};

// The entries of the store at the end of a file, in chain order. Every offset and size is checked
// against the file; a damaged chain ends the list.
std::vector<StoreEntry> ReadStoreEntries(const std::filesystem::path& file);

// The lookup the install run uses: the store is read on first use; a name matches an entry's
// name and extension without regard to case, the first match wins.
StoreLookup AttachedStoreLookup(const std::filesystem::path& program);

}  // namespace setup
