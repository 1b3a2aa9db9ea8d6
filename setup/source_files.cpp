// Where source files come from: the attached store, else the disks.
#include "setup/source_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace setup {

namespace fs = std::filesystem;

std::optional<SourceFile> SourceFiles::OnDisk(const fs::path& host) {
  std::error_code ec;
  // Anything that is not a regular file, or whose size cannot be read, is treated as absent.
  if (!fs::is_regular_file(host, ec)) return std::nullopt;
  SourceFile file;
  file.host = host;
  file.size = fs::file_size(host, ec);
  if (ec) return std::nullopt;
  file.time = FileDosTime(host);
  return file;
}

std::optional<SourceFile> SourceFiles::Open(std::string_view path, std::string_view current_dir) const {
  if (store_) {
    // The store is looked up by the last path component alone, before the wildcard check, so a
    // stored file matches whatever folder the script names.
    auto [folder, name] = SplitLast(path);
    if (auto stored = store_(name)) return stored;
  }
  if (HasWildcard(path)) return std::nullopt;
  auto host = HostPath(root_, path, current_dir);
  if (!host) return std::nullopt;
  return OnDisk(*host);
}

std::optional<std::string> SourceFiles::ReadWhole(std::string_view path, std::string_view current_dir) const {
  auto file = Open(path, current_dir);
  // Files over 64 MiB are refused. Reading stops at the stated size or at a zero-byte read, and
  // the result is cut to what was read.
  if (!file || file->size > (uint64_t{64} << 20)) return std::nullopt;
  SourceReader reader(*file);
  if (!reader.ok()) return std::nullopt;
  std::string out(file->size, '\0');
  size_t done = 0;
  while (done < out.size()) {
    auto n = reader.Read(std::span<uint8_t>(reinterpret_cast<uint8_t*>(out.data()) + done, out.size() - done));
    if (!n) return std::nullopt;
    if (*n == 0) break;
    done += *n;
  }
  out.resize(done);
  return out;
}

// The reader covers size bytes starting at the file's offset. If open fails, fd_ is negative and
// every Read returns nullopt.
SourceReader::SourceReader(const SourceFile& file)
    : fd_(::open(file.host.c_str(), O_RDONLY | O_CLOEXEC)), position_(file.offset), remaining_(file.size) {}

SourceReader::~SourceReader() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<size_t> SourceReader::Read(std::span<uint8_t> buffer) {
  if (fd_ < 0) return std::nullopt;
  // Reads are clamped to what remains, so a reader never goes past its file's stated size, and it
  // returns 0 once that is used up.
  size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), remaining_));
  if (want == 0) return 0;
  ssize_t n;
  do {
    n = ::pread(fd_, buffer.data(), want, static_cast<off_t>(position_));
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return std::nullopt;  // a file shorter than it said is a read error
  position_ += static_cast<uint64_t>(n);
  remaining_ -= static_cast<uint64_t>(n);
  return static_cast<size_t>(n);
}

}  // namespace setup
