// Installing the members of an installer archive: a first part and the continuation parts it
// names, each a 58-byte part header followed by members (a 168-byte member header and its packed
// data, which may run on into the next part). Members are unpacked with explode into a temporary
// file that takes the member's name only when the whole member came out intact.
#include <array>
#include <system_error>

#include "common/byte_reader.h"
#include "setup/explode.h"
#include "setup/install_run.h"
#include "setup/pending_file.h"
#include "setup/win_files.h"

namespace setup {

namespace fs = std::filesystem;

namespace {

constexpr size_t kPartHeaderSize = 58;
constexpr size_t kMemberHeaderSize = 168;
constexpr uint16_t kArchiveMark = 116;
constexpr uint16_t kFirstPart = 116;
constexpr uint16_t kContinuationPart = 117;

struct PartHeader {
  std::string next_part;
  int16_t members = 0;
  uint16_t kind = 0;
};

struct MemberHeader {
  std::string path;
  uint32_t packed_size = 0;
  DosTime time;
};

// Fills the buffer whole unless the part ends first; the count read, nullopt on a read error.
std::optional<size_t> ReadFully(SourceReader& reader, std::span<uint8_t> buffer) {
  size_t done = 0;
  while (done < buffer.size()) {
    auto n = reader.Read(buffer.subspan(done));
    if (!n) return std::nullopt;
    if (*n == 0) break;
    done += *n;
  }
  return done;
}

std::string FixedText(std::span<const uint8_t> bytes) {
  common::ByteReader reader(bytes);
  return reader.CString();
}

std::optional<PartHeader> ReadPartHeader(const SourceFile& file) {
  SourceReader reader(file);
  std::array<uint8_t, kPartHeaderSize> bytes{};
  auto count = reader.ok() ? ReadFully(reader, bytes) : std::nullopt;
  if (!count || *count < kPartHeaderSize) return std::nullopt;
  common::ByteReader header(bytes);
  PartHeader out;
  out.next_part = FixedText(header.Bytes(14));
  if (header.U16LE() != kArchiveMark) return std::nullopt;
  out.members = header.S16LE();
  out.kind = header.U16LE();
  return out;
}

MemberHeader ParseMemberHeader(std::span<const uint8_t> bytes) {
  common::ByteReader header(bytes);
  MemberHeader out;
  out.path = FixedText(header.Bytes(136));
  out.packed_size = header.U32LE();
  out.time.date = static_cast<uint16_t>(header.U32LE());
  out.time.time = static_cast<uint16_t>(header.U32LE());
  return out;
}

// A member path must stay below the destination: no drive, no root, no "..", no empty names.
bool SafeMemberPath(std::string_view path) {
  if (path.empty() || HasDrive(path) || IsRooted(path)) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

bool InstallRun::IsContinuingArchive(const SourceFile& source) const {
  auto header = ReadPartHeader(source);
  return header && header->kind == kFirstPart && !header->next_part.empty();
}

// Reads the parts of one archive in turn; asks for the next disk when a part runs out.
class ArchiveParts {
 public:
  ArchiveParts(const SourceFile& first, PartHeader header) : header_(std::move(header)) { Open(first); }

  const PartHeader& header() const { return header_; }
  SourceReader& reader() { return *reader_; }
  void Open(const SourceFile& part) {
    reader_.emplace(part);
    part_ = part;
    std::array<uint8_t, kPartHeaderSize> skip{};
    if (reader_->ok()) ReadFully(*reader_, skip);
  }
  void set_header(PartHeader header) { header_ = std::move(header); }

 private:
  PartHeader header_;
  SourceFile part_;
  std::optional<SourceReader> reader_;
};

InstallRun::Result InstallRun::UnpackArchive(const FileItem& item, const SourceFile& first,
                                             const std::string& destination, bool& was_archive) {
  auto header = ReadPartHeader(first);
  was_archive = header && header->kind == kFirstPart;
  if (!was_archive) return Result::Go;
  std::string first_folder = root_.ToWindowsPath(first.host.parent_path()).value_or(source_dir_);
  std::string archive_name = JoinWin(first_folder, first.host.filename().string());
  ArchiveParts parts(first, *header);
  auto fail = [&](const std::string& text) {
    Warn(text, "setup");
    return Result::Stop;
  };
  // The next part: the disk that holds it is asked for first, then its header must say it
  // continues an archive.
  auto next_part = [&]() -> bool {
    std::string name = parts.header().next_part;
    skip_name_ = name;
    if (ui_.CancelRequested()) return false;
    bool move_past = true;
    for (;;) {
      if (DiskRequest(move_past, false) == Result::Stop) return false;
      move_past = false;
      auto part = sources_.Open(JoinWin(first_folder, name));
      if (!part) continue;
      auto part_header = ReadPartHeader(*part);
      if (!part_header || part_header->kind != kContinuationPart) {
        Warn("Invalid compressed file " + JoinWin(first_folder, name), "setup");
        return false;
      }
      parts.set_header(*part_header);
      parts.Open(*part);
      return true;
    }
  };
  // Hands out packed bytes, crossing into the next part where a member runs on.
  auto read_packed = [&](std::span<uint8_t> buffer, uint64_t& remaining) -> std::optional<size_t> {
    if (remaining == 0) return 0;
    buffer = buffer.first(static_cast<size_t>(std::min<uint64_t>(buffer.size(), remaining)));
    for (;;) {
      auto n = parts.reader().Read(buffer);
      if (!n) return std::nullopt;
      if (*n > 0) {
        remaining -= *n;
        return n;
      }
      if (parts.header().next_part.empty() || !next_part()) return std::nullopt;
    }
  };
  int handled = 0;
  const int members = header->members;
  while (handled < members) {
    std::array<uint8_t, kMemberHeaderSize> bytes{};
    auto count = ReadFully(parts.reader(), bytes);
    if (!count) return fail("Reading disk error.");
    if (*count < kMemberHeaderSize) {
      if (*count == 0 && !parts.header().next_part.empty()) {
        if (!next_part()) return Result::Stop;
        continue;
      }
      return fail("Reading file error: " + archive_name);
    }
    MemberHeader member = ParseMemberHeader(bytes);
    if (!SafeMemberPath(member.path)) return fail("Invalid compressed file " + member.path);
    std::string target = JoinWin(destination, member.path);
    auto [folder, name] = SplitLast(target);
    auto created = CreateDirectories(root_, folder);
    auto host = HostPath(root_, target);
    if (!created || !host) return fail("Invalid compressed file " + member.path);
    if (!created->empty()) log_->Write(DirectoryRecord(*created));
    uint64_t remaining = member.packed_size;
    SourceFile as_source;
    as_source.time = member.time;
    if (KeepExisting(item.overwrite, *host, target, as_source, true)) {
      std::error_code ec;
      BytesDone(fs::file_size(*host, ec));
      std::array<uint8_t, 32768> skip{};
      while (remaining > 0) {
        auto n = read_packed(skip, remaining);
        if (!n || *n == 0) return fail("Reading disk error.");
      }
      ++handled;
      continue;
    }
    PendingFile out(*host);
    if (!out.ok()) return fail("Cannot create file " + target);
    ShowCopying(target);
    if (member.packed_size != 0) {
      bool write_failed = false;
      ExplodeResult result = Explode(
          [&](std::span<uint8_t> buffer) { return read_packed(buffer, remaining); },
          [&](std::span<const uint8_t> unpacked) {
            if (unpacked.empty()) return true;
            if (!out.Write(unpacked)) {
              write_failed = true;
              return false;
            }
            BytesDone(unpacked.size());
            return true;
          });
      if (!result.ok()) return fail(write_failed ? "Writing disk error." : "Reading disk error.");
      // Bytes after the end code belong to this member still; the next header follows them.
      std::array<uint8_t, 4096> rest{};
      while (remaining > 0) {
        auto n = read_packed(rest, remaining);
        if (!n || *n == 0) return fail("Reading disk error.");
      }
    }
    if (!out.Commit()) return fail("Writing disk error.");
    SetFileDosTime(*host, member.time);
    ApplyAttributes(*host, item.attributes);
    log_->Write(LogRecord("FILE", {target}));
    ++handled;
  }
  return Result::Go;
}

}  // namespace setup
