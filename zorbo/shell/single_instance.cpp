// The single-instance lock and the raise request of a second start.
#include "zorbo/shell/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace zorbo {
namespace {

// Any datagram on the socket counts as a request: TakeRaiseRequest never looks at the bytes, so
// this text is only what a second start sends.
constexpr char kRaiseMessage[] = "raise";

// A short, stable name for a machine folder, so that each machine has its own lock.
std::string MachineKey(const std::filesystem::path& root) {
  std::error_code ignored;
  // Makes different spellings of one folder (relative, with "..", or through a symlink in its
  // existing part) give the same key; an error is ignored so that a key is produced anyway.
  const auto canonical = std::filesystem::weakly_canonical(root, ignored);
  // Masking keeps the low 40 bits of the hash, so the key is at most 13 decimal digits (2^40 - 1 =
  // 1099511627775).
  return std::to_string(std::hash<std::string>{}(canonical.string()) & 0xffffffffffULL);
}

bool FillAddress(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // sun_path must hold the text and its terminating NUL, so a path of exactly sizeof sun_path
  // characters is refused; callers then give up rather than use a shortened path.
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

void SendRaiseRequest(const std::filesystem::path& socket_path) {
  sockaddr_un address{};
  if (!FillAddress(socket_path, address)) return;
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // MSG_DONTWAIT keeps a second start from blocking on a full socket; the result is ignored, so if
  // nothing is bound there the request is simply lost.
  sendto(fd, kRaiseMessage, sizeof kRaiseMessage - 1, MSG_DONTWAIT,
         reinterpret_cast<const sockaddr*>(&address), sizeof address);
  close(fd);
}

int BindRaiseSocket(const std::filesystem::path& socket_path) {
  sockaddr_un address{};
  if (!FillAddress(socket_path, address)) return -1;
  // Removes a socket file left by an earlier instance that did not unlink it, since bind fails on
  // an existing path; this runs only after flock succeeded, so no live holder of the lock owns
  // that file.
  unlink(socket_path.c_str());
  // SOCK_NONBLOCK lets TakeRaiseRequest drain the socket without ever waiting.
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::filesystem::path RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::filesystem::path folder = (runtime != nullptr && *runtime != '\0')
                                     ? std::filesystem::path(runtime) / "quillmoor"
                                     : std::filesystem::temp_directory_path() / ("quillmoor-" + std::to_string(getuid()));
  // The result is ignored: on later calls mkdir fails because the folder exists and leaves its
  // mode alone; any other failure shows up when the lock file cannot be opened.
  mkdir(folder.c_str(), 0700);
  return folder;
}

std::unique_ptr<SingleInstance> SingleInstance::Acquire(const std::filesystem::path& machine_root) {
  const std::filesystem::path folder = RuntimeFolder();
  const std::string key = MachineKey(machine_root);
  const std::filesystem::path lock_path = folder / ("zorbo-" + key + ".lock");
  const std::filesystem::path socket_path = folder / ("zorbo-" + key + ".sock");
  // The file itself stays on disk; only the flock on this descriptor matters, and closing the
  // descriptor releases it.
  const int lock_fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // Without a runtime folder there is nothing to guard against; the game still runs.
  if (lock_fd < 0) return std::unique_ptr<SingleInstance>(new SingleInstance(-1, -1, {}));
  // LOCK_NB makes a second start fail at once instead of waiting for the running one to exit.
  if (flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    close(lock_fd);
    SendRaiseRequest(socket_path);
    return nullptr;
  }
  // If binding fails, socket_fd is -1: this instance still holds the lock but never sees raise
  // requests.
  return std::unique_ptr<SingleInstance>(new SingleInstance(lock_fd, BindRaiseSocket(socket_path), socket_path));
}

SingleInstance::SingleInstance(int lock_fd, int socket_fd, std::filesystem::path socket_path)
    : lock_fd_(lock_fd), socket_fd_(socket_fd), socket_path_(std::move(socket_path)) {}

SingleInstance::~SingleInstance() {
  // The socket is closed and unlinked before the lock is released, so an instance that takes the
  // lock next cannot have its fresh socket file removed by this one.
  if (socket_fd_ >= 0) {
    close(socket_fd_);
    unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) close(lock_fd_);
}

bool SingleInstance::TakeRaiseRequest() {
  if (socket_fd_ < 0) return false;
  bool raised = false;
  char buffer[16];
  while (recv(socket_fd_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) raised = true;
  return raised;
}

}  // namespace zorbo
