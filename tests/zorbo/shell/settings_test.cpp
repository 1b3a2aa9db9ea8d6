// The project name, the data file names and the game-section settings.
#include <gtest/gtest.h>

#include "tests/support/engine_fixture.h"
#include "zorbo/shell/problems.h"
#include "zorbo/shell/project.h"
#include "zorbo/shell/settings.h"

namespace zorbo {
namespace {

using test_support::EngineFixture;
using test_support::EngineFixtureOptions;

// Builds fixture options from a settings text and command-line arguments, leaving everything else
// at its default.
EngineFixtureOptions WithSettings(std::string settings, std::vector<std::string> arguments = {}) {
  EngineFixtureOptions options;
  options.settings = std::move(settings);
  options.arguments = std::move(arguments);
  return options;
}

// Without settings the project name and prefix come from the program's folder C:\GAMES\PARK1. Each
// data file is the prefix plus its own extension (.RK0, .RK3, .HLP), and the ini file lives under
// WINDOWS on drive C.
TEST(ProjectTest, NamesComeFromTheProgramAndItsFolder) {
  EngineFixture fixture;
  FindProjectAndFiles(fixture.engine());
  const SettingsState& settings = fixture.engine().settings;
  EXPECT_EQ(settings.ProjectName, "PARK1");
  EXPECT_EQ(settings.ProjectPrefix, "C:\\GAMES\\PARK1\\PARK1");
  EXPECT_EQ(settings.FileName(DataFile::Index), "C:\\GAMES\\PARK1\\PARK1.RK0");
  EXPECT_EQ(settings.FileName(DataFile::Cursors), "C:\\GAMES\\PARK1\\PARK1.RK3");
  EXPECT_EQ(settings.FileName(DataFile::Help), "C:\\GAMES\\PARK1\\PARK1.HLP");
  EXPECT_EQ(settings.ini_path, fixture.drive_c() / "WINDOWS" / "rkgames.ini");
}

// RKFile is joined to the project name with no separator added, so D:\GAME gives the prefix
// D:\GAMEPARK1. RK2File gives the whole speech file name, not a folder.
TEST(ProjectTest, DataDirectorySettingIsUsedExactlyAsWritten) {
  EngineFixture fixture(WithSettings("[PARK1]\nRKFile=D:\\GAME\nRK2File=E:\\TALK.RK2\n"));
  FindProjectAndFiles(fixture.engine());
  const SettingsState& settings = fixture.engine().settings;
  EXPECT_EQ(settings.ProjectPrefix, "D:\\GAMEPARK1");
  EXPECT_EQ(settings.FileName(DataFile::Data), "D:\\GAMEPARK1.RK1");
  EXPECT_EQ(settings.FileName(DataFile::Speech), "E:\\TALK.RK2");
}

// Only rkfiles is given, in lower case and under a lower-case section name, and it still becomes
// the folder of the prefix, since section and key names match regardless of case.
TEST(ProjectTest, RkFilesIsTheDefaultOfRkFile) {
  EngineFixture fixture(WithSettings("[park1]\nrkfiles=D:\\DATA\\\n"));
  FindProjectAndFiles(fixture.engine());
  EXPECT_EQ(fixture.engine().settings.ProjectPrefix, "D:\\DATA\\PARK1");
}

// With -d the project name comes from Project in [General] and the paths from that project's
// section. The empty TLKPath reads as no speech path at all, and the prefix still uses the
// program's folder with the new name.
TEST(ProjectTest, DevelopmentSwitchTakesTheGeneralProjectAndPaths) {
  EngineFixture fixture(WithSettings("[General]\nProject=OTHER\n[OTHER]\nLFLPath=C:\\LFL\\\nTLKPath=\n", {"-d"}));
  FindProjectAndFiles(fixture.engine());
  const SettingsState& settings = fixture.engine().settings;
  EXPECT_EQ(settings.ProjectName, "OTHER");
  EXPECT_EQ(settings.RoomFilesPath, std::optional<std::string>("C:\\LFL\\"));
  EXPECT_EQ(settings.SpeechPath, std::nullopt);
  EXPECT_EQ(settings.ProjectPrefix, "C:\\GAMES\\PARK1\\OTHER");
}

// With -d but no Project in [General], FindProjectAndFiles throws BailOut after a dialog that
// names the ini file it searched.
TEST(ProjectTest, DevelopmentSwitchWithoutProjectBailsOut) {
  EngineFixture fixture(WithSettings("", {"-d"}));
  EXPECT_THROW(FindProjectAndFiles(fixture.engine()), BailOut);
  EXPECT_NE(fixture.dialog_log().find("Can't find [General], Project= in 'C:\\WINDOWS\\rkgames.ini'"),
            std::string::npos)
      << fixture.dialog_log();
}

// HeapSize is empty in [PARK1] and 4096 in [park1]. The read gives 0, so the empty value in the
// first section is the one used. MainWindowZoomX is absent, so its fallback, MainWindowZoom=2, is
// returned. Values are trimmed of surrounding spaces.
TEST(SettingsTest, GameSectionSemantics) {
  EngineFixture fixture(WithSettings(
      "[PARK1]\nHeapSize=\nMainWindowZoom=2\nText=  spaced value  \n"
      "[park1]\nHeapSize=4096\n[MyComputer]\nDisplayAPI=-1\n"));
  FindProjectAndFiles(fixture.engine());
  const SettingsState& settings = fixture.engine().settings;
  // Present but empty reads as 0, not as the default.
  EXPECT_EQ(ReadGameSettingInt(settings, "HeapSize", 2048), 0);
  EXPECT_EQ(ReadGameSettingInt(settings, "Missing", 2048), 2048);
  EXPECT_EQ(ReadGameSettingInt(settings, "MainWindowZoomX", ReadGameSettingInt(settings, "MainWindowZoom", 1)), 2);
  EXPECT_EQ(ReadGameSetting(settings, "text", "x"), "spaced value");
  // HasGameSetting counts an empty value as absent, although ReadGameSettingInt reads the same key
  // as 0.
  EXPECT_FALSE(HasGameSetting(settings, "HeapSize"));
  EXPECT_TRUE(HasGameSetting(settings, "MainWindowZoom"));
  // Negative numbers are parsed, and a missing key in another section reads as nullopt.
  EXPECT_EQ(ReadSettingInt(settings, "MyComputer", "DisplayAPI", 0), -1);
  EXPECT_EQ(ReadSetting(settings, "MyComputer", "Missing"), std::nullopt);
}

// Each write returns true and is seen by the next read, with key and section names matched
// regardless of case. The formatted write stores 7 and -8 as text, and the formatted read parses
// them back and returns 2, one for each field filled.
TEST(SettingsTest, WritesAreSeenByTheNextRead) {
  EngineFixture fixture;
  FindProjectAndFiles(fixture.engine());
  const SettingsState& settings = fixture.engine().settings;
  EXPECT_TRUE(WriteGameSettingInt(settings, "MainWindowStyle", 3));
  EXPECT_TRUE(WriteSettingInt(settings, "MyComputer", "DriveBufferingTestResult", -1234));
  EXPECT_TRUE(WriteSettingFormatted(settings, "MyComputer", "Pair", "%d,%d", 7, -8));
  EXPECT_EQ(ReadGameSettingInt(settings, "mainwindowstyle", 1), 3);
  EXPECT_EQ(ReadSettingInt(settings, "MYCOMPUTER", "DriveBufferingTestResult", 0), -1234);
  int a = 0;
  int b = 0;
  EXPECT_EQ(ReadSettingFormatted(settings, "MyComputer", "Pair", "%d,%d", &a, &b), 2);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, -8);
}

}  // namespace
}  // namespace zorbo
