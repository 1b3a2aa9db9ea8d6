// The Windows world on Linux: root folder, drive map, and the resolver's mapping of Windows paths.
#include "common/win_path.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace common {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

// A machine with a game folder, two folders whose names differ only in case, a CD drive and
// symlinks that stay inside drive C: or try to leave it.
struct ResolveCase {
  std::string_view path, current_dir;
  std::string_view host;  // relative to the root; "!" + part of the error when it must fail
};

// Each test gets a fresh machine folder in a temporary directory with the same files, drive map
// and links; machine_ holds a WinRoot at "/" until the constructor body replaces it with the
// opened one.
class WinRootTest : public ::testing::Test {
 protected:
  WinRootTest() {
    // The host spelling Park.RK0 differs from the upper-case Windows spellings in the cases, so a
    // match only works if the lookup ignores case and returns the name as it is on disk.
    dir_.Write("drive_c/GAME/Park.RK0", "x");
    // Data and DATA differ only in case, which tests the rule for choosing between several
    // case-insensitive matches.
    dir_.Write("drive_c/Data/a", "");
    dir_.Write("drive_c/DATA/a", "");
    dir_.Write("cd/README.TXT", "");
    dir_.Write("outside/secret", "");
    // The drive key may be lower case; its fields are folder;type;label, and the label keeps any
    // further ';'. E names an absolute folder. F has an unknown type and G has no folder, so
    // neither becomes a drive. The C entry does not move drive C away from drive_c.
    dir_.Write("drives.ini",
               "[Drives]\r\n"
               "d = cd;cdrom;TUMBLEROO;1\r\n"
               "E=" + (dir_.path() / "outside").string() + "\r\n"
               "F=somewhere;floppy;\r\n"
               "C=outside\r\n"
               "G=\r\n");
    // These links test the containment rule: a link may lead out of drive_c and back in
    // (roundabout), but any path that finally resolves outside it must fail, even across a chain
    // (chain1 to chain2) or through a dangling target.
    const fs::path c = dir_.path() / "drive_c";
    fs::create_symlink("GAME", c / "inlink");
    fs::create_symlink(".", c / "self");
    fs::create_symlink("../outside", c / "outlink");
    fs::create_symlink("/nonexistent/qm-dangling", c / "GAME" / "dangling");
    fs::create_symlink("chain2", c / "chain1");
    fs::create_symlink("GAME/../../outside/secret", c / "chain2");
    fs::create_symlink("loop2", c / "loop1");
    fs::create_symlink("loop1", c / "loop2");
    fs::create_symlink("..", c / "up");
    fs::create_symlink("../drive_c/GAME", c / "roundabout");
    // Open runs after the files and links exist because it reads drives.ini and creates the
    // WINDOWS\SYSTEM folders.
    machine_ = WinRoot::Open(dir_.path());
  }

  // On failure, host must be empty and the error must contain the text after '!'. On success, host
  // must equal the root joined with the expected path.
  void Check(const ResolveCase& c) const {
    const ResolvedPath resolved = machine_.Resolve(c.path, c.current_dir);
    if (c.host.starts_with('!')) {
      EXPECT_FALSE(resolved.ok()) << c.path << " gave " << resolved.host;
      EXPECT_TRUE(resolved.host.empty()) << c.path;
      EXPECT_NE(resolved.error.find(c.host.substr(1)), std::string::npos) << c.path << ": " << resolved.error;
    } else {
      EXPECT_TRUE(resolved.ok()) << c.path << ": " << resolved.error;
      EXPECT_EQ(resolved.host, dir_.path() / c.host) << c.path;
    }
  }

  TempDir dir_;
  WinRoot machine_ = WinRoot::AtFolder("/");
};

TEST_F(WinRootTest, OpenCreatesTheWindowsFoldersAndReadsTheDriveMap) {
  EXPECT_TRUE(fs::is_directory(dir_.path() / "drive_c" / "WINDOWS" / "SYSTEM"));
  // C comes from drive_c itself, and D and E come from the map, which makes three.
  ASSERT_EQ(machine_.drives().size(), 3u);
  // Drive letters are looked up without regard to case ('c' here, 'D' below).
  EXPECT_EQ(machine_.Drive('c')->host, dir_.path() / "drive_c");
  const DriveMapping* cd = machine_.Drive('D');
  ASSERT_NE(cd, nullptr);
  EXPECT_EQ(cd->host, dir_.path() / "cd");
  EXPECT_EQ(cd->type, DriveType::CdRom);
  EXPECT_EQ(cd->volume_label, "TUMBLEROO;1");
  EXPECT_EQ(machine_.Drive('E')->host, dir_.path() / "outside");
  EXPECT_EQ(machine_.Drive('E')->type, DriveType::Fixed);
  EXPECT_EQ(machine_.Drive('F'), nullptr);  // unknown type
  EXPECT_EQ(machine_.Drive('G'), nullptr);  // no folder
}

TEST_F(WinRootTest, ResolvesWindowsPaths) {
  // Rules these cases fix: '\' and '/' mix, and repeated separators collapse; ".." at the drive
  // root stays at the root; trailing dots and spaces are dropped, and a "..." component vanishes;
  // missing components keep the caller's spelling; device names are refused with any extension or
  // trailing spaces, but CONSOLE, COM0, COM10 and LPT are ordinary names; link names stay in the
  // result instead of their targets.
  const ResolveCase cases[] = {
      {"C:\\GAME\\PARK.RK0", "C:\\", "drive_c/GAME/Park.RK0"},
      {"c:/game/park.rk0", "C:\\", "drive_c/GAME/Park.RK0"},
      {"C:\\\\GAME//\\park.rk0", "C:\\", "drive_c/GAME/Park.RK0"},
      {"C:\\GAME\\.\\..\\..\\..\\GAME\\Park.RK0", "C:\\", "drive_c/GAME/Park.RK0"},
      {"C:\\GAME.\\PARK.RK0 . ", "C:\\", "drive_c/GAME/Park.RK0"},
      {"C:\\...\\GAME\\Park.RK0", "C:\\", "drive_c/GAME/Park.RK0"},
      {"PARK.RK0", "C:\\GAME", "drive_c/GAME/Park.RK0"},
      {"..\\GAME\\PARK.RK0", "c:/game/", "drive_c/GAME/Park.RK0"},
      {"\\GAME\\PARK.RK0", "C:\\WINDOWS", "drive_c/GAME/Park.RK0"},
      {"C:PARK.RK0", "C:\\GAME", "drive_c/GAME/Park.RK0"},
      {"C:", "C:\\GAME", "drive_c/GAME"},
      {"C:\\", "D:\\", "drive_c"},
      {"..", "C:\\", "drive_c"},
      {"D:readme.txt", "C:\\GAME", "cd/README.TXT"},
      {"d:\\Readme.Txt", "C:\\", "cd/README.TXT"},
      {"C:\\windows\\system\\NEW\\File.Txt", "C:\\", "drive_c/WINDOWS/SYSTEM/NEW/File.Txt"},
      {"C:\\data\\a", "C:\\", "drive_c/DATA/a"},  // no exact match: the first in sorted order
      {"C:\\Data\\a", "C:\\", "drive_c/Data/a"},  // an exact match wins
      {"C:\\CONSOLE.TXT", "C:\\", "drive_c/CONSOLE.TXT"},
      {"C:\\COM0\\COM10\\LPT", "C:\\", "drive_c/COM0/COM10/LPT"},
      {"C:\\inlink\\park.rk0", "C:\\", "drive_c/inlink/Park.RK0"},
      {"C:\\self\\self\\GAME", "C:\\", "drive_c/self/self/GAME"},
      {"C:\\roundabout\\Park.RK0", "C:\\", "drive_c/roundabout/Park.RK0"},  // "../drive_c/GAME"
      {"C:\\outlink", "C:\\", "!outside"},
      {"C:\\OUTLINK\\secret", "C:\\", "!outside"},
      {"C:\\GAME\\dangling", "C:\\", "!outside"},
      {"C:\\chain1", "C:\\", "!outside"},
      {"C:\\loop1", "C:\\", "!cannot be followed"},
      {"C:\\up", "C:\\", "!outside"},
      {"", "C:\\", "!empty"},
      {"\\\\server\\share\\file", "C:\\", "!network"},
      {"//server/share", "C:\\", "!network"},
      {"C:\\GAME\\CON", "C:\\", "!device"},
      {"C:\\nul.txt", "C:\\", "!device"},
      {"C:\\com1 .dat\\x", "C:\\", "!device"},
      {"lpt9", "C:\\GAME", "!device"},
      {"aux", "C:\\GAME", "!device"},
      {"Q:\\x", "C:\\", "!not mapped"},
      {"x", "Q:\\", "!not mapped"},
      {"x", "", "!current directory"},
      {"x", "GAME", "!current directory"},
      {"C:\\a:b", "C:\\", "!':'"},
      {"1:\\x", "C:\\", "!':'"},
      {std::string_view("C:\\GAME\0\\x", 10), "C:\\", "!NUL"},
  };
  // Forty-one hops through self exceed the link limit, and 5000 characters exceed the length
  // limit.
  std::string many_links = "C:";
  for (int i = 0; i < 41; ++i) many_links += "\\self";
  const std::string too_long = "C:\\" + std::string(5000, 'a');
  const ResolveCase limits[] = {{many_links, "C:\\", "!too many links"}, {too_long, "C:\\", "!too long"}};
  for (const auto& c : cases) Check(c);
  for (const auto& c : limits) Check(c);
}

// ToWindowsPath normalises ".." lexically and follows links such as alias. It refuses drive_cx,
// which only shares a prefix with drive_c, and it refuses the root itself.
TEST_F(WinRootTest, MapsHostPathsBackAndMapsNewFolders) {
  EXPECT_EQ(machine_.ToWindowsPath(dir_.path() / "drive_c" / "GAME" / "Park.RK0"), "C:\\GAME\\Park.RK0");
  EXPECT_EQ(machine_.ToWindowsPath(dir_.path() / "drive_c/"), "C:\\");
  EXPECT_EQ(machine_.ToWindowsPath(dir_.path() / "cd" / "x" / ".." / "y"), "D:\\y");
  EXPECT_EQ(machine_.ToWindowsPath(dir_.path() / "drive_cx"), std::nullopt);
  EXPECT_EQ(machine_.ToWindowsPath(dir_.path()), std::nullopt);
  fs::create_symlink(dir_.path() / "drive_c", dir_.path() / "alias");
  EXPECT_EQ(machine_.ToWindowsPath(dir_.path() / "alias" / "GAME"), "C:\\GAME");

  // A folder already inside a drive keeps its existing Windows path; new folders take free letters
  // from Z downward, and a subfolder reuses its parent's letter.
  EXPECT_EQ(machine_.MapHostFolder(dir_.path() / "drive_c" / "GAME"), "C:\\GAME");
  const fs::path first = dir_.path() / "mounted";
  EXPECT_EQ(machine_.MapHostFolder(first), "Z:\\");
  EXPECT_EQ(machine_.MapHostFolder(dir_.path() / "other/"), "Y:\\");
  EXPECT_EQ(machine_.MapHostFolder(first / "sub"), "Z:\\sub");
  // The new Y: drive is usable by Resolve at once, and its letter is matched in lower case too.
  EXPECT_EQ(machine_.Resolve("y:\\file").host, dir_.path() / "other" / "file");
  // A mapping lasts for the run only.
  EXPECT_EQ(WinRoot::AtFolder(dir_.path()).Drive('Z'), nullptr);
  // These mappings use up the free letters, so the next request gets an empty string.
  for (int i = 0; i < 30; ++i) machine_.MapHostFolder(dir_.path() / ("m" + std::to_string(i)));
  EXPECT_EQ(machine_.MapHostFolder(dir_.path() / "one too many"), "");
}

// The root comes from the option first, then QUILLMOOR_ROOT, then XDG_DATA_HOME/quillmoor, and
// Open creates the Windows folders in whichever root it picks.
TEST(WinRoot, OpenFindsTheRootFromOptionOrEnvironment) {
  TempDir dir;
  const char* saved_root = std::getenv("QUILLMOOR_ROOT");
  const char* saved_xdg = std::getenv("XDG_DATA_HOME");
  // The values are copied because setenv may invalidate the pointers getenv returned. They are
  // restored at the end since the environment is shared with the other tests in the process.
  const std::string old_root = saved_root ? saved_root : "";
  const std::string old_xdg = saved_xdg ? saved_xdg : "";

  setenv("XDG_DATA_HOME", (dir.path() / "xdg").c_str(), 1);
  unsetenv("QUILLMOOR_ROOT");
  EXPECT_EQ(WinRoot::Open(std::nullopt).root(), dir.path() / "xdg" / "quillmoor");
  setenv("QUILLMOOR_ROOT", (dir.path() / "env").c_str(), 1);
  EXPECT_EQ(WinRoot::Open(std::nullopt).root(), dir.path() / "env");
  EXPECT_EQ(WinRoot::Open(dir.path() / "option").root(), dir.path() / "option");
  EXPECT_TRUE(fs::is_directory(dir.path() / "xdg" / "quillmoor" / "drive_c" / "WINDOWS" / "SYSTEM"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "env" / "drive_c" / "WINDOWS" / "SYSTEM"));

  if (saved_root) setenv("QUILLMOOR_ROOT", old_root.c_str(), 1); else unsetenv("QUILLMOOR_ROOT");
  if (saved_xdg) setenv("XDG_DATA_HOME", old_xdg.c_str(), 1); else unsetenv("XDG_DATA_HOME");
}

// The drive is "X:", and the folder runs up to and including the last separator of either kind.
// The extension starts at the last dot of the final component, so ".profile" is all extension and
// "file.tar.gz" gives "file.tar" plus ".gz".
TEST(SplitWinPath, SplitsLikeTheCRuntime) {
  struct Case {
    std::string_view path, drive, folder, name, extension;
  } const cases[] = {
      {"C:\\GAMES\\PARK\\PARK1.EXE", "C:", "\\GAMES\\PARK\\", "PARK1", ".EXE"},
      {"D:PARK.EXE", "D:", "", "PARK", ".EXE"},
      {"games/park/park", "", "games/park/", "park", ""},
      {"C:\\a.b\\file.tar.gz", "C:", "\\a.b\\", "file.tar", ".gz"},
      {".profile", "", "", "", ".profile"},
      {"C:\\", "C:", "\\", "", ""},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    const WinPathParts parts = SplitWinPath(c.path);
    EXPECT_EQ(parts.drive, c.drive) << c.path;
    EXPECT_EQ(parts.folder, c.folder) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
    EXPECT_EQ(parts.extension, c.extension) << c.path;
  }
}

}  // namespace
}  // namespace common
