// Reading install scripts: words, keywords, sections, IF blocks and syntax errors.
#include <gtest/gtest.h>

#include "tests/setup/script_fixture.h"

namespace setup_test {
namespace {

using setup::LineCursor;

// Keyword drops a trailing colon. Quoted turns a doubled quote into one quote. Word stops at "="
// or ",", and Equals consumes the "=". Quoted returns nullopt when no quote follows, and it
// consumes nothing.
TEST(LineCursor, ReadsKeywordsWordsAndQuotedStrings) {
  LineCursor cursor("FILE:  \"say \"\"hi\"\"\", word=value,next", nullptr);
  EXPECT_EQ(cursor.Keyword(), "FILE");
  EXPECT_EQ(cursor.Quoted().value(), "say \"hi\"");
  EXPECT_EQ(cursor.Word(), "word");
  EXPECT_TRUE(cursor.Equals());
  EXPECT_EQ(cursor.Name(), "value");
  EXPECT_FALSE(cursor.Quoted().has_value());  // nothing consumed
  EXPECT_EQ(cursor.Word(), "next");
  EXPECT_TRUE(cursor.AtEnd());
  // A line starting with ";" has no keyword.
  EXPECT_EQ(LineCursor(";note", nullptr).Keyword(), "");
}

// Variables are replaced only where a word or quoted string begins, and the name ignores case.
// DEFAULTDIR is left for later even there, and a variable inside "b$SOURCEDIR$" is not touched.
TEST(LineCursor, ReplacesEarlyVariablesOnlyAtTheStartOfAWord) {
  setup::Variables vars;
  vars[setup::Var::SourceDir] = "D:\\SRC";
  vars[setup::Var::DefaultDir] = "C:\\GAME";
  LineCursor cursor("x $sourcedir$\\A.TXT \"$SOURCEDIR$\" $DEFAULTDIR$ b$SOURCEDIR$", &vars);
  cursor.Word();
  EXPECT_EQ(cursor.Word(), "D:\\SRC\\A.TXT");
  EXPECT_EQ(cursor.Quoted().value(), "D:\\SRC");
  EXPECT_EQ(cursor.Word(), "$DEFAULTDIR$");  // replaced later, where it is used
  EXPECT_EQ(cursor.Word(), "b$SOURCEDIR$");
}

TEST(ScriptLines, DropCarriageReturnsAndCutLongLines) {
  auto lines = setup::SplitScriptLines("A\r\nB\n" + std::string(1000, 'x') + "\nC");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].second, "A");
  EXPECT_EQ(lines[2].second.size(), 998u);
  EXPECT_EQ(lines[3].second, "xx");
  EXPECT_EQ(lines[4].first, 5);
}

struct ErrorCase {
  const char* name;
  std::string script;
  int error_line;  // 0: no error
};

TEST(ScriptReader, SyntaxErrorsNameTheLine) {
  // A prompt of 499 characters reads without error; one more character is a syntax error.
  const std::string prompt499 = "COPYFILEPROMPT \"" + std::string(499, 'p') + "\"";
  const std::string prompt500 = "COPYFILEPROMPT \"" + std::string(500, 'p') + "\"";
  // The IF, 58 REM lines and the ENDIF make the 60-line deferred block that is accepted. Adding
  // one more REM makes 61 lines.
  std::string long_deferred = "IF group = 1\n";
  for (int i = 0; i < 58; ++i) long_deferred += "REM\n";
  std::string too_long_deferred = long_deferred + "REM\nENDIF\n";
  long_deferred += "ENDIF\n";
  const std::string group = "BEGINGROUP\n01 [X] Base\nENDGROUP\n";
  const ErrorCase cases[] = {
      {"keyword with colon and lower case", "FILE: a.txt\nfile b.txt\n", 0},
      {"blank and space-only lines", "\n    \n\t\n", 0},
      {"semicolon comment", "REM ok\n; not a comment\n", 2},
      {"unknown keyword alone", "FROB\n", 0},
      {"unknown keyword with arguments", "REM\nFROB x\n", 2},
      {"IF without ENDIF", "IF winver >= 3.0\nFILE a\n", 2},
      {"ELSE without IF", "ELSE\n", 1},
      {"ENDIF without IF", "REM\nENDIF\n", 2},
      {"second ELSE", "IF winver > 1\nELSE\nELSE\nENDIF\n", 3},
      {"nested IF", "IF winver > 1\nIF winver > 1\nENDIF\n", 2},
      {"IF while skipping", "IF winver < 1\nIF winver > 1\nENDIF\n", 2},
      {"skipped lines are not read", "IF winver < 1\nFROB x y\nENDIF\n", 0},
      {"prompt at its limit", prompt499, 0},
      {"prompt over its limit", prompt500, 1},
      {"group number not declared", "FILE a GROUP=5\n", 1},
      {"group number declared", group + "FILE a GROUP=1,01\n", 0},
      {"deferred block of 60 lines", group + long_deferred, 0},
      {"deferred block of 61 lines", group + too_long_deferred, 4},
      {"bad attribute letter", "FILE a ATTRIBUTE=\"RQ\"\n", 1},
      {"processor without 80", "MINCPUTYPE 486\n", 1},
      {"processor", "MINCPUTYPE 80486\n", 0},
      {"bad overwrite rule", "OVERWRITEFILE MAYBE\n", 1},
      {"ASK without prompt=", "ASK1 \"a\" \"b\"\n", 1},
      {"unknown title font word", "TITLE \"T\" Bold Heavy\n", 1},
      {"operator pair", "IF winver => 3\nENDIF\n", 1},
      {"second KEY in a registry section",
       "BEGINREGISTRY\nKEY NEW \"HKEY_CURRENT_USER\\A\"\nKEY NEW \"HKEY_CURRENT_USER\\B\"\nENDREGISTRY\n", 1},
      {"VALUE before KEY", "BEGINREGISTRY\nVALUE STRING NEW \"a\" \"b\"\nENDREGISTRY\n", 1},
      {"binary data that is not binary digits",
       "BEGINREGISTRY\nKEY NEW \"HKEY_CURRENT_USER\\A\"\nVALUE BINARY NEW \"b\" \"0102\"\nENDREGISTRY\n", 1},
      {"screen without its end", "REM\nBEGINFIRSTSCREEN\nHello\n", 2},
      {"seventeenth pop message", [] {
         std::string s;
         for (int i = 1; i <= 17; ++i) s += "POPMESSAGE " + std::to_string(i) + "\nx\nENDPOP\n";
         return s;
       }(), 49},
      {"bad group condition word", group + "IF group = 1 x\nENDIF\n", 0},
  };
  // Each case gets a fresh fixture, so plan contents and variables never carry over.
  for (const ErrorCase& c : cases) {
    ScriptFixture f;
    EXPECT_EQ(f.ErrorLine(c.script), c.error_line) << c.name;
  }
}

TEST(ScriptReader, ASyntaxErrorShowsTheLineUnderItsCaption) {
  ScriptFixture f;
  f.Parse("REM\n\nFROB \"x\"\n");
  EXPECT_EQ(f.transcript.str(), "message [Syntax error, line:3]: FROB \"x\"\n");
}

// OVERWRITEFILE changes the rule only for FILE lines after it: "a" keeps the Ask rule, and an
// OVERWRITE= option overrides the default for its own line.
TEST(ScriptReader, OverwriteDefaultAppliesToLaterFileLinesOnly) {
  ScriptFixture f;
  ASSERT_EQ(f.ErrorLine("FILE a\nOVERWRITEFILE NO\nFILE b\nFILE c OVERWRITE=NEW\n"), 0);
  ASSERT_EQ(f.plan.items.size(), 3u);
  EXPECT_EQ(f.plan.items[0].file.overwrite, setup::OverwriteRule::Ask);
  EXPECT_EQ(f.plan.items[1].file.overwrite, setup::OverwriteRule::No);
  EXPECT_EQ(f.plan.items[2].file.overwrite, setup::OverwriteRule::New);
}

TEST(ScriptReader, FileOptionsAndDiskItemsKeepScriptOrder) {
  ScriptFixture f;
  ASSERT_EQ(f.ErrorLine("BEGINGROUP\n01 [ ] One\n02 [X] Two\nENDGROUP\n"
                        "FILE \"GAME\\*.DAT\" SOURCE=DATA\\ GROUP=01,2 POPID=3 ATTRIBUTE=\"rh\" COMPRESSED\n"
                        "INSERTDISK \"Disk 2\" \"DISK2\" POPID=4\n"
                        "FILE x SOURCE=\\ROOT\nFILE y SOURCE=$WINDIR$\n"),
            0);
  ASSERT_EQ(f.plan.items.size(), 4u);
  const setup::FileItem& file = f.plan.items[0].file;
  EXPECT_EQ(file.name, "GAME\\*.DAT");
  EXPECT_EQ(file.source, "DATA");
  EXPECT_EQ(file.source_kind, setup::SourceKind::Relative);
  EXPECT_EQ(file.groups, (std::vector<int>{1, 2}));
  EXPECT_EQ(file.pop_id, 3);
  EXPECT_EQ(file.attributes, setup::kAttributeReadOnly | setup::kAttributeHidden);
  EXPECT_EQ(file.kind, setup::FileKind::Compressed);
  EXPECT_TRUE(f.plan.external_extraction);
  EXPECT_TRUE(f.plan.items[1].is_disk);
  EXPECT_EQ(f.plan.items[1].disk.volume_label, "DISK2");
  EXPECT_EQ(f.plan.items[2].file.source_kind, setup::SourceKind::Rooted);
  EXPECT_EQ(f.plan.items[3].file.source_kind, setup::SourceKind::DriveOrVariable);
  EXPECT_EQ(f.plan.group_order, (std::vector<int>{1, 2}));
  // The second choice was declared "[X]", so it starts chosen.
  EXPECT_TRUE(f.plan.group_dialogs[0].choices[1].chosen_at_first);
}

// Relative and rooted paths get drive C. A bare drive gets a trailing backslash. A path starting
// with a variable is left as it is. NOASKDRIVE alone still asks for the directory, and adding
// NOASKDIR asks nothing.
TEST(ScriptReader, DirectoriesAreNormalised) {
  EXPECT_EQ(setup::NormaliseDirectory("GAMES\\ZORBO"), "C:\\GAMES\\ZORBO");
  EXPECT_EQ(setup::NormaliseDirectory("\\ZORBO"), "C:\\ZORBO");
  EXPECT_EQ(setup::NormaliseDirectory("D:"), "D:\\");
  EXPECT_EQ(setup::NormaliseDirectory("$WINDIR$\\X"), "$WINDIR$\\X");
  ScriptFixture f;
  ASSERT_EQ(f.ErrorLine("DEFAULTDIR ZORBO NOASKDRIVE prompt=\"Where?\"\nDIR2 D:\\X NOASKDIR NOASKDRIVE\n"), 0);
  EXPECT_EQ(f.plan.default_dir.text, "C:\\ZORBO");
  EXPECT_EQ(f.plan.default_dir.ask, setup::DirectoryAsk::DirectoryOnly);
  EXPECT_EQ(f.plan.default_dir.prompt, "Where?");
  EXPECT_EQ(f.plan.dir2.ask, setup::DirectoryAsk::Nothing);
}

// "cdrom" matches CDROM, so the first branch is taken. The ELSE branch of the second IF is taken,
// so the fixture's winver is not below 3.1.
TEST(ScriptReader, IfElseChoosesOneBranch) {
  ScriptFixture f;
  f.vars[setup::Var::System] = "cdrom";
  ASSERT_EQ(f.ErrorLine("IF $SYSTEM$ = CDROM\nFILE yes1\nELSE\nFILE no1\nENDIF\n"
                        "IF winver < 3.1\nFILE no2\nELSE\nFILE yes2\nENDIF\n"),
            0);
  ASSERT_EQ(f.plan.items.size(), 2u);
  EXPECT_EQ(f.plan.items[0].file.name, "yes1");
  EXPECT_EQ(f.plan.items[1].file.name, "yes2");
}

TEST(ScriptReader, DeferredBlocksWaitForTheSecondPass) {
  ScriptFixture f;
  ASSERT_EQ(f.ErrorLine("BEGINGROUP\n01 [X] A\n02 [ ] B\nENDGROUP\nASK1 \"n\" prompt=\"Q?\"\n"
                        "IF group = 2\nFILE b\nELSE\nFILE notb\nENDIF\n"
                        "IF $ask1 = \"y\"\nFILE yes\nENDIF\nFILE last\n"),
            0);
  ASSERT_EQ(f.plan.deferred.size(), 2u);
  EXPECT_EQ(f.plan.deferred[0].lines.front().first, 6);
  ASSERT_EQ(f.plan.items.size(), 1u);  // only "last" so far
  f.world.chosen[2] = true;
  f.vars[setup::Var::Ask1] = "Y";  // equality on answers counts case
  setup::ScriptParser parser(f.plan, f.world, f.ui);
  EXPECT_FALSE(parser.SecondPass(f.plan.deferred[0]).stopped);
  EXPECT_FALSE(parser.SecondPass(f.plan.deferred[1]).stopped);
  ASSERT_EQ(f.plan.items.size(), 2u);
  EXPECT_EQ(f.plan.items[1].file.name, "b");
}

TEST(ScriptReader, SecondPassRefusesStartOnlyKeywords) {
  ScriptFixture f;
  ASSERT_EQ(f.ErrorLine("IF group = 1\nASK2 \"a\" prompt=\"b\"\nENDIF\n"), 0);
  f.world.chosen[1] = true;
  setup::ScriptParser parser(f.plan, f.world, f.ui);
  auto outcome = parser.SecondPass(f.plan.deferred[0]);
  ASSERT_TRUE(outcome.error.has_value());
  EXPECT_EQ(outcome.error->line, 2);
}

TEST(ScriptReader, ExitMessageStopsUnlessSkipped) {
  ScriptFixture skipped;
  // Here the EXITMESSAGE block sits in a skipped branch, with the "ELSE ENDIF FROB x" line between
  // it and EXIT. The script reads without error, does not stop, and adds FILE a.
  EXPECT_FALSE(skipped.Parse("IF winver < 1\nEXITMESSAGE\nELSE ENDIF FROB x\nEXIT\nENDIF\nFILE a\n").stopped);
  EXPECT_EQ(skipped.plan.items.size(), 1u);
  ScriptFixture shown;
  // The shown exit message stops the read at EXIT without an error. FILE a after it is never
  // added, and the screen text appears in the transcript.
  auto outcome = shown.Parse("EXITMESSAGE\nNot on this machine.\nEXIT\nFILE a\n");
  EXPECT_TRUE(outcome.stopped);
  EXPECT_FALSE(outcome.error.has_value());
  EXPECT_TRUE(shown.plan.items.empty());
  EXPECT_EQ(shown.transcript.str(), "screen exit:\n  | Not on this machine.\n");
}

// The first AUTOEXEC line gives an empty path first and then the ADDPATH= value. SHARE= is split
// into 4096 files and 40 locks. ASK sets mode 2, and "replace" on WINITEM sets mode 1. $LEFT$ and
// $SEARCH$ are replaced while reading, but $DEFAULTDIR$ in the working directory is kept.
TEST(ScriptReader, EditRecordsCollectTheirOptions) {
  ScriptFixture f;
  f.vars.left = "L";
  f.vars.search_line = "7";
  ASSERT_EQ(f.ErrorLine("AUTOEXEC ADDPATH ADDPATH=\"C:\\X\" SHARE=\"/F:4096 /L:40\"\n"
                        "AUTOEXEC ASK ADD=\"SET Z=1\"\n"
                        "CONFIG FILEMIN=30 BUFFERMIN=20 ADD=\"DEVICE=X.SYS\"\n"
                        "INIFILE \"Sec\" \"Key\" \"Val\" GAME.INI ASK ADD OVERWRITE\n"
                        "ADDTEXT \"$LEFT$x\" notes.txt \"$SEARCH$\" REPLACE\n"
                        "WINITEM \"Games\" \"$DEFAULTDIR$\\Z.EXE\" \"Zorbo\" \"$DEFAULTDIR$\\\", replace\n"),
            0);
  const auto& a = f.plan.autoexec;
  EXPECT_EQ(a.mode, 2);
  EXPECT_EQ(a.add_paths, (std::vector<std::string>{"", "C:\\X"}));
  EXPECT_EQ(a.share_files, 4096);
  EXPECT_EQ(a.share_locks, 40);
  EXPECT_EQ(f.plan.config.file_min, 30);
  EXPECT_EQ(f.plan.config.add_lines.front(), "DEVICE=X.SYS");
  EXPECT_EQ(f.plan.ini_files[0].file, "GAME.INI");
  EXPECT_TRUE(f.plan.ini_files[0].add);
  EXPECT_EQ(f.plan.ini_files[0].mode, 2);
  EXPECT_EQ(f.plan.add_texts[0].text, "Lx");
  EXPECT_EQ(f.plan.add_texts[0].position, "7");
  EXPECT_EQ(f.plan.win_items[0].mode, 1);
  EXPECT_EQ(f.plan.win_items[0].working_directory, "$DEFAULTDIR$\\");
}

}  // namespace
}  // namespace setup_test
