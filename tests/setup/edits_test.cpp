// Edits of boot files, settings files and text files, renames, deletes, and the install log.
#include <gtest/gtest.h>

#include "setup/system_edits.h"
#include "tests/setup/script_fixture.h"

namespace setup_test {
namespace {

using setup::AutoexecRecord;
using setup::ConfigRecord;

// Adds an enabled install log and an EditContext that points at the fixture's root, variables,
// plan, front end and log, with C:\\GAME as the destination.
struct EditFixture : ScriptFixture {
  setup::InstallLog log;
  setup::EditContext context;

  // The .keep file creates drive_c/GAME on disk before any log record or edit is written there,
  // and DEFAULTDIR is set so that $DEFAULTDIR$ in edit texts resolves to C:\\GAME.
  explicit EditFixture(std::string_view answers = "") : ScriptFixture(answers), log(root, true) {
    log.SetPath("C:\\GAME\\install.log");
    temp.Write("drive_c/GAME/.keep", "");
    vars[setup::Var::DefaultDir] = "C:\\GAME";
    context.root = &root;
    context.vars = &vars;
    context.plan = &plan;
    context.ui = &ui;
    context.log = &log;
    context.destination = "C:\\GAME";
  }
  // Reads the log back from the temporary folder that stands for drive C.
  std::string Log() { return temp.Read("drive_c/GAME/install.log"); }
};

// New lines go in before the last line (WIN). The empty add_paths entry stands for the
// destination, so PATH becomes "C:\\GAME;C:\\TOOLS;" with a trailing semicolon. "@ECHO OFF" is
// already there and is not added again, and "SET SHAREDIR" is not taken for a SHARE line. That
// leaves three changes: PATH, SET GAME and SHARE.
TEST(AutoexecEdit, AddsInFrontOfTheLastLineAndKeepsLineEndings) {
  setup::Variables vars;
  vars[setup::Var::DefaultDir] = "C:\\GAME";
  AutoexecRecord record;
  record.add_paths = {"", "C:\\TOOLS"};
  record.add_lines = {"SET GAME=$DEFAULTDIR$", "@ECHO OFF"};
  record.share = true;
  record.share_files = 4096;
  record.share_locks = 40;
  auto edit = setup::EditAutoexecText("@ECHO OFF\r\nSET SHAREDIR=X\r\nWIN\r\n", record, vars, "C:\\GAME", "");
  EXPECT_EQ(edit.bytes,
            "@ECHO OFF\r\nSET SHAREDIR=X\r\nPATH=C:\\GAME;C:\\TOOLS;\r\nSET GAME=C:\\GAME\r\n"
            "SHARE /F:4096 /L:40\r\nWIN\r\n");
  ASSERT_EQ(edit.changes.size(), 3u);
  // With no PATH line before, the first change pairs an empty old line with the new line.
  EXPECT_EQ(edit.changes[0], (std::pair<std::string, std::string>{"", "PATH=C:\\GAME;C:\\TOOLS;"}));
}

TEST(AutoexecEdit, PathAndShareLinesAreChangedInPlace) {
  setup::Variables vars;
  AutoexecRecord record;
  record.add_paths = {"C:\\GAME"};
  struct Case {
    std::string input, output;
  };
  // A PATH line that already holds C:\\GAME, in any case, is left alone. "SET PATH=" counts as a
  // PATH line and gets the folder in front. REM lines are skipped, and only the first real PATH
  // line is edited.
  const Case cases[] = {
      {"PATH=C:\\DOS;C:\\GAME;\nWIN\n", "PATH=C:\\DOS;C:\\GAME;\nWIN\n"},
      {"path c:\\game\nWIN\n", "path c:\\game\nWIN\n"},
      {"SET PATH=C:\\GAMES;\nWIN\n", "SET PATH=C:\\GAME;C:\\GAMES;\nWIN\n"},
      {"REM PATH=X\nPATH=C:\\DOS\nPATH=C:\\X\n", "REM PATH=X\nPATH=C:\\GAME;C:\\DOS\nPATH=C:\\X\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(setup::EditAutoexecText(c.input, record, vars, "C:\\D", "").bytes, c.output);
  AutoexecRecord share;
  share.share = true;
  share.share_files = 4096;
  share.share_locks = 20;
  // The existing SHARE line is rewritten in place without its .EXE, and each switch becomes the
  // larger of the old and the required value: /F 2048 is raised to 4096, while /L 40 stays because
  // only 20 is required.
  EXPECT_EQ(setup::EditAutoexecText("C:\\DOS\\SHARE.EXE /F:2048 /L:40\r\nWIN", share, vars, "", "").bytes,
            "C:\\DOS\\SHARE /F:4096 /L:40\r\nWIN");
  // /f:5000 and /l:20 already meet 4096 and 20, so nothing changes.
  EXPECT_FALSE(setup::EditAutoexecText("share /f:5000 /l:20\nWIN\n", share, vars, "", "").changed());
  // A boot menu choice limits the PATH edit to its own block.
  EXPECT_EQ(setup::EditAutoexecText("PATH=A\n:GAMES\nPATH=B\n:WORK\nWIN\n", record, vars, "", "games").bytes,
            "PATH=A\n:GAMES\nPATH=C:\\GAME;B\n:WORK\nWIN\n");
}

// FILES=20 is raised to 30 in place, and FILESYS=1 is not taken for a FILES line. No BUFFERS line
// exists, so "BUFFERS = 20" is appended, after a CRLF is first added to close the unterminated
// last line. HIMEM.SYS already appears in a DEVICE line, so only DOS=HIGH is added, which makes
// three changes.
TEST(ConfigEdit, RaisesFilesAndBuffersAndAddsMissingLines) {
  setup::Variables vars;
  ConfigRecord record;
  record.file_min = 30;
  record.buffer_min = 20;
  record.add_lines = {"HIMEM.SYS", "DOS=HIGH"};
  auto edit = setup::EditConfigText("FILES=20\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\nFILESYS=1", record, vars);
  EXPECT_EQ(edit.bytes, "FILES=30\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\nFILESYS=1\r\nBUFFERS = 20\r\nDOS=HIGH\r\n");
  EXPECT_EQ(edit.changes.size(), 3u);
  record = ConfigRecord{};
  record.file_min = 15;
  // "files = 20" with spaces already meets a minimum of 15, so nothing changes.
  EXPECT_FALSE(setup::EditConfigText("files = 20\n", record, vars).changed());
}

TEST(BootFileEdits, AskBeforeWritingAndLogOnlyAfterYes) {
  // With mode 2 the answers file's autoexec reply decides. On "no", the file keeps its bytes and
  // there is neither a .BAK nor a log record. On "yes", AUTOEXEC.BAK keeps the original bytes and
  // the log gets one AUTOEXEC record with the old and the new line.
  for (const char* answer : {"no", "yes"}) {
    EditFixture f(std::string("autoexec = ") + answer);
    f.temp.Write("drive_c/AUTOEXEC.BAT", "PATH=C:\\DOS\r\nWIN\r\n");
    f.plan.autoexec.mode = 2;
    f.plan.autoexec.add_paths = {""};
    setup::RunAutoexecEdit(f.context);
    if (std::string(answer) == "no") {
      EXPECT_EQ(f.temp.Read("drive_c/AUTOEXEC.BAT"), "PATH=C:\\DOS\r\nWIN\r\n");
      EXPECT_FALSE(std::filesystem::exists(f.temp.path() / "drive_c/AUTOEXEC.BAK"));
      EXPECT_EQ(f.Log(), "");
    } else {
      EXPECT_EQ(f.temp.Read("drive_c/AUTOEXEC.BAT"), "PATH=C:\\GAME;C:\\DOS\r\nWIN\r\n");
      EXPECT_EQ(f.temp.Read("drive_c/AUTOEXEC.BAK"), "PATH=C:\\DOS\r\nWIN\r\n");
      EXPECT_EQ(f.Log(), "AUTOEXEC: \"PATH=C:\\DOS\", \"PATH=C:\\GAME;C:\\DOS\"\r\n");
    }
  }
}

TEST(IniFileEdit, CreatesLogsAndAddsWords) {
  EditFixture f;
  // The four entries are applied in order to ZORBO.INI in the Windows folder. The missing [Zorbo]
  // section is appended after a blank line, and the second Path value overwrites the first. The
  // ADD entries append words to List, but B is already there, so only C is added. In the log, the
  // new section adds a record naming only the section and file, the overwrite adds the previous
  // value C:\\GAME as a fifth field, and the word append records the whole new value.
  f.plan.ini_files = {{"Zorbo", "Path", "$DEFAULTDIR$", "ZORBO.INI", 1, false},
                      {"Zorbo", "Path", "C:\\OTHER", "ZORBO.INI", 1, false},
                      {"Fonts", "List", "B", "ZORBO.INI", 1, true},
                      {"Fonts", "List", "C", "ZORBO.INI", 1, true}};
  f.temp.Write("drive_c/WINDOWS/ZORBO.INI", "; keep\r\n[Fonts]\r\nList=A B\r\n");
  setup::RunIniFileEdits(f.context);
  EXPECT_EQ(f.temp.Read("drive_c/WINDOWS/ZORBO.INI"),
            "; keep\r\n[Fonts]\r\nList=A B C\r\n\r\n[Zorbo]\r\nPath=C:\\OTHER\r\n");
  EXPECT_EQ(f.Log(),
            "INIFILE: \"Zorbo\", \"Path\", \"C:\\GAME\", \"ZORBO.INI\"\r\n"
            "INIFILE: \"Zorbo\", \"ZORBO.INI\"\r\n"
            "INIFILE: \"Zorbo\", \"Path\", \"C:\\OTHER\", \"ZORBO.INI\", \"C:\\GAME\"\r\n"
            "INIFILE: \"Fonts\", \"List\", \"C\", \"ZORBO.INI\", \"A B C\"\r\n");
}

TEST(AddTextEdit, PositionsReplaceInsertAndAppend) {
  struct Case {
    const char* name;
    setup::AddTextEntry entry;
    std::string output;
  };
  // Position "-1" means the last line: with replace set it swaps that line, otherwise the text is
  // appended. A number inserts before that line. A pattern such as "B*" inserts after the matching
  // line, regardless of case. With replace set, the matched line takes the place of "*" in "rem
  // *", giving "rem b". A line already present, in any case, is not added.
  const Case cases[] = {
      {"last line replaced", {"new", "T.TXT", "-1", true}, "a\r\nb\r\nnew\r\n"},
      {"appended", {"new", "T.TXT", "-1", false}, "a\r\nb\r\nc\r\nnew\r\n"},
      {"before line 2", {"new", "T.TXT", "2", false}, "a\r\nnew\r\nb\r\nc\r\n"},
      {"after a matching line", {"new", "T.TXT", "B*", false}, "a\r\nb\r\nnew\r\nc\r\n"},
      {"prefixed", {"rem *", "T.TXT", "b", true}, "a\r\nrem b\r\nc\r\n"},
      {"already there", {"B", "T.TXT", "", false}, "a\r\nb\r\nc\r\n"},
  };
  for (const Case& c : cases) {
    EditFixture f;
    f.temp.Write("drive_c/GAME/T.TXT", "a\r\nb\r\nc\r\n");
    f.plan.add_texts = {c.entry};
    setup::RunAddTextEdits(f.context);
    EXPECT_EQ(f.temp.Read("drive_c/GAME/T.TXT"), c.output) << c.name;
  }
  // A missing target file is created with CRLF endings and logged as a FILE record before its
  // ADDTEXT record, whose position field is empty.
  EditFixture f;
  f.plan.add_texts = {{"line", "NEW.TXT", "", true}};
  setup::RunAddTextEdits(f.context);
  EXPECT_EQ(f.temp.Read("drive_c/GAME/NEW.TXT"), "line\r\n");
  EXPECT_EQ(f.Log(), "FILE: \"C:\\GAME\\NEW.TXT\"\r\nADDTEXT: \"\", NEW.TXT, \"line\"\r\n");
}

TEST(RenameAndDelete, WildcardsStayInsideTheirFolders) {
  EditFixture f;
  f.temp.Write("drive_c/GAME/A.DAT", "a");
  f.temp.Write("drive_c/GAME/B.DAT", "b");
  f.temp.Write("drive_c/GAME/OLD.CFG", "c");
  // Names are taken relative to C:\\GAME. "SAVE\\*.BAK" keeps each stem and puts the file in a
  // SAVE folder that did not exist before, and the missing source is skipped. Each RENAME record
  // lists the new name before the old one.
  f.plan.renames = {{"*.DAT", "SAVE\\*.BAK"}, {"OLD.CFG", "NEW.CFG"}, {"MISSING", "X"}};
  setup::RunRenames(f.context);
  EXPECT_EQ(f.temp.Read("drive_c/GAME/SAVE/A.BAK"), "a");
  EXPECT_EQ(f.temp.Read("drive_c/GAME/NEW.CFG"), "c");
  EXPECT_NE(f.Log().find("RENAME: C:\\GAME\\NEW.CFG, C:\\GAME\\OLD.CFG\r\n"), std::string::npos);
  // The pattern that climbs with .. deletes nothing, so install.log in C:\\GAME must still be
  // there afterwards.
  f.plan.deletes = {"SAVE\\*.BAK", "NEW.CFG", "..\\..\\..\\*"};
  setup::RunDeletes(f.context);
  EXPECT_FALSE(std::filesystem::exists(f.temp.path() / "drive_c/GAME/SAVE/B.BAK"));
  EXPECT_FALSE(std::filesystem::exists(f.temp.path() / "drive_c/GAME/NEW.CFG"));
  EXPECT_TRUE(std::filesystem::exists(f.temp.path() / "drive_c/GAME/install.log"));
}

// Records written before SetPath are held back and come out first once a path is set. The
// DIRECTORY record with two folders becomes two lines, and a blank line comes before the
// DEFAULTDIR record.
TEST(InstallLog, PendingRecordsComeOutFirstEachOnItsOwnCrLfLine) {
  ScriptFixture f;
  setup::InstallLog log(f.root, true);
  log.Write(setup::DirectoryRecord({"C:\\A", "C:\\A\\B"}));
  log.Write(setup::LogRecord("DEFAULTDIR", {"C:\\A\\B"}));
  f.temp.Write("drive_c/A/B/.keep", "");
  log.SetPath("C:\\A\\B\\install.log");
  log.Write(setup::LogRecord("FILE", {"C:\\A\\B\\X"}));
  EXPECT_EQ(f.temp.Read("drive_c/A/B/install.log"),
            "DIRECTORY: \"C:\\A\"\r\nDIRECTORY: \"C:\\A\\B\"\r\n\r\nDEFAULTDIR: \"C:\\A\\B\"\r\n"
            "FILE: \"C:\\A\\B\\X\"\r\n");
  // A log created disabled writes no file, even after SetPath and Write.
  setup::InstallLog off(f.root, false);
  off.SetPath("C:\\off.log");
  off.Write("x");
  EXPECT_FALSE(std::filesystem::exists(f.temp.path() / "drive_c/off.log"));
}

}  // namespace
}  // namespace setup_test
