// Spoken lines from the speech file and music tracks streamed from the music file.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/zorbo/sound/sound_fixture.h"
#include "zorbo/shell/main_loop.h"
#include "zorbo/sound/mixer.h"
#include "zorbo/sound/sound_queue.h"
#include "zorbo/sound/speech_music.h"
#include "zorbo/store/resource_table.h"

using namespace zorbo;
using sound_test::Pattern;
using sound_test::SoundFixture;
using sound_test::SoundGame;

namespace {

// True when part appears as one unbroken run somewhere in the recording.
bool Contains(const std::vector<uint8_t>& heard, const rktool::Bytes& part) {
  return std::search(heard.begin(), heard.end(), part.begin(), part.end()) != heard.end();
}

TEST(SpeechTest, ALineOfTheSpeechFileIsHeardOnTheSpeechChannel) {
  SoundGame game;
  game.speech = {Pattern(3000, 11), Pattern(4000, 12)};
  SoundFixture fixture(game);
  Engine& engine = fixture.engine();
  const rktool::SpeechLine line = fixture.speech_lines()[1];
  // The speech flag is already set before the queue is drained. Only ProcessSoundQue puts sound 1
  // on channel 2.
  PlaySpeechLine(engine, static_cast<int32_t>(line.offset), static_cast<int32_t>(line.size));
  EXPECT_TRUE(IsSpeechPlaying(engine));
  ProcessSoundQue(engine);
  EXPECT_EQ(engine.sound.PlaySounds[2].sound, 1);
  ASSERT_TRUE(fixture.RunUntilFree(2));
  // The flag clears once channel 2 has ended, and the whole line is then found in the recording.
  EXPECT_FALSE(IsSpeechPlaying(engine));
  EXPECT_TRUE(Contains(fixture.HeardFromFirstSound(), Pattern(4000, 12)));
  PlaySpeechLine(engine, 0, 100);  // a line that does not exist
  EXPECT_FALSE(engine.sound.speech_flag);
}

TEST(SpeechTest, ANewLineStopsTheOneThatPlaysBeforeItsSoundIsReplaced) {
  SoundGame game;
  // The first line is long (30000 samples) so that it is still on channel 2 when the second
  // request comes 100 ms later.
  game.speech = {Pattern(30000, 11), Pattern(4000, 12)};
  SoundFixture fixture(game);
  Engine& engine = fixture.engine();
  int talk_ended = 0;
  // Counts end_talk calls, because replacing a line must not fire the hook.
  engine.sound.hooks.end_talk = [&] { ++talk_ended; };
  const auto& lines = fixture.speech_lines();
  PlaySpeechLine(engine, static_cast<int32_t>(lines[0].offset), static_cast<int32_t>(lines[0].size));
  ProcessSoundQue(engine);
  fixture.Run(100);
  PlaySpeechLine(engine, static_cast<int32_t>(lines[1].offset), static_cast<int32_t>(lines[1].size));
  // The channel's flags are 0 before the queue is drained, so PlaySpeechLine itself stopped the
  // old line.
  EXPECT_EQ(engine.sound.mixer.channels[2].flags, 0);  // the old line's channel stopped first
  EXPECT_EQ(talk_ended, 0);                             // without ending the talk that asked
  ProcessSoundQue(engine);
  ASSERT_TRUE(fixture.RunUntilFree(2));
  EXPECT_TRUE(Contains(fixture.HeardFromFirstSound(), Pattern(4000, 12)));
}

TEST(SpeechTest, HeldControlHurriesSpeechWithoutTouchingTheLoadedLine) {
  SoundGame game;
  game.speech = {Pattern(10001, 13)};
  game.events = "0 hold control on\n";
  SoundFixture fixture(game);
  Engine& engine = fixture.engine();
  // One virtual millisecond and one poll deliver the "0 hold control on" event, so Control is held
  // before the line starts.
  fixture.platform().SleepMs(1);
  fixture.platform().PollEvent();
  ASSERT_TRUE(engine.platform.ControlHeld());
  const rktool::SpeechLine line = fixture.speech_lines()[0];
  PlaySpeechLine(engine, static_cast<int32_t>(line.offset), static_cast<int32_t>(line.size));
  ProcessSoundQue(engine);
  // With Control held, the channel plays only 5000 of the 10001 samples. The glob still holds all
  // 10001 after its 40-byte header, untouched.
  EXPECT_EQ(engine.sound.mixer.channels[2].sampleSize, 5000);
  const uint8_t* loaded = GetGlobAddr(engine, kTypeSound, 1) + 40;
  const rktool::Bytes samples = Pattern(10001, 13);
  EXPECT_TRUE(std::equal(samples.begin(), samples.end(), loaded));
}

// A music track of pattern samples. A non-empty file gives the track a file of its own, as
// SIDE.MUS does below.
rktool::MusicTrackSource Track(int32_t number, size_t size, uint32_t seed, std::string file = "") {
  return rktool::MusicTrackSource{number, Pattern(size, seed), std::move(file)};
}

TEST(MusicTest, ATrackIsStreamedWholeAndItsChannelFreedAtItsEnd) {
  SoundGame game;
  game.music = {Track(4001, 300000, 21), Track(4002, 1000, 22, "SIDE.MUS")};
  SoundFixture fixture(game);
  Engine& engine = fixture.engine();
  // The length counts 40 header bytes on top of the 300000 samples, as the offsets of sound blocks
  // do.
  EXPECT_EQ(GetSoundLength(engine, 4001), 300040);
  QueueSound(engine, 4001, 0, 3, 0);
  ProcessSoundQue(engine);
  // kSaveLoadResult 0 means the track opened; the failing cases below leave -1.
  EXPECT_EQ(fixture.G(kSaveLoadResult), 0);
  EXPECT_EQ(engine.sound.PlaySounds[3].sound, 4001);
  // While the track plays it holds spool buffer glob 4.
  EXPECT_TRUE(IsGlobInUse(engine, kTypeSpoolBuffer, 4));
  ASSERT_TRUE(fixture.RunUntilFree(3));
  const std::vector<uint8_t> heard = fixture.HeardFromFirstSound();
  const rktool::Bytes track = Pattern(300000, 21);
  ASSERT_GE(heard.size(), track.size());
  // All 300000 track bytes are heard in order from the first sound, so streaming neither dropped
  // nor repeated any data.
  EXPECT_TRUE(std::equal(track.begin(), track.end(), heard.begin()));
  // A separate track file plays too, and the music file's tracks after it.
  QueueSound(engine, 4002, 0, 1, 0);
  ProcessSoundQue(engine);
  EXPECT_EQ(engine.sound.PlaySounds[1].sound, 4002);
  ASSERT_TRUE(fixture.RunUntilFree(1));
}

TEST(MusicTest, AShortOrDamagedMusicFileEndsTheTrackCleanly) {
  SoundGame game;
  game.music = {Track(4001, 200000, 21)};
  SoundFixture fixture(game);
  Engine& engine = fixture.engine();
  const std::filesystem::path music = fixture.game_file("PARK1.RK4");
  // The size of the music file, taken before it is cut short.
  const auto full = std::filesystem::file_size(music);
  QueueSound(engine, 4001, 0, 0, 0);
  ProcessSoundQue(engine);
  fixture.Run(200);
  // The file is cut after 200 ms of play. The test takes the remaining 80000 of the track's 200000
  // bytes as still in the file.
  std::filesystem::resize_file(music, full - 120000);  // the file loses its end while it plays
  ASSERT_TRUE(fixture.RunUntilFree(0));
  const std::vector<uint8_t> heard = fixture.HeardFromFirstSound();
  const rktool::Bytes track = Pattern(200000, 21);
  // What was read before the file lost its end is heard, then the track ends there.
  const size_t kept = 80000;  // what remains of the track in the file
  ASSERT_GE(heard.size(), kept);
  // played counts the leading recorded bytes that match the track. It must reach what the file
  // still holds but fall short of the whole track, and everything after it must be silence (128).
  const auto played = std::mismatch(track.begin(), track.end(), heard.begin(), heard.end()).first - track.begin();
  EXPECT_GE(played, static_cast<std::ptrdiff_t>(kept));
  EXPECT_LT(played, static_cast<std::ptrdiff_t>(track.size()));
  EXPECT_TRUE(std::all_of(heard.begin() + played, heard.end(), [](uint8_t b) { return b == 128; }));
  // Started over, the shortened track is as long as the file allows.
  QueueSound(engine, 4001, 0, 0, 0);
  ProcessSoundQue(engine);
  // Started again, the track reads its length from the shortened file: 200000 - 120000 = 80000.
  EXPECT_EQ(engine.sound.mixer.channels[0].sd.spoolSampleLen, 80000);
}

TEST(MusicTest, UnknownTracksAndMissingFilesLeaveTheChannelAsItWas) {
  SoundGame game;
  game.music = {Track(4001, 1000, 21), Track(4003, 1000, 23, "GONE.MUS")};
  // Sound 2 is long enough to still hold channel 0 when track 4009, which is in no file, is asked
  // for. Track 4003 points at GONE.MUS, which is deleted before use.
  game.sounds[2] = sound_test::DigiSound(40000, 2);
  SoundFixture fixture(game);
  Engine& engine = fixture.engine();
  std::filesystem::remove(fixture.game_file("GONE.MUS"));
  QueueSound(engine, 2, 0, 0, 0);
  ProcessSoundQue(engine);
  QueueSound(engine, 4009, 0, 0, 0);
  ProcessSoundQue(engine);
  // The failed open sets -1 and leaves sound 2 playing on channel 0.
  EXPECT_EQ(fixture.G(kSaveLoadResult), -1);
  EXPECT_EQ(engine.sound.PlaySounds[0].sound, 2);
  QueueSound(engine, 4003, 0, 1, 0);
  ProcessSoundQue(engine);
  EXPECT_EQ(fixture.G(kSaveLoadResult), -1);
  EXPECT_EQ(engine.sound.PlaySounds[1].sound, 0);
  // The missing file is reported with the game's DOS-style path.
  EXPECT_NE(fixture.base().dialog_log().find("Cannot open file 'C:\\GAMES\\PARK1\\GONE.MUS'."), std::string::npos);
}

TEST(SoundFramesTest, SoundsPlayWholeWhileNoRoomIsLoaded) {
  SoundGame game;
  game.sounds[2] = sound_test::DigiSound(30000, 5);
  // Sets G2 to 3 and starts sound 2 with no room loaded, then yields frames forever; the run ends
  // at the frame limit.
  game.boot_script = R"(
        push-byte 3
        write-var G2
        push-byte 2
        start-sound-simple
wait:
        yield-frame
        jump wait
)";
  SoundFixture fixture(game);
  Engine& engine = fixture.engine();
  engine.config.frame_limit = 80;  // four seconds, no room ever loaded
  // A stop at the frame limit returns 0. On failure the dialog log is printed to explain it.
  ASSERT_EQ(RunGame(engine), 0) << fixture.base().dialog_log();
  EXPECT_TRUE(Contains(fixture.HeardFromFirstSound(), Pattern(30000, 5)));
}

}  // namespace
