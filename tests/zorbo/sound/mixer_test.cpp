// The mixer: the mix of the channels by the plain add rule, buffers and their end reports,
// replacing a sound, the ramp after a restart, positions, looping and spooled channels.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/zorbo/sound/sound_fixture.h"
#include "zorbo/sound/mixer.h"
#include "zorbo/sound/mixer_internal.h"
#include "zorbo/sound/sound_queue.h"
#include "zorbo/store/resource_table.h"

using namespace zorbo;
using sound_test::DigiSound;
using sound_test::Pattern;
using sound_test::SoundFixture;
using sound_test::SoundGame;

namespace {

// The same header argument is passed to every StartChannel call in these tests.
constexpr int32_t kHeader = 40;

// Sounds 2 to 5 are each 5000 bytes of Pattern, seeded by their own number. The settings choose
// the ramp length and an output buffer of 2048 bytes, which the tests below use to place bytes in
// buffers.
SoundGame FourSounds(int ramp = 0) {
  SoundGame game;
  for (int32_t n = 2; n <= 5; ++n) game.sounds[n] = DigiSound(5000, static_cast<uint32_t>(n));
  game.settings = "[PARK1]\nRampUpSampleCount=" + std::to_string(ramp) + "\nMixerOutputSampleSize=2048\n";
  return game;
}

// Starts a channel on a sound, loaded first as the sound queue does.
void Start(Engine& engine, int32_t channel, int32_t sound, int32_t flags = kChannelActive, int32_t early = 0) {
  // StartChannel gets the length 5000, rate 11025, 255, and the channel number passed twice, and
  // must return 1.
  GetGlobAddr(engine, kTypeSound, sound);
  ASSERT_EQ(StartChannel(engine, channel, kTypeSound, sound, kHeader, 5000, 11025, 255, channel, flags, early), 1);
}

// Counts the used events of kind 1 with the given callback type. Here type 1 counts sounds that
// were cut off and type 2 counts sounds played to their end.
int32_t CallbackEvents(const MixerState& mixer, int32_t reason) {
  return static_cast<int32_t>(std::count_if(mixer.events.begin(), mixer.events.end(), [reason](const MixerEvent& e) {
    return e.used != 0 && e.kind == 1 && e.callbackType == reason;
  }));
}

// Under the plain rule each further channel adds its byte minus 128, clamped to 0..255 after every
// addition. Two bytes of 200 give 272, which clamps to 255.
TEST(MixerTest, ChannelsAreAddedByThePlainRule) {
  for (const int channels : {2, 4}) {
    SCOPED_TRACE(channels);
    SoundFixture fixture(FourSounds());
    Engine& engine = fixture.engine();
    for (int32_t c = 0; c < channels; ++c) Start(engine, c, 2 + c);
    const MixerState& mixer = engine.sound.mixer;
    ASSERT_EQ(mixer.WAVEOUT_SAMPLE_SIZE, 2048);
    ASSERT_FALSE(mixer.active.empty());
    const std::vector<uint8_t>& out = mixer.active.front()->bytes;
    for (size_t i = 0; i < out.size(); ++i) {
      int expected = Pattern(5000, 2)[i];
      for (int32_t c = 1; c < channels; ++c) expected = std::clamp(expected + Pattern(5000, 2 + c)[i] - 128, 0, 255);
      ASSERT_EQ(out[i], expected) << "byte " << i;
    }
  }
}

// 200 + 200 - 128 = 272 clamps to 255, and 50 + 50 - 128 = -28 clamps to 0. Byte 10 lies inside
// the first buffer.
TEST(MixerTest, TwoLoudAndTwoQuietBytesClampAtTheEnds) {
  SoundGame game;
  game.sounds[2] = rktool::MakeSoundBlock("DIGI", 1, 11025, rktool::Bytes(3000, 200));
  game.sounds[3] = rktool::MakeSoundBlock("DIGI", 1, 11025, rktool::Bytes(3000, 200));
  game.sounds[4] = rktool::MakeSoundBlock("DIGI", 1, 11025, rktool::Bytes(3000, 50));
  game.sounds[5] = rktool::MakeSoundBlock("DIGI", 1, 11025, rktool::Bytes(3000, 50));
  for (const auto& [a, b, expected] : {std::tuple{2, 3, 255}, std::tuple{4, 5, 0}}) {
    SoundFixture fixture(game);
    GetGlobAddr(fixture.engine(), kTypeSound, a);
    GetGlobAddr(fixture.engine(), kTypeSound, b);
    ASSERT_EQ(StartChannel(fixture.engine(), 0, kTypeSound, a, kHeader, 3000, 11025, 255, 0, 1, 0), 1);
    ASSERT_EQ(StartChannel(fixture.engine(), 1, kTypeSound, b, kHeader, 3000, 11025, 255, 1, 1, 0), 1);
    EXPECT_EQ(fixture.engine().sound.mixer.active.front()->bytes[10], expected);
  }
}

// 5000 bytes in 2048-byte buffers need three buffers: 2048 + 2048 + 904. The third buffer holds
// bytes 4096..4999 and is padded with 128. Without an early end, the end is reported when buffer 2
// retires; with an early end of 1000 it comes one buffer sooner.
TEST(MixerTest, ASoundFillsItsBuffersAndItsEndIsReportedWhenItsLastOneIsDone) {
  struct Case {
    int32_t early_end;
    size_t reporting_sample;  // the sample whose retiring reports the end
  };
  for (const Case c : {Case{0, 2}, Case{1000, 1}}) {
    SCOPED_TRACE(c.early_end);
    SoundFixture fixture(FourSounds());
    Engine& engine = fixture.engine();
    MixerState& mixer = engine.sound.mixer;
    // The play slot is marked with sound 2 so that its clearing to 0 shows when the end was
    // reported.
    engine.sound.PlaySounds[0].sound = 2;
    Start(engine, 0, 2, kChannelActive | (c.early_end != 0 ? kChannelEarlyEnd : 0), c.early_end);
    ASSERT_EQ(mixer.active.size(), 3u);
    const std::vector<uint8_t>& last = mixer.active[2]->bytes;
    const rktool::Bytes samples = Pattern(5000, 2);
    EXPECT_TRUE(std::equal(last.begin(), last.begin() + 904, samples.begin() + 4096));
    EXPECT_TRUE(std::all_of(last.begin() + 904, last.end(), [](uint8_t b) { return b == 128; }));
    // Raw pointers are kept because retired buffers leave mixer.active and could no longer be
    // found there.
    std::vector<MixerSample*> order;
    for (const auto& sample : mixer.active) order.push_back(sample.get());
    // The device takes the buffers one after another; each is retired when the clock moves on.
    for (size_t k = 0; k < 3; ++k) {
      // Advances the virtual clock until buffer k is done or has already left the active list,
      // then retires it.
      while (std::any_of(mixer.active.begin(), mixer.active.end(),
                         [&](const auto& s) { return s.get() == order[k]; }) &&
             !order[k]->wh.Done()) {
        fixture.platform().SleepMs(1);
      }
      FlushDoneWaveOutSamples(engine);
      EXPECT_EQ(engine.sound.PlaySounds[0].sound == 0, k >= c.reporting_sample) << "after sample " << k;
    }
    // Each case reports the end exactly once, however many buffers retire after it.
    EXPECT_EQ(CallbackEvents(mixer, 2), 1);
  }
}

// Sound 4 replaces sound 2 on channel 0 while sound 3 plays on channel 1. After 2000 ms sound 2 is
// reported cut off once, and sounds 3 and 4 are each reported at their end.
TEST(MixerTest, ReplacingASoundReportsTheOldOneCutOffExactlyOnce) {
  SoundFixture fixture(FourSounds());
  Engine& engine = fixture.engine();
  Start(engine, 0, 2);
  Start(engine, 1, 3);
  Start(engine, 0, 4);
  fixture.Run(2000);
  const MixerState& mixer = engine.sound.mixer;
  EXPECT_EQ(CallbackEvents(mixer, 1), 1);
  EXPECT_EQ(CallbackEvents(mixer, 2), 2);  // sounds 3 and 4 played to their ends
}

// With a ramp of 64, byte j is 128 + j*(s-128)/64, using truncating division: j = 32 and s = 192
// give 160. With a ramp of 0 the first bytes are the samples unchanged.
TEST(MixerTest, AfterARestartTheFirstBytesRiseFromSilence) {
  for (const int ramp : {64, 0}) {
    SCOPED_TRACE(ramp);
    SoundFixture fixture(FourSounds(ramp));
    Start(fixture.engine(), 0, 2);
    const std::vector<uint8_t>& out = fixture.engine().sound.mixer.active.front()->bytes;
    const rktool::Bytes samples = Pattern(5000, 2);
    for (int j = 0; j < 100; ++j) {
      const int expected = j < ramp ? 128 + j * (samples[static_cast<size_t>(j)] - 128) / ramp : samples[static_cast<size_t>(j)];
      ASSERT_EQ(out[static_cast<size_t>(j)], expected) << "byte " << j;
    }
  }
}

// A loop plays alone on channel 0 for 300 ms before sound 3 starts on channel 1, which restarts
// the output.
TEST(MixerTest, ChannelsThatCarryOnAreNeitherCutNorRepeatedByARestart) {
  SoundFixture fixture(FourSounds());
  Engine& engine = fixture.engine();
  Start(engine, 0, 2, kChannelActive | kChannelLoop);
  fixture.Run(300);
  Start(engine, 1, 3);
  fixture.Run(1500);
  // What is heard is the loop, byte after byte, with sound 3 added to 5000 of them from where it
  // started; the restart of the output for it neither drops nor repeats a byte of the loop.
  const std::vector<uint8_t> heard = fixture.HeardFromFirstSound();
  const rktool::Bytes loop = Pattern(5000, 2);
  const rktool::Bytes other = Pattern(5000, 3);
  // The expected mixed byte: loop byte i mod 5000 plus byte k of sound 3 minus 128, clamped.
  const auto mixed = [&](size_t i, size_t k) { return std::clamp(loop[i % 5000] + other[k] - 128, 0, 255); };
  size_t start = 0;
  while (start < heard.size() && heard[start] == loop[start % 5000]) ++start;
  ASSERT_GT(start, 3000u);  // 300 ms of the loop alone
  // A few mixed bytes may equal the loop's by chance: the start is where all of them fit.
  const auto fits = [&](size_t s) {
    for (size_t k = 0; k < 100; ++k) {
      if (heard[s + k] != mixed(s + k, k)) return false;
    }
    return true;
  };
  while (start > 0 && !fits(start)) --start;
  // After the start, 5000 bytes must be mixed and the next 5000 the loop alone, with no byte
  // dropped or repeated.
  ASSERT_GT(heard.size(), start + 12000);
  for (size_t k = 0; k < 5000; ++k) ASSERT_EQ(heard[start + k], mixed(start + k, k)) << "mixed byte " << k;
  for (size_t i = start + 5000; i < start + 10000; ++i) ASSERT_EQ(heard[i], loop[i % 5000]) << "byte " << i;
}

// The 300-byte loop fills the whole first buffer as loop[i % 300], and after 700 ms the position
// still lies in 0..299.
TEST(MixerTest, ALoopShorterThanOneBufferRepeatsAndItsPositionStaysWithinIt) {
  SoundGame game;
  game.sounds[2] = rktool::MakeSoundBlock("DIGI", 1, 11025, Pattern(300, 7));
  SoundFixture fixture(game);
  Engine& engine = fixture.engine();
  GetGlobAddr(engine, kTypeSound, 2);
  ASSERT_EQ(StartChannel(engine, 0, kTypeSound, 2, kHeader, 300, 11025, 255, 0, kChannelActive | kChannelLoop, 0), 1);
  const std::vector<uint8_t>& out = engine.sound.mixer.active.front()->bytes;
  const rktool::Bytes loop = Pattern(300, 7);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], loop[i % 300]) << "byte " << i;
  fixture.Run(700);
  const int32_t position = GetChannelPosition(engine, 0);
  EXPECT_GE(position, 0);
  EXPECT_LT(position, 300);
}

// 60000 bytes at 11025 a second. 100 ms is 1102.5 bytes, counted as 1102. Channel 7 was never
// started and gives -1.
TEST(MixerTest, PositionCountsTheBytesTheDeviceHasTaken) {
  SoundGame game;
  game.sounds[2] = DigiSound(60000, 3);
  SoundFixture fixture(game);
  Engine& engine = fixture.engine();
  GetGlobAddr(engine, kTypeSound, 2);
  ASSERT_EQ(StartChannel(engine, 0, kTypeSound, 2, kHeader, 60000, 11025, 255, 0, kChannelActive, 0), 1);
  EXPECT_EQ(GetChannelPosition(engine, 0), 0);
  fixture.platform().SleepMs(100);
  // The virtual card takes 1102 bytes in 100 ms; its lead ahead of the speaker it had already
  // taken as silence before the sound began.
  EXPECT_EQ(GetChannelPosition(engine, 0), 1102);
  EXPECT_EQ(GetChannelPosition(engine, 7), -1);
}

// Output is paused twice, so the position must not move through a second of servicing. After the
// second resume and 10 ms it moves forward again.
TEST(MixerTest, PausedOutputTakesNothingAndResumesWhereItStopped) {
  SoundFixture fixture(FourSounds());
  Engine& engine = fixture.engine();
  Start(engine, 0, 2);
  fixture.platform().SleepMs(10);
  const int32_t before = GetChannelPosition(engine, 0);
  PauseWaveOutput(engine, true);
  PauseWaveOutput(engine, true);
  fixture.Run(1000);
  PauseWaveOutput(engine, false);
  EXPECT_EQ(GetChannelPosition(engine, 0), before);
  PauseWaveOutput(engine, false);
  fixture.platform().SleepMs(10);
  EXPECT_GT(GetChannelPosition(engine, 0), before);
}

// With DisableMixerSystem=1 no sound is available: StopChannel and PauseWaveOutput return 0 and
// the position is -1.
TEST(MixerTest, WithoutASoundCardEverythingIsQuiet) {
  SoundGame game;
  test_support::EngineFixtureOptions unused;
  static_cast<void>(unused);
  game.settings = "[PARK1]\nDisableMixerSystem=1\n";
  SoundFixture fixture(game);
  Engine& engine = fixture.engine();
  EXPECT_FALSE(engine.sound.mixer.sound_available);
  EXPECT_EQ(StopChannel(engine, 0), 0);
  EXPECT_EQ(PauseWaveOutput(engine, true), 0);
  EXPECT_EQ(GetChannelPosition(engine, 0), -1);
}

// Without a setting the buffer size is measured as 4096 and kept as DMABufferGuess. A given
// DMABufferGuess of -3000 gives a size of 3000, and then TestedDMASamplesCount is never written.
TEST(MixerTest, TheMeasuredBufferSizeIsKeptForTheMachineAndUsedFromThere) {
  SoundFixture first(SoundGame{});
  EXPECT_EQ(first.engine().sound.mixer.WAVEOUT_SAMPLE_SIZE, 4096);
  EXPECT_NE(first.base().settings_text().find("DMABufferGuess=4096"), std::string::npos);
  SoundGame given;
  given.settings = "[MyComputer]\nDMABufferGuess=-3000\n";
  SoundFixture second(given);
  EXPECT_EQ(second.engine().sound.mixer.WAVEOUT_SAMPLE_SIZE, 3000);
  EXPECT_EQ(second.base().settings_text().find("TestedDMASamplesCount"), std::string::npos);
}

// After one channel starts, the dump lists 3 active samples, the buffer size, the play slots and
// the start and end markers.
TEST(MixerTest, TheDumpDescribesChannelsBuffersAndEvents) {
  SoundFixture fixture(FourSounds());
  Engine& engine = fixture.engine();
  Start(engine, 0, 2);
  const std::string text = MixerStateText(engine);
  for (const char* line : {"Mixer state dump ---", "\tWAVEOUT_SAMPLE_SIZE = 2048\n", "\t--------------------------------------\n",
                           "\tglobType         = sound\n", "\tActive samples = 3\n", "   NORMAL", "SoundQuePointer=0\n",
                           "PlaySounds 3, sound 0, channel 0, type 0, priority 0\n", "Done! ---"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
}

}  // namespace
