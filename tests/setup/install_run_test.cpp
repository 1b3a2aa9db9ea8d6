// The install run in process: the order of its steps, disks, overwrite rules, archives, outside
// programs, and hostile scripts that try to write outside the root folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "setup/progress.h"
#include "setup/version_info.h"
#include "tests/setup/run_fixture.h"
#include "tests/setup/setup_fixtures.h"
#include "tools/bitmap_writer.h"

namespace setup_test {
namespace {

namespace fs = std::filesystem;

// The preamble most cases share: an uninstall log, C:\GAME as the folder with no drive or folder
// questions, and overwriting on; files land in root/drive_c/GAME.
const std::string kHeader = "UNINSTALL YES\nDEFAULTDIR C:\\GAME NOASKDRIVE NOASKDIR\nOVERWRITEFILE YES\n";

TEST(Progress, CountsBytesOrFileLinesAndNeverPassesAHundred) {
  // A total of 2000000 bytes, so 500000 bytes is exactly a quarter.
  setup::Progress bytes(2000000, 3, false);
  bytes.Bytes(500000);
  EXPECT_EQ(bytes.percent(), 25);
  // Counting far past the total still reads 100, not 275.
  bytes.Bytes(5000000);
  EXPECT_EQ(bytes.percent(), 100);
  setup::Progress lines(2000000, 4, true);  // an external extractor makes the bar count lines
  EXPECT_FALSE(lines.by_bytes());
  lines.PartStep();  // 100 / (4 * 2)
  EXPECT_EQ(lines.percent(), 12);
  lines.PartStep();  // + 100 / (4 * 4)
  EXPECT_EQ(lines.percent(), 18);
  // An item step ends the first of four items, 100 / 4 = 25; it does not add 25 to 18.
  lines.ItemStep();
  EXPECT_EQ(lines.percent(), 25);
  // Eleven item steps for four items would pass the total, so this checks the cap.
  for (int i = 0; i < 10; ++i) lines.ItemStep();
  EXPECT_EQ(lines.percent(), 100);
}

TEST(InstallRun, ADiskWhoseFilesAreNotChosenIsNotAskedFor) {
  RunFixture f;
  f.temp.Write("disk1/A.DAT", "a");
  // Group 2 is unticked and the answers choose only group 1, so B.DAT is skipped and the
  // INSERTDISK in front of it has nothing to wait for.
  EXPECT_EQ(f.Run("BEGINGROUP\n01 [X] Base\n02 [ ] Extra\nENDGROUP\n" + kHeader +
                      "FILE A.DAT\nINSERTDISK \"disk 2\"\nFILE B.DAT GROUP=2\n",
                  "groups = 1\n"),
            setup::kExitInstalled);
  EXPECT_TRUE(f.Installed("GAME/A.DAT"));
  // Any disk request would leave a "disk:" line in the transcript.
  EXPECT_EQ(f.transcript.str().find("disk:"), std::string::npos);
}

TEST(InstallRun, TheWrongVolumeLabelIsAskedForAgain) {
  RunFixture f;
  f.temp.Write("DISK2/B.DAT", "b");
  f.temp.Write("OTHER/B.DAT", "wrong");
  // The second INSERTDISK argument is the volume label; OTHER is refused, and DISK2 is taken for
  // the label disk2.
  EXPECT_EQ(f.Run(kHeader + "INSERTDISK \"disk 2\" \"disk2\"\nFILE B.DAT\n", "disk = OTHER\ndisk = DISK2\n"),
            setup::kExitInstalled);
  EXPECT_EQ(f.temp.Read("root/drive_c/GAME/B.DAT"), "b");
  // The refusal shows as the prompt repeated straight after the answer OTHER.
  EXPECT_NE(f.transcript.str().find("-> OTHER\ndisk: Please insert disk 2 -> DISK2\n"), std::string::npos);
}

TEST(InstallRun, AMissingSourceFileStopsAndKeepsWhatWasCopied) {
  RunFixture f;
  f.temp.Write("disk1/A.DAT", "a");
  // GONE.DAT exists on no disk, so the run stops before SHOWREADME.
  EXPECT_EQ(f.Run(kHeader + "FILE A.DAT\nFILE GONE.DAT\nSHOWREADME A.DAT\n", ""), setup::kExitStopped);
  EXPECT_TRUE(f.Installed("GAME/A.DAT"));
  EXPECT_NE(f.transcript.str().find("File not found on the installation disk: "), std::string::npos);
  EXPECT_EQ(f.transcript.str().find("readme"), std::string::npos);  // a stopped run shows no readme
}

TEST(InstallRun, OverwriteRules) {
  struct Case {
    const char* rule;
    int64_t age_seconds;  // of the existing file relative to the source
    const char* expected;
  };
  // NEW keeps the existing file when it is 100000 s newer than the source and replaces it when it
  // is 100000 s older.
  const Case cases[] = {
      {"YES", 0, "new"}, {"NO", 0, "old"}, {"NEW", -100000, "new"}, {"NEW", 100000, "old"},
      {"ASK", 0, "old"},  // answered no
  };
  for (const Case& c : cases) {
    RunFixture f;
    fs::path source = f.temp.Write("disk1/A.DAT", "new");
    fs::path existing = f.temp.Write("root/drive_c/GAME/A.DAT", "old");
    auto now = fs::last_write_time(source);
    // The existing file's time is set relative to the source's, so only the sign of age_seconds
    // decides NEW.
    fs::last_write_time(existing, now + std::chrono::seconds(c.age_seconds));
    // Every case gets the answer "no"; the ASK case shows that it is used.
    f.Run(kHeader + "FILE A.DAT OVERWRITE=" + c.rule + "\n", "overwrite = no\n");
    EXPECT_EQ(f.temp.Read("root/drive_c/GAME/A.DAT"), c.expected) << c.rule << " " << c.age_seconds;
  }
}

TEST(InstallRun, NewComparesLibraryVersionsAsText) {
  RunFixture f;
  std::ifstream v2(fs::path(SETUP_VERSION_DLLS) / "v2.dll", std::ios::binary);
  std::ifstream v10(fs::path(SETUP_VERSION_DLLS) / "v10.dll", std::ios::binary);
  std::ostringstream v2_bytes, v10_bytes;
  v2_bytes << v2.rdbuf();
  v10_bytes << v10.rdbuf();
  const std::string& theirs = v2_bytes.str();
  // The version is read from the raw library bytes, not from the file name.
  auto version = setup::FileVersionString(std::span(reinterpret_cast<const uint8_t*>(theirs.data()), theirs.size()));
  EXPECT_EQ(version.value_or("none"), "2.0");
  f.temp.Write("disk1/ZORBO.DLL", theirs);
  fs::path existing = f.temp.Write("root/drive_c/GAME/ZORBO.DLL", v10_bytes.str());
  // The installed copy is newer by date, which alone would keep it; "2.0" is greater than "10.0".
  fs::last_write_time(existing, fs::last_write_time(f.disk / "ZORBO.DLL") + std::chrono::hours(24));
  f.Run(kHeader + "FILE ZORBO.DLL OVERWRITE=NEW\n", "");
  // The source replaced the installed copy despite its later date.
  EXPECT_EQ(f.temp.Read("root/drive_c/GAME/ZORBO.DLL"), theirs);
}

TEST(InstallRun, ADamagedArchiveStopsWithADiskMessageAndLogsNothingOfIt) {
  RunFixture f;
  std::string damaged = ImplodedAiai();
  damaged[1] = 9;  // a dictionary size the format does not have
  // One part name, so parts[0] holds the whole archive with the good member first.
  auto parts = ArchiveParts({"DATA.ARC"}, {{"GOOD.TXT", ImplodedAiai()}, {"BAD.TXT", damaged}}, 0);
  f.temp.Write("disk1/DATA.ARC", parts[0]);
  EXPECT_EQ(f.Run(kHeader + "FILE DATA.ARC\n", ""), setup::kExitStopped);
  // The member read before the damaged one is fully extracted and kept.
  EXPECT_EQ(f.temp.Read("root/drive_c/GAME/GOOD.TXT"), kAiaiText);
  EXPECT_FALSE(f.Installed("GAME/BAD.TXT"));
  EXPECT_NE(f.transcript.str().find("message [setup]: Reading disk error."), std::string::npos);
  std::string log = f.temp.Read("root/drive_c/GAME/install.log");
  EXPECT_NE(log.find("GOOD.TXT"), std::string::npos);
  EXPECT_EQ(log.find("BAD.TXT"), std::string::npos);
  // Each listing line is a name and its size in bytes; any staging file left behind would add a
  // line.
  EXPECT_EQ(TreeListing(f.root_folder / "drive_c/GAME"), "GOOD.TXT 13\ninstall.log " + std::to_string(log.size()) + "\n")
      << "nothing but the good member and the log, no temporary file";
}

TEST(InstallRun, CompressedFilesGoThroughUnzipInAStagingFolder) {
  // The test needs the system zip to build the archive and unzip for setup to extract it.
  if (!fs::exists("/usr/bin/unzip") || !fs::exists("/usr/bin/zip")) GTEST_SKIP() << "unzip and zip are needed";
  RunFixture f;
  f.temp.Write("src/A.TXT", "a");
  f.temp.Write("src/SUB/B.TXT", "b");
  // zip runs inside src so the archive stores A.TXT and SUB/B.TXT as relative paths.
  ASSERT_EQ(RunProgram("/usr/bin/zip", {"-q", "-r", (f.disk / "PACK.ZIP").string(), "A.TXT", "SUB"},
                       f.temp.path() / "zip.out", f.temp.path() / "src"),
            0);
  EXPECT_EQ(f.Run(kHeader + "FILE PACK.ZIP COMPRESSED\n", ""), setup::kExitInstalled);
  EXPECT_EQ(f.temp.Read("root/drive_c/GAME/A.TXT"), "a");
  EXPECT_EQ(f.temp.Read("root/drive_c/GAME/SUB/B.TXT"), "b");
  // A COMPRESSED file is only extracted; the archive itself is not copied.
  EXPECT_FALSE(f.Installed("GAME/PACK.ZIP"));
}

TEST(InstallRun, LhaArchivesGoThroughLhasa) {
  if (!fs::exists("/usr/bin/lhasa")) GTEST_SKIP() << "lhasa is needed";
  RunFixture f;
  f.temp.Write("disk1/PACK.LZH", LhaArchive({{"A.TXT", "hello\r\n"}, {"SUB\\B.TXT", "bee\r\n"}}));
  EXPECT_EQ(f.Run(kHeader + "COMPRESSION LHA\nFILE PACK.LZH COMPRESSED\n", ""), setup::kExitInstalled);
  // The extractor gives names from level-0 headers in lower case; Windows paths match any case.
  EXPECT_EQ(f.temp.Read("root/drive_c/GAME/a.txt"), "hello\r\n");
  EXPECT_EQ(f.temp.Read("root/drive_c/GAME/sub/b.txt"), "bee\r\n");
}

TEST(InstallRun, ProgramsRunWithAnArgumentVectorAndWindowsProgramsAreReported) {
  RunFixture f;
  fs::path marker = f.temp.path() / "ran.txt";
  // The script writes each argument it gets followed by '|', so the marker shows exactly how the
  // command line was split.
  f.temp.Write("root/drive_c/TOOLS/note.sh", "#!/bin/sh\nprintf '%s|' \"$@\" > '" + marker.string() + "'\n");
  // Without the execute bit the script could not be started.
  fs::permissions(f.root_folder / "drive_c/TOOLS/note.sh", fs::perms::owner_all);
  // A file that starts with "MZ" counts as a Windows program.
  f.temp.Write("root/drive_c/TOOLS/SETUP.EXE", "MZ");
  EXPECT_EQ(f.Run(kHeader + "RUNATSTART \"C:\\TOOLS\\note.sh \"\"a b\"\" ;rm$(x)\"\n"
                            "RUNATEXIT \"C:\\TOOLS\\SETUP.EXE /q\"\n",
                  ""),
            setup::kExitInstalled);
  // The doubled quotes keep "a b" as one argument, and ";rm$(x)" arrives as plain text, so no
  // shell read the line.
  EXPECT_EQ(f.temp.Read("ran.txt"), "a b|;rm$(x)|");
  EXPECT_NE(f.transcript.str().find("RUNATEXIT: a Windows program is not run"), std::string::npos);
}

TEST(InstallRun, TheUninstallerIsPlacedOnlyWithUninstallYes) {
  for (const char* uninstall : {"YES", "NO"}) {
    RunFixture f;
    f.temp.Write("disk1/UNSTALL.EXE", "MZ uninstaller");
    // This script leaves out kHeader so that UNINSTALL is the only thing that changes between
    // cases.
    EXPECT_EQ(f.Run(std::string("UNINSTALL ") + uninstall + "\nDEFAULTDIR C:\\GAME NOASKDRIVE NOASKDIR\nFILE UNSTALL.EXE\n", ""),
              setup::kExitInstalled);
    bool yes = std::string(uninstall) == "YES";
    // With YES the uninstaller goes to WINDOWS under a lower-case name, and the log is written;
    // with NO, neither.
    EXPECT_EQ(f.Installed("WINDOWS/unstall.exe"), yes) << uninstall;
    EXPECT_EQ(f.Installed("GAME/install.log"), yes) << uninstall;
  }
}

TEST(InstallRun, ARestartIsReportedInTheExitStatusOnly) {
  RunFixture f;
  // REBOOTSYSTEM answered yes gives the restart exit status.
  EXPECT_EQ(f.Run(kHeader + "REBOOTSYSTEM\n", "reboot = yes\n"), setup::kExitRestartSystem);
  RunFixture declined;
  // A declined REBOOT still ends as a plain installation.
  EXPECT_EQ(declined.Run(kHeader + "REBOOT Windows\n", "reboot = no\n"), setup::kExitInstalled);
}

TEST(InstallRun, AStoppedParseRunsNoEndOfRunAction) {
  RunFixture f;
  fs::path marker = f.temp.path() / "ran.txt";
  f.temp.Write("root/drive_c/TOOLS/note.sh", "#!/bin/sh\necho x > '" + marker.string() + "'\n");
  fs::permissions(f.root_folder / "drive_c/TOOLS/note.sh", fs::perms::owner_all);
  // EXITMESSAGE followed by EXIT stops the run, so the RUNATEXIT before it and the reboot must not
  // happen.
  EXPECT_EQ(f.Run("RUNATEXIT \"C:\\TOOLS\\note.sh\"\nREBOOTSYSTEM\nEXITMESSAGE\nNot here.\nEXIT\n", "reboot = yes\n"),
            setup::kExitStopped);
  // Gives any wrongly started script time to write the marker before its absence is checked.
  usleep(100000);
  EXPECT_FALSE(fs::exists(marker));
}

// Every case tries to make setup write outside the root folder; none may succeed.
// An answers front end that keeps what the main window would show.
struct LookRecorder : setup::AnswersFrontEnd {
  using AnswersFrontEnd::AnswersFrontEnd;
  // Keeps what would be drawn, so a test can check the look after Main returns.
  void ShowMainWindow(const setup::MainWindowLook& shown, const std::optional<setup::Picture>& intro_picture,
                      int seconds) override {
    look = shown;
    intro = intro_picture;
    intro_seconds = seconds;
  }
  setup::MainWindowLook look;
  std::optional<setup::Picture> intro;
  int intro_seconds = 0;
};

TEST(InstallRun, TheMainWindowGetsTheScriptsLookAndPicturesFromTheSourceDisk) {
  RunFixture f;
  const std::vector<uint8_t> picture = rktool::WriteBitmapFile(3, 2, std::vector<uint32_t>(6, 0x102030), false);
  f.temp.Write("disk1/PICS/TILE.BMP", std::string(picture.begin(), picture.end()));
  f.temp.Write("disk1/BROKEN.BMP", "BM not a bitmap");
  f.temp.Write("disk1/SETUP.CFG",
               "TITLE \"Demo\" Italic 24\nTITLECOLOR Yellow\nSCREENCOLOR (1,2,3)\nOKPROMPT \"Go\"\n"
               "SCREENGRAPHIC $SOURCEDIR$\\PICS\\TILE.BMP TILE\nINTROSCREEN \\PICS\\TILE.BMP 4\n" + kHeader);
  common::WinRoot root = common::WinRoot::AtFolder(f.root_folder);
  LookRecorder ui("", f.temp.path(), f.transcript);
  // InstallRun is built directly rather than through f.Run so that the recorder is the front end.
  setup::InstallRun run(root, ui, setup::MachineFacts{}, nullptr);
  EXPECT_EQ(run.Main(setup::CommandLine{f.disk / "setup", {(f.disk / "SETUP.CFG").string()}}), setup::kExitInstalled);
  EXPECT_EQ(ui.look.title, "Demo");
  EXPECT_TRUE(ui.look.title_font.italic);
  EXPECT_EQ(ui.look.title_font.height, 24);
  // The colour name Yellow becomes 255, 255, 0.
  EXPECT_EQ(ui.look.title_colour, (setup::Colour{255, 255, 0}));
  EXPECT_EQ(ui.look.top, (setup::Colour{1, 2, 3}));
  // One SCREENCOLOR sets both the top and bottom colours.
  EXPECT_EQ(ui.look.bottom, (setup::Colour{1, 2, 3}));
  EXPECT_EQ(ui.look.ok_text, "Go");
  // The TILE keyword shows up as picture position 9.
  EXPECT_EQ(ui.look.picture_position, 9);
  ASSERT_TRUE(ui.look.picture);
  // The pixels match those written, so the bitmap was read from the source disk through
  // $SOURCEDIR$.
  EXPECT_EQ(ui.look.picture->pixels, std::vector<uint32_t>(6, 0x102030));
  ASSERT_TRUE(ui.intro);  // a rooted name lies on the source drive
  EXPECT_EQ(ui.intro->width, 3);
  EXPECT_EQ(ui.intro_seconds, 4);

  // A second run on the same root, with a picture that does not parse and one that does not exist.
  f.temp.Write("disk1/SETUP.CFG", "SCREENGRAPHIC BROKEN.BMP\nINTROSCREEN MISSING.BMP\n" + kHeader);
  LookRecorder broken("", f.temp.path(), f.transcript);
  setup::InstallRun again(root, broken, setup::MachineFacts{}, nullptr);
  EXPECT_EQ(again.Main(setup::CommandLine{f.disk / "setup", {(f.disk / "SETUP.CFG").string()}}), setup::kExitInstalled);
  EXPECT_FALSE(broken.look.picture);  // no picture, and the installation goes on
  EXPECT_FALSE(broken.intro);
}

TEST(HostileScripts, WriteNothingOutsideTheRoot) {
  struct Case {
    const char* name;
    std::string script;
  };
  // Copies the hostile archive built for each case below; only the "archive member with .." case
  // uses it.
  const std::string archive_header = kHeader + "FILE EVIL.ARC\n";
  const Case cases[] = {
      {"destination with ..", kHeader + "FILE \"..\\..\\..\\..\\..\\outside\\EVIL.TXT\"\n"},
      {"destination on an unmapped drive", kHeader + "FILE \"Q:\\EVIL.TXT\"\n"},
      {"destination through a symlink", kHeader + "FILE \"C:\\LINK\\EVIL.TXT\"\n"},
      {"destination directory with ..", "DEFAULTDIR C:\\..\\..\\..\\outside NOASKDRIVE NOASKDIR\nFILE EVIL.TXT\n"},
      {"archive member with ..", archive_header},
      {"rename out", kHeader + "RENAME \"C:\\VICTIM.TXT\" \"..\\..\\..\\..\\outside\\MOVED.TXT\"\n"},
      {"ini file out", kHeader + "INIFILE \"S\" \"K\" \"V\" \"..\\..\\..\\..\\..\\outside\\EVIL.INI\"\n"},
      {"ini file through a symlink", kHeader + "INIFILE \"S\" \"K\" \"V\" \"C:\\LINK\\EVIL.INI\"\n"},
      {"text file out", kHeader + "ADDTEXT \"x\" \"\\..\\..\\..\\outside\\EVIL.TXT\"\n"},
      {"delete out", kHeader + "DELETE \"..\\..\\..\\..\\..\\outside\\*\"\nDELETE \"C:\\LINK\\*\"\n"},
      {"source through a symlink", kHeader + "FILE SENTINEL.TXT SOURCE=C:\\LINK\n"},
  };
  for (const Case& c : cases) {
    RunFixture f;
    f.temp.Write("outside/SENTINEL.TXT", "keep");
    f.temp.Write("disk1/EVIL.TXT", "evil");
    f.temp.Write("root/drive_c/VICTIM.TXT", "victim");
    // One member climbs out with "..", the other names a drive directly.
    auto parts = ArchiveParts({"EVIL.ARC"}, {{"..\\..\\..\\..\\outside\\EVIL.TXT", ImplodedAiai()},
                                             {"C:\\EVIL2.TXT", ImplodedAiai()}}, 0);
    f.temp.Write("disk1/EVIL.ARC", parts[0]);
    // C:\LINK inside the root points at the outside folder, for the symlink cases.
    fs::create_symlink(f.temp.path() / "outside", f.root_folder / "drive_c/LINK");
    // A snapshot of the outside folder, with names and sizes, to compare after the run.
    const std::string before = TreeListing(f.temp.path() / "outside");
    f.Run(c.script, "");
    EXPECT_EQ(TreeListing(f.temp.path() / "outside"), before) << c.name;
    EXPECT_EQ(f.temp.Read("outside/SENTINEL.TXT"), "keep") << c.name;
    // Nothing may appear next to root, disk1 and outside either, such as a stray staging folder.
    for (const auto& entry : fs::directory_iterator(f.temp.path())) {
      std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "root" || name == "disk1" || name == "outside") << c.name << " left " << name;
    }
    if (std::string(c.name) == "archive member with ..") {
      // The climbing member is refused by name, not skipped in silence.
      EXPECT_NE(f.transcript.str().find("Invalid compressed file ..\\..\\..\\..\\outside\\EVIL.TXT"), std::string::npos);
    }
    // Reading through C:\LINK would fetch the sentinel from outside; it must not arrive in GAME.
    if (std::string(c.name) == "source through a symlink") EXPECT_FALSE(f.Installed("GAME/SENTINEL.TXT"));
  }
}

}  // namespace
}  // namespace setup_test
