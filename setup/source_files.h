// Where source files come from: the store attached to the setup program's own file (until the
// first disk prompt), else the source disks through the drive map.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/win_path.h"
#include "setup/win_files.h"

namespace setup {

// A run of bytes in a host file: a whole file on a disk, or an entry of the attached store.
struct SourceFile {
  std::filesystem::path host;
  uint64_t offset = 0;
  uint64_t size = 0;
  std::optional<DosTime> time;
  uint32_t attributes = 0;
  bool from_store = false;
};

// Finds an entry of the attached store by name and extension, without regard to case.
using StoreLookup = std::function<std::optional<SourceFile>(std::string_view name)>;

class SourceFiles {
 public:
  SourceFiles(const common::WinRoot& root, StoreLookup store) : root_(root), store_(std::move(store)) {}

  // The store first (by the path's name and extension), then the disk unless the path holds a
  // wildcard. nullopt when neither has it.
  std::optional<SourceFile> Open(std::string_view path, std::string_view current_dir = "C:\\") const;
  // A whole file as text (scripts, searched files); refuses files over 64 MB.
  std::optional<std::string> ReadWhole(std::string_view path, std::string_view current_dir = "C:\\") const;
  // A file on a disk by its host path.
  static std::optional<SourceFile> OnDisk(const std::filesystem::path& host);

  // Closed for good once the first disk prompt is shown.
  void DisableStore() { store_ = nullptr; }
  bool store_enabled() const { return static_cast<bool>(store_); }

 private:
  const common::WinRoot& root_;
  StoreLookup store_;
};

// Reads a source file in blocks; every read is checked against the file's own size.
class SourceReader {
 public:
  explicit SourceReader(const SourceFile& file);
  ~SourceReader();
  SourceReader(const SourceReader&) = delete;
  SourceReader& operator=(const SourceReader&) = delete;

  bool ok() const { return fd_ >= 0; }
  uint64_t remaining() const { return remaining_; }
  // Fills the buffer with up to its size; 0 at the end; nullopt on a read error.
  std::optional<size_t> Read(std::span<uint8_t> buffer);

 private:
  int fd_ = -1;
  uint64_t position_ = 0;
  uint64_t remaining_ = 0;
};

}  // namespace setup
