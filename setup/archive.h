// The installer archive: parts that start with a 58-byte part header, followed by members (a
// 168-byte member header and the member's packed data in the implode format). A member's packed
// data may run on from the end of one part into the next part, right after that part's header;
// a member header always lies whole in one part.
//
// The reader takes its bytes from callbacks, so the install run can feed it from its source
// files (and ask for the next disk when a member runs on) and rktool from host files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "setup/explode.h"

namespace setup {

inline constexpr size_t kPartHeaderSize = 58;
inline constexpr size_t kMemberHeaderSize = 168;
inline constexpr size_t kPartNameField = 14;     // next part's file name, NUL-terminated
inline constexpr size_t kMemberPathField = 136;  // member path, NUL-terminated
inline constexpr uint16_t kArchiveMark = 116;
inline constexpr uint16_t kFirstPartMark = 116;
inline constexpr uint16_t kContinuationPartMark = 117;

struct PartHeader {
  std::string next_part;  // file name of the next part; empty when the archive ends in this one
  int16_t member_count = 0;  // meaningful in the first part
  uint16_t kind = 0;         // kFirstPartMark or kContinuationPartMark
  bool is_first() const { return kind == kFirstPartMark; }
  bool is_continuation() const { return kind == kContinuationPartMark; }
};

struct MemberHeader {
  std::string path;  // relative to the destination; may contain backslashes
  uint32_t packed_size = 0;
  uint16_t dos_date = 0;
  uint16_t dos_time = 0;
};

// The part header at the start of bytes; nullopt when there are fewer than 58 bytes or the
// archive mark is missing. The kind is returned as read: callers check first or continuation.
std::optional<PartHeader> ParsePartHeader(std::span<const uint8_t> bytes);
// The member header in the first 168 bytes (which the caller has checked are there).
MemberHeader ParseMemberHeader(std::span<const uint8_t, kMemberHeaderSize> bytes);

// True when a member path stays below its destination: not empty, no drive, not rooted, no ".."
// or "." component, no empty component, no ":" anywhere. Both separators count.
bool IsSafeMemberPath(std::string_view path);
// True when a next-part name is a bare file name (it is looked for beside the first part).
bool IsPlainPartName(std::string_view name);

// The messages of unpacking, exactly as the user sees them.
std::string InvalidCompressedFileMessage(std::string_view path);  // "Invalid compressed file " + path
std::string ReadingFileErrorMessage(std::string_view path);       // "Reading file error: " + path
std::string CannotCreateFileMessage(std::string_view path);       // "Cannot create file " + path
inline constexpr const char* kReadingDiskError = "Reading disk error.";
inline constexpr const char* kWritingDiskError = "Writing disk error.";

// One part being read from its start: the read callback hands out its bytes in order (the count,
// 0 at its end, nullopt on a read error); shown_path names it in messages.
struct OpenedPart {
  ExplodeRead read;
  std::string shown_path;
};
// Asked for the part with the given file name when the archive runs on; nullopt stops the
// unpacking without a message of its own (no disk had it, or the user cancelled).
using NextPartRequest = std::function<std::optional<OpenedPart>(const std::string& part_name)>;

// Reads the members of one archive in order:
//   ArchiveReader reader(first, next);
//   if (!reader.Open()) ...;   // not a first part: copy it as a plain file (or report error())
//   while (auto member = reader.NextMember()) reader.Extract(write) or reader.Skip();
//   if (reader.failed()) ... error() ...
class ArchiveReader {
 public:
  ArchiveReader(OpenedPart first, NextPartRequest next_part);

  // Reads the first part's header. False when the bytes are not the first part of an archive;
  // error() is then empty unless the part could not be read at all.
  bool Open();
  int member_count() const { return member_count_; }

  // The next member's header, moving on to the next part when this one holds no further header.
  // nullopt when every member was handled, or on failure (see failed()). A member whose data was
  // neither extracted nor skipped is skipped first. A member path that would leave the destination
  // fails with "Invalid compressed file " and the path.
  std::optional<MemberHeader> NextMember();
  // Unpacks the current member's data through the write callback, then passes over any packed
  // bytes left after the end code. A member whose packed size is 0 writes nothing.
  bool Extract(const ExplodeWrite& write);
  // Passes over the current member's packed data, across parts when needed.
  bool Skip();

  // True after a failure or a stop; error() holds the message (empty after a stop).
  bool failed() const { return failed_ || stopped_; }
  // True when the next-part request gave up: no disk had the part, or the user cancelled.
  bool stopped() const { return stopped_; }
  const std::string& error() const { return error_; }
  // Why the last unpacking failed, for logs and tests.
  ExplodeStatus explode_status() const { return explode_status_; }
  // The name of the last continuation part that was asked for; empty while none was.
  const std::string& last_part_name() const { return last_part_name_; }

 private:
  std::optional<size_t> ReadWhole(std::span<uint8_t> buffer);
  std::optional<size_t> ReadPacked(std::span<uint8_t> buffer);
  bool MoveToNextPart();
  bool Fail(std::string message);

  OpenedPart part_;
  NextPartRequest next_part_;
  PartHeader header_;
  std::string archive_path_;
  int member_count_ = 0;
  int handled_ = 0;
  uint64_t member_left_ = 0;
  bool failed_ = false;
  bool stopped_ = false;
  std::string error_;
  ExplodeStatus explode_status_ = ExplodeStatus::kOk;
  std::string last_part_name_;
};

// A part in a host file, read in blocks; nullopt when the file cannot be opened.
std::optional<OpenedPart> OpenHostPart(const std::filesystem::path& file, std::string shown_path);

// The host file in folder whose name equals name without regard to case (an exact match first),
// as parts are named on the disks; nullopt when there is none.
std::optional<std::filesystem::path> FindFileNoCase(const std::filesystem::path& folder,
                                                    std::string_view name);

// The host path of a member below a host destination folder, or nullopt when the member path is
// not safe (see IsSafeMemberPath).
std::optional<std::filesystem::path> MemberHostPath(const std::filesystem::path& destination,
                                                    std::string_view member_path);

// Seconds since 1970 for a DOS date and time taken as local time, as a FAT disk keeps them.
std::time_t DosDateTimeToTime(uint16_t dos_date, uint16_t dos_time);

// Called with the count of unpacked bytes each time a block was written.
using ProgressCallback = std::function<void(size_t bytes_written)>;

// Unpacks the reader's current member into a host file: the bytes go to a temporary file beside
// it that takes the file's name only when the member came out whole, whose modification time is
// then set to the member's date and time. On failure the reader's error(), or "Cannot create file "
// with shown_path, tells why, and nothing is left at the path.
bool ExtractMemberToFile(ArchiveReader& reader, const MemberHeader& member,
                         const std::filesystem::path& host_path, std::string_view shown_path,
                         const ProgressCallback& progress, std::string& error);

}  // namespace setup
