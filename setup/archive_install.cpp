// Installing the members of an installer archive with the archive library's reader: the run
// supplies the parts (asking for the next disk when a member runs on into another part), the
// overwrite rules, the progress and the log.
#include <array>
#include <memory>
#include <system_error>

#include "setup/archive.h"
#include "setup/install_run.h"
#include "setup/win_files.h"

namespace setup {

namespace fs = std::filesystem;

namespace {

OpenedPart PartOf(const SourceFile& file, std::string shown_path) {
  auto reader = std::make_shared<SourceReader>(file);
  return OpenedPart{[reader](std::span<uint8_t> buffer) { return reader->Read(buffer); }, std::move(shown_path)};
}

}  // namespace

bool InstallRun::IsContinuingArchive(const SourceFile& source) const {
  std::array<uint8_t, kPartHeaderSize> bytes{};
  SourceReader reader(source);
  size_t done = 0;
  while (done < bytes.size()) {
    auto n = reader.Read(std::span<uint8_t>(bytes.data() + done, bytes.size() - done));
    if (!n || *n == 0) return false;
    done += *n;
  }
  auto header = ParsePartHeader(bytes);
  return header && header->is_first() && !header->next_part.empty();
}

InstallRun::Result InstallRun::UnpackArchive(const FileItem& item, const SourceFile& first,
                                             const std::string& destination, bool& was_archive) {
  const std::string first_folder = root_.ToWindowsPath(first.host.parent_path()).value_or(source_dir_);
  const std::string archive_path = JoinWin(first_folder, first.host.filename().string());
  // The next part: the disk that holds it is asked for first, as the part that follows an
  // archive's FILE line usually lies on the next disk.
  NextPartRequest next_part = [&](const std::string& name) -> std::optional<OpenedPart> {
    skip_name_ = name;
    if (ui_.CancelRequested()) return std::nullopt;
    bool move_past = true;
    for (;;) {
      if (DiskRequest(move_past, false) == Result::Stop) return std::nullopt;
      move_past = false;
      std::string path = JoinWin(first_folder, name);
      if (auto part = sources_.Open(path)) return PartOf(*part, path);
    }
  };
  ArchiveReader reader(PartOf(first, archive_path), next_part);
  was_archive = reader.Open();
  if (!was_archive) {
    if (reader.error().empty()) return Result::Go;
    Warn(reader.error(), "setup");
    return Result::Stop;
  }
  while (auto member = reader.NextMember()) {
    std::string target = JoinWin(destination, member->path);
    auto [folder, name] = SplitLast(target);
    auto created = CreateDirectories(root_, folder);
    auto host = HostPath(root_, target);
    if (!created || !host) {
      Warn(InvalidCompressedFileMessage(member->path), "setup");
      return Result::Stop;
    }
    if (!created->empty()) log_->Write(DirectoryRecord(*created));
    SourceFile as_source;
    as_source.time = DosTime{member->dos_date, member->dos_time};
    if (KeepExisting(item.overwrite, *host, target, as_source, true)) {
      std::error_code ec;
      BytesDone(fs::file_size(*host, ec));
      if (!reader.Skip()) break;
      continue;
    }
    ShowCopying(target);
    std::string error;
    if (!ExtractMemberToFile(reader, *member, *host, target, [this](size_t n) { BytesDone(n); }, error)) {
      if (!error.empty()) Warn(error, "setup");
      return Result::Stop;
    }
    ApplyAttributes(*host, item.attributes);
    log_->Write(LogRecord("FILE", {target}));
  }
  if (reader.failed()) {
    if (!reader.error().empty()) Warn(reader.error(), "setup");
    return Result::Stop;
  }
  return Result::Go;
}

}  // namespace setup
