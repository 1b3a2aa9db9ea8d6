// Running outside programs. The child's standard input is one end of a socket pair, written with
// MSG_NOSIGNAL, so that a child that stops reading early never sends the game a SIGPIPE; its
// output and errors come through pipes, all three served by one poll loop so that none can fill
// up and stall the other.
#include "zorbo/platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

// The process environment, read by CLocaleEnvironment.
extern char** environ;

namespace zorbo {
namespace {

// Owns one descriptor and closes it when destroyed or reset; -1 means none. It cannot be copied,
// so each descriptor is closed exactly once.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Close(); }
  int get() const { return fd_; }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// A monotonic clock, so changes to the wall clock do not move the deadline.
int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

// The environment with every locale setting replaced by the C locale.
std::vector<std::string> CLocaleEnvironment() {
  std::vector<std::string> variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // The "LC_" prefix also removes LC_ALL, so the only locale setting left is the LC_ALL=C
    // appended below.
    if (text.starts_with("LC_") || text.starts_with("LANG=") || text.starts_with("LANGUAGE=")) continue;
    variables.emplace_back(text);
  }
  variables.emplace_back("LC_ALL=C");
  return variables;
}

// The pointers point into texts, which must stay alive and unchanged while they are used; the
// trailing null ends the vector as exec-style calls require.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

bool ReadSome(Fd& fd, std::string& into) {
  char buffer[4096];
  const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
  if (got > 0) {
    into.append(buffer, static_cast<size_t>(got));
    return true;
  }
  // An interruption or a momentarily empty descriptor keeps it open; end of file or a real error
  // closes it, and the poll loop then stops watching it.
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  fd.Close();
  return false;
}

// Waits for the child; when it has not ended by the deadline it is killed.
int Reap(pid_t pid, int64_t deadline_ms) {
  int status = 0;
  for (;;) {
    // Polled with WNOHANG every 5 ms, so the wait can stop at the deadline.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    // A child ended by a signal reports -1, like one that had to be killed.
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0 && errno != EINTR) return -1;
    if (NowMs() >= deadline_ms) {
      ::kill(pid, SIGKILL);
      // The blocking wait after SIGKILL collects the killed child, so that no zombie is left
      // behind.
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return -1;
    }
    const timespec pause{0, 5 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace

ChildResult RunChild(const std::vector<std::string>& arguments, std::span<const uint8_t> input, int timeout_ms) {
  ChildResult result;
  // With no program to run, or when any of the descriptors cannot be made, the default result is
  // returned: not started, status -1; the descriptors already made close as they go out of scope.
  if (arguments.empty()) return result;
  int sockets[2];
  int output_pipe[2];
  int error_pipe[2];
  // Close-on-exec keeps the parent's ends out of the child; the duplicates made on its standard
  // descriptors do not carry that flag and stay open in the child.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return result;
  Fd input_ours(sockets[0]);
  Fd input_theirs(sockets[1]);
  if (::pipe2(output_pipe, O_CLOEXEC) != 0) return result;
  Fd output_ours(output_pipe[0]);
  Fd output_theirs(output_pipe[1]);
  if (::pipe2(error_pipe, O_CLOEXEC) != 0) return result;
  Fd errors_ours(error_pipe[0]);
  Fd errors_theirs(error_pipe[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input_theirs.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output_theirs.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors_theirs.get(), STDERR_FILENO);
  std::vector<std::string> argv_texts(arguments.begin(), arguments.end());
  std::vector<std::string> environment = CLocaleEnvironment();
  std::vector<char*> argv = Pointers(argv_texts);
  std::vector<char*> envp = Pointers(environment);
  pid_t pid = 0;
  // Looks argv[0] up on PATH and returns an error number rather than setting errno; the child gets
  // the C-locale environment built above.
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends are closed in the parent so that, once the child exits, reads on the pipes
  // see end of file and the loop can end.
  input_theirs.Close();
  output_theirs.Close();
  errors_theirs.Close();
  if (spawned != 0) return result;
  result.started = true;

  // One deadline covers feeding input, collecting output and reaping.
  const int64_t deadline = NowMs() + timeout_ms;
  size_t written = 0;
  // With nothing to send, the socket closes at once, so the child sees the end of its input
  // immediately.
  if (input.empty()) input_ours.Close();
  while ((input_ours.get() >= 0 || output_ours.get() >= 0 || errors_ours.get() >= 0) && NowMs() < deadline) {
    // A closed descriptor is -1 here; poll ignores negative descriptors and leaves their revents
    // at 0.
    std::array<pollfd, 3> watched{{{input_ours.get(), POLLOUT, 0}, {output_ours.get(), POLLIN, 0}, {errors_ours.get(), POLLIN, 0}}};
    // A deadline already past becomes a timeout of 0, never a negative one, which poll would take
    // as waiting forever.
    const int ready = ::poll(watched.data(), watched.size(), static_cast<int>(std::max<int64_t>(deadline - NowMs(), 0)));
    if (ready < 0 && errno != EINTR) break;
    if (watched[0].revents != 0) {
      // MSG_DONTWAIT lets a send take only part of the input rather than block the loop; written
      // tracks how much has gone.
      const ssize_t sent = ::send(input_ours.get(), input.data() + written, input.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent > 0) written += static_cast<size_t>(sent);
      // The socket closes when all the input is sent or when sending fails for good, for example
      // because the child closed its input.
      if ((sent < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) input_ours.Close();
    }
    // A hung-up pipe also sets revents; ReadSome then reads end of file and closes it.
    if (watched[1].revents != 0) ReadSome(output_ours, result.output);
    if (watched[2].revents != 0) ReadSome(errors_ours, result.errors);
  }
  // When the loop stopped at the deadline, a child that has not exited is killed at once.
  result.status = Reap(pid, deadline);
  return result;
}

}  // namespace zorbo
