// A file being written: a temporary file in the target's folder, renamed over the target only
// when every byte is in, so that a failed copy never leaves a half file under the real name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace setup {

class PendingFile {
 public:
  explicit PendingFile(const std::filesystem::path& target);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  bool Write(std::span<const uint8_t> bytes);
  // Moves the file into place; false when it could not be.
  bool Commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
};

}  // namespace setup
