// One game at a time on a machine: a lock in the user's runtime folder, and a socket beside it on
// which a second start asks the running one to bring its window to the front.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

namespace zorbo {

class SingleInstance {
 public:
  // Takes the lock for the machine folder. When another instance holds it, asks that one to raise
  // its window and returns nullptr.
  static std::unique_ptr<SingleInstance> Acquire(const std::filesystem::path& machine_root);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // True once for every request of a second start that arrived since the last call.
  bool TakeRaiseRequest();

 private:
  SingleInstance(int lock_fd, int socket_fd, std::filesystem::path socket_path);
  int lock_fd_ = -1;
  int socket_fd_ = -1;
  std::filesystem::path socket_path_;
};

// The user's runtime folder for our locks: $XDG_RUNTIME_DIR/quillmoor, else a private folder in /tmp.
std::filesystem::path RuntimeFolder();

}  // namespace zorbo
