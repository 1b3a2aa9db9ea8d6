// The setup window on a real X display (a virtual one, Xvfb): an install answered from a file runs
// in the window to its end, and screenshots taken from the X server while it runs show the intro
// picture and the progress window.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <thread>

#include "tests/support/temp_dir.h"
#include "tools/bitmap_writer.h"

extern char** environ;

namespace setup_test {
namespace {

namespace fs = std::filesystem;

struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }

  // Written as a PPM picture, to look at when a check fails.
  void Save(const fs::path& file) const {
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (uint32_t pixel : pixels) out << static_cast<char>(pixel >> 16) << static_cast<char>(pixel >> 8) << static_cast<char>(pixel);
  }
};

// An Xvfb server on a display number it picks itself; stopped when the test ends.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> words = {XVFB_PROGRAM, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                      "1280x1024x24", "-nolisten", "tcp", "-ac"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid_, XVFB_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
      close(fds[0]);
      throw std::runtime_error("cannot start Xvfb");
    }
    // The server writes its display number once it accepts clients.
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    name_ = ":" + number;
  }
  ~VirtualDisplay() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& name() const { return name_; }

  // The whole screen as the X server has it.
  std::optional<Screenshot> Capture() const {
    Display* display = XOpenDisplay(name_.c_str());
    if (display == nullptr) return std::nullopt;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    std::optional<Screenshot> shot;
    if (image != nullptr) {
      shot = Screenshot{attributes.width, attributes.height, {}};
      shot->pixels.reserve(static_cast<size_t>(attributes.width) * static_cast<size_t>(attributes.height));
      for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) shot->pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
      }
      XDestroyImage(image);
    }
    XCloseDisplay(display);
    return shot;
  }

 private:
  pid_t pid_ = 0;
  std::string name_;
};

// The intro picture: four quadrants of 32 x 24 pixels, red, green, blue and yellow.
constexpr uint32_t kQuadrants[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};

std::vector<uint8_t> IntroPicture() {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) pixels.push_back(kQuadrants[(y >= 24 ? 2 : 0) + (x >= 32 ? 1 : 0)]);
  }
  return rktool::WriteBitmapFile(64, 48, pixels, true);
}

// The intro screen: black, the picture's quadrants around the middle (at whatever enlargement).
bool ShowsIntro(const Screenshot& shot) {
  const int cx = shot.width / 2;
  const int cy = shot.height / 2;
  return shot.At(10, 10) == 0 && shot.At(cx - 20, cy - 12) == kQuadrants[0] && shot.At(cx + 20, cy - 12) == kQuadrants[1] &&
         shot.At(cx - 20, cy + 12) == kQuadrants[2] && shot.At(cx + 20, cy + 12) == kQuadrants[3];
}

// The progress window: a bar, partly filled in dark blue and the rest white, on a grey dialog.
bool ShowsProgress(const Screenshot& shot) {
  constexpr uint32_t kFill = 0x000080, kEmpty = 0xFFFFFF, kFace = 0xC0C0C0;
  for (int y = 40; y < shot.height; ++y) {
    int filled = 0;
    for (int x = 0; x < shot.width; ++x) {
      const uint32_t pixel = shot.At(x, y);
      if (pixel == kFill) {
        ++filled;
        continue;
      }
      if (filled >= 40 && pixel == kEmpty && x + 40 < shot.width && shot.At(x + 39, y) == kEmpty &&
          shot.At(x, y - 30) == kFace) {
        return true;
      }
      filled = 0;
    }
  }
  return false;
}

TEST(SetupWindow, AnAnsweredInstallRunsInTheWindowShowingTheIntroAndTheProgressWindow) {
  VirtualDisplay display;
  test_support::TempDir temp;
  temp.Write("root/drive_c/WINDOWS/SYSTEM/.keep", "");
  temp.Write("root/drive_c/GAME/B.DAT", "kept");
  temp.Write("disk/SETUP.CFG",
             "TITLE \"Tumbleroo Demo\"\r\n"
             "INTROSCREEN INTRO.BMP 3\r\n"
             "DEFAULTDIR C:\\GAME NOASKDRIVE NOASKDIR\r\n"
             "BEGINFIRSTSCREEN\r\nWelcome to the Tumbleroo Demo.\r\nENDFIRSTSCREEN\r\n"
             "FILE A.DAT OVERWRITE=YES\r\n"
             "FILE B.DAT OVERWRITE=ASK\r\n");
  const std::vector<uint8_t> intro = IntroPicture();
  temp.Write("disk/INTRO.BMP", std::string(intro.begin(), intro.end()));
  temp.Write("disk/A.DAT", "a");
  temp.Write("disk/B.DAT", "b");
  temp.Write("answers.txt", "screen.first = ok\noverwrite = no\n");

  // The program sees the virtual display. In a sanitizer build, the display libraries under SDL
  // (D-Bus among them) keep allocations to the end that the leak checker would report as ours.
  const char* asan_options = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> environment = {
      "DISPLAY=" + display.name(),
      "ASAN_OPTIONS=" + (asan_options != nullptr ? std::string(asan_options) + ":" : std::string()) + "detect_leaks=0"};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view entry(*variable);
    if (!entry.starts_with("DISPLAY=") && !entry.starts_with("ASAN_OPTIONS=")) environment.emplace_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> words = {SETUP_PROGRAM, "--root", (temp.path() / "root").string(), "--answers",
                                    (temp.path() / "answers.txt").string(), "--window",
                                    (temp.path() / "disk/SETUP.CFG").string()};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (temp.path() / "transcript.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, SETUP_PROGRAM, &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);

  bool intro_seen = false, progress_seen = false;
  int status = -1;
  std::optional<Screenshot> last;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "setup did not finish";
      break;
    }
    if (auto shot = display.Capture()) {
      intro_seen = intro_seen || ShowsIntro(*shot);
      progress_seen = progress_seen || ShowsProgress(*shot);
      last = std::move(shot);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << temp.Read("transcript.txt");
  EXPECT_TRUE(intro_seen);
  EXPECT_TRUE(progress_seen);
  if ((!intro_seen || !progress_seen) && last) last->Save("setup_window_last_screenshot.ppm");
  EXPECT_EQ(temp.Read("root/drive_c/GAME/A.DAT"), "a");
  EXPECT_EQ(temp.Read("root/drive_c/GAME/B.DAT"), "kept");
  EXPECT_EQ(temp.Read("transcript.txt"),
            "screen first:\n  | Welcome to the Tumbleroo Demo.\n  -> ok\n"
            "question overwrite: File exists.  Overwrite C:\\GAME\\B.DAT? -> no\n"
            "progress closed at 100%\n");
}

}  // namespace
}  // namespace setup_test
