// Variables and the conditions of IF lines.
#include <gtest/gtest.h>

#include "setup/win_files.h"
#include "tests/setup/script_fixture.h"

namespace setup_test {
namespace {

using setup::CondResult;
using setup::Var;

// Builds a cursor over the condition text that reads the fixture's variables, then evaluates it
// against the fixture's world, so each call sees whatever facts, files and variables the test set
// up just before it.
CondResult Evaluate(ScriptFixture& f, const std::string& condition) {
  setup::LineCursor cursor(condition, &f.vars);
  return setup::EvaluateCondition(cursor, f.world);
}

// The first expectation shows names matched regardless of case, each replaced by its value, and a
// value that itself holds $ASK1$ ("say $ASK1$") left as it is rather than expanded a second time.
TEST(Variables, FullReplacementGoesNameByNameAndNeverRepeats) {
  setup::Variables vars;
  vars[Var::Ask1] = "say $ASK1$";
  vars[Var::DefaultDir] = "C:\\GAME";
  vars[Var::SourceDir] = "D:\\";
  EXPECT_EQ(setup::FullReplace(vars, "[$ask1$] $defaultdir$\\x $SOURCEDIR$"), "[say $ASK1$] C:\\GAME\\x D:\\");
  // An earlier name's value is searched again for later names.
  vars[Var::LocateDir] = "$WINDIR$";
  vars[Var::WinDir] = "C:\\WINDOWS";
  EXPECT_EQ(setup::FullReplace(vars, "$LOCATEDIR$"), "C:\\WINDOWS");
  // LeadingReplace replaces only the leading $windir$; the later $WINDIR$ in the same text stays
  // as written.
  EXPECT_EQ(setup::LeadingReplace(vars, "$windir$\\$WINDIR$"), "C:\\WINDOWS\\$WINDIR$");
  // Answers that name each other cannot grow a text without end (80^3 x 480 bytes unchecked).
  auto times = [](const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
  };
  // ASK2 to ASK4 each hold 80 copies of the next name and ASK5 holds 480 bytes, so a full
  // expansion would be 80 x 80 x 80 x 480 = 245,760,000 bytes; the test only asks that the result
  // stay at or under 1 MiB (1 << 20).
  vars[Var::Ask2] = times("$ASK3$", 80);
  vars[Var::Ask3] = times("$ASK4$", 80);
  vars[Var::Ask4] = times("$ASK5$", 80);
  vars[Var::Ask5] = std::string(480, 'x');
  EXPECT_LE(setup::FullReplace(vars, "$ASK2$").size(), size_t{1} << 20);
  // left and right are not Var slots; SearchResultReplace fills $LEFT$ and $RIGHT$ from them, in
  // either case.
  vars.left = "a";
  vars.right = "b";
  EXPECT_EQ(setup::SearchResultReplace(vars, "$LEFT$-$right$"), "a-b");
}

// One condition text and the result Evaluate must give for it.
struct ConditionCase {
  std::string condition;
  CondResult expected;
};

TEST(Conditions, MachineFactsAndTextComparisons) {
  ScriptFixture f;
  // dosver 3.10 reads as 3.1, so it fails ">= 3.95" yet falls inside "range 3 3.5"; 16 MiB of
  // memory is 16384 KB, so ">= 16384" holds and "> 16384" does not.
  f.world.facts.windows_version = "4.0";
  f.world.facts.dos_version = "3.10";
  f.world.facts.memory_bytes = 16 * 1024 * 1024;
  f.world.facts.display_colours = 256;
  f.world.facts.display_width = 640;
  f.world.facts.display_height = 480;
  f.vars[Var::System] = "cdrom";
  // group and $askN conditions come back Deferred because they need answers given later; "video =
  // 256" and the operator "><" are Errors; $SYSTEM$ compares regardless of case; ocxfilever takes
  // 32 but gives Error for 8.
  const ConditionCase cases[] = {
      {"winver >= 3.95", CondResult::True},
      {"dosver >= 3.95", CondResult::False},  // 3.10 reads as 3.1
      {"dosver = range 3 3.5", CondResult::True},
      {"memory >= 16384", CondResult::True},
      {"memory > 16384", CondResult::False},
      {"videocolor < 256", CondResult::True},
      {"video <256", CondResult::True},
      {"video > 640 480", CondResult::True},
      {"video < 640 480", CondResult::False},  // width must be smaller
      {"video > 256 640 480", CondResult::True},
      {"video = 256", CondResult::Error},
      {"$SYSTEM$ = CDROM", CondResult::True},
      {"$SYSTEM$ <> cdrom", CondResult::False},
      {"winver >< 3", CondResult::Error},
      {"group = 1", CondResult::Deferred},
      {"$ask3 = \"x\"", CondResult::Deferred},
      {"ocxfilever \"{1234}\" 32 = \"0.0.0.0\"", CondResult::True},
      {"ocxfilever \"{1234}\" 8 = \"0.0.0.0\"", CondResult::Error},
  };
  // Streaming the condition into the failure message names the case that failed.
  for (const auto& c : cases) EXPECT_EQ(Evaluate(f, c.condition), c.expected) << c.condition;
}

// isfile looks for C: paths under the fixture's drive_c folder: names match regardless of case,
// wildcards match, a trailing backslash asks for a folder, and a path climbing out with .. gives
// False.
TEST(Conditions, IsFileLooksInsideTheRoot) {
  ScriptFixture f;
  f.temp.Write("drive_c/WINDOWS/SYSTEM/vbrun300.dll", "x");
  f.vars[Var::WinSysDir] = "C:\\WINDOWS\\SYSTEM";
  EXPECT_EQ(Evaluate(f, "isfile $WINSYSDIR$\\VBRUN300.DLL"), CondResult::True);
  EXPECT_EQ(Evaluate(f, "isfile $WINSYSDIR$\\VB*.DLL"), CondResult::True);
  EXPECT_EQ(Evaluate(f, "isfile C:\\WINDOWS\\"), CondResult::True);
  EXPECT_EQ(Evaluate(f, "isfile C:\\GAMES\\"), CondResult::False);
  EXPECT_EQ(Evaluate(f, "isfile C:\\WINDOWS\\SYSTEM\\NONE.DLL"), CondResult::False);
  EXPECT_EQ(Evaluate(f, "isfile C:\\..\\..\\etc\\passwd"), CondResult::False);
}

// A leading "*" also matches a name that starts with a dot, and "?" takes exactly one character.
// The last case, 400 stars then 300 a's and a b against 900 a's, must fail without running away.
TEST(Wildcards, MatchLikeDosWithoutRunningAway) {
  EXPECT_TRUE(setup::WildcardMatch("*.*", "README"));
  EXPECT_TRUE(setup::WildcardMatch("read*.?xt", "README.TXT"));
  EXPECT_TRUE(setup::WildcardMatch("*", ".keep"));
  EXPECT_FALSE(setup::WildcardMatch("*.DAT", "DATA.ARC"));
  EXPECT_FALSE(setup::WildcardMatch("A?", "ABC"));
  EXPECT_FALSE(setup::WildcardMatch(std::string(400, '*') + std::string(300, 'a') + "b", std::string(900, 'a')));
}

TEST(Conditions, SearchHonoursMarkersAndSetsTheResult) {
  ScriptFixture f;
  f.temp.Write("drive_c/WINDOWS/SYSTEM.INI",
               "[386Enh]\r\ndevice=vsound.386\r\n[boot]\r\n;device=vsound.drv\r\nshell=progman.exe\r\n"
               "sound.drv=vsound.drv\r\n[drivers]\r\nwave=vsound.drv\r\n");
  // Lines starting with ";" are skipped, and only the lines between "[boot]" and the next line
  // starting with "[" are searched. The hit "sound.drv=vsound.drv" is the file's sixth line,
  // counted from the top, so search_line is "6", left is the text before the match, and right is
  // the empty rest.
  EXPECT_EQ(Evaluate(f, "search \"VSOUND.DRV\" C:\\WINDOWS\\SYSTEM.INI \";\" Begin=\"[boot]\" End=\"[\""),
            CondResult::True);
  EXPECT_EQ(f.vars.search_line, "6");
  EXPECT_EQ(f.vars.left, "sound.drv=");
  EXPECT_EQ(f.vars.right, "");
  EXPECT_EQ(Evaluate(f, "search \"vsound.386\" C:\\WINDOWS\\SYSTEM.INI \";\" Begin=\"[boot]\" End=\"[\""),
            CondResult::False);
  // A missing file gives False, not Error.
  EXPECT_EQ(Evaluate(f, "search \"x\" C:\\NOWHERE.INI"), CondResult::False);
}

TEST(Conditions, LocateSetsTheDirectoryOfTheFirstHit) {
  test_support::TempDir other;
  other.Write("ZORBO.RK0", "x");
  ScriptFixture f;
  f.temp.Write("drive_c/GAMES/OLD/ZORBO.RK0", "x");
  f.root.MapDrive({'D', other.path(), common::DriveType::Fixed, "DATA"});
  // A hit in the root of D gives "D:\\" with its backslash, while the hit below C gives
  // "C:\\GAMES\\OLD" without one; an unknown drive word such as "floppy" is an Error.
  EXPECT_EQ(Evaluate(f, "locate zorbo.rk0 D"), CondResult::True);
  EXPECT_EQ(f.vars[Var::LocateDir], "D:\\");
  EXPECT_EQ(f.vars[Var::LocateDrive], "D");
  EXPECT_EQ(Evaluate(f, "locate ZORBO.RK0 c"), CondResult::True);
  EXPECT_EQ(f.vars[Var::LocateDir], "C:\\GAMES\\OLD");
  EXPECT_EQ(Evaluate(f, "locate ZORBO.RK0 floppy"), CondResult::Error);
  EXPECT_EQ(Evaluate(f, "locate MISSING.TXT"), CondResult::False);
}

// Group numbers may be split by a comma or a space, and "07" matches chosen group 7. "group ="
// with no numbers is False, while a missing "=" or the three-digit number "123" is an Error. $ask6
// and machine facts such as winver are Errors in this pass.
TEST(Conditions, AnswersAndGroupsInTheSecondPass) {
  ScriptFixture f;
  f.vars[Var::Ask2] = "Yes";
  f.vars[Var::Ask3] = "42";
  f.world.chosen[7] = true;
  auto deferred = [&](const std::string& condition) {
    setup::LineCursor cursor(condition, &f.vars);
    return setup::EvaluateDeferredCondition(cursor, f.world);
  };
  EXPECT_EQ(deferred("group = 1, 07"), CondResult::True);
  EXPECT_EQ(deferred("group = 1 2"), CondResult::False);
  EXPECT_EQ(deferred("group ="), CondResult::False);
  EXPECT_EQ(deferred("group 7"), CondResult::Error);
  EXPECT_EQ(deferred("group = 123"), CondResult::Error);
  EXPECT_EQ(deferred("$ask2 = \"yes\""), CondResult::False);  // equality counts case
  EXPECT_EQ(deferred("$ask2 >= \"yes\""), CondResult::True);  // ordering does not
  EXPECT_EQ(deferred("$ask3 = range 40 50"), CondResult::True);
  EXPECT_EQ(deferred("$ask6 = \"x\""), CondResult::Error);
  EXPECT_EQ(deferred("winver > 3"), CondResult::Error);
}

}  // namespace
}  // namespace setup_test
