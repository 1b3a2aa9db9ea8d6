// Writes installer archives: a first part and continuation parts, each a 58-byte part header and
// then members (a 168-byte member header and the member's packed data). With a size limit the
// members run on from one part into the next; a member header is never split.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace rktool {

struct ArchiveMemberInput {
  std::string path;             // relative, with backslashes; at most 135 characters
  std::vector<uint8_t> packed;  // an implode stream
  uint16_t dos_date = 0;
  uint16_t dos_time = 0;
};

struct ArchivePartOutput {
  std::string name;  // the part's file name
  std::vector<uint8_t> bytes;
};

// Lays the members out in parts of at most part_size bytes (0: one part holds everything).
// part_name(i) names part i, the first being 0; each name is at most 13 characters. Throws
// std::invalid_argument for a path or name that does not fit its field, more than 32767 members,
// or a part size too small for a part header, a member header and one byte.
std::vector<ArchivePartOutput> WriteArchive(std::span<const ArchiveMemberInput> members,
                                            uint64_t part_size,
                                            const std::function<std::string(size_t)>& part_name);

// A part size with which WriteArchive lays the members out in at most `parts` parts of about
// equal size: each part has room for its share of the member headers and packed data, plus the
// bytes a part leaves unused when the next member header would not fit whole. 0 for one part.
uint64_t EvenPartSize(std::span<const ArchiveMemberInput> members, size_t parts);

// The DOS date and time of a moment, in local time as a FAT disk keeps them (years before 1980
// become 1980).
void TimeToDosDateTime(std::time_t when, uint16_t& dos_date, uint16_t& dos_time);

}  // namespace rktool
