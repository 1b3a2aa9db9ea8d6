// rktool arc: creates, lists and extracts setup's installer archives (members packed with our
// implode encoder, split across parts of a given size).
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "setup/archive.h"
#include "tools/archive_writer.h"
#include "tools/commands.h"
#include "tools/implode.h"

namespace rktool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kArcUsage =
    "usage: rktool arc create [OPTIONS] ARCHIVE PATH...\n"
    "       rktool arc list ARCHIVE\n"
    "       rktool arc extract ARCHIVE FOLDER\n"
    "Setup's installer archives: members packed in the implode format, in one part or split\n"
    "across parts that each name the next.\n"
    "create packs the files and folders PATH... (taken relative to the -C folder; folders are\n"
    "added whole) into ARCHIVE; member paths are the PATHs with backslashes. Further parts are\n"
    "named after ARCHIVE with the extensions .002, .003, ... and written beside it.\n"
    "  -C FOLDER          the folder the PATHs are relative to (default: the current folder)\n"
    "  --part-size BYTES  start a new part before a part would grow past BYTES (at least 227)\n"
    "  --parts N          split into at most N parts of about equal size instead\n"
    "  --ascii            code literals with the table tuned for text\n"
    "  --dict SIZE        dictionary size: 1024, 2048 or 4096 (default 4096)\n"
    "list prints each member's packed size, date, time and path, following the parts, which\n"
    "are looked for beside ARCHIVE without regard to case.\n"
    "extract unpacks every member below FOLDER; a member path that would leave it is refused.\n";

// Help that was asked for goes to stdout with exit status 0; a misuse prints the same text to
// stderr with status 2.
int Usage(bool asked) {
  std::fputs(kArcUsage, asked ? stdout : stderr);
  return asked ? 0 : 2;
}

// part_size and parts both stay 0 when the option is not given. ParseCreate refuses both being
// set, and a part_size of 0 is what Create passes to WriteArchive when neither is given.
struct CreateOptions {
  fs::path base = ".";
  uint64_t part_size = 0;
  size_t parts = 0;
  ImplodeOptions implode;
  fs::path archive;
  std::vector<std::string> paths;
};

// The first argument that is not an option becomes the archive and the rest are paths. An option
// that needs a value but comes last falls through to the dash branch and fails. Any false result
// makes the caller print usage.
bool ParseCreate(Arguments arguments, CreateOptions& options) {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool has_value = i + 1 < arguments.size();
    if (argument == "-C" && has_value) {
      options.base = arguments[++i];
    } else if (argument == "--part-size" && has_value) {
      const std::string& value = arguments[++i];
      // Only plain digits are accepted, so stoull sees no sign, space or suffix.
      if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) return false;
      options.part_size = std::stoull(value);
    } else if (argument == "--parts" && has_value) {
      const std::string& value = arguments[++i];
      // At most four digits keeps N at 9999 or below, and 0 parts is refused.
      if (value.empty() || value.size() > 4 || value.find_first_not_of("0123456789") != std::string::npos) return false;
      options.parts = std::stoul(value);
      if (options.parts == 0) return false;
    } else if (argument == "--ascii") {
      options.implode.literal_mode = setup::LiteralMode::kAscii;
    } else if (argument == "--dict" && has_value) {
      const std::string& value = arguments[++i];
      // Any other spelling maps to 0, which the next line treats as an error.
      options.implode.dictionary_size = value == "1024" ? 1024u : value == "2048" ? 2048u : value == "4096" ? 4096u : 0u;
      if (options.implode.dictionary_size == 0) return false;
    } else if (!argument.empty() && argument[0] == '-') {
      return false;
    } else if (options.archive.empty()) {
      options.archive = argument;
    } else {
      options.paths.push_back(argument);
    }
  }
  if (options.parts != 0 && options.part_size != 0) return false;
  return !options.archive.empty() && !options.paths.empty();
}

// Joins the path's components with backslashes, so docs/a.txt becomes docs\a.txt.
std::string MemberPathOf(const fs::path& relative) {
  std::string path;
  for (const fs::path& component : relative) {
    if (!path.empty()) path += '\\';
    path += component.string();
  }
  return path;
}

// The files named by the PATHs (folders walked in name order) as member paths.
std::vector<std::string> CollectMembers(const CreateOptions& options) {
  std::vector<std::string> members;
  for (const std::string& path : options.paths) {
    // lexically_normal drops "." components and folds "x/.." pairs, so a/../b becomes b. What is
    // left is checked by IsSafeMemberPath in Create.
    const fs::path relative = fs::path(path).lexically_normal();
    const fs::path full = options.base / relative;
    if (fs::is_directory(full)) {
      std::vector<std::string> found;
      // Member paths are taken relative to the base folder, not to the walked folder, so the
      // folder's own name stays in them. Sorting each folder's files gives an order that does not
      // depend on the order the directory iterator happens to use.
      for (const auto& entry : fs::recursive_directory_iterator(full)) {
        if (entry.is_regular_file()) found.push_back(MemberPathOf(fs::relative(entry.path(), options.base)));
      }
      std::sort(found.begin(), found.end());
      members.insert(members.end(), found.begin(), found.end());
    } else {
      members.push_back(MemberPathOf(relative));
    }
  }
  return members;
}

// ARCHIVE's own name for the first part, then its stem with .002, .003, ...
std::string PartName(const fs::path& archive, size_t index) {
  // For an archive named out/DATA.ARC, index 0 gives DATA.ARC and index 1 gives DATA.002. Only the
  // file name is returned, and Create puts it beside the archive.
  if (index == 0) return archive.filename().string();
  char extension[16];
  std::snprintf(extension, sizeof extension, ".%03zu", index + 1);
  return archive.stem().string() + extension;
}

// Every member is read and packed in memory before any part is written. Parts are written only
// once WriteArchive has succeeded, each one atomically, so a failure while reading or packing
// leaves no new part on disk.
int Create(Arguments arguments) {
  CreateOptions options;
  if (!ParseCreate(arguments, options)) return Usage(false);
  std::vector<ArchiveMemberInput> members;
  for (const std::string& member_path : CollectMembers(options)) {
    if (!setup::IsSafeMemberPath(member_path)) {
      std::fprintf(stderr, "rktool arc: '%s' is not a path below the -C folder\n", member_path.c_str());
      return 1;
    }
    const fs::path host = *setup::MemberHostPath(options.base, member_path);
    const auto bytes = common::ReadWholeFile(host, uint64_t{1} << 31);
    if (!bytes) {
      std::fprintf(stderr, "rktool arc: cannot read '%s'\n", host.c_str());
      return 1;
    }
    ArchiveMemberInput member;
    member.path = member_path;
    member.packed = Implode(*bytes, options.implode);
    struct stat status{};
    // If stat fails, the member keeps ArchiveMemberInput's default date and time.
    if (stat(host.c_str(), &status) == 0) TimeToDosDateTime(status.st_mtime, member.dos_date, member.dos_time);
    members.push_back(std::move(member));
  }
  std::vector<ArchivePartOutput> parts;
  // With --parts, EvenPartSize derives one size from the packed members. Otherwise the --part-size
  // value is used, or 0 when neither option was given.
  const uint64_t part_size = options.parts != 0 ? EvenPartSize(members, options.parts) : options.part_size;
  try {
    parts = WriteArchive(members, part_size, [&](size_t i) { return PartName(options.archive, i); });
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "rktool arc: %s\n", error.what());
    return 1;
  }
  for (const ArchivePartOutput& part : parts) {
    const fs::path file = options.archive.parent_path() / part.name;
    std::string error;
    const std::string_view bytes(reinterpret_cast<const char*>(part.bytes.data()), part.bytes.size());
    if (!common::WriteFileAtomic(file, bytes, &error)) {
      std::fprintf(stderr, "rktool arc: cannot write '%s': %s\n", file.c_str(), error.c_str());
      return 1;
    }
  }
  std::printf("%zu members in %zu parts\n", members.size(), parts.size());
  return 0;
}

// Opens an archive on the host; later parts are looked for beside the first.
std::optional<setup::ArchiveReader> OpenArchive(const fs::path& archive) {
  std::optional<setup::OpenedPart> first = setup::OpenHostPart(archive, archive.string());
  if (!first) {
    std::fprintf(stderr, "rktool arc: cannot read '%s'\n", archive.c_str());
    return std::nullopt;
  }
  // An archive named without a folder gets "." so that FindFileNoCase always searches a real
  // folder.
  const fs::path folder = archive.parent_path().empty() ? fs::path(".") : archive.parent_path();
  // All parts lie in one folder, so a name met again means the parts name each other in a circle.
  auto opened = std::make_shared<std::set<fs::path>>();
  // weakly_canonical lets two spellings of the same file compare equal. The first part is entered
  // too, so a chain that points back to it is caught.
  opened->insert(fs::weakly_canonical(archive));
  setup::ArchiveReader reader(std::move(*first), [folder, opened](const std::string& name) -> std::optional<setup::OpenedPart> {
    const std::optional<fs::path> file = setup::FindFileNoCase(folder, name);
    if (!file) {
      std::fprintf(stderr, "rktool arc: the next part '%s' is not in '%s'\n", name.c_str(), folder.c_str());
      return std::nullopt;
    }
    if (!opened->insert(fs::weakly_canonical(*file)).second) {
      std::fprintf(stderr, "rktool arc: the part '%s' is named twice in the chain of parts\n", name.c_str());
      return std::nullopt;
    }
    return setup::OpenHostPart(*file, file->string());
  });
  if (!reader.Open()) {
    std::fprintf(stderr, "rktool arc: '%s' is not the first part of an installer archive\n", archive.c_str());
    return std::nullopt;
  }
  return reader;
}

// Returns 0 only when the reader neither failed nor stopped. The error text is printed only when
// it is non-empty, because the part callback prints its own messages.
int Finish(const setup::ArchiveReader& reader) {
  if (!reader.failed() && !reader.stopped()) return 0;
  if (!reader.error().empty()) std::fprintf(stderr, "rktool arc: %s\n", reader.error().c_str());
  return 1;
}

int List(Arguments arguments) {
  if (arguments.size() != 1) return Usage(false);
  std::optional<setup::ArchiveReader> reader = OpenArchive(arguments[0]);
  if (!reader) return 1;
  std::printf("%d members\n", reader->member_count());
  while (const auto member = reader->NextMember()) {
    // The DOS time keeps the hour in bits 11 to 15, the minute in bits 5 to 10 and half the
    // seconds in bits 0 to 4. For example 27215 prints as 13:18:30. The date fields follow the
    // same scheme, with the year counted from 1980.
    std::printf("%10u  %04u-%02u-%02u %02u:%02u:%02u  %s\n", member->packed_size, 1980u + (member->dos_date >> 9),
                (member->dos_date >> 5) & 15u, member->dos_date & 31u, member->dos_time >> 11,
                (member->dos_time >> 5) & 63u, (member->dos_time & 31u) * 2, member->path.c_str());
    // Skip moves past the member's packed bytes. On failure the loop ends and Finish reports the
    // reader's state.
    if (!reader->Skip()) break;
  }
  return Finish(*reader);
}

int Extract(Arguments arguments) {
  if (arguments.size() != 2) return Usage(false);
  std::optional<setup::ArchiveReader> reader = OpenArchive(arguments[0]);
  if (!reader) return 1;
  const fs::path destination = arguments[1];
  while (const auto member = reader->NextMember()) {
    const fs::path host = *setup::MemberHostPath(destination, member->path);
    std::error_code ec;
    // A failure to create folders is ignored here and shows up when the member's file cannot be
    // written.
    fs::create_directories(host.parent_path(), ec);
    std::string error;
    if (!setup::ExtractMemberToFile(*reader, *member, host, host.string(), nullptr, error)) {
      if (!error.empty()) std::fprintf(stderr, "rktool arc: %s\n", error.c_str());
      return 1;
    }
    std::printf("%s\n", host.c_str());
  }
  return Finish(*reader);
}

}  // namespace

// The action must come first. A --help anywhere after it prints help whatever else is given.
int RunArc(Arguments arguments) {
  if (arguments.empty()) return Usage(false);
  const std::string& action = arguments[0];
  if (action == "--help" || action == "-h") return Usage(true);
  const Arguments rest = arguments.subspan(1);
  if (std::find(rest.begin(), rest.end(), "--help") != rest.end()) return Usage(true);
  if (action == "create") return Create(rest);
  if (action == "list") return List(rest);
  if (action == "extract") return Extract(rest);
  return Usage(false);
}

}  // namespace rktool
