// A file written under a temporary name and renamed into place when complete.
#include "setup/pending_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace setup {

PendingFile::PendingFile(const std::filesystem::path& target) : target_(target) {
  // The temporary file sits in the target's folder, so the rename stays within one filesystem;
  // mkstemp rewrites the X's in place, which is why the pattern is passed as mutable data.
  std::string pattern = (target.parent_path() / ".~setup-XXXXXX").string();
  fd_ = mkstemp(pattern.data());
  // When mkstemp fails, fd_ stays negative, ok() is false and temp_ stays empty, so the destructor
  // removes nothing.
  if (fd_ >= 0) temp_ = pattern;
}

PendingFile::~PendingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) {
    std::error_code ec;
    std::filesystem::remove(temp_, ec);
  }
}

bool PendingFile::Write(std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    // Short writes are continued from where they stopped; a zero or failed write ends the copy.
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool PendingFile::Commit() {
  if (fd_ < 0) return false;
  // mkstemp creates the file with mode 0600, so it is widened before the file becomes visible
  // under its real name.
  bool written = ::fchmod(fd_, 0644) == 0;
  written = ::close(fd_) == 0 && written;
  // fd_ is reset before the rename so the destructor never closes it again; after a failed rename
  // temp_ is kept and the destructor deletes the temporary file.
  fd_ = -1;
  if (!written || ::rename(temp_.c_str(), target_.c_str()) != 0) return false;
  temp_.clear();
  return true;
}

}  // namespace setup
