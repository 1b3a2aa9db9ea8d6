// The sound card options file: its choices, and what applying one writes and reads again.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/zorbo/sound/sound_fixture.h"
#include "zorbo/shell/settings.h"
#include "zorbo/sound/sound_options.h"

using namespace zorbo;
using sound_test::SoundFixture;
using sound_test::SoundGame;

namespace {

// The CRLF options file. Option0's OptionB is empty, so only its OptionA is applied. Option1 is
// absent, so the choices stop before Option2. Option3 has a key outside the sound settings, a
// value ending in a bracket, a key with no value and one plain setting.
constexpr const char* kOptionsFile =
    "[WindowInfo]\r\nTitle=Sound setup\r\nMessage=Pick what sounds best.\r\n"
    "[Option0]\r\nText=Plain\r\nOptionA=NoResetOnMix=1\r\nOptionB=\r\nOptionC=PauseAndRestartOnMix=1\r\nRestart=restart\r\n"
    "[Option2]\r\nText=Never offered: choice 1 is missing\r\n"
    "[Option3]\r\nText=Careless\r\nOptionA=LastErrorString=gone\r\nOptionB=RampUpSampleCount=5]\r\n"
    "OptionC=DMABufferGuess\r\nOptionD=AllowSoftRemix=0\r\n";

class SoundOptionsTest : public ::testing::Test {
 protected:
  // Writes the options file into the game folder once the fixture has built the game. The
  // temporary stream is flushed and closed at the end of the statement, before any test reads the
  // file.
  SoundOptionsTest() : fixture_(Game()) {
    std::ofstream(fixture_.game_file("sndcards.inf"), std::ios::binary) << kOptionsFile;
  }
  static SoundGame Game() {
    SoundGame game;
    // Starting values for DMABufferGuess and RampUpSampleCount, so the test of Option3 can see the
    // first removed and the second left at 3.
    game.settings = "[PARK1]\nDMABufferGuess=2048\nRampUpSampleCount=3\n";
    return game;
  }
  Engine& engine() { return fixture_.engine(); }
  // Reads a key from the game's own settings section; "(none)" marks a key that is absent.
  std::string Setting(const char* key) { return ReadGameSetting(engine().settings, key, "(none)"); }
  SoundFixture fixture_;
};

TEST_F(SoundOptionsTest, ChoicesEndAtTheFirstMissingOne) {
  // While the file exists, the title and message come from its WindowInfo section and override the
  // arguments passed here.
  const SoundCardOptions options = ReadSoundCardOptions(engine(), 8, "Sound card options", "A nice message");
  EXPECT_EQ(options.title, "Sound setup");
  EXPECT_EQ(options.message, "Pick what sounds best.");
  EXPECT_EQ(options.choices, std::vector<std::string>{"Plain"});
  // Without the file there are no choices, and the title falls back to the argument passed in.
  std::filesystem::remove(fixture_.game_file("sndcards.inf"));
  const SoundCardOptions none = ReadSoundCardOptions(engine(), 6, "Sound Card Options", "Please choose");
  EXPECT_TRUE(none.choices.empty());
  EXPECT_EQ(none.title, "Sound Card Options");
}

TEST_F(SoundOptionsTest, AChoiceWritesItsSettingsUpToTheFirstEmptyOneAndAsksForARestart) {
  // A true result asks for a restart. Option0 has a Restart line, Option3 has none, and a negative
  // choice is refused.
  EXPECT_TRUE(ApplySoundOption(engine(), 0));
  EXPECT_EQ(Setting("LastSoundCardOption"), "0");
  EXPECT_EQ(Setting("NoResetOnMix"), "1");
  EXPECT_EQ(Setting("PauseAndRestartOnMix"), "(none)");
  // The mixer switch takes the new value at once.
  EXPECT_EQ(engine().sound.mixer.pxDontResetSoundCardOnMix, 1);  // the switches are read again
  EXPECT_FALSE(ApplySoundOption(engine(), -1));
}

TEST_F(SoundOptionsTest, OnlySoundSettingsWithPlainValuesAreWritten) {
  EXPECT_FALSE(ApplySoundOption(engine(), 3));
  // The refused key reaches neither the machine-wide section (kMyComputer) nor the game's section.
  EXPECT_EQ(ReadSetting(engine().settings, kMyComputer, "LastErrorString", "(none)"), "(none)");
  EXPECT_EQ(Setting("LastErrorString"), "(none)");
  // "5]" is refused as a whole, so the 3 from the fixture's settings stays.
  EXPECT_EQ(Setting("RampUpSampleCount"), "3");
  EXPECT_EQ(Setting("DMABufferGuess"), "(none)");  // a key without a value is removed
  EXPECT_EQ(Setting("AllowSoftRemix"), "0");
  const std::string log = fixture_.base().dialog_log();
  EXPECT_NE(log.find("'LastErrorString=gone' is not a sound setting"), std::string::npos) << log;
  EXPECT_NE(log.find("'RampUpSampleCount=5]' is not a sound setting"), std::string::npos) << log;
}

// Each case builds a fresh fixture whose answers file drives the headless dialog. Option1 is the
// file's only choice with a setting and a Restart line, so applying and asking for a restart
// always go together.
TEST(SoundOptionsDialogTest, TheDialogAppliesOnlyAChangedChoice) {
  struct Case {
    const char* answers;
    bool applied;
    bool restart;
  };
  const Case cases[] = {
      {"dialog sound-options ok choice=1\n", true, true},
      {"dialog sound-options ok choice=0\n", false, false},  // the choice checked on opening
      {"dialog sound-options cancel choice=1\n", false, false},
      {"dialog sound-options help choice=1\ndialog sound-options ok\n", true, true},  // help, then OK keeps it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    SoundGame game;
    game.answers = c.answers;
    SoundFixture fixture(game);
    std::ofstream(fixture.game_file("sndcards.inf"), std::ios::binary)
        << "[Option0]\nText=First\n[Option1]\nText=Second\nOptionA=NoResetOnMix=1\nRestart=Restart\n";
    // ShowSoundOptions returns whether a restart is wanted. After help, the next answer line is
    // read and OK keeps choice 1.
    EXPECT_EQ(ShowSoundOptions(fixture.engine()), c.restart);
    EXPECT_EQ(ReadGameSetting(fixture.engine().settings, "NoResetOnMix", "(none)"), c.applied ? "1" : "(none)");
  }
}

}  // namespace
