// Program groups: the steps WINITEM entries ask for, and the .desktop files that carry them out.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "setup/program_groups.h"
#include "tests/setup/script_fixture.h"

namespace setup_test {
namespace {

namespace fs = std::filesystem;
using setup::GroupAction;

// Each step as "create Games", "add Games/Name", "delete-item Games/Name" or "delete-group Games",
// with a '*' when it writes a WINITEM record.
std::vector<std::string> Steps(const std::string& script) {
  ScriptFixture f;
  f.vars[setup::Var::DefaultDir] = "C:\\GAME";
  // ErrorLine returns 0 when every line of the script parsed.
  EXPECT_EQ(f.ErrorLine(script), 0) << script;
  std::vector<std::string> steps;
  for (const GroupAction& action : setup::PlanProgramGroups(f.plan.win_items, f.vars)) {
    // Indexed by the kind's integer value, so its order has to follow GroupAction::Kind.
    static const char* const kKinds[] = {"create ", "delete-group ", "delete-item ", "add "};
    std::string step = kKinds[static_cast<int>(action.kind)] + action.group;
    if (action.kind == GroupAction::Kind::AddItem || action.kind == GroupAction::Kind::DeleteItem) {
      step += "/" + action.item.name;
    }
    // A trailing '*' marks a step that writes a WINITEM record to the log.
    steps.push_back(step + (action.logged ? "*" : ""));
  }
  return steps;
}

TEST(ProgramGroups, TheStepsOfEachKindOfEntry) {
  struct Case {
    const char* name;
    const char* script;
    std::vector<std::string> steps;
  };
  // Group names match without case ("games" reuses Games with no second create), but each item
  // keeps its group spelling; switching groups recreates the group each time.
  const Case cases[] = {
      {"one group for two items",
       "WINITEM \"Games\" \"A.EXE\" \"A\"\nWINITEM \"games\" \"B.EXE\" \"B\"\n",
       {"create Games", "add Games/A*", "add games/B*"}},
      {"a group changes back and forth",
       "WINITEM \"G1\" \"A.EXE\" \"A\"\nWINITEM \"G2\" \"B.EXE\" \"B\"\nWINITEM \"G1\" \"C.EXE\" \"C\"\n",
       {"create G1", "add G1/A*", "create G2", "add G2/B*", "create G1", "add G1/C*"}},
      {"replace adds over the item", "WINITEM \"G\" \"A.EXE\" \"A\", replace\n", {"create G", "add G/A*"}},
      {"remove without a name deletes the group and logs nothing",
       "WINITEM \"G\" \"A.EXE\" \"A\"\nWINITEM \"G\", remove\nWINITEM \"G\" \"B.EXE\" \"B\"\n",
       {"create G", "add G/A*", "delete-group G", "create G", "add G/B*"}},
      {"remove with a name deletes that item, with or without a command",
       "WINITEM \"G\" \"A.EXE\" \"A\" , remove\nWINITEM \"G\" \"\" \"B\", REMOVE\n",
       {"create G", "delete-item G/A", "delete-item G/B"}},
      {"an entry without a command makes its group alone, never the previous item again",
       "WINITEM \"G\" \"A.EXE\" \"A\"\nWINITEM \"G\"\nWINITEM \"H\" \"\" \"Named\"\n",
       {"create G", "add G/A*", "create G*", "create H*"}},
      {"variables: leading in the group, everywhere in the name",
       "WINITEM \"$DEFAULTDIR$\" \"A.EXE\" \"in $DEFAULTDIR$\"\n",
       {"create C:\\GAME", "add C:\\GAME/in C:\\GAME*"}},
  };
  // The case name is printed on a failure to show which entry broke.
  for (const Case& c : cases) EXPECT_EQ(Steps(c.script), c.steps) << c.name;
}

TEST(ProgramGroups, ExecArgumentsStayWholeWhateverTheyHold) {
  struct Case {
    std::vector<std::string> argv;
    const char* line;
  };
  const Case cases[] = {
      {{"zorbo", "--root", "/home/me/q", "/home/me/q/drive_c/G/GAME"}, "zorbo --root /home/me/q /home/me/q/drive_c/G/GAME"},
      {{"/a b/run", "x y"}, "\"/a b/run\" \"x y\""},
      {{"run", "say \"hi\"", "$HOME", "back\\slash", "`id`"}, "run \"say \\\"hi\\\"\" \"\\$HOME\" \"back\\\\slash\" \"\\`id\\`\""},
      {{"run", "100%", "", "a;b|c&d"}, "run 100%% \"\" \"a;b|c&d\""},
  };
  // Arguments with spaces or shell characters are quoted; inside quotes, '"', '$', '\' and '`' get
  // a backslash; '%' is doubled everywhere; an empty argument becomes "".
  for (const Case& c : cases) EXPECT_EQ(setup::DesktopExecLine(c.argv), c.line) << c.line;
  // Space, colon and slash each become '_'.
  EXPECT_EQ(setup::MenuFileName("My Game: 2/3"), "My_Game__2_3");
  // A name of ".." cannot become a folder that climbs up; it turns into "_.".
  EXPECT_EQ(setup::MenuFileName(".."), "_.");
  EXPECT_EQ(setup::MenuFileName(""), "_");
}

struct MenuFixture : ScriptFixture {
  fs::path apps = temp.path() / "apps";
  setup::InstallLog log{root, true};
  // Entries go under apps, and game programs start through the zorbo command.
  setup::MenuEntriesConfig config{apps, "zorbo"};

  MenuFixture() {
    vars[setup::Var::DefaultDir] = "C:\\GAMES\\TUMBLE";
    temp.Write("drive_c/GAMES/TUMBLE/TUMBLE.RK0", "index");
    temp.Write("drive_c/GAMES/TUMBLE/README.TXT", "read me");
    temp.Write("drive_c/GAMES/TUMBLE/UNSTALL.EXE", "MZ");
    temp.Write("drive_c/GAMES/TUMBLE/icon.png", "png");
    // tools.sh is executable, so its entry runs it directly rather than through zorbo.
    chmod(temp.Write("drive_c/GAMES/TUMBLE/tools.sh", "#!/bin/sh\n").c_str(), 0755);
    // WINITEM records are written to this log inside the game folder.
    log.SetPath("C:\\GAMES\\TUMBLE\\install.log");
  }
  void Make(const std::string& script) {
    // Cleared so that each Make handles only its own script, not what earlier calls left in the
    // plan.
    plan.win_items.clear();
    ASSERT_EQ(ErrorLine(script), 0) << script;
    setup::MakeProgramGroups(root, plan.win_items, vars, "C:\\GAMES\\TUMBLE", config, log, ui);
  }
  std::string Entry(const std::string& relative) const { return temp.Read("apps/" + relative); }
};

TEST(ProgramGroups, ItemsBecomeDesktopFilesThatStartTheGame) {
  MenuFixture f;
  f.Make("WINITEM \"Games\" \"$DEFAULTDIR$\\TUMBLE.EXE -B3\" \"Tumbleroo\" \"$DEFAULTDIR$\\\" \"$DEFAULTDIR$\\icon.png\" 0\n"
         "WINITEM \"Games\" \"notepad README.TXT\" \"Read me \x93" "first\x94\"\n"
         "WINITEM \"Games\" \"$DEFAULTDIR$\\UNSTALL.EXE\" \"Uninstall\"\n"
         "WINITEM \"Games\" \"tools.sh 100%\" \"Tools\"\n"
         "WINITEM \"Empty group\"\n");
  const std::string game = (f.temp.path() / "drive_c/GAMES/TUMBLE").string();
  // TUMBLE.EXE runs through zorbo on the root with its .EXE dropped; the working folder and icon
  // become host paths, and an X- key records the group.
  EXPECT_EQ(f.Entry("Games/Tumbleroo.desktop"),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Tumbleroo\n"
            "Exec=zorbo --root " + f.temp.path().string() + " " + game + "/TUMBLE -B3\n"
            "Path=" + game + "\nIcon=" + game + "/icon.png\nTerminal=false\nCategories=Game;\n"
            "X-Quillmoor-Group=Games\n");
  // notepad becomes xdg-open; the quote bytes become Unicode quotes in Name and '_' in the file
  // name.
  EXPECT_NE(f.Entry("Games/Read_me__first_.desktop").find("Name=Read me \u201Cfirst\u201D\nExec=xdg-open " + game + "/README.TXT\n"),
            std::string::npos);
  // The '%' in the argument is doubled in the Exec line.
  EXPECT_NE(f.Entry("Games/Tools.desktop").find("Exec=" + game + "/tools.sh 100%%\n"), std::string::npos);
  // The uninstaller gets no entry; the transcript check below gives the reason.
  EXPECT_FALSE(fs::exists(f.apps / "Games/Uninstall.desktop"));
  // A group with no items still gets a folder, its space turned into '_'.
  EXPECT_TRUE(fs::is_directory(f.apps / "Empty_group"));
  // One CRLF record per entry made, in script order; the skipped uninstaller has none.
  EXPECT_EQ(f.temp.Read("drive_c/GAMES/TUMBLE/install.log"),
            "WINITEM: \"Games\", \"Tumbleroo\"\r\n"
            "WINITEM: \"Games\", \"Read me \x93" "first\x94\"\r\n"
            "WINITEM: \"Games\", \"Tools\"\r\n"
            "WINITEM: \"Empty group\", \"\"\r\n");
  EXPECT_NE(f.transcript.str().find("report: menu entry Games/Uninstall.desktop not made: its program is a Windows program "
                                    "that is not a game\n"),
            std::string::npos);
}

TEST(ProgramGroups, OnlyEntriesThisInstallerWroteAreReplacedOrDeleted) {
  MenuFixture f;
  f.temp.Write("apps/Games/Mine.desktop", "[Desktop Entry]\nType=Application\nName=Mine\nExec=mine\n");
  f.temp.Write("apps/Games/Notes.txt", "the user's");
  f.Make("WINITEM \"Games\" \"TUMBLE.EXE\" \"Tumbleroo\"\nWINITEM \"Games\" \"TUMBLE.EXE\" \"Mine\"\n"
         "WINITEM \"Games\" \"TUMBLE.EXE\" \"Spare\"\n");
  // Mine.desktop lacks the group key this installer writes, so it is left as it was and reported.
  EXPECT_EQ(f.Entry("Games/Mine.desktop"), "[Desktop Entry]\nType=Application\nName=Mine\nExec=mine\n");
  EXPECT_NE(f.transcript.str().find("menu entry Games/Mine.desktop not made: a menu entry of another program has its name"),
            std::string::npos);
  // Removing by name deletes only this installer's Spare and leaves the foreign Mine.
  f.Make("WINITEM \"Games\" \"\" \"Spare\", remove\nWINITEM \"Games\" \"\" \"Mine\", remove\n");
  EXPECT_FALSE(fs::exists(f.apps / "Games/Spare.desktop"));
  EXPECT_TRUE(fs::exists(f.apps / "Games/Mine.desktop"));
  // Removing the whole group deletes only this installer's own entries; the other files stay.
  f.Make("WINITEM \"Games\", remove\n");
  EXPECT_FALSE(fs::exists(f.apps / "Games/Tumbleroo.desktop"));
  EXPECT_TRUE(fs::exists(f.apps / "Games/Mine.desktop"));
  EXPECT_TRUE(fs::exists(f.apps / "Games/Notes.txt"));
  f.Make("WINITEM \"Other\" \"TUMBLE.EXE\" \"X\"\nWINITEM \"Other\", remove\n");
  // Adding and then removing in one script leaves no empty Other folder behind.
  EXPECT_FALSE(fs::exists(f.apps / "Other"));  // an emptied group's folder goes too
}

}  // namespace
}  // namespace setup_test
