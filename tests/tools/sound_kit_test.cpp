// The kit's sounds: sound files converted by pack (8-bit mono 11025 Hz), the speech and music
// files, and dump --sounds writing them back as WAV files, round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/atomic_file.h"
#include "common/wav_file.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/manifest.h"
#include "tools/sound_convert.h"
#include "tools/sound_dump.h"

namespace {

using rktool::Bytes;

Bytes Pattern(size_t size) {
  Bytes bytes(size);
  // The pattern is deterministic. For example, i = 7 gives 259 + 1 = 260, which masks to 4.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 37 + i / 7) & 0xFF);
  return bytes;
}

std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class SoundKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 5000 samples at 11025 Hz, the rate taken unchanged.
    dir_.Write("sounds/exact.wav", AsText(common::MakeWav8Mono(Pattern(5000), 11025)));
    // One second of the constant level 200 at twice that rate, which must be resampled.
    dir_.Write("sounds/fast.wav", AsText(common::MakeWav8Mono(Bytes(22050, 200), 22050)));
    // A RIFF/WAVE header with no chunks after it.
    dir_.Write("sounds/broken.wav", "RIFF1234WAVEnothing");
    // A script block serves as a file that is not a sound.
    dir_.Write("scripts/boot.scrp", AsText(rktool::MakeBlock("SCRP", Bytes(3, 0))));
  }
  std::string ManifestError(const std::string& text) {
    try {
      // This is parsed without RoomConverters and checks only sound statements.
      rktool::ParseManifest(text, dir_.path(), "game.rkm");
    } catch (const rktool::ManifestError& error) {
      return error.what();
    }
    return "(no error)";
  }
  test_support::TempDir dir_;
};

TEST_F(SoundKitTest, AnElevenKilohertzFileIsTakenSampleForSampleAndOthersAreResampled) {
  EXPECT_EQ(rktool::ReadSoundFile(dir_.path() / "sounds/exact.wav"), Pattern(5000));
  const Bytes fast = rktool::ReadSoundFile(dir_.path() / "sounds/fast.wav");
  // 22050 samples at 22050 Hz last one second, so about 11025 samples should remain; the tolerance
  // is 2.
  EXPECT_NEAR(static_cast<double>(fast.size()), 11025.0, 2.0);
  // Away from the ends, where the filter rings, a steady level stays that level.
  EXPECT_TRUE(std::all_of(fast.begin() + 500, fast.end() - 500, [](uint8_t b) { return b >= 199 && b <= 201; }));
}

TEST_F(SoundKitTest, PackAndDumpRoundTripSoundsSpeechAndMusic) {
  dir_.Write("game.rkm",
             "game PARK\n"
             "room 1 lobby\n"
             "  script 1 scripts/boot.scrp\n"
             "  sound 2 sounds/exact.wav priority=70\n"
             "  sound 3 sounds/exact.wav kind=talk\n"
             "speech sounds/exact.wav\n"
             "music 4001 sounds/exact.wav\n"
             "music 4002 sounds/fast.wav file=SIDE.MUS\n");
  const auto out = dir_.path() / "out";
  const auto pack = test_support::RunProgram(test_support::BuiltProgram("rktool"),
                                             {"pack", (dir_.path() / "game.rkm").string(), out.string()});
  ASSERT_EQ(pack.status, 0) << pack.output;
  // The test expects pack to print this marker for the speech line, and its two numbers reappear
  // in the dumped speech name below.
  EXPECT_NE(pack.output.find("speech line 1: @T41,5040@"), std::string::npos) << pack.output;
  // SIDE.MUS exists only because of file= on music 4002.
  for (const char* file : {"PARK.RK0", "PARK.RK1", "PARK.RK2", "PARK.RK4", "SIDE.MUS"}) {
    EXPECT_TRUE(std::filesystem::exists(out / file)) << file;
  }
  const auto dump = test_support::RunProgram(test_support::BuiltProgram("rktool"),
                                             {"dump", "--sounds", (out / "PARK").string(), (dir_.path() / "wavs").string()});
  ASSERT_EQ(dump.status, 0) << dump.output;
  // Sound 3 has no priority= and is listed at 50, and kind=talk makes it TALK.
  for (const char* line : {"sound-002                    DIGI  priority   70   11025 Hz      5000 samples",
                           "sound-003                    TALK  priority   50",
                           "speech-001-at-41-5040        TALK", "music-4001                   track"}) {
    EXPECT_NE(dump.output.find(line), std::string::npos) << line << " in\n" << dump.output;
  }
  // Each of these came from exact.wav, so the written WAV must match byte for byte. The resampled
  // track 4002 is not compared.
  for (const char* wav : {"sound-002.wav", "speech-001-at-41-5040.wav", "music-4001.wav"}) {
    const auto bytes = common::ReadWholeFile(dir_.path() / "wavs" / wav);
    ASSERT_TRUE(bytes) << wav;
    EXPECT_EQ(*bytes, common::MakeWav8Mono(Pattern(5000), 11025)) << wav;
  }
}

TEST_F(SoundKitTest, ManifestErrorsNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"room 1 a\n  sound 2 sounds/broken.wav\n", "game.rkm:2: cannot read"},
      {"room 1 a\n  sound 2 sounds/exact.wav volume=3\n", "game.rkm:2: 'volume=3' is not priority=P or kind=digi|talk"},
      {"music 12 sounds/exact.wav\n", "game.rkm:1: 12 is outside 4000"},
      {"music 4001 sounds/exact.wav file=TOO_LONG_NAME.MUS\n", "game.rkm:1: 'TOO_LONG_NAME.MUS' is not an 8.3 file name"},
      {"music 4001 sounds/exact.wav\nmusic 4001 sounds/exact.wav\n", "game.rkm:2: music track 4001 twice"},
      {"speech scripts/boot.scrp\n", "game.rkm:1: 'scripts/boot.scrp' is not a sound file"},
  };
  // rfind(..., 0) == 0 means the message begins with the expected text, so the text after it is
  // not checked.
  for (const Case& c : cases) EXPECT_EQ(ManifestError(c.text).rfind(c.error, 0), 0u) << ManifestError(c.text);
}

TEST(SoundDumpTest, DamagedMusicAndSpeechFilesAreReadAsFarAsTheyHold) {
  // Three bytes are too few for the four-byte tag.
  EXPECT_THROW(rktool::ReadMusicTracks(Bytes{'S', 'O', 'N'}), std::runtime_error);
  Bytes music = {'S', 'O', 'N', 'G'};
  music.resize(16, 0);
  music.insert(music.end(), {0xFF, 0xFF, 0xFF, 0x7F});  // a count far beyond the file
  // A count the file cannot hold gives no tracks rather than an error.
  EXPECT_TRUE(rktool::ReadMusicTracks(music).empty());
  // Seven zero bytes give no speech lines.
  EXPECT_TRUE(rktool::ReadSpeechLines(Bytes(7, 0), 0x69).empty());
}

}  // namespace
