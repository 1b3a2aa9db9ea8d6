// The installer archive reader: part and member headers, members that run on into later parts,
// and unpacking through explode. Every header is read whole before it is parsed, every member's
// packed bytes are counted, and every name from the archive is checked before it is used.
#include "setup/archive.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "common/byte_reader.h"

namespace setup {
namespace fs = std::filesystem;

namespace {

// The field is cut out as a reader of its own, so the outer reader moves past all field_size bytes
// however short the NUL-terminated text inside is, and the next field starts at its fixed offset.
std::string FixedText(common::ByteReader& reader, size_t field_size) {
  common::ByteReader field(reader.Bytes(field_size));
  return field.CString();
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Only A to Z are folded, so bytes outside ASCII letters must match exactly in EqualNoCase.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

// Only the first 58 bytes are looked at. The 14-byte name, mark, count and kind fill 20 of them,
// and the rest is never read. The kind is not checked here.
std::optional<PartHeader> ParsePartHeader(std::span<const uint8_t> bytes) {
  if (bytes.size() < kPartHeaderSize) return std::nullopt;
  common::ByteReader reader(bytes.first(kPartHeaderSize));
  PartHeader header;
  header.next_part = FixedText(reader, kPartNameField);
  if (reader.U16LE() != kArchiveMark) return std::nullopt;
  header.member_count = reader.S16LE();
  header.kind = reader.U16LE();
  return header;
}

// The path, size, date and time fields take 136 + 4 + 4 + 4 = 148 of the 168 bytes. The last 20
// bytes are left unread.
MemberHeader ParseMemberHeader(std::span<const uint8_t, kMemberHeaderSize> bytes) {
  common::ByteReader reader(bytes);
  MemberHeader member;
  member.path = FixedText(reader, kMemberPathField);
  member.packed_size = reader.U32LE();
  // Date and time are 32-bit fields that hold 16-bit DOS values.
  member.dos_date = static_cast<uint16_t>(reader.U32LE());
  member.dos_time = static_cast<uint16_t>(reader.U32LE());
  return member;
}

// The path is split on both separators and each component is checked. For example, "A\B" passes,
// while "A\\B" and "A\" fail because they hold an empty component.
bool IsSafeMemberPath(std::string_view path) {
  if (path.empty() || IsSeparator(path.front()) || path.find(':') != std::string_view::npos) {
    return false;
  }
  size_t start = 0;
  for (;;) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view component = path.substr(start, end - start);
    if (component.empty() || component == "." || component == "..") return false;
    if (end == path.size()) return true;
    start = end + 1;
  }
}

bool IsPlainPartName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) { return IsSeparator(c) || c == ':'; });
}

std::string InvalidCompressedFileMessage(std::string_view path) {
  return "Invalid compressed file " + std::string(path);
}
std::string ReadingFileErrorMessage(std::string_view path) {
  return "Reading file error: " + std::string(path);
}
std::string CannotCreateFileMessage(std::string_view path) {
  return "Cannot create file " + std::string(path);
}

// archive_path_ reads part_.shown_path after part_ has been moved into, which relies on part_
// being declared first. It keeps the first part's name for messages after part_ is replaced.
ArchiveReader::ArchiveReader(OpenedPart first, NextPartRequest next_part)
    : part_(std::move(first)), next_part_(std::move(next_part)), archive_path_(part_.shown_path) {}

bool ArchiveReader::Open() {
  std::array<uint8_t, kPartHeaderSize> bytes{};
  const std::optional<size_t> count = ReadWhole(bytes);
  if (!count) return Fail(ReadingFileErrorMessage(archive_path_));
  const std::optional<PartHeader> header = ParsePartHeader(std::span(bytes).first(*count));
  // A short or unmarked header sets failed_ but no message, so error() stays empty and the caller
  // can treat the file as a plain one.
  if (!header || !header->is_first()) {
    failed_ = true;
    return false;
  }
  header_ = *header;
  // A negative count, like 0, leaves nothing to unpack.
  member_count_ = std::max<int>(0, header_.member_count);
  return true;
}

std::optional<MemberHeader> ArchiveReader::NextMember() {
  if (failed_ || stopped_) return std::nullopt;
  if (member_left_ != 0 && !Skip()) return std::nullopt;
  if (handled_ >= member_count_) return std::nullopt;
  for (;;) {
    std::array<uint8_t, kMemberHeaderSize> bytes{};
    const std::optional<size_t> count = ReadWhole(bytes);
    // A short count means this part ended before a whole header. Since headers never straddle
    // parts, the loop reads again after the next part's header.
    if (count && *count == kMemberHeaderSize) {
      MemberHeader member = ParseMemberHeader(bytes);
      ++handled_;
      member_left_ = member.packed_size;
      if (!IsSafeMemberPath(member.path)) {
        Fail(InvalidCompressedFileMessage(member.path));
        return std::nullopt;
      }
      return member;
    }
    // What is left of this part cannot hold a header: it goes on in the next part, if any.
    if (!count || header_.next_part.empty()) {
      Fail(ReadingFileErrorMessage(archive_path_));
      return std::nullopt;
    }
    if (!MoveToNextPart()) return std::nullopt;
  }
}

bool ArchiveReader::Extract(const ExplodeWrite& write) {
  if (failed_ || stopped_) return false;
  // With member_left_ at 0, ReadPacked would hand explode nothing at all, so the write callback is
  // never called.
  if (member_left_ == 0) return true;
  const ExplodeResult result = Explode(
      [this](std::span<uint8_t> buffer) { return ReadPacked(buffer); }, write);
  explode_status_ = result.status;
  if (!result.ok()) {
    // A failed move to the next part has already said why (or the user stopped).
    if (failed_ || stopped_) return false;
    return Fail(result.status == ExplodeStatus::kWriteError ? kWritingDiskError : kReadingDiskError);
  }
  // Explode may stop at its end code before the packed size is used up. Skip drains what remains
  // so the next header is read at the right place.
  return Skip();
}

bool ArchiveReader::Skip() {
  if (failed_ || stopped_) return false;
  // ReadPacked lowers member_left_ on each call, so this loop ends once the member's counted bytes
  // are consumed. A 0 count means the data ran out with no further part.
  std::array<uint8_t, 16384> scratch{};
  while (member_left_ != 0) {
    const std::optional<size_t> count = ReadPacked(scratch);
    if (failed_ || stopped_) return false;
    if (!count || *count == 0) return Fail(kReadingDiskError);
  }
  return true;
}

// The result is short only when the part ends. It is nullopt only on a read error, and the min
// keeps a callback that reports too much from pushing done past the buffer.
std::optional<size_t> ArchiveReader::ReadWhole(std::span<uint8_t> buffer) {
  size_t done = 0;
  while (done < buffer.size()) {
    const std::optional<size_t> count = part_.read(buffer.subspan(done));
    if (!count) return std::nullopt;
    if (*count == 0) break;
    done += std::min(*count, buffer.size() - done);
  }
  return done;
}

// Hands out at most the member's remaining packed bytes, crossing into the next part where the
// member runs on. Returns 0 when the data ends early, so explode reports a cut stream.
std::optional<size_t> ArchiveReader::ReadPacked(std::span<uint8_t> buffer) {
  if (failed_ || stopped_) return std::nullopt;
  if (member_left_ == 0) return 0;
  // For example, a 16384-byte buffer with 1000 bytes left asks the part for only 1000, so the next
  // member's header is never handed out as packed data.
  buffer = buffer.first(static_cast<size_t>(std::min<uint64_t>(buffer.size(), member_left_)));
  for (;;) {
    const std::optional<size_t> count = part_.read(buffer);
    if (!count) return std::nullopt;
    if (*count != 0) {
      const size_t taken = std::min(*count, buffer.size());
      member_left_ -= taken;
      return taken;
    }
    if (header_.next_part.empty()) return 0;
    if (!MoveToNextPart()) return std::nullopt;
  }
}

bool ArchiveReader::MoveToNextPart() {
  // The name is copied because header_ is overwritten by the new part's header below.
  const std::string name = header_.next_part;
  if (!IsPlainPartName(name)) return Fail(InvalidCompressedFileMessage(name));
  last_part_name_ = name;
  std::optional<OpenedPart> next = next_part_ ? next_part_(name) : std::nullopt;
  if (!next) {
    // A stop carries no message, so failed() is true while error() stays empty.
    stopped_ = true;
    return false;
  }
  part_ = std::move(*next);
  std::array<uint8_t, kPartHeaderSize> bytes{};
  const std::optional<size_t> count = ReadWhole(bytes);
  if (!count) return Fail(ReadingFileErrorMessage(part_.shown_path));
  const std::optional<PartHeader> header = ParsePartHeader(std::span(bytes).first(*count));
  if (!header || !header->is_continuation()) return Fail(InvalidCompressedFileMessage(part_.shown_path));
  header_ = *header;
  return true;
}

// Always false, so callers can write return Fail(...).
bool ArchiveReader::Fail(std::string message) {
  failed_ = true;
  error_ = std::move(message);
  return false;
}

std::optional<OpenedPart> OpenHostPart(const fs::path& file, std::string shown_path) {
  // The shared_ptr lets each copy of the read callback keep the stream open. It is closed when the
  // last copy goes.
  std::shared_ptr<std::FILE> stream(std::fopen(file.c_str(), "rb"), [](std::FILE* f) {
    if (f != nullptr) std::fclose(f);
  });
  if (!stream) return std::nullopt;
  OpenedPart part;
  part.shown_path = std::move(shown_path);
  part.read = [stream](std::span<uint8_t> buffer) -> std::optional<size_t> {
    const size_t count = std::fread(buffer.data(), 1, buffer.size(), stream.get());
    // A 0 count without ferror is the normal end of the part.
    if (count == 0 && std::ferror(stream.get())) return std::nullopt;
    return count;
  };
  return part;
}

// Directory errors go to ec, so an unreadable folder gives nullopt instead of throwing.
std::optional<fs::path> FindFileNoCase(const fs::path& folder, std::string_view name) {
  std::error_code ec;
  if (fs::is_regular_file(folder / std::string(name), ec)) return folder / std::string(name);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_regular_file(ec) && EqualNoCase(entry.path().filename().string(), name)) {
      return entry.path();
    }
  }
  return std::nullopt;
}

std::optional<fs::path> MemberHostPath(const fs::path& destination, std::string_view member_path) {
  if (!IsSafeMemberPath(member_path)) return std::nullopt;
  fs::path path = destination;
  size_t start = 0;
  // Using <= lets the last component, which has no separator after it, be appended too. For
  // example, "DATA\X.DAT" gives destination/DATA/X.DAT.
  while (start <= member_path.size()) {
    size_t end = start;
    while (end < member_path.size() && !IsSeparator(member_path[end])) ++end;
    path /= std::string(member_path.substr(start, end - start));
    start = end + 1;
  }
  return path;
}

// The DOS date holds the years since 1980 in bits 15 to 9, the month in 8 to 5 and the day in 4 to
// 0. The time holds hours, minutes and seconds divided by two. For example, a year field of 21
// gives tm_year 101, which is 2001.
std::time_t DosDateTimeToTime(uint16_t dos_date, uint16_t dos_time) {
  std::tm local{};
  local.tm_year = 80 + (dos_date >> 9);
  local.tm_mon = ((dos_date >> 5) & 15) - 1;
  local.tm_mday = dos_date & 31;
  local.tm_hour = dos_time >> 11;
  local.tm_min = (dos_time >> 5) & 63;
  local.tm_sec = (dos_time & 31) * 2;
  // -1 leaves it to mktime to decide whether daylight saving time applies.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

bool ExtractMemberToFile(ArchiveReader& reader, const MemberHeader& member, const fs::path& host_path,
                         std::string_view shown_path, const ProgressCallback& progress,
                         std::string& error) {
  // The temporary file sits in the same folder with a leading dot. The rename then replaces the
  // file in one step, and a partly written file never takes the real name.
  const fs::path temporary = host_path.parent_path() / ("." + host_path.filename().string() + ".unpacking");
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  if (out == nullptr) {
    error = CannotCreateFileMessage(shown_path);
    return false;
  }
  const bool unpacked = reader.Extract([&](std::span<const uint8_t> bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) return false;
    if (progress) progress(bytes.size());
    return true;
  });
  const bool closed = std::fclose(out) == 0;
  std::error_code ec;
  if (!unpacked || !closed) {
    // When the write callback fails, explode reports a write error and the reader fails with
    // "Writing disk error.". After a stop, the reader's error is empty.
    error = unpacked ? kWritingDiskError : reader.error();
    fs::remove(temporary, ec);
    return false;
  }
  fs::rename(temporary, host_path, ec);
  if (ec) {
    error = kWritingDiskError;
    fs::remove(temporary, ec);
    return false;
  }
  const std::time_t when = DosDateTimeToTime(member.dos_date, member.dos_time);
  if (when != static_cast<std::time_t>(-1)) {
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    // Both the access time and the modification time take the member's time. A failure here does
    // not fail the extraction.
    utimensat(AT_FDCWD, host_path.c_str(), times, 0);
  }
  return true;
}

}  // namespace setup
