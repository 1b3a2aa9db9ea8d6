// Whole-file reads and crash-safe whole-file writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// The whole file, or nullopt when it cannot be read. Refuses files larger than max_bytes.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& file,
                                                  uint64_t max_bytes = uint64_t{1} << 30);

// Writes to a temporary file in the same folder, flushes it and renames it over the target, so
// that a failed write never destroys the previous copy. Keeps the previous file's permissions.
// On failure returns false and sets error (when given) to a readable reason.
bool WriteFileAtomic(const std::filesystem::path& file, std::string_view bytes,
                     std::string* error = nullptr);

// Holds an exclusive advisory lock for its lifetime: on a lock file (created when missing), or on
// an existing folder itself, which leaves nothing behind in it.
enum class LockOn { File, Folder };
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& lock_file, LockOn target = LockOn::File);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool locked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace common
