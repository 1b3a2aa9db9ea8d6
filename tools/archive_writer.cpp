// Writes installer archives, the counterpart of setup's archive reader.
#include "tools/archive_writer.h"

#include <algorithm>
#include <stdexcept>

#include "common/byte_writer.h"
#include "setup/archive.h"

namespace rktool {
namespace {

// Writes the text and zero bytes up to field_size. The text must be no longer than field_size or
// the subtraction wraps; CheckInputs and WriteArchive's name check keep paths and part names
// strictly shorter.
void PutFixedText(common::ByteWriter& out, const std::string& text, size_t field_size) {
  out.Text(text);
  out.Zeros(field_size - text.size());
}

// Fields in order: the next part's name (empty for the last part), the archive mark, the member
// count of the whole archive and the first or continuation mark, zero-padded to kPartHeaderSize.
std::vector<uint8_t> PartHeader(const std::string& next_part, size_t member_count, bool first) {
  common::ByteWriter out;
  PutFixedText(out, next_part, setup::kPartNameField);
  out.U16LE(setup::kArchiveMark);
  out.U16LE(static_cast<uint16_t>(member_count));
  out.U16LE(first ? setup::kFirstPartMark : setup::kContinuationPartMark);
  out.Zeros(setup::kPartHeaderSize - out.size());
  return out.bytes();
}

// The path, then the packed size, date and time each as 32-bit fields, zero-padded to
// kMemberHeaderSize.
std::vector<uint8_t> MemberHeader(const ArchiveMemberInput& member) {
  common::ByteWriter out;
  PutFixedText(out, member.path, setup::kMemberPathField);
  out.U32LE(static_cast<uint32_t>(member.packed.size()));
  out.U32LE(member.dos_date);
  out.U32LE(member.dos_time);
  out.Zeros(setup::kMemberHeaderSize - out.size());
  return out.bytes();
}

void CheckInputs(std::span<const ArchiveMemberInput> members, uint64_t part_size) {
  if (members.size() > 32767) throw std::invalid_argument("an archive holds at most 32767 members");
  // This minimum lets a fresh part hold a whole member header and at least one data byte, so
  // AddHeader always finds room in a new part and AddData's loop always makes progress.
  if (part_size != 0 && part_size < setup::kPartHeaderSize + setup::kMemberHeaderSize + 1) {
    throw std::invalid_argument("the part size must be at least 227 bytes");
  }
  for (const ArchiveMemberInput& member : members) {
    // A path must leave at least one zero byte in its field, and a NUL inside it could not be told
    // apart from the padding.
    if (member.path.size() >= setup::kMemberPathField || member.path.find('\0') != std::string::npos) {
      throw std::invalid_argument("member path too long for the archive: " + member.path);
    }
    // The packed size is written as 32 bits.
    if (member.packed.size() > UINT32_MAX) throw std::invalid_argument("member too large: " + member.path);
  }
}

// Collects the parts' bodies; the headers are put in front once the number of parts is known.
class PartLayout {
 public:
  // Starts with one empty body, so even an empty member list yields one part.
  explicit PartLayout(uint64_t part_size) : part_size_(part_size) { parts_.emplace_back(); }

  // A member header is never split: if it does not fit in the rest of the current part, a new part
  // starts and the rest is left unused.
  void AddHeader(const std::vector<uint8_t>& header) {
    if (Space() < header.size()) parts_.emplace_back();
    Append(header);
  }
  // Data is split across parts. With 200 body bytes per part and a 168-byte header already in the
  // current one, 100 data bytes go 32 here and 68 into a new part.
  void AddData(std::span<const uint8_t> data) {
    while (!data.empty()) {
      if (Space() == 0) parts_.emplace_back();
      const size_t count = static_cast<size_t>(std::min<uint64_t>(Space(), data.size()));
      Append(data.first(count));
      data = data.subspan(count);
    }
  }
  std::vector<std::vector<uint8_t>>& bodies() { return parts_; }

 private:
  // Free bytes left in the current part's body. Every append keeps a body within part_size_ minus
  // kPartHeaderSize, so this never wraps; with part_size_ 0 the room is unlimited.
  uint64_t Space() const {
    if (part_size_ == 0) return UINT64_MAX;
    return part_size_ - setup::kPartHeaderSize - parts_.back().size();
  }
  void Append(std::span<const uint8_t> bytes) { parts_.back().insert(parts_.back().end(), bytes.begin(), bytes.end()); }

  uint64_t part_size_;
  std::vector<std::vector<uint8_t>> parts_;
};

}  // namespace

std::vector<ArchivePartOutput> WriteArchive(std::span<const ArchiveMemberInput> members,
                                            uint64_t part_size,
                                            const std::function<std::string(size_t)>& part_name) {
  CheckInputs(members, part_size);
  PartLayout layout(part_size);
  for (const ArchiveMemberInput& member : members) {
    layout.AddHeader(MemberHeader(member));
    layout.AddData(member.packed);
  }
  std::vector<std::vector<uint8_t>>& bodies = layout.bodies();
  std::vector<ArchivePartOutput> parts(bodies.size());
  // All names are fetched and checked first because each part header carries the name of the part
  // after it.
  for (size_t i = 0; i < parts.size(); ++i) {
    parts[i].name = part_name(i);
    if (parts[i].name.empty() || parts[i].name.size() >= setup::kPartNameField) {
      throw std::invalid_argument("part name must have 1 to 13 characters: " + parts[i].name);
    }
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string next = i + 1 < parts.size() ? parts[i + 1].name : std::string();
    // Every part repeats the archive's total member count; only part 0 gets the first-part mark.
    parts[i].bytes = PartHeader(next, members.size(), i == 0);
    parts[i].bytes.insert(parts[i].bytes.end(), bodies[i].begin(), bodies[i].end());
  }
  return parts;
}

// content counts every member header and packed byte, and share is its ceiling division by parts.
// The kMemberHeaderSize - 1 extra bytes cover the most a part can leave unused when the next
// header does not fit. E.g. content 1000 over 3 parts gives share 334. The result is never below
// CheckInputs' minimum; parts of 0 or 1 give 0.
uint64_t EvenPartSize(std::span<const ArchiveMemberInput> members, size_t parts) {
  if (parts <= 1) return 0;
  uint64_t content = 0;
  for (const ArchiveMemberInput& member : members) content += setup::kMemberHeaderSize + member.packed.size();
  const uint64_t share = (content + parts - 1) / parts;
  return std::max<uint64_t>(setup::kPartHeaderSize + share + setup::kMemberHeaderSize - 1,
                            setup::kPartHeaderSize + setup::kMemberHeaderSize + 1);
}

// Packs the date as (year - 1980) << 9 | month << 5 | day and the time as hour << 11 | minute << 5
// | second / 2: 1 January 2001, 12:00:00 gives 0x2A21 and 0x6000. Clamping the year to 2107 keeps
// year - 1980 within seven bits.
void TimeToDosDateTime(std::time_t when, uint16_t& dos_date, uint16_t& dos_time) {
  std::tm local{};
  localtime_r(&when, &local);
  const int year = std::clamp(local.tm_year + 1900, 1980, 2107);
  dos_date = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  dos_time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  // Before 1980 the date becomes 1 January 1980, while the time of day is kept.
  if (local.tm_year + 1900 < 1980) dos_date = (0 << 9) | (1 << 5) | 1;
}

}  // namespace rktool
