// The game's dialogs answered through an answers file: pause and options, the confirmations, the
// parental-lock passwords, the save folders, the text input of scripts, and the keys that reach
// them while the lock is on.
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/zorbo/script/script_fixture.h"
#include "zorbo/platform/headless/headless_platform.h"
#include "zorbo/script/arrays.h"
#include "zorbo/shell/game_dialogs.h"
#include "zorbo/shell/pause_dialog.h"
#include "zorbo/shell/settings.h"
#include "zorbo/shell/window.h"

namespace zorbo {
namespace {

// The options script (variable 41) records its last call in G150 to G152 and counts its calls in
// G153.
constexpr const char* kOptionsScriptSource =
    "push-var L0\n write-var G150\n push-var L1\n write-var G151\n push-var L2\n write-var G152\n"
    " inc-var G153\n end-script\n";

// A script game whose dialogs are answered from the text of an answers file.
class DialogGame {
 public:
  // Builds the script fixture, with the options script added as script 5, and a headless platform
  // that answers dialogs from the parsed text and logs into log_. It makes that platform the
  // fixture's dialog platform and stores 5 in the kOptionsScript global so that script is the one
  // the shell calls. It also sets a 1280 by 1024 screen.
  explicit DialogGame(const std::string& answers, const std::string& settings = "",
                      std::map<int, std::string> scripts = {})
      : fixture_(Scripts(std::move(scripts)), settings), headless_(Options(answers, log_)) {
    fixture_.platform().dialog_platform = &headless_;
    fixture_.G(kOptionsScript) = 5;
    engine().shell.screen = {1280, 1024};
  }

  Engine& engine() { return fixture_.engine(); }
  script_test::ScriptFixture& fixture() { return fixture_; }
  int32_t& G(int n) { return fixture_.G(n); }
  std::string log() const { return log_.str(); }
  std::string Setting(std::string_view section, std::string_view key) {
    return ReadSetting(engine().settings, section, key, "");
  }
  std::filesystem::path DriveC() { return engine().machine.root() / "drive_c"; }
  const std::vector<int>& help_contexts() { return fixture_.platform().help_contexts; }

 private:
  // emplace does not replace an existing key, so a script 5 passed in by the caller takes the
  // place of the options script.
  static script_test::GameScripts Scripts(std::map<int, std::string> scripts) {
    scripts.emplace(5, kOptionsScriptSource);
    return script_test::GameScripts(std::move(scripts));
  }
  static HeadlessOptions Options(const std::string& answers, std::ostringstream& log) {
    HeadlessOptions options;
    options.answers = ParseAnswers(answers, "answers");
    options.dialog_log = &log;
    return options;
  }

  // log_ is declared before fixture_ and headless_ because members are built in declaration order,
  // and Options keeps a pointer to log_ while headless_ is being built.
  std::ostringstream log_;
  script_test::ScriptFixture fixture_;
  HeadlessPlatform headless_;
};

struct PauseCase {
  const char* answers;
  bool quits;
  bool restarts;
  int32_t script_calls;
  // quits and restarts are the expected shell flags; script_calls is the expected count in G153.
  int32_t script_second;  // the options script's second argument on its last call
};

class PauseDialogTest : public testing::TestWithParam<PauseCase> {};

// Every case checks the quit and restart flags and the options script's call count. When the
// script ran, its first argument must be 1.
TEST_P(PauseDialogTest, TheAnswerDecidesWhatFollows) {
  const PauseCase& c = GetParam();
  DialogGame game(c.answers);
  ShowPauseDialog(game.engine());
  EXPECT_EQ(game.engine().shell.quit_requested, c.quits) << game.log();
  EXPECT_EQ(game.engine().shell.RestartRequested, c.restarts) << game.log();
  EXPECT_EQ(game.G(153), c.script_calls) << game.log();
  if (c.script_calls > 0) {
    EXPECT_EQ(game.G(150), 1);
    EXPECT_EQ(game.G(151), c.script_second);
  }
}

// Quit sets quit_requested only after a yes to the message box. Save and load from the options
// dialog each call the options script once, with second argument 1001 or 1002. Restart does not
// call the script and sets RestartRequested only on yes.
INSTANTIATE_TEST_SUITE_P(
    Answers, PauseDialogTest,
    testing::Values(PauseCase{"", false, false, 0, 0},  // nobody answers: Play
                    PauseCase{"dialog pause quit\nmessagebox yes", true, false, 0, 0},
                    PauseCase{"dialog pause quit\nmessagebox no", false, false, 0, 0},
                    PauseCase{"dialog pause options\ndialog options save", false, false, 1, 1001},
                    PauseCase{"dialog pause options\ndialog options load", false, false, 1, 1002},
                    PauseCase{"dialog pause options\ndialog options restart\nmessagebox yes", false, true, 0, 0},
                    PauseCase{"dialog pause options\ndialog options restart\nmessagebox no", false, false, 0, 0},
                    // OK and Cancel of the options dialog come back to the pause dialog.
                    PauseCase{"dialog pause options\ndialog options cancel\ndialog pause options\ndialog options ok\n"
                              "dialog pause quit\nmessagebox yes",
                              true, false, 0, 0}));

// Script 1 sets the pause title and message through set-dialog-text before the dialog opens. Under
// the lock, the stored "Open" accepts the answer "open". The first help try is cancelled at the
// password, the pause dialog comes back, and the second try opens help with context 0.
TEST(PauseDialog, ScriptsSetItsTextsAndTheHelpNeedsThePasswordUnderTheLock) {
  DialogGame game("dialog pause help\ndialog verify-password cancel\ndialog pause help\n"
                  "dialog verify-password ok password=open\n",
                  "UsePassword=1\r\n[MyComputer]\r\nPassword=Open\r\n",
                  {{1, "push-string \"Take a break\"\n push-word -1\n set-dialog-text pause-message\n"
                       " push-string \"Tumbleroo\"\n push-word -1\n set-dialog-text pause-title\n end-script\n"}});
  game.engine().shell.UsePassword = true;
  game.fixture().Start(1);
  ShowPauseDialog(game.engine());
  EXPECT_NE(game.log().find("[dialog] pause \"Tumbleroo\""), std::string::npos) << game.log();
  EXPECT_EQ(game.engine().shell.dialog_texts[static_cast<size_t>(DialogText::PauseMessage)], "Take a break");
  // Help opened once: the first try was cancelled at the password.
  EXPECT_EQ(game.help_contexts(), std::vector<int>{0});
}

TEST(OptionsDialog, AppliesWindowZoomAndANewSaveFolder) {
  // The typed folder ends in a backslash, which is dropped when it is stored. The folder is
  // missing, so the "does not exist" message box is answered OK and only then is the folder made
  // under drive_c. It becomes entry 1 of [Directories], and the options script is called with
  // second argument 1003.
  DialogGame game("dialog options ok window=on expand=on \"path=C:\\My Saves\\\"\nmessagebox ok\n");
  EXPECT_EQ(ShowOptionsDialog(game.engine()), kOptionsOk);
  const ShellState& shell = game.engine().shell;
  EXPECT_EQ(shell.window_mode, WindowMode::Windowed);
  EXPECT_EQ(shell.ZoomX, 2);
  EXPECT_EQ(game.Setting(game.engine().settings.ProjectName, "MainWindowStyle"), "3");
  EXPECT_EQ(game.Setting(game.engine().settings.ProjectName, "SaveGamePath"), "C:\\My Saves");
  EXPECT_TRUE(std::filesystem::is_directory(game.DriveC() / "My Saves")) << "created after the question";
  EXPECT_EQ(game.Setting("Directories", "Total"), "1");
  EXPECT_EQ(game.Setting("Directories", "1"), "C:\\My Saves");
  EXPECT_EQ(game.G(151), 1003) << "the options script hears of the new folder";
  EXPECT_NE(game.log().find("C:\\My Saves does not exist."), std::string::npos);
}

// Each path is refused with its own message, and cancelling the question about a missing folder
// refuses it too. After each refusal SaveGamePath stays C:\GAME, no NEW folder appears and the
// options script is never called.
TEST(OptionsDialog, RefusedFoldersKeepItOpen) {
  struct Case {
    const char* path;
    const char* answers;  // after the options dialog's own answer
    const char* message;
  };
  const Case cases[] = {
      {"Q:\\SAVES", "messagebox ok", "Drive Q not available"},
      {"C:\\NUL", "messagebox ok", "C:\\NUL is an invalid path"},
      {"C:\\GAME\\PARK1.RK0", "messagebox ok", "C:\\GAME\\PARK1.RK0 is an invalid path"},
      {"C:\\NEW", "messagebox cancel", "C:\\NEW does not exist."},
  };
  for (const Case& c : cases) {
    DialogGame game("dialog options ok \"path=" + std::string(c.path) + "\"\n" + c.answers + "\n",
                    "SaveGamePath=C:\\GAME\r\n");
    // The dialog stays open with the folder in use; nobody answers it again, so OK keeps that.
    EXPECT_EQ(ShowOptionsDialog(game.engine()), kOptionsOk) << c.path;
    EXPECT_NE(game.log().find(c.message), std::string::npos) << game.log();
    EXPECT_EQ(game.Setting(game.engine().settings.ProjectName, "SaveGamePath"), "C:\\GAME") << c.path;
    EXPECT_FALSE(std::filesystem::exists(game.DriveC() / "NEW"));
    EXPECT_EQ(game.G(153), 0) << c.path;
  }
}

// The list starts with the current SaveGamePath and follows with the [Directories] entries in
// order, skipping any that match an earlier one without regard to case. Entry 3, "c:\SAVES",
// matches the current folder and is dropped. That leaves the current folder plus eleven entries;
// the first kMostSaveFolders are kept, so S11 and S12 fall off. OK then writes back ten entries
// ending with C:\S10.
TEST(OptionsDialog, TheFolderListHoldsAtMostTenWithoutRepeats) {
  std::string settings = "SaveGamePath=C:\\Saves\r\n[Directories]\r\nTotal=12\r\n";
  for (int n = 1; n <= 12; ++n) {
    settings += std::to_string(n) + "=" + (n == 3 ? std::string("c:\\SAVES") : "C:\\S" + std::to_string(n)) + "\r\n";
  }
  DialogGame game("", settings);
  const std::vector<std::string> folders = SaveFolderList(game.engine());
  ASSERT_EQ(folders.size(), kMostSaveFolders);
  EXPECT_EQ(folders[0], "C:\\Saves");
  EXPECT_EQ(folders[1], "C:\\S1");
  EXPECT_EQ(folders[2], "C:\\S2");
  EXPECT_EQ(folders[3], "C:\\S4") << "the same folder in other case is left out";
  EXPECT_EQ(ShowOptionsDialog(game.engine()), kOptionsOk);
  EXPECT_EQ(game.Setting("Directories", "Total"), "10");
  EXPECT_EQ(game.Setting("Directories", "10"), "C:\\S10");
}

TEST(OptionsDialog, GameCheckBoxesComeFromTheThirdTextAndTellTheScript) {
  DialogGame game("dialog options ok game1=on game2=off\ndialog options cancel game1=off\n");
  // Captions are separated by "|" and a leading "*" marks a ticked box. Ticking game1 and clearing
  // game2 turns "Subtitles|*Music||Fast" into "*Subtitles|Music||Fast".
  game.engine().shell.dialog_texts[static_cast<size_t>(DialogText::Third)] = "Subtitles|*Music||Fast";
  EXPECT_EQ(ShowOptionsDialog(game.engine()), kOptionsOk);
  // Two boxes changed and the options script ran twice; its last call received 0, 2 and 0.
  EXPECT_EQ(game.G(153), 2);
  EXPECT_EQ(game.G(150), 0);
  EXPECT_EQ(game.G(151), 2);
  EXPECT_EQ(game.G(152), 0);
  EXPECT_EQ(game.engine().shell.dialog_texts[static_cast<size_t>(DialogText::Third)], "*Subtitles|Music||Fast");
  EXPECT_NE(game.log().find("game4=off"), std::string::npos) << "the empty third caption has no box";
  EXPECT_EQ(game.log().find("game3="), std::string::npos);
  // Cancel changes nothing.
  EXPECT_EQ(ShowOptionsDialog(game.engine()), kOptionsCancel);
  EXPECT_EQ(game.G(153), 2);
}

TEST(OptionsDialog, TheSoundGroupAppliesItsChoiceAndAsksBeforeARestart) {
  DialogGame game("dialog options ok sound=Careful\nmessagebox yes\n");
  // The card list in drive_c offers two options. Choosing "Careful" stores index 1 as
  // LastSoundCardOption and copies its OptionA setting into the project section. Its Restart line
  // leads to a restart question, which is answered yes.
  std::ofstream(game.DriveC() / "sndcards.inf")
      << "[Option0]\r\nText=Plain\r\n[Option1]\r\nText=Careful\r\nOptionA=NoResetOnMix=1\r\nRestart=Restart\r\n";
  EXPECT_EQ(ShowOptionsDialog(game.engine()), kOptionsOk);
  EXPECT_EQ(game.Setting(game.engine().settings.ProjectName, "LastSoundCardOption"), "1");
  EXPECT_EQ(game.Setting(game.engine().settings.ProjectName, "NoResetOnMix"), "1");
  EXPECT_TRUE(game.engine().shell.RestartRequested);
  EXPECT_NE(game.log().find("Confirm restart operation"), std::string::npos);
}

// sodium_init must run before any other libsodium call; a negative result counts as not verified.
// crypto_pwhash_str_verify returns 0 only when the password matches the stored hash.
bool VerifiesWithLibsodium(const std::string& stored, const std::string& password) {
  if (sodium_init() < 0) return false;
  return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

// The first pair of entries differs, so the "not verified" message is shown and the dialog asks
// again. The second pair of 40 capital K's is cut to kPasswordLength and lower-cased before
// hashing, so the full 40-character text does not verify against the stored hash.
TEST(Passwords, ANewPasswordIsStoredAsALibsodiumHashOfItsLowerCase) {
  const std::string long_password(40, 'K');
  DialogGame game("dialog new-password ok new=Tumble verify=TUMBLEX\nmessagebox ok\n"
                  "dialog new-password ok new=" + long_password + " verify=" + long_password + "\n");
  EXPECT_TRUE(NewPasswordDialog(game.engine(), true)) << game.log();
  EXPECT_NE(game.log().find("New password was not verified"), std::string::npos);
  const std::string stored = game.Setting("MyComputer", "Password");
  EXPECT_TRUE(IsPasswordHash(stored)) << stored;
  EXPECT_TRUE(VerifiesWithLibsodium(stored, std::string(kPasswordLength, 'k'))) << "31 characters, lower case";
  EXPECT_FALSE(VerifiesWithLibsodium(stored, long_password));
  EXPECT_EQ(game.log().find(long_password.substr(0, 8)), std::string::npos) << "a password is never printed";
}

struct CheckCase {
  // given is what CheckPassword must return; asked is whether a verify-password dialog must appear
  // in the log.
  const char* stored_setting;  // the "Password" line, or "" for none
  const char* answers;
  bool given;
  bool asked;
};

class CheckPasswordTest : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckPasswordTest, AsksUntilGivenOrCancelled) {
  const CheckCase& c = GetParam();
  DialogGame game(c.answers, std::string("[MyComputer]\r\n") + c.stored_setting + "\r\n");
  EXPECT_EQ(CheckPassword(game.engine()), c.given) << game.log();
  EXPECT_EQ(game.log().find("verify-password") != std::string::npos, c.asked);
}

// No Password line, or an empty one, passes without asking. A match ignores case. A wrong answer
// shows a message box and asks again; with no answers left that second ask fails, while a correct
// second answer passes. Cancel fails at once.
INSTANTIATE_TEST_SUITE_P(
    Answers, CheckPasswordTest,
    testing::Values(CheckCase{"", "", true, false},
                    CheckCase{"Password=", "", true, false},  // an empty value: no password
                    CheckCase{"Password=Hunter", "dialog verify-password ok password=HUNTER", true, true},
                    CheckCase{"Password=Hunter", "dialog verify-password ok password=hunted\nmessagebox ok", false, true},
                    CheckCase{"Password=Hunter",
                              "dialog verify-password ok password=x\nmessagebox ok\n"
                              "dialog verify-password ok password=hunter",
                              true, true},
                    CheckCase{"Password=Hunter", "dialog verify-password cancel", false, true}));

// A stored plain "Hunter" is accepted and then replaced by a hash of "hunter". The second check,
// against that hash, still accepts "hUNTER".
TEST(Passwords, APlainPasswordOfAnEarlierVersionIsStoredAgainAsAHash) {
  DialogGame game("dialog verify-password ok password=Hunter\ndialog verify-password ok password=hUNTER\n",
                  "[MyComputer]\r\nPassword=Hunter\r\n");
  EXPECT_TRUE(CheckPassword(game.engine()));
  const std::string stored = game.Setting("MyComputer", "Password");
  EXPECT_TRUE(VerifiesWithLibsodium(stored, "hunter")) << stored;
  EXPECT_TRUE(CheckPassword(game.engine())) << "the hash is checked without regard to case";
}

TEST(ParentalLock, TickingNeedsANewPasswordAndTheLockGuardsClosingHelpAndTheWindow) {
  DialogGame game(
      // The lock is refused without a password (the dialog stays open and is closed again), then
      // granted with one.
      "dialog options ok lock=on window=on\ndialog new-password cancel\ndialog options ok\n"
      "dialog options ok lock=on\ndialog new-password ok new=pass verify=pass\n"
      // Closing: yes to the question, but no password; then with it.
      "messagebox yes\ndialog verify-password cancel\nmessagebox yes\ndialog verify-password ok password=pass\n");
  Engine& engine = game.engine();
  // The first call ticks the lock, but the new-password dialog is cancelled, so the lock is
  // refused. The options dialog stays open and is answered OK, which applies the window box alone.
  ShowOptionsDialog(engine);
  EXPECT_FALSE(engine.shell.UsePassword);
  EXPECT_EQ(engine.shell.window_mode, WindowMode::Windowed) << "the window box was applied without the lock";
  // The second call gets a password, so the lock is set and stored as UsePassword=1 in the project
  // section.
  ShowOptionsDialog(engine);
  EXPECT_TRUE(engine.shell.UsePassword);
  EXPECT_EQ(game.Setting(engine.settings.ProjectName, "UsePassword"), "1");
  EXPECT_EQ(engine.shell.window_mode, WindowMode::FullScreen) << "the lock clears the window box";

  // Nobody answers the password dialogs now: help and windowed mode stay shut.
  Event f1;
  f1.type = EventType::KeyDown;
  f1.key = Key::F1;
  Event shift_f5 = f1;
  shift_f5.key = Key::F5;
  shift_f5.shift = true;
  // Closing asks a question and then the password. A cancelled password keeps the window open
  // (false), and the correct one lets it close (true).
  EXPECT_FALSE(CloseMainWindow(engine));
  EXPECT_TRUE(CloseMainWindow(engine));
  HandleWindowEvent(engine, f1);
  HandleWindowEvent(engine, shift_f5);
  EXPECT_TRUE(game.help_contexts().empty());
  EXPECT_EQ(engine.shell.window_mode, WindowMode::FullScreen);
}

struct InputCase {
  std::string answers;
  std::string expected;
};

// Script 1 shows the input dialog and writes the handle of the new string array to G160. Quoted
// text keeps its space, cancel and an unanswered dialog both give empty text, and 200 typed
// characters are cut to kInputTextLength. The dialog title is "Input Dialog" whatever the prompt
// says, and the new array also goes into the kWorkArray variable.
TEST(InputDialogInstruction, TheTypedLineBecomesANewStringArray) {
  const InputCase cases[] = {
      {"dialog input ok \"text=Tumble Weed\"", "Tumble Weed"},
      {"dialog input cancel text=ignored", ""},
      {"", ""},  // nobody answers: OK with the empty field
      {"dialog input ok text=" + std::string(200, 'w'), std::string(kInputTextLength, 'w')},
  };
  for (const InputCase& c : cases) {
    DialogGame game(c.answers, "",
                    {{1, "push-string \"Your name?\"\n push-word -1\n input-dialog\n write-var G160\n end-script\n"}});
    game.fixture().Start(1);
    EXPECT_NE(game.G(160), 0) << c.answers;
    EXPECT_EQ(ArrayText(game.engine(), game.G(160), 1000), c.expected) << c.answers;
    EXPECT_NE(game.log().find("[dialog] input \"Input Dialog\""), std::string::npos) << game.log();
    EXPECT_EQ(game.engine().script.TarskVariables[kWorkArray], game.G(160));
  }
}

}  // namespace
}  // namespace zorbo
