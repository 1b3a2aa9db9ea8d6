// The item loop of the install run: disk prompts, copying FILE items with their overwrite rules,
// and archives unpacked by the external extractors into a staging folder.
#include <stdlib.h>

#include <array>
#include <cstdlib>
#include <system_error>

#include "setup/install_run.h"
#include "setup/pending_file.h"
#include "setup/programs.h"
#include "setup/version_info.h"
#include "setup/win_files.h"

namespace setup {

namespace fs = std::filesystem;

namespace {

// Each read in WriteFile, and in writing a stored archive out for an extractor, moves at most this
// many bytes.
constexpr size_t kCopyBlock = 32768;
// WriteFile reports progress once more than this many bytes have built up. With 32768-byte blocks
// that happens after the second block (65536 > 50000).
constexpr uint64_t kProgressBytes = 50000;

// The volume label of a folder offered as a disk: the label of a mapped drive at that folder,
// else the folder's own name, as removable media are mounted under their labels.
std::string LabelOf(const common::WinRoot& root, const fs::path& folder) {
  // fs::equivalent with an error code gives false when either path cannot be examined, so a
  // mapping whose host folder is gone is passed over, not thrown on.
  for (const common::DriveMapping& drive : root.drives()) {
    std::error_code ec;
    if (fs::equivalent(drive.host, folder, ec)) return drive.volume_label;
  }
  return folder.filename().string();
}

}  // namespace

// Disk items are never copied. A file with no groups is always copied; otherwise any one chosen
// group is enough. Group numbers index the 100 entries of world_.chosen directly, so they must lie
// in 0 to 99.
bool InstallRun::WillCopy(const PlanItem& item) const {
  if (item.is_disk) return false;
  if (item.file.groups.empty()) return true;
  for (int group : item.file.groups) {
    if (world_.chosen[static_cast<size_t>(group)]) return true;
  }
  return false;
}

// position_ is a member so that DiskRequest can move it while this loop runs.
InstallRun::Result InstallRun::ItemLoop() {
  const size_t count = plan_.items.size();
  for (position_ = 0; position_ < count; ++position_) {
    const PlanItem& item = plan_.items[position_];
    int pop = item.is_disk ? item.disk.pop_id : item.file.pop_id;
    // shown_pop_ remembers the last message shown, so a run of items with the same pop number
    // shows it only once.
    if (pop >= 0 && pop != shown_pop_) {
      for (const PopMessage& message : plan_.pop_messages) {
        if (message.number != pop) continue;
        ui_.ShowPopMessage(message);
        shown_pop_ = pop;
        break;
      }
    }
    if (!progress_shown_) {
      ui_.ShowProgress(0, std::string(), std::string());
      progress_shown_ = true;
    }
    // A disk item prompts only when the next item to be copied comes before the next disk item.
    // For example, with [disk, file not chosen, file chosen] the scan stops at the third item and
    // prompts. Setting position_ to next - 1 lets the loop's ++ land on that item, or on the next
    // disk.
    if (item.is_disk) {
      current_disk_ = static_cast<int>(position_);
      size_t next = position_ + 1;
      while (next < count && !plan_.items[next].is_disk && !WillCopy(plan_.items[next])) ++next;
      if (next < count && !plan_.items[next].is_disk && DiskPrompt(position_) == Result::Stop) return Result::Stop;
      position_ = next - 1;
      continue;
    }
    if (!WillCopy(item)) continue;
    if (CopyItem(item.file) == Result::Stop) return Result::Stop;
    // Progress and cancellation are handled once per copied item, after all of its matches.
    progress_->ItemStep();
    ui_.ShowProgress(progress_->percent(), plan_.Prompt(PromptId::CopyFile), copying_line_);
    if (ui_.CancelRequested()) return Result::Stop;
  }
  return Result::Go;
}

// Asks again until a usable folder is given. Cancelling the dialog asks for confirmation and asks
// again if the user does not quit. A folder that cannot be resolved or is not a directory is
// refused, and so is one whose label differs from the disk's label, compared without case, when
// the disk has one.
InstallRun::Result InstallRun::DiskPrompt(size_t disk_index) {
  sources_.DisableStore();
  const DiskItem& disk = plan_.items[disk_index].disk;
  for (;;) {
    auto folder = ui_.AskDisk(plan_.Prompt(PromptId::InsertDisk) + " " + disk.name);
    if (!folder) {
      if (ConfirmQuit()) return Result::Stop;
      continue;
    }
    std::error_code ec;
    fs::path host = fs::canonical(*folder, ec);
    if (ec || !fs::is_directory(host, ec)) continue;
    std::string label = LabelOf(root_, host);
    if (!disk.volume_label.empty() && !EqualNoCase(label, disk.volume_label)) continue;
    if (source_drive_ == 'C') {
      // Drive C is the machine itself; a source there cannot be swapped for another disk.
      ui_.Report("the source lies on drive C:, which is not changed for another disk");
      return Result::Go;
    }
    // Maps the source drive letter onto the chosen folder, so later source paths on that drive
    // resolve inside it.
    root_.MapDrive({source_drive_, host, common::DriveType::Removable, label});
    return Result::Go;
  }
}

// Searches forward for a disk item, starting at the current disk, just past it when move_past is
// set, or at item 0 when no disk has been seen yet. For example, with current_disk_ 3 and
// move_past set, the search starts at item 4. With keep_position set, ItemLoop goes on from the
// current file, not from the disk.
InstallRun::Result InstallRun::DiskRequest(bool move_past, bool keep_position) {
  size_t start = current_disk_ < 0 ? 0 : static_cast<size_t>(current_disk_) + (move_past ? 1 : 0);
  size_t disk = start;
  while (disk < plan_.items.size() && !plan_.items[disk].is_disk) ++disk;
  if (disk >= plan_.items.size()) return Result::Stop;
  current_disk_ = static_cast<int>(disk);
  if (!keep_position) position_ = disk;
  return DiskPrompt(disk);
}

InstallRun::Result InstallRun::CopyItem(const FileItem& item) {
  std::string name = FullReplace(vars_, item.name);
  auto [path_part, file_part] = SplitLast(name);
  // A file named like skip_name_, compared without case, is passed over but still counts as done.
  if (!skip_name_.empty() && EqualNoCase(file_part, skip_name_)) return Result::Go;
  std::string destination = destination_;
  // A rooted or drive path in the name replaces the destination. A relative one goes under
  // destination_, and no path keeps destination_.
  if (IsRooted(path_part) || HasDrive(path_part)) {
    destination = StripTrailingSlash(path_part);
  } else if (!path_part.empty()) {
    destination = JoinWin(destination_, StripTrailingSlash(path_part));
  }
  if (destination != destination_) {
    // Folders are created only when the target differs from the destination, and only the ones
    // actually made are logged.
    auto created = CreateDirectories(root_, destination);
    if (!created) {
      Warn(plan_.Prompt(PromptId::BadDir), "setup");
      return Result::Stop;
    }
    if (!created->empty()) log_->Write(DirectoryRecord(*created));
  }
  std::string source = FullReplace(vars_, item.source);
  // For example, a Rooted source "\DISK1" with source drive 'A' gives "A:\DISK1". Any other kind
  // reads straight from source_dir_.
  std::string folder = item.source_kind == SourceKind::DriveOrVariable ? source
                       : item.source_kind == SourceKind::Rooted        ? std::string(1, source_drive_) + ":" + source
                       : item.source_kind == SourceKind::Relative      ? source_dir_ + "\\" + source
                                                                       : source_dir_;
  std::string source_path = folder + "\\" + file_part;
  std::vector<std::pair<std::string, SourceFile>> matches;
  for (;;) {
    if (!HasWildcard(file_part)) {
      // A wildcard-free name is tried in the attached store first. A file found there is used only
      // when it really came from the store.
      if (auto stored = sources_.Open(source_path); stored && stored->from_store) matches.emplace_back(file_part, *stored);
    }
    if (matches.empty()) {
      if (auto host = HostPath(root_, folder)) {
        for (const std::string& match : MatchEntries(*host, file_part, false)) {
          if (auto file = SourceFiles::OnDisk(*host / match)) matches.emplace_back(match, *file);
        }
      }
    }
    if (!matches.empty()) break;
    // With no disk item seen yet, nothing can be asked for, so a missing file ends the run.
    // Otherwise the current disk is asked for again and the search is repeated until files turn up
    // or the user stops.
    if (current_disk_ < 0) {
      Warn(plan_.Prompt(PromptId::FileNotFound) + " " + source_path + ". ");
      return Result::Stop;
    }
    if (DiskRequest(false, true) == Result::Stop) return Result::Stop;
  }
  // A continuing archive is held back and copied after every other match. emplace replaces the one
  // held, so the last such match is the one used.
  std::optional<std::pair<std::string, SourceFile>> continuing;
  for (const auto& [match, file] : matches) {
    Result result = Result::Go;
    // Non-plain kinds are unpacked by the external extractors, not by UnpackArchive.
    if (item.kind != FileKind::Plain) {
      result = ExternalExtract(item, file, destination);
    } else if (IsContinuingArchive(file)) {
      continuing.emplace(match, file);
      continue;
    } else {
      result = CopyMatch(item, file, destination, match);
    }
    if (result == Result::Stop) return Result::Stop;
    progress_->PartStep();
    if (ui_.CancelRequested()) return Result::Stop;
  }
  // The held-back archive gets no PartStep and no cancel check of its own.
  if (continuing) return CopyMatch(item, continuing->second, destination, continuing->first);
  return Result::Go;
}

// UnpackArchive sets was_archive when it handled the source as an archive; only then is its result
// returned in place of a plain copy to destination\name.
InstallRun::Result InstallRun::CopyMatch(const FileItem& item, const SourceFile& source,
                                         const std::string& destination, const std::string& name) {
  bool was_archive = false;
  Result unpacked = UnpackArchive(item, source, destination, was_archive);
  if (was_archive) return unpacked;
  return CopyPlainFile(item, source, JoinWin(destination, name));
}

InstallRun::Result InstallRun::CopyPlainFile(const FileItem& item, const SourceFile& source,
                                             const std::string& target) {
  // A target that cannot be mapped to a host path inside the root stops the run.
  auto host = HostPath(root_, target);
  if (!host) {
    Warn("Cannot create file " + target, "setup");
    return Result::Stop;
  }
  if (KeepExisting(item.overwrite, *host, target, source, false)) {
    // A kept file still counts its size as done, so the progress figure still advances.
    BytesDone(source.size);
    return Result::Go;
  }
  return WriteFile(source, target, *host, item.attributes);
}

// Returns true when the existing target should stay. symlink_status makes even a dangling link
// count as existing.
bool InstallRun::KeepExisting(OverwriteRule rule, const fs::path& target_host, const std::string& target,
                              const SourceFile& source, bool by_date_only) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(target_host, ec))) return false;
  switch (rule) {
    case OverwriteRule::Yes:
      return false;
    case OverwriteRule::No:
      return true;
    case OverwriteRule::Ask:
      // Any answer but Yes keeps the file.
      return ui_.Ask(Question::Overwrite, plan_.Prompt(PromptId::FileExist) + " " + target + "?") != Reply::Yes;
    case OverwriteRule::New:
      break;
  }
  std::string extension = Upper(target_host.extension().string());
  // For these library types the file version strings are compared as text without case: an older
  // source keeps the target, and a newer one replaces it. Equal or unreadable versions fall
  // through to the date check.
  if (!by_date_only && (extension == ".DLL" || extension == ".VBX" || extension == ".OCX")) {
    auto theirs = FileVersionOf(source);
    auto ours = FileVersionOf(*SourceFiles::OnDisk(target_host));
    if (theirs && ours) {
      int order = CompareNoCase(*theirs, *ours);
      if (order != 0) return order < 0;
    }
  }
  auto existing = FileDosTime(target_host);
  // With no time on either side the file is kept. Otherwise it is replaced only when strictly
  // older: equal times keep it.
  if (!existing || !source.time) return true;
  return !(*existing < *source.time);
}

void InstallRun::ShowCopying(const std::string& path) {
  // copying_line_ is kept so that BytesDone and ItemLoop repeat the same line on later updates.
  copying_line_ = Upper(path);
  ui_.ShowProgress(progress_->percent(), plan_.Prompt(PromptId::CopyFile), copying_line_);
}

void InstallRun::BytesDone(uint64_t count) {
  progress_->Bytes(count);
  ui_.ShowProgress(progress_->percent(), plan_.Prompt(PromptId::CopyFile), copying_line_);
}

// The bytes go through a PendingFile, and the target counts as written only after Commit succeeds.
// Time, attributes and the FILE record come after that.
InstallRun::Result InstallRun::WriteFile(const SourceFile& source, const std::string& target,
                                         const fs::path& target_host, uint32_t attributes) {
  ShowCopying(target);
  SourceReader reader(source);
  if (!reader.ok()) {
    Warn("Reading disk error.", "setup");
    return Result::Stop;
  }
  PendingFile out(target_host);
  if (!out.ok()) {
    Warn("Cannot create file " + target, "setup");
    return Result::Stop;
  }
  std::array<uint8_t, kCopyBlock> buffer{};
  uint64_t since_step = 0;
  for (;;) {
    auto count = reader.Read(buffer);
    // nullopt is a read failure; 0 is the end of the source.
    if (!count) {
      Warn("Reading disk error.", "setup");
      return Result::Stop;
    }
    if (*count == 0) break;
    if (!out.Write(std::span<const uint8_t>(buffer.data(), *count))) {
      Warn("Writing disk error.", "setup");
      return Result::Stop;
    }
    since_step += *count;
    if (since_step > kProgressBytes) {
      BytesDone(since_step);
      since_step = 0;
    }
  }
  // Reports the rest below the threshold, even when it is zero.
  BytesDone(since_step);
  if (!out.Commit()) {
    Warn("Writing disk error.", "setup");
    return Result::Stop;
  }
  if (source.time) SetFileDosTime(target_host, *source.time);
  ApplyAttributes(target_host, attributes);
  log_->Write(LogRecord("FILE", {target}));
  return Result::Go;
}

InstallRun::Result InstallRun::ExternalExtract(const FileItem& item, const SourceFile& source,
                                               const std::string& destination) {
  // A self-extracting archive is only reported, and it counts as success.
  if (item.kind == FileKind::SelfExtract) {
    ui_.Report("SELF-EXTRACT: a Windows program is not run: " + source.host.filename().string());
    return Result::Go;
  }
  const char* extractor = plan_.compression == Compression::Lha ? "lhasa" : "unzip";
  auto program = FindSystemProgram(extractor);
  auto destination_host = HostPath(root_, destination);
  if (!program || !destination_host) {
    ui_.Report(std::string("the archive extractor ") + extractor + " is not installed");
    Warn("Reading file error: " + source.host.filename().string(), "setup");
    return Result::Stop;
  }
  // mkdtemp replaces the XXXXXX in place, so the pattern string must be writable. The staging
  // folder sits inside the destination.
  std::string pattern = (*destination_host / ".~setup-stage-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    Warn("Cannot create file " + destination, "setup");
    return Result::Stop;
  }
  fs::path staging = pattern;
  fs::path archive = source.host;
  // A stored source has no host file, so its bytes are written to staging\.archive for the
  // extractor to open.
  if (source.from_store) {
    // The extractor needs a file of its own: the stored bytes are written out first.
    archive = staging / ".archive";
    PendingFile copy(archive);
    SourceReader reader(source);
    std::array<uint8_t, kCopyBlock> buffer{};
    std::optional<size_t> n;
    while ((n = reader.Read(buffer)) && *n > 0) copy.Write(std::span<const uint8_t>(buffer.data(), *n));
    copy.Commit();
  }
  fs::path output = staging / "out";
  std::error_code ec;
  fs::create_directory(output, ec);
  std::vector<std::string> arguments =
      plan_.compression == Compression::Lha
          ? std::vector<std::string>{"xq2fw=" + output.string(), archive.string()}
          : std::vector<std::string>{"-qq", "-o", archive.string(), "-d", output.string()};
  // The program's outcome is not examined; whatever it left in the output folder is what gets
  // installed.
  RunHostProgram(*program, arguments, staging);
  Result moved = MoveStagedFiles(item, output, destination);
  // The staging folder is removed whatever the result, taking the extractor's files with it.
  fs::remove_all(staging, ec);
  return moved;
}

InstallRun::Result InstallRun::MoveStagedFiles(const FileItem& item, const fs::path& staging,
                                               const std::string& destination) {
  std::error_code ec;
  std::vector<fs::path> files;
  // Files are collected before any is written, so writes cannot disturb the walk. An iterator
  // error ends the walk with the files found so far, and symlink_status keeps links out.
  for (auto it = fs::recursive_directory_iterator(staging, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    auto status = it->symlink_status(ec);
    if (fs::is_regular_file(status)) files.push_back(it->path());
  }
  for (const fs::path& staged : files) {
    std::string relative;
    // Rebuilds the relative path with backslashes, for example "sub/a.txt" becomes "sub\a.txt"
    // under the destination.
    for (const fs::path& part : staged.lexically_relative(staging)) relative = JoinWin(relative, part.string());
    std::string target = JoinWin(destination, relative);
    auto [folder, name] = SplitLast(target);
    auto created = CreateDirectories(root_, folder);
    auto host = HostPath(root_, target);
    if (!created || !host) {
      Warn("Invalid compressed file " + relative, "setup");
      return Result::Stop;
    }
    if (!created->empty()) log_->Write(DirectoryRecord(*created));
    auto source = SourceFiles::OnDisk(staged);
    if (!source) continue;
    if (KeepExisting(item.overwrite, *host, target, *source, false)) continue;
    // Each staged file is copied through WriteFile, so it gets the same overwrite rule, progress
    // and FILE record as a plain copy.
    if (WriteFile(*source, target, *host, item.attributes) == Result::Stop) return Result::Stop;
  }
  return Result::Go;
}

}  // namespace setup
