// Whole-file reads, crash-safe whole-file writes through a renamed temporary file, and flock locks.
#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace common {
namespace {

// Closes a descriptor when the scope ends, whatever way it ends.
class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser() {
    if (fd_ >= 0) close(fd_);
  }
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  int get() const { return fd_; }
  // Closes now and reports whether the close succeeded (a deferred write error shows up here).
  bool CloseNow() {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

bool Fail(std::string* error, const std::string& what, int error_number) {
  if (error != nullptr) *error = what + ": " + std::strerror(error_number);
  return false;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// A symlinked target is replaced where it points, so that the link itself survives the rename.
std::filesystem::path FollowLinks(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec))) return file;
  const auto target = std::filesystem::weakly_canonical(file, ec);
  return ec ? file : target;
}

// A name no other writer uses at the same moment: the process id and a per-process counter.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& file) {
  static std::atomic<unsigned> counter{0};
  const std::string name = "." + file.filename().string() + ".tmp-" + std::to_string(getpid()) +
                           "-" + std::to_string(counter.fetch_add(1));
  return file.parent_path() / name;
}

bool SyncFolder(const std::filesystem::path& folder) {
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& file, uint64_t max_bytes) {
  // Non-blocking so that a FIFO in place of a file fails below instead of waiting for a writer.
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  FdCloser closer(fd);
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (static_cast<uint64_t>(info.st_size) > max_bytes) return std::nullopt;

  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(info.st_size));
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    // The file may grow while it is read: the cap holds for what is actually read.
    if (bytes.size() + static_cast<uint64_t>(got) > max_bytes) return std::nullopt;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  return bytes;
}

bool WriteFileAtomic(const std::filesystem::path& requested, std::string_view bytes, std::string* error) {
  const auto file = FollowLinks(requested);
  struct stat old_info {};
  const bool existed = stat(file.c_str(), &old_info) == 0;
  if (existed && !S_ISREG(old_info.st_mode)) return Fail(error, file.string() + " is not a file", EISDIR);

  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = TemporaryNameFor(file);
    // 0666 lets the umask decide the mode of a new file, as any other program's new file.
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return Fail(error, "cannot create " + temporary.string(), errno);
  }
  if (fd < 0) return Fail(error, "cannot create a temporary file for " + file.string(), EEXIST);
  FdCloser closer(fd);

  auto abandon = [&](const std::string& what) {
    const int saved = errno;
    unlink(temporary.c_str());
    return Fail(error, what, saved);
  };
  if (existed && fchmod(fd, old_info.st_mode & 07777) != 0) return abandon("cannot set the mode of " + temporary.string());
  if (!WriteAll(fd, bytes)) return abandon("cannot write " + temporary.string());
  if (fsync(fd) != 0) return abandon("cannot flush " + temporary.string());
  if (!closer.CloseNow()) return abandon("cannot close " + temporary.string());
  if (rename(temporary.c_str(), file.c_str()) != 0) return abandon("cannot replace " + file.string());
  // The rename is durable only once the folder itself is on disk; the data is safe either way.
  SyncFolder(file.parent_path());
  return true;
}

FileLock::FileLock(const std::filesystem::path& lock_file, LockOn target) {
  const int fd = target == LockOn::Folder ? open(lock_file.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                          : open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(fd);
      return;
    }
  }
  fd_ = fd;
}

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);
}

}  // namespace common
