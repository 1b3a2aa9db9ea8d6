// The setup program end to end: a product installed from two source disks into a fresh root
// folder with an answers file, compared byte for byte with golden files. Set QM_UPDATE_GOLDEN=1
// to write the golden files from a run (then review them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <fstream>
#include <sstream>

#include "tests/setup/setup_fixtures.h"
#include "tools/archive_writer.h"
#include "tools/implode.h"
#include "tests/support/temp_dir.h"

namespace setup_test {
namespace {

namespace fs = std::filesystem;

const char* const kScript =
    "REM Tumbleroo Demo, two disks\r\n"
    "TITLE \"Tumbleroo Demo\" Bold 32\r\n"
    "UNINSTALL YES\r\n"
    "DEFAULTDIR \\GAMES\\TUMBLE NOASKDRIVE\r\n"
    "OVERWRITEFILE YES\r\n"
    "ASK1 \"Player\" prompt=\"Who is playing?\"\r\n"
    "BEGINFIRSTSCREEN\r\n"
    "Welcome to the Tumbleroo Demo.\r\n"
    "   It needs two disks.\r\n"
    "ENDFIRSTSCREEN\r\n"
    "BEGINGROUP\r\n"
    "Choose what to install:\r\n"
    "01 [X] The game\r\n"
    "02 [ ] Extra levels\r\n"
    "03 [ ] Music\r\n"
    "ENDGROUP\r\n"
    "MINDISKSPACE 10K\r\n"
    "MINDISKSPACE 2K 2\r\n"
    "POPMESSAGE 1\r\n"
    "Copying the game...\r\n"
    "ENDPOP\r\n"
    "FILE PLAIN.DAT POPID=1\r\n"
    "FILE STORED.TXT\r\n"
    "FILE README.TXT\r\n"
    "FILE DATA.ARC\r\n"
    "INSERTDISK \"the second disk\" \"DISK2\"\r\n"
    "FILE TWO.DAT\r\n"
    "FILE TUMBLE.RK0\r\n"
    "FILE TUMBLE.DLL\r\n"
    "FILE DATA.A01\r\n"
    "IF group = 2\r\n"
    "FILE LEVELS\\EXTRA.DAT\r\n"
    "ENDIF\r\n"
    "IF group = 03\r\n"
    "FILE MUSIC.DAT\r\n"
    "ENDIF\r\n"
    "IF $ask1 = \"Zed\"\r\n"
    "FILE ZED.TXT SOURCE=DOCS\r\n"
    "ELSE\r\n"
    "FILE OTHER.TXT SOURCE=DOCS\r\n"
    "ENDIF\r\n"
    "IF winver >= 3.95\r\n"
    "AUTOEXEC ASK ADDPATH SHARE=\"/F:4096 /L:40\" ADD=\"SET TUMBLE=$DEFAULTDIR$\"\r\n"
    "ENDIF\r\n"
    "CONFIG FILEMIN=30 BUFFERMIN=20 ADD=\"DEVICE=$WINSYSDIR$\\TUMBLE.SYS\"\r\n"
    "INIFILE \"Tumbleroo\" \"Player\" \"$ASK1$\" TUMBLE.INI\r\n"
    "INIFILE \"Tumbleroo\" \"Path\" \"$DEFAULTDIR$\" TUMBLE.INI\r\n"
    "INIFILE \"Fonts\" \"List\" \"Tumble\" GAME.INI ADD\r\n"
    "ADDTEXT \"Played by $ASK1$\" NOTES.TXT\r\n"
    "ADDTEXT \"rem *\" README.TXT \"Old*\" REPLACE\r\n"
    "REGSERVER TUMBLE.DLL\r\n"
    "WINITEM \"Tumbleroo Demo\" \"$DEFAULTDIR$\\TUMBLE.EXE\" \"Tumbleroo\" \"$DEFAULTDIR$\\\"\r\n"
    "WINITEM \"Tumbleroo Demo\" \"notepad $DEFAULTDIR$\\README.TXT\" \"Read Me\"\r\n"
    "WINITEM \"Tumbleroo Demo\" \"$DEFAULTDIR$\\TUMBLE.DLL\" \"Library\"\r\n"
    "WINITEM \"Old Games\"\r\n"
    "WINITEM \"Old Games\", remove\r\n"
    "BEGINREGISTRY\r\n"
    "KEY NEW \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Tumbleroo\\Demo\"\r\n"
    "VALUE STRING NEW \"Path\" \"$DEFAULTDIR$\"\r\n"
    "VALUE DWORD NEW \"Runs\" \"0x10\"\r\n"
    "VALUE BINARY NEW \"Flags\" \"000000001111111100000001\"\r\n"
    "ENDREGISTRY\r\n"
    "BEGINREGISTRY\r\n"
    "KEY NEW \"HKEY_CLASSES_ROOT\\CLSID\\{7E1E5A11-0001}\\InprocServer32\"\r\n"
    "VALUE STRING NEW \"default\" \"$DEFAULTDIR$\\TUMBLE.DLL\"\r\n"
    "ENDREGISTRY\r\n"
    "BEGINLASTSCREEN\r\n"
    "The Tumbleroo Demo is installed.\r\n"
    "ENDLASTSCREEN\r\n"
    "SHOWREADME README.TXT\r\n";

// Each line answers a question by its name. Any question left unanswered cancels the run, as the
// last test shows.
const char* const kAnswers =
    "screen.first = ok\n"
    "ask1 = Zed\n"
    "groups = 1, 2\n"
    "defaultdir = GAMES\\TUMBLE\n"
    "disk = root/media/disk2\n"
    "autoexec = yes\n"
    "screen.last = ok\n";

// A fresh temporary tree: a root folder with boot and settings files in drive_c and two source
// disks under media, plus the answers file beside the root.
struct Media {
  test_support::TempDir temp;
  fs::path root = temp.path() / "root";

  Media() {
    // Maps D and E to the two media folders as removable drives labelled DISK1 and DISK2, the
    // labels that INSERTDISK and the answers refer to.
    temp.Write("root/drives.ini", "[Drives]\r\nD=media/disk1;removable;DISK1\r\nE=media/disk2;removable;DISK2\r\n");
    temp.Write("root/drive_c/AUTOEXEC.BAT",
               "@ECHO OFF\r\nPROMPT $P$G\r\nSET SHAREDIR=C:\\SHARE\r\nC:\\DOS\\SHARE.EXE /F:2048 /L:20\r\n"
               "PATH=C:\\DOS;C:\\WINDOWS\r\nWIN\r\n");
    temp.Write("root/drive_c/CONFIG.SYS", "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=20");
    temp.Write("root/drive_c/WINDOWS/GAME.INI", "[Fonts]\r\nList=Arial\r\n");
    // The built setup program is copied byte for byte, and the script and STORED.TXT are appended
    // as its attached store, so STORED.TXT exists only inside the program.
    std::ifstream setup_program(fs::path(SETUP_PROGRAM), std::ios::binary);
    std::ostringstream program;
    program << setup_program.rdbuf();
    temp.Write("root/media/disk1/SETUP",
               AppendStore(program.str(), {{"SETUP.CFG", kScript}, {"STORED.TXT", "kept in the program\r\n"}}));
    // owner_all includes execute permission, so the copy can be started as a program.
    fs::permissions(root / "media/disk1/SETUP", fs::perms::owner_all);
    temp.Write("root/media/disk1/PLAIN.DAT", std::string(70000, 'p'));
    temp.Write("root/media/disk1/README.TXT", "Tumbleroo Demo\r\nOld notes here\r\n");
    WriteSplitArchive();
    temp.Write("root/media/disk2/TWO.DAT", "second disk\r\n");
    temp.Write("root/media/disk2/TUMBLE.RK0", "index\r\n");
    // TUMBLE.DLL is a real versioned library, used by REGSERVER here and by the ocxfilever checks
    // in the second install.
    fs::copy_file(fs::path(SETUP_VERSION_DLLS) / "v2.dll", root / "media/disk2/TUMBLE.DLL");
    temp.Write("root/media/disk2/EXTRA.DAT", "extra levels\r\n");
    temp.Write("root/media/disk2/MUSIC.DAT", "music\r\n");
    temp.Write("root/media/disk2/DOCS/ZED.TXT", "for Zed\r\n");
    temp.Write("answers.txt", kAnswers);
  }
  void WriteSplitArchive();
  // The plain text of LEVEL1.DAT, kept to compare with the installed file.
  std::string level_text;
};

void Media::WriteSplitArchive() {
  // The archive is made by the authoring kit's writer and encoder; the first member runs on from
  // the first disk's part into the second disk's.
  std::string level;
  for (int row = 0; row < 120; ++row) level += "level row " + std::to_string(row) + ": ..##..##..\r\n";
  std::vector<uint8_t> level_bytes(level.begin(), level.end());
  std::string aiai = ImplodedAiai();
  std::vector<rktool::ArchiveMemberInput> members = {
      {"LEVEL1.DAT", rktool::Implode(level_bytes), 0x2a21, 0x6000},
      {"SUB\\AIAI.TXT", std::vector<uint8_t>(aiai.begin(), aiai.end()), 0x2a21, 0x6000}};
  // The part size ends the first part about halfway through the first member's packed bytes, so
  // that member runs on into the second part; the assertion requires exactly two parts.
  uint64_t part_size = 58 + 168 + members[0].packed.size() / 2 + 20;
  auto parts = rktool::WriteArchive(members, part_size, [](size_t i) {
    // Part 0 is named DATA.ARC and later parts DATA.A01, DATA.A02 and so on.
    return i == 0 ? std::string("DATA.ARC") : "DATA.A0" + std::to_string(i);
  });
  ASSERT_EQ(parts.size(), 2u);
  temp.Write("root/media/disk1/" + parts[0].name, std::string(parts[0].bytes.begin(), parts[0].bytes.end()));
  temp.Write("root/media/disk2/" + parts[1].name, std::string(parts[1].bytes.begin(), parts[1].bytes.end()));
  level_text = level;
}

void ExpectGolden(const std::string& name, const std::string& actual) {
  fs::path golden = test_support::SourceDir() / "tests/setup/golden/install" / name;
  // With QM_UPDATE_GOLDEN set, the output overwrites the golden file and nothing is compared.
  if (std::getenv("QM_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary) << actual;
    return;
  }
  // A missing golden file reads as empty, so any non-empty output then fails.
  std::ifstream in(golden, std::ios::binary);
  std::ostringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(actual, expected.str()) << "differs from " << golden;
}

// Sets an environment variable for the programs a test starts, and restores it afterwards.
class ScopedEnvironment {
 public:
  // The previous value is saved only when the variable was set, and setenv with 1 overwrites it.
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  // Restores the saved value, or removes the variable if it was not set before.
  ~ScopedEnvironment() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Every .desktop file below a folder: its path and its text, the root folder written as <root>.
std::string MenuEntries(const fs::path& folder, const fs::path& root) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() == ".desktop") files.push_back(entry.path());
  }
  // Sorting the paths gives a stable order independent of directory listing order.
  std::sort(files.begin(), files.end());
  std::string out;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string entry = text.str();
    // Replacing the temporary root with <root> keeps the golden text the same from run to run.
    for (size_t at = entry.find(root.string()); at != std::string::npos; at = entry.find(root.string(), at)) {
      entry.replace(at, root.string().size(), "<root>");
    }
    out += "== " + fs::relative(file, folder).generic_string() + "\n" + entry;
  }
  return out;
}

// desktop-file-validate, which knows the format independently of our writer, has nothing to say.
void ExpectValidDesktopFiles(const fs::path& folder, const fs::path& report) {
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() != ".desktop") continue;
    ++files;
    // The validator must exit with 0, and the report file read after it must be empty.
    EXPECT_EQ(RunProgram(DESKTOP_FILE_VALIDATE, {entry.path().string()}, report), 0) << entry.path();
    std::ifstream in(report);
    std::ostringstream said;
    said << in.rdbuf();
    EXPECT_EQ(said.str(), "") << entry.path();
  }
  // Requires at least one entry, so that an empty folder cannot pass.
  EXPECT_GT(files, 0);
}

TEST(SetupProgram, InstallsFromTwoDisksAsTheGoldenFilesSay) {
  Media media;
  // Nothing may be written outside the root without --desktop-entries.
  ScopedEnvironment home("HOME", (media.temp.path() / "home").string());
  ScopedEnvironment data_home("XDG_DATA_HOME", (media.temp.path() / "home/data").string());
  fs::path transcript = media.temp.path() / "transcript.txt";
  // The program copied onto disk 1 finds its script in its own attached store.
  int status = RunProgram(media.root / "media/disk1/SETUP",
                          {"--root", media.root.string(), "--answers", (media.temp.path() / "answers.txt").string()},
                          transcript);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(fs::exists(media.temp.path() / "home"));
  ExpectGolden("registry.reg", media.temp.Read("root/registry.reg"));
  ExpectGolden("menus.txt", MenuEntries(media.root / "applications", media.root));
  ExpectValidDesktopFiles(media.root / "applications", media.temp.path() / "validate.txt");
  ExpectGolden("transcript.txt", media.temp.Read("transcript.txt"));
  ExpectGolden("tree.txt", TreeListing(media.root / "drive_c"));
  ExpectGolden("install.log", media.temp.Read("root/drive_c/GAMES/TUMBLE/install.log"));
  ExpectGolden("AUTOEXEC.BAT", media.temp.Read("root/drive_c/AUTOEXEC.BAT"));
  ExpectGolden("CONFIG.SYS", media.temp.Read("root/drive_c/CONFIG.SYS"));
  ExpectGolden("TUMBLE.INI", media.temp.Read("root/drive_c/WINDOWS/TUMBLE.INI"));
  ExpectGolden("GAME.INI", media.temp.Read("root/drive_c/WINDOWS/GAME.INI"));
  ExpectGolden("README.TXT", media.temp.Read("root/drive_c/GAMES/TUMBLE/README.TXT"));
  // LEVEL1.DAT was split across both archive parts, so equal bytes show that the member was joined
  // across the disks and unpacked.
  EXPECT_EQ(media.temp.Read("root/drive_c/GAMES/TUMBLE/LEVEL1.DAT"), media.level_text);
  EXPECT_EQ(media.temp.Read("root/drive_c/GAMES/TUMBLE/SUB/AIAI.TXT"), kAiaiText);
}

TEST(SetupProgram, ASecondInstallReadsTheRegistryTheFirstWrote) {
  Media media;
  ASSERT_EQ(RunProgram(media.root / "media/disk1/SETUP",
                       {"--root", media.root.string(), "--answers", (media.temp.path() / "answers.txt").string()},
                       media.temp.path() / "transcript.txt"),
            0);
  media.temp.Write("root/media/patch/PATCH.CFG",
                   "UNINSTALL YES\r\n"
                   "DEFAULTDIR C:\\GAMES\\TUMBLE NOASKDRIVE NOASKDIR\r\n"
                   "IF ocxfilever \"7E1E5A11-0001\" 32 >= \"2.0\"\r\n"
                   "FILE PATCH.DAT\r\n"
                   "ENDIF\r\n"
                   "IF ocxfilever \"{7E1E5A11-0001}\" 16 = \"0.0.0.0\"\r\n"
                   "FILE NOT16.DAT\r\n"
                   "ENDIF\r\n"
                   "IF ocxfilever \"{7E1E5A11-0002}\" 32 <> \"0.0.0.0\"\r\n"
                   "FILE WRONG.DAT\r\n"
                   "ENDIF\r\n");
  media.temp.Write("root/media/patch/PATCH.DAT", "patch");
  media.temp.Write("root/media/patch/NOT16.DAT", "16");
  media.temp.Write("root/media/patch/WRONG.DAT", "wrong");
  // The second run starts the built program directly and passes the patch script's path as the
  // last argument.
  ASSERT_EQ(RunProgram(SETUP_PROGRAM,
                       {"--root", media.root.string(), "--answers", (media.temp.path() / "answers.txt").string(),
                        (media.root / "media/patch/PATCH.CFG").string()},
                       media.temp.path() / "patch.txt"),
            0);
  EXPECT_EQ(media.temp.Read("root/drive_c/GAMES/TUMBLE/PATCH.DAT"), "patch");
  EXPECT_EQ(media.temp.Read("root/drive_c/GAMES/TUMBLE/NOT16.DAT"), "16");
  EXPECT_FALSE(fs::exists(media.root / "drive_c/GAMES/TUMBLE/WRONG.DAT"));
  // The second run's records follow the first run's in the same log.
  std::string log = media.temp.Read("root/drive_c/GAMES/TUMBLE/install.log");
  // The first run's last records come first, followed by the second run's DEFAULTDIR, a blank
  // line, its three uninstall prompts and the two FILE records.
  EXPECT_TRUE(log.ends_with("WINITEM: \"Old Games\", \"\"\r\nDEFAULTDIR: \"C:\\GAMES\\TUMBLE\"\r\n\r\n"
                            "UNINSTALLBEGINPROMPT: \"Do you want this application removed from your system?\"\r\n"
                            "UNINSTALLENDPROMPT: \"This application has been successfully removed from your system.\"\r\n"
                            "UNINSTALLTITLEPROMPT: \"UnInstall\"\r\n"
                            "FILE: \"C:\\GAMES\\TUMBLE\\PATCH.DAT\"\r\n"
                            "FILE: \"C:\\GAMES\\TUMBLE\\NOT16.DAT\"\r\n"))
      << log;
}

// With --desktop-entries, the entries go under XDG_DATA_HOME/applications and none go under the
// root.
TEST(SetupProgram, DesktopEntriesGoToTheUsersOwnApplicationsFolder) {
  test_support::TempDir temp;
  ScopedEnvironment data_home("XDG_DATA_HOME", (temp.path() / "data").string());
  temp.Write("root/drive_c/WINDOWS/SYSTEM/.keep", "");
  temp.Write("disk/SETUP.CFG",
             "DEFAULTDIR C:\\GAME NOASKDRIVE NOASKDIR\r\nFILE GAME.RK0\r\n"
             "WINITEM \"Games\" \"$DEFAULTDIR$\\GAME.EXE\" \"The Game\"\r\n");
  temp.Write("disk/GAME.RK0", "index");
  temp.Write("answers.txt", "");
  ASSERT_EQ(RunProgram(SETUP_PROGRAM,
                       {"--root", (temp.path() / "root").string(), "--answers", (temp.path() / "answers.txt").string(),
                        "--desktop-entries", (temp.path() / "disk/SETUP.CFG").string()},
                       temp.path() / "transcript.txt"),
            0);
  // The interpreter (the one beside the setup program when the build made it) starts the game.
  EXPECT_NE(temp.Read("data/applications/Games/The_Game.desktop")
                .find("zorbo --root " + (temp.path() / "root").string() + " " +
                      (temp.path() / "root/drive_c/GAME/GAME").string() + "\n"),
            std::string::npos)
      << temp.Read("transcript.txt");
  EXPECT_FALSE(fs::exists(temp.path() / "root/applications"));
  ExpectValidDesktopFiles(temp.path() / "data/applications", temp.path() / "validate.txt");
}

// The answers stop after the first screen, so ask1 has no answer. The run must then exit with 1,
// create no GAMES folder and record the cancel in the transcript.
TEST(SetupProgram, AMissingAnswerCancelsAndInstallsNothing) {
  Media media;
  media.temp.Write("answers.txt", "screen.first = ok\n");
  int status = RunProgram(media.root / "media/disk1/SETUP",
                          {"--root", media.root.string(), "--answers", (media.temp.path() / "answers.txt").string()},
                          media.temp.path() / "transcript.txt");
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(fs::exists(media.root / "drive_c/GAMES"));
  EXPECT_NE(media.temp.Read("transcript.txt").find("ask1: Who is playing? [Player] -> cancel"), std::string::npos);
}

TEST(SetupProgram, HelpDescribesTheCommandLine) {
  test_support::TempDir temp;
  // --help must exit with 0 and describe the --answers option.
  EXPECT_EQ(RunProgram(fs::path(SETUP_PROGRAM), {"--help"}, temp.path() / "help.txt"), 0);
  EXPECT_NE(temp.Read("help.txt").find("--answers FILE"), std::string::npos);
}

}  // namespace
}  // namespace setup_test
