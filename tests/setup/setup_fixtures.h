// Building installation media for tests: an attached store appended to a copy of a program, and
// installer archives split into parts, assembled byte by byte from their documented layouts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/attached_store_writer.h"

namespace setup_test {

// The store is appended by the authoring kit's writer.
using rktool::AppendStore;
using rktool::StoredFile;

struct ArchiveMember {
  std::string path;    // relative to the destination, backslashes allowed
  std::string packed;  // an implode stream
  uint16_t dos_date = 0x2a21;
  uint16_t dos_time = 0x6000;
};

// The parts of one installer archive: members go into part 1 until split_at bytes of packed data
// are written, the rest continues right after the part header of part 2 (names[1]).
std::vector<std::string> ArchiveParts(const std::vector<std::string>& names,
                                      const std::vector<ArchiveMember>& members, size_t split_at);

// An LHA archive of stored (-lh0-) members with level-0 headers, ended by a zero byte.
std::string LhaArchive(const std::vector<std::pair<std::string, std::string>>& members);

// A known implode stream (binary literals, 1024-byte dictionary) and the text it unpacks to.
std::string ImplodedAiai();
inline constexpr const char* kAiaiText = "AIAIAIAIAIAIA";

// Runs a program with arguments, standard output to a file, in the given working folder (the
// test's own when empty); returns its exit status.
int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& output_file, const std::filesystem::path& working_folder = {});

// Every regular file and symbolic link below a folder as "path size" lines in name order.
std::string TreeListing(const std::filesystem::path& folder);

}  // namespace setup_test
