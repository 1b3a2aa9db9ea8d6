// The install log.
#include "setup/install_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "setup/win_files.h"

namespace setup {

namespace {

// Opens for appending and creates the file with mode 0644 when it is missing; O_NOFOLLOW makes the
// open fail if the last part of the path is a symbolic link. The loop is needed because write may
// take fewer bytes than asked. A zero or negative return closes the file and reports failure, and
// success also needs close to succeed.
bool AppendToFile(const std::filesystem::path& file, std::string_view bytes) {
  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return ::close(fd) == 0;
}

}  // namespace

void InstallLog::Write(std::string_view record) {
  if (!enabled_) return;
  // Earlier records that could not be written go out first, so the file keeps every record in the
  // order it was written.
  std::string text = pending_ + std::string(record) + std::string(kLogLineEnd);
  auto host = path_.empty() ? std::nullopt : HostPath(root_, path_);
  // With no path yet, a path that does not map to a host file, or a failed append, the whole text,
  // including the earlier pending part, waits for the next call.
  if (!host || !AppendToFile(*host, text)) {
    pending_ = std::move(text);
    return;
  }
  pending_.clear();
}

std::string LogRecord(std::string_view keyword, std::initializer_list<std::string_view> fields) {
  std::string out(keyword);
  out += ": ";
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) out += ", ";
    first = false;
    out += '"';
    out += field;
    out += '"';
  }
  return out;
}

std::string DirectoryRecord(const std::vector<std::string>& created) {
  std::string out;
  // Each level gets its own line ending, and Write adds one more. For {"C:\A", "C:\A\B"} the
  // result is DIRECTORY: "C:\A", then DIRECTORY: "C:\A\B", each followed by CR LF.
  for (const std::string& level : created) out += LogRecord("DIRECTORY", {level}) + std::string(kLogLineEnd);
  return out;
}

std::string WithoutLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return std::string(text);
}

}  // namespace setup
