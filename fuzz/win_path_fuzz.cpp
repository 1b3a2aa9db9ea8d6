// Fuzzes the Windows path resolver inside a small machine built once: whatever the path and the
// current directory, the result is an error or a host path that stays inside its drive's folder,
// also when every symlink on it is followed.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>

#include "common/win_path.h"

namespace {

namespace fs = std::filesystem;

void Check(bool condition) {
  if (!condition) std::abort();
}

// A root with nested folders of mixed case, links inside, links out, a chain, a loop and a
// dangling link, and a second drive.
struct Machine {
  fs::path base;
  common::WinRoot root = common::WinRoot::AtFolder("/");

  Machine() {
    std::string pattern = (fs::temp_directory_path() / "qmfuzz-XXXXXX").string();
    Check(mkdtemp(pattern.data()) != nullptr);
    base = pattern;
    const fs::path c = base / "machine" / "drive_c";
    fs::create_directories(c / "GAME" / "Saves");
    fs::create_directories(c / "game" / "sub");
    fs::create_directories(base / "machine" / "cd" / "DATA");
    fs::create_directories(base / "outside");
    std::ofstream(c / "GAME" / "Park.RK0") << "x";
    std::ofstream(base / "machine" / "drives.ini") << "[Drives]\nD=cd;cdrom;DISC\n";
    fs::create_symlink("GAME", c / "in");
    fs::create_symlink("..", c / "GAME" / "up");
    fs::create_symlink("../../outside", c / "GAME" / "out");
    fs::create_symlink("/", c / "root");
    fs::create_symlink("hop2", c / "hop1");
    fs::create_symlink("game/../..", c / "hop2");
    fs::create_symlink("loop", c / "loop");
    fs::create_symlink("../outside/none", c / "dangle");
    fs::create_symlink("../../drive_c", base / "machine" / "cd" / "toc");
    root = common::WinRoot::Open(base / "machine");
  }
  ~Machine() {
    std::error_code ignored;
    fs::remove_all(base, ignored);
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
};

// The path with every symlink followed (dangling ones too); nullopt for a loop.
std::optional<fs::path> FollowAll(const fs::path& path) {
  std::deque<fs::path> pending(path.begin(), path.end());
  fs::path real = "/";
  for (int links = 0; !pending.empty();) {
    const fs::path component = pending.front();
    pending.pop_front();
    if (component.empty() || component == "/" || component == ".") continue;
    if (component == "..") {
      real = real.parent_path();
      continue;
    }
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(real / component, ec))) {
      real /= component;
      continue;
    }
    if (++links > 40) return std::nullopt;
    const fs::path target = fs::read_symlink(real / component, ec);
    if (target.is_absolute()) real = "/";
    pending.insert(pending.begin(), target.begin(), target.end());
  }
  return real;
}

bool Inside(const fs::path& path, const fs::path& folder) {
  const fs::path relative = path.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Machine machine;
  FuzzedDataProvider input(data, size);
  const std::string current_dir = input.ConsumeBool() ? "C:\\GAME" : input.ConsumeRandomLengthString(64);
  const std::string path = input.ConsumeRemainingBytesAsString();
  const common::ResolvedPath resolved = machine.root.Resolve(path, current_dir);
  if (!resolved.ok()) {
    Check(resolved.host.empty());
    return 0;
  }
  bool inside_a_drive = false;
  for (const auto& drive : machine.root.drives()) {
    if (!Inside(resolved.host, drive.host)) continue;
    const auto real = FollowAll(resolved.host);
    Check(real.has_value() && Inside(*real, *FollowAll(drive.host)));
    inside_a_drive = true;
  }
  Check(inside_a_drive);
  Check(resolved.host.string().find("/../") == std::string::npos);
  return 0;
}
