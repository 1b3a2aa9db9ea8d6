// The sound queue: requests, priorities and the speech rule, stops and queries, the end
// callbacks, and the sound instructions run as byte code.
#include <gtest/gtest.h>

#include "tests/support/fatal_message.h"
#include "tests/zorbo/sound/sound_fixture.h"
#include "zorbo/sound/mixer.h"
#include "zorbo/sound/sound_queue.h"
#include "zorbo/store/resource_table.h"

using namespace zorbo;
using sound_test::DigiSound;
using sound_test::Pattern;
using sound_test::SoundFixture;
using sound_test::SoundGame;

namespace {

SoundGame Sounds() {
  SoundGame game;
  game.sounds[2] = DigiSound(20000, 2, 10);
  game.sounds[3] = DigiSound(20000, 3, 50);
  game.sounds[4] = DigiSound(20000, 4, 50);
  game.sounds[5] = DigiSound(20000, 5, 90);
  game.sounds[6] = rktool::MakeSoundBlock("MIDI", 1, 11025, rktool::Bytes(10, 1));
  game.sounds[7] = rktool::MakeSoundBlock("WAVE", 1, 11025, rktool::Bytes(10, 1));
  return game;
}

int32_t NormalStarts(const Engine& engine) {
  int32_t count = 0;
  for (const MixerEvent& e : engine.sound.mixer.events) count += e.used != 0 && e.kind == 2 && e.flags != 0;
  return count;
}

TEST(SoundQueueTest, PriorityAndSpeechDecideWhoTakesABusyChannel) {
  struct Case {
    int32_t playing;  // on channel 1 first (0: none)
    int32_t next;
    int32_t expected;  // on channel 1 afterwards
  };
  const Case cases[] = {
      {0, 3, 3},  // a free channel
      {3, 2, 3},  // lower priority is refused
      {3, 4, 4},  // equal priority replaces
      {3, 5, 5},  // higher replaces
      {1, 5, 1},  // nothing cuts off speech
      {5, 1, 1},  // speech replaces anything
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.playing << " then " << c.next);
    SoundGame game = Sounds();
    SoundFixture fixture(game);
    Engine& engine = fixture.engine();
    // Sound 1 is the speech sound: a line loaded in its place.
    AllocateGlob(engine, kTypeSound, 1, static_cast<int64_t>(DigiSound(20000, 1).size()));
    const rktool::Bytes speech = DigiSound(20000, 1);
    std::copy(speech.begin(), speech.end(), GetGlobAddr(engine, kTypeSound, 1));
    if (c.playing != 0) QueueSound(engine, c.playing, 0, 1, 0);
    ProcessSoundQue(engine);
    SetNextSoundFrequency(engine, 8000);
    QueueSound(engine, c.next, 0, 1, 0);
    ProcessSoundQue(engine);
    EXPECT_EQ(engine.sound.PlaySounds[1].sound, c.expected);
    // The next-start frequency is used up by the start, taken or not, except the speech rule's
    // refusal, which comes before it.
    EXPECT_EQ(engine.sound.next_frequency, c.playing == 1 ? 8000 : 0);
  }
}

TEST(SoundQueueTest, RequestsAreQueuedDroppedAndCancelledAsTheyShould) {
  SoundFixture fixture(Sounds());
  Engine& engine = fixture.engine();
  SoundState& state = engine.sound;
  QueueSound(engine, 3, 0, 0, 0);
  QueueSound(engine, 3, 0, 1, 0);  // the same sound without bit 2: dropped
  QueueSound(engine, 4, 0, 2, 0);
  QueueSound(engine, 4, 0, 3, kRequestRepeat);
  EXPECT_EQ(state.SoundQuePointer, 3);
  for (int i = 0; i < 10; ++i) QueueSound(engine, 5, 0, 0, kRequestRepeat);
  EXPECT_EQ(state.SoundQuePointer, 10);  // the eleventh request and later ones are lost
  EXPECT_EQ(IsSoundRunning(engine, 10002), 4);  // a free channel answers its first queued request
  StopSound(engine, 5);
  EXPECT_EQ(state.SoundQuePointer, 10);  // cancelled entries still count until the drain
  EXPECT_EQ(IsSoundRunning(engine, 5), 0);
  ProcessSoundQue(engine);
  EXPECT_EQ(state.SoundQuePointer, 0);
  EXPECT_EQ(NormalStarts(engine), 3);
  EXPECT_EQ(state.PlaySounds[0].sound, 3);
  EXPECT_EQ(state.PlaySounds[3].sound, 4);
  EXPECT_EQ(IsSoundRunning(engine, 10000), 3);
  EXPECT_EQ(IsSoundRunning(engine, 4), 4);
  StopSound(engine, 10000);
  EXPECT_EQ(state.PlaySounds[0].sound, 0);
  // Sound 4 plays on channels 2 and 3: stopping channel 3 stops that one, not the first.
  EXPECT_EQ(state.PlaySounds[2].sound, 4);
  StopSound(engine, 10003);
  EXPECT_EQ(state.PlaySounds[3].sound, 0);
  EXPECT_EQ(state.PlaySounds[2].sound, 4);
  StopAllSounds(engine);
  for (const PlaySound& entry : state.PlaySounds) EXPECT_EQ(entry.sound, 0);
}

TEST(SoundQueueTest, ChannelsOutsideTheFourAreRefusedWithAWarning) {
  SoundFixture fixture(Sounds());
  Engine& engine = fixture.engine();
  QueueSound(engine, 3, 0, 7, 0);
  StopSound(engine, 10000 + 9);
  EXPECT_EQ(IsSoundRunning(engine, 10000 + 12), 0);
  StopSound(engine, INT32_MAX);
  EXPECT_EQ(engine.sound.SoundQuePointer, 0);
  const std::string log = fixture.base().dialog_log();
  for (const char* text : {"Sound channel 7 out of range", "Sound channel 9 out of range", "Sound channel 12 out of range"}) {
    EXPECT_NE(log.find(text), std::string::npos) << text;
  }
}

TEST(SoundQueueTest, KindsOffsetsAndLengths) {
  SoundFixture fixture(Sounds());
  Engine& engine = fixture.engine();
  QueueSound(engine, 3, 25000, 0, 0);  // past the end: from the start
  QueueSound(engine, 4, 1000, 1, 0);
  QueueSound(engine, 6, 0, 2, 0);      // MIDI: accepted, not played
  ProcessSoundQue(engine);
  EXPECT_EQ(engine.sound.mixer.channels[0].dataOffset, 40);
  EXPECT_EQ(engine.sound.mixer.channels[1].dataOffset, 1040);
  EXPECT_EQ(engine.sound.mixer.channels[1].sampleSize, 19000);
  EXPECT_EQ(engine.sound.PlaySounds[2].sound, 0);
  EXPECT_EQ(GetSoundLength(engine, 3), 20000);
  EXPECT_EQ(GetSoundPosition(engine, 3), 0);
  EXPECT_EQ(GetSoundPosition(engine, 5), -1);
  QueueSound(engine, 7, 0, 3, 0);
  EXPECT_EQ(test_support::FatalMessage([&] { ProcessSoundQue(engine); }), "Illegal sound 7 type WAVE");
}

TEST(SoundQueueTest, EndsOfSoundsFreeTheirChannelsAndEndTheTalk) {
  struct Case {
    int32_t sound;
    int32_t reason;
    bool talk_ends;
  };
  for (const Case c : {Case{1, 1, true}, Case{1, 2, true}, Case{3, 2, false}, Case{3, 3, false}}) {
    SCOPED_TRACE(testing::Message() << c.sound << " reason " << c.reason);
    SoundFixture fixture(Sounds());
    Engine& engine = fixture.engine();
    int talk_finished = 0;
    int talk_ended = 0;
    engine.sound.hooks.talk_finished = [&] { ++talk_finished; };
    engine.sound.hooks.end_talk = [&] { ++talk_ended; };
    engine.sound.PlaySounds[2] = PlaySound{c.sound, 0, 0, 5};
    SoundChannelCallback(engine, c.reason, 2);
    EXPECT_EQ(engine.sound.PlaySounds[2].sound == 0, c.reason != 3);
    EXPECT_EQ(talk_finished, c.talk_ends ? 1 : 0);
    EXPECT_EQ(talk_ended, c.talk_ends ? 1 : 0);
  }
}

TEST(SoundQueueTest, APlayingSoundIsNeverPurgedFromTheHeap) {
  SoundFixture fixture(Sounds());
  Engine& engine = fixture.engine();
  QueueSound(engine, 3, 0, 0, 0);
  ProcessSoundQue(engine);
  EXPECT_TRUE(IsGlobInUse(engine, kTypeSound, 3));
  EXPECT_FALSE(IsGlobInUse(engine, kTypeSound, 4));
  fixture.RunUntilFree(0);
  EXPECT_FALSE(IsGlobInUse(engine, kTypeSound, 3));
}

}  // namespace
