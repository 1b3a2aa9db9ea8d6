// The costume animation program as tables: layer programs assembled by hand from the token table,
// stepped one animation step at a time, with the positions they show, what they change and the
// errors of damaged programs; then cues, directions, standard animations, speed and the queue.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include "tests/support/fatal_message.h"
#include "tests/zorbo/actors/actor_fixture.h"
#include "tools/aux_frame_writer.h"
#include "zorbo/actors/aux_frames.h"
#include "zorbo/actors/actors.h"
#include "zorbo/actors/costume_program.h"
#include "zorbo/display/room_loader.h"
#include "zorbo/engine.h"
#include "zorbo/sound/sound_queue.h"

namespace {

using actor_test::ActorFixture;
using rktool::Bytes;
using rktool::CueLayer;
using test_support::FatalMessage;

// The program under test sits at cue kAnimation * 4 + kFront, so animation 3 facing direction 2 is
// cue 14, as the ProgramCostume calls below index it.
constexpr int32_t kAnimation = 3;
constexpr int32_t kFront = 2;

// Actor 1 in room 1 wearing costume 1, with its program started as animation 3 facing front.
std::unique_ptr<ActorFixture> Dressed(const rktool::CostumeSource& costume) {
  // The fixture has one default room and no scripts, objects or charsets; costume 1 is built from
  // the given source.
  auto f = std::make_unique<ActorFixture>(actor_test::ActorGame{.rooms = {room_test::RoomSpec{}}, .scripts = {}, .costumes = {{1, rktool::BuildCostume(costume)}}, .objects = {}, .charsets = {}});
  zorbo::EnterRoom(f->engine(), 1);
  zorbo::SetCostume(f->engine(), 1, 1);
  // Actor 1 stands at (100, 100) in room 1, the current room; the aux frame test below relies on
  // that position.
  zorbo::PutActor(f->engine(), 1, 100, 100, 1);
  return f;
}

// Builds a costume whose only cue layer is layer 0 of cue 14, with the given sequence map and
// frame tables moved into it, and dresses actor 1 in it.
std::unique_ptr<ActorFixture> Program(const Bytes& sequences, const CueLayer& layer,
                                      std::vector<rktool::SequenceFrames> map = {}, std::vector<uint16_t> tables = {}) {
  rktool::CostumeSource costume = actor_test::ProgramCostume(sequences, {{kAnimation * 4 + kFront, layer}});
  costume.sequence_map = std::move(map);
  costume.frame_tables = std::move(tables);
  return Dressed(costume);
}

// Each call is one animation step of actor 1; the recorded value is layer 0's position after that
// step, which the cases compare whole as a vector.
std::vector<int32_t> Steps(ActorFixture& f, int count) {
  std::vector<int32_t> positions;
  for (int i = 0; i < count; ++i) {
    zorbo::AnimateActor(f.engine(), 1);
    positions.push_back(f.A(1).animation.current[0]);
  }
  return positions;
}

TEST(CostumeProgram, LayerProgramsStepAsTheirModesAndTokensSay) {
  struct Case {
    const char* name;
    Bytes sequences;
    CueLayer layer;
    std::function<void(ActorFixture&)> before;
    std::vector<int32_t> positions;  // after each step
    std::function<void(ActorFixture&)> check;
  };
  // Ten padding bytes put the first token at position 10, so a layer starting at 10 reads the
  // tokens that at_ten appends.
  const Bytes ten(10, 0x00);
  const auto at_ten = [&](Bytes tokens) {
    Bytes bytes = ten;
    bytes.insert(bytes.end(), tokens.begin(), tokens.end());
    return bytes;
  };
  // Each case names its layer as mode, start and a third value; the positions are read after each
  // step, and before and check may be empty.
  const Case cases[] = {
      {"a loop over 10 to 12 returns to its start", at_ten({0x01, 0x02, 0x03}), {2, 10, 2}, {}, {11, 12, 10, 11}, {}},
      {"a held sequence stays on its end", at_ten({0x01, 0x02, 0x03}), {3, 10, 2}, {}, {11, 12, 12, 12}, {}},
      {"an assignment runs in the step that reaches the cel after it",
       {0x01, 0xC0, 0x10, 0x05, 0x00, 0x01, 0x07, 0xC0, 0x30, 0x00, 0x00},
       {6, 0, 10},
       {},
       {6, 0, 6},
       [](ActorFixture& f) { EXPECT_EQ(f.A(1).variables[1], 5); }},
      {"a jump shows its target; an instruction there is stepped over, never run",
       {0x01, 0xC0, 0x30, 0x05, 0x00, 0xC0, 0x10, 0x09, 0x00, 0x02, 0x03, 0xC0, 0x30, 0x00, 0x00},
       {6, 0, 14},
       {},
       {5, 10, 0},
       [](ActorFixture& f) { EXPECT_EQ(f.A(1).variables[2], 0); }},
      {"a block whose condition fails skips cel tokens too",
       {0x01, 0xC0, 0x90, 0x01, 0x00, 0x00, 0x02, 0xC0, 0x9F, 0x03, 0xC0, 0x30, 0x00, 0x00},
       {6, 0, 13},
       {},
       {9, 0, 9},
       {}},
      {"a block whose condition holds runs",
       {0x01, 0xC0, 0x90, 0x01, 0x00, 0x00, 0x02, 0xC0, 0x9F, 0x03, 0xC0, 0x30, 0x00, 0x00},
       {6, 0, 13},
       [](ActorFixture& f) { f.A(1).variables[0] = 1; },
       {6, 9, 0},
       {}},
      {"compare and jump: equal", {0x01, 0xC0, 0x70, 0x09, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03}, {6, 0, 9}, {}, {9}, {}},
      {"compare and jump: not equal falls through",
       {0x01, 0xC0, 0x71, 0x09, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03},
       {6, 0, 9},
       {},
       {8},
       {}},
      {"jump and clear", {0x01, 0xC0, 0x31, 0x00, 0x00, 0x04, 0x02}, {6, 0, 6},
       [](ActorFixture& f) { f.A(1).variables[4] = 7; },
       {0, 6},
       [](ActorFixture& f) { EXPECT_EQ(f.A(1).variables[4], 0); }},
      {"add, increment and the random value",
       {0x01, 0xC0, 0x40, 0xFE, 0xFF, 0x03, 0xC0, 0x60, 0xC0, 0x82, 0x04, 0x00, 0x04, 0x00, 0x06, 0x02},
       {6, 0, 15},
       [](ActorFixture& f) { f.A(1).variables[3] = 10; },
       {15},
       [](ActorFixture& f) {
         // The add operand 0xFE 0xFF is -2 as a little-endian word, taking variable 3 from 10 to
         // 8.
         EXPECT_EQ(f.A(1).variables[3], 8);
         EXPECT_EQ(f.A(1).variables[0], 1);
         // The random token is given the range 4 to 4, so its result is fixed, and kLastRandom
         // records the value it drew.
         EXPECT_EQ(f.A(1).variables[6], 4) << "random from 4 to 4";
         EXPECT_EQ(f.G(zorbo::kLastRandom), 4);
       }},
      {"the frame jump takes the frame table entry of its variable",
       {0x01, 0xC0, 0x88, 0x00, 0x02, 0x03},
       {6, 0, 5},
       [](ActorFixture& f) { f.A(1).variables[0] = 2; },
       {4},
       {}},
      {"a sound jump is taken while the sound of its entry waits in the sound queue",
       {0x01, 0xC0, 0x18, 0x08, 0x00, 0x01, 0x02, 0x03, 0x04},
       {6, 0, 8},
       [](ActorFixture& f) {
         // Sound table entry 1 names sound 5, and queuing sound 5 makes the jump see that sound
         // waiting.
         f.A(1).sounds[1] = 5;
         zorbo::QueueSound(f.engine(), 5, 0, 0, 0);
       },
       {8},
       {}},
      {"the not-playing jump of an entry in a variable falls through while it plays",
       {0x01, 0xC0, 0x17, 0x08, 0x00, 0x03, 0x02, 0x03, 0x04},
       {6, 0, 8},
       [](ActorFixture& f) {
         // Here the entry number comes from variable 3, which holds 1, so the token reaches sound
         // 5 through the table.
         f.A(1).variables[3] = 1;
         f.A(1).sounds[1] = 5;
         zorbo::QueueSound(f.engine(), 5, 0, 0, 0);
       },
       {6},
       {}},
      {"the not-playing jump is taken when nothing plays", {0x01, 0xC0, 0x19, 0x08, 0x00, 0x01, 0x02, 0x03, 0x04},
       {6, 0, 8}, {}, {8}, {}},
      {"while talking the talk branch jumps to its fixed target",
       {0x01, 0xC0, 0xA6, 0x0A, 0x02, 0x14, 0x00, 0x0B, 0x00, 0x0C, 0x00, 0x02, 0x03, 0, 0, 0, 0, 0, 0, 0, 0x04},
       {6, 0, 20},
       [](ActorFixture& f) { f.A(1).talking = 1; },
       {20},
       {}},
  };
  // Each case gets a fresh fixture, so variables, sounds and queues never carry over between
  // cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case shares the sequence map {0, 0, 2}, {10, 0, 2} and frame tables {5, 4}; only the
    // frame jump case reads them.
    const auto f = Program(c.sequences, c.layer, {{0, 0, 2}, {10, 0, 2}}, {5, 4});
    zorbo::StartAnimation(f->engine(), 1, kAnimation, kFront);
    // Right after the start, before any step, layer 0 stands on its cue's start position.
    EXPECT_EQ(f->A(1).animation.current[0], c.layer.start);
    // The set-up runs after the start, so what it writes is what the first step sees.
    if (c.before) c.before(*f);
    EXPECT_EQ(Steps(*f, static_cast<int>(c.positions.size())), c.positions);
    if (c.check) c.check(*f);
  }
}

// The program branches to 11 or 12, and after one step the position minus 11 must equal the random
// value the engine last drew.
TEST(CostumeProgram, RandomJumpChoosesAmongItsTargets) {
  const Bytes sequences = {0x01, 0xC0, 0xA6, 0x0A, 0x02, 0x14, 0x00, 0x0B, 0x00, 0x0C, 0x00, 0x02, 0x03};
  std::set<int32_t> seen;
  const auto f = Program(sequences, {6, 0, 12});
  for (int i = 0; i < 20; ++i) {
    // The animation is restarted on each pass so every step begins again from the branch token.
    zorbo::StartAnimation(f->engine(), 1, kAnimation, kFront);
    const int32_t position = Steps(*f, 1)[0];
    EXPECT_EQ(position - 11, f->G(zorbo::kLastRandom));
    seen.insert(position);
  }
  // Twenty restarts must reach both targets and nothing else.
  EXPECT_EQ(seen, (std::set<int32_t>{11, 12}));
}

// Each damaged program, table or variable must stop the game with exactly the given message.
TEST(CostumeProgram, DamagedProgramsStopTheGame) {
  struct Case {
    Bytes sequences;
    CueLayer layer;
    std::vector<rktool::SequenceFrames> map;
    std::vector<uint16_t> tables;
    std::function<void(ActorFixture&)> before;
    const char* message;
  };
  const Case cases[] = {
      {{0xC0, 0x50, 0x00}, {7, 0, 0}, {}, {}, {}, "Costume 1 animation 3 layer 0: 4 tokens without a frame"},
      {{0x01, 0xC0, 0xA6, 0x00, 0x00}, {6, 0, 4}, {}, {}, {}, "Costume 1 animation 3 layer 0: 6 tokens without a frame"},
      {{0x01, 0xC0, 0x02}, {6, 0, 1}, {}, {}, {}, "UNDEFINED AKOS TOKEN(0xc002)?"},
      {{0x01, 0xC0, 0xFF}, {6, 0, 1}, {}, {}, {}, "No ending condition for actor (1)"},
      {{0x01}, {6, 0, 0}, {}, {}, {}, "Costume 1 animation 3 layer 0: position 1 lies outside its sequences"},
      {{0x01, 0xC0, 0x10, 0x01, 0x00, 0x11, 0x02}, {6, 0, 6}, {}, {}, {},
       "Actor 1 var 17 out of range (min 0, max 16)"},
      {{0x01, 0xC0, 0x88, 0x00, 0x02}, {6, 0, 4}, {}, {}, {}, "AKOS:NO CEL GOTO OFFSET TABLE!"},
      {{0x01, 0xC0, 0x88, 0x00, 0x02}, {6, 0, 4}, {{0, 0, 1}}, {4}, [](ActorFixture& f) { f.A(1).variables[0] = 2; },
       "AKOS:GOTO VAR TO INVALID FRAME! (min 0, max 0)"},
      {{0x01}, {6, 0, 0}, {{5, 0, 1}}, {4}, {}, "Sequence not found in actor 1 costume"},
      {{0x01, 0xC0, 0x84, 0x00, 0x01, 0x02}, {6, 0, 5}, {}, {}, [](ActorFixture& f) { f.A(1).variables[0] = 30; },
       "Actor 30 out of range (min 1, max 29)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto f = Program(c.sequences, c.layer, c.map, c.tables);
    // Start, set-up and the single step all run inside FatalMessage, so an error raised by any of
    // the three is caught and compared.
    EXPECT_EQ(FatalMessage([&] {
                zorbo::StartAnimation(f->engine(), 1, kAnimation, kFront);
                if (c.before) c.before(*f);
                Steps(*f, 1);
              }),
              c.message);
  }
}

// Cues for animation 3 and animation 70 in directions 0 and 1 on layers 0 and 1: the sequence of
// each (animation, direction, layer) starts at its own position.
rktool::CostumeSource DirectionCostume() {
  // Sixty-four 0x01 bytes give a cel at every position the cues below use, and the costume starts
  // with no cues of its own.
  rktool::CostumeSource costume = actor_test::ProgramCostume(Bytes(64, 0x01), {});
  // Start counts up across animation, direction and layer: animation 3 direction 0 takes 1 and 2,
  // direction 1 takes 3 and 4, and animation 70 direction 3 ends at 24.
  uint16_t start = 1;
  for (const int32_t animation : {3, 5, 70}) {
    for (int32_t direction = 0; direction < 4; ++direction) {
      for (size_t layer = 0; layer < 2; ++layer) costume.cues[animation * 4 + direction].layers[layer] = CueLayer{2, start++, 0};
    }
  }
  return costume;
}

TEST(CostumeProgram, ChangingDirectionRestartsOnlyTheLayersOfTheOldDirection) {
  const auto f = Dressed(DirectionCostume());
  zorbo::Engine& engine = f->engine();
  zorbo::StartAnimation(engine, 1, 3, 1);
  // The mask 0x4000 limits the start to layer 1: cue_code[1] becomes 5 * 4 + 1 = 21, while layer 0
  // keeps 3 * 4 + 1 = 13.
  zorbo::StartCue(engine, 1, 5 * 4 + 1, 0x4000);  // layer 1 now runs animation 5
  const auto& state = f->A(1).animation;
  EXPECT_EQ(state.cue_code[0], 13);
  EXPECT_EQ(state.cue_code[1], 21);
  // Turning to direction 0 replaces only the direction part of each layer's code: 13 becomes 12
  // and 21 becomes 20.
  zorbo::ChangeDirection(engine, 1, 0);
  EXPECT_EQ(state.cue_code[0], 12) << "animation 3, now left";
  EXPECT_EQ(state.cue_code[1], 20) << "animation 5 keeps its number";
  EXPECT_EQ(f->A(1).facing, 0);

  // Animations of 64 and more keep their number: only the two direction bits change.
  zorbo::StartAnimation(engine, 1, 70, 0);
  // Animation 70 facing 0 gives 70 * 4 + 0 = 280.
  EXPECT_EQ(state.cue_code[0], 280);
  // The change-direction number with direction 1 turns layer 0 from 280 to 281 and leaves the
  // actor's current animation at 70.
  zorbo::StartAnimation(engine, 1, zorbo::kAnimationChangeDirection, 1);
  EXPECT_EQ(state.cue_code[0], 281);
  EXPECT_EQ(f->A(1).current_animation, 70) << "62 only turns the layers";
}

TEST(CostumeProgram, StartingAnimationsCuesAndTheStandardNumbers) {
  const auto f = Dressed(DirectionCostume());
  zorbo::Engine& engine = f->engine();
  zorbo::Actor& actor = f->A(1);

  // 56 to 60 stand for the actor's own animations, each comparison on the last one's result.
  actor.init_animation = 57;
  actor.walk_animation = 5;
  zorbo::StartAnimation(engine, 1, 56, 0);
  EXPECT_EQ(actor.current_animation, 5) << "56 -> init 57 -> walk 5";

  // Cues outside the costume, and negative ones, are refused and change no layer.
  const auto before = actor.animation;
  // 200 lies beyond the costume's cues; -2 and the cue -1 with a full mask are negative.
  zorbo::StartAnimation(engine, 1, 200, 0);
  zorbo::StartAnimation(engine, 1, -2, 0);
  zorbo::StartCue(engine, 1, -1, 0xFFFF);
  EXPECT_EQ(actor.animation.cue_code, before.cue_code);

  // Out of the room the facing still changes, the layers do not.
  zorbo::PutActor(engine, 1, 0, 0, 2);
  zorbo::StartAnimation(engine, 1, 3, 1);
  EXPECT_EQ(actor.facing, 1);
  EXPECT_EQ(actor.animation.cue_code, before.cue_code);
  // Actor 30 is outside 1 to 29, so the start stops the game instead of being ignored.
  EXPECT_EQ(FatalMessage([&] { zorbo::StartAnimation(engine, 30, 3, 0); }), "StartAnim Illegal Actor 30 (min 1, max 29)");
}

TEST(CostumeProgram, SpeedCounterAndTheFrameCounter) {
  // A mode 2 layer over the tokens 1 to 7 steps through positions 1 to 6.
  const auto f = Program(Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}, {2, 0, 6});
  zorbo::Actor& actor = f->A(1);
  for (const int speed : {0, 1, 3}) {
    SCOPED_TRACE(speed);
    // Each pass restarts before setting the speed, and the second pass's counter of 6 shows the
    // count does not carry over from the first pass.
    zorbo::StartAnimation(f->engine(), 1, kAnimation, kFront);
    actor.animation_speed = static_cast<uint8_t>(speed);
    // With speed 3 the program moves only on every third call, at calls 3 and 6; speeds 0 and 1
    // move on every call.
    const std::vector<int32_t> expected =
        speed == 3 ? std::vector<int32_t>{0, 0, 1, 1, 1, 2} : std::vector<int32_t>{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(Steps(*f, 6), expected);
    // The counter equals the number of moves: 6 at speeds 0 and 1, 2 at speed 3.
    EXPECT_EQ(actor.animation_counter, speed == 3 ? 2 : 6) << "the counter counts steps";
  }
}

TEST(CostumeProgram, QueuedCommandsRunLastFirstAfterTheStep) {
  // Queues the start of animation 4, then of animation 5, then shows a cel.
  rktool::CostumeSource costume =
      actor_test::ProgramCostume({0x01, 0xC0, 0x80, 0x04, 0xC0, 0x80, 0x05, 0x02, 0x01}, {{kAnimation * 4 + kFront, {6, 0, 8}}});
  // Animations 4 and 5 get a front cue on layer 0 so the queued starts have something to run.
  costume.cues[4 * 4 + kFront].layers[0] = CueLayer{2, 8, 0};
  costume.cues[5 * 4 + kFront].layers[0] = CueLayer{2, 8, 0};
  const auto f = Dressed(costume);
  zorbo::StartAnimation(f->engine(), 1, kAnimation, kFront);
  zorbo::AnimateActor(f->engine(), 1);
  // One step queues both starts and shows the cel, but the starts wait in the queue.
  EXPECT_EQ(f->engine().actors.queue_count, 2);
  EXPECT_EQ(f->A(1).current_animation, kAnimation) << "nothing happens before the queue runs";
  zorbo::RunAnimationQueue(f->engine());
  // The queue runs from its last entry, so animation 5 starts first and animation 4, queued first,
  // ends as the current one.
  EXPECT_EQ(f->A(1).current_animation, 4) << "started last";
  EXPECT_EQ(f->engine().actors.queue_count, 0);

  // A 33rd command overflows the queue.
  for (int i = 0; i < 32; ++i) zorbo::QueueAnimationCommand(f->engine(), zorbo::kCommandForcedZPlane, 1, 1);
  EXPECT_EQ(FatalMessage([&] { zorbo::QueueAnimationCommand(f->engine(), zorbo::kCommandForcedZPlane, 1, 1); }),
            "AnimQue overflow (min 0, max 31)");
}

TEST(CostumeProgram, CostumesStartSoundsOfTheirActorsSoundTable) {
  // Starts the sound of entry 1, then that of entry 2 with the soft start, then shows a cel.
  const auto f = Dressed(actor_test::ProgramCostume({0x01, 0xC0, 0x15, 0x01, 0xC0, 0x42, 0x02, 0x02},
                                                    {{kAnimation * 4 + kFront, {6, 0, 7}}}));
  // Sound table entries 1 and 2 name sounds 5 and 6.
  f->A(1).sounds[1] = 5;
  f->A(1).sounds[2] = 6;
  // Cleared first so the check at the end shows the costume's sounds leave it alone.
  f->G(zorbo::kLastSoundStarted) = 0;
  zorbo::StartAnimation(f->engine(), 1, kAnimation, kFront);
  zorbo::AnimateActor(f->engine(), 1);
  zorbo::RunAnimationQueue(f->engine());
  const zorbo::SoundState& sound = f->engine().sound;
  // Both costume sounds reach the sound queue, and only then are its two entries read.
  ASSERT_EQ(sound.SoundQuePointer, 2);
  const int32_t channel = f->G(zorbo::kDefaultSoundChannel);
  const auto request = [](const zorbo::SoundRequest& r) { return std::vector<int32_t>{r.sound, r.offset, r.channel, r.flags}; };
  // Entry 2 was queued second, so it runs first and lands at SoundQue[0] with the soft start flag;
  // both use the default sound channel.
  EXPECT_EQ(request(sound.SoundQue[0]), (std::vector<int32_t>{6, 0, channel, zorbo::kRequestSoftStart})) << "queued last, run first";
  EXPECT_EQ(request(sound.SoundQue[1]), (std::vector<int32_t>{5, 0, channel, 0}));
  EXPECT_EQ(f->G(zorbo::kLastSoundStarted), 0) << "a costume's sound is not the scripts' last sound";

  // A sound command for actor 1 with value 10, queued directly, makes the run stop the game with
  // this message.
  zorbo::QueueAnimationCommand(f->engine(), zorbo::kCommandSound, 1, 10);
  EXPECT_EQ(FatalMessage([&] { zorbo::RunAnimationQueue(f->engine()); }), "Illegal sound 10 started by actor 1");
}

// A frame token that names an aux frame has that frame of the costume's AKAX block painted beside
// the actor once the program moves past it, and its erase area noted.
TEST(CostumeProgram, AuxFrameTokensPaintTheCostumesFrames) {
  rktool::CostumeSource costume = actor_test::ProgramCostume({0xC0, 0x8E, 0x01, 0x00, 0x01, 0xC0, 0x30, 0x04, 0x00},
                                                             {{kAnimation * 4 + kFront, {6, 0, 8}}});
  // Frame 0 only fills the first slot of the block, so the token's frame 1 is the flag frame.
  rktool::AuxFrameSpec unused{.x_offset = 0, .y_offset = 0, .width = 1, .height = 1, .pixels = {3}, .picture = true,
                              .changed = {}, .erase = std::nullopt};
  // A 2 by 2 frame, 2 right of and 4 above the actor, whose third pixel is kept rather than
  // painted.
  rktool::AuxFrameSpec flag{.x_offset = 2, .y_offset = -4, .width = 2, .height = 2, .pixels = {7, 7, rktool::kAuxKeep, 7},
                            .picture = true, .changed = {{2, -4, 3, -3}}, .erase = rktool::AuxArea{2, -4, 3, -3}};
  costume.aux_frames = rktool::BuildAuxFrames({unused, flag});
  const auto f = Dressed(costume);
  zorbo::StartAnimation(f->engine(), 1, kAnimation, kFront);
  zorbo::AnimateActor(f->engine(), 1);
  // The step, the queue run and the flush come in this order before the screen is read.
  zorbo::RunAnimationQueue(f->engine());
  zorbo::RKFlushAuxQueue(f->engine());
  const zorbo::VirtualScreen& view = f->engine().screens.screens[zorbo::kMainScreen];
  // Screen pixels are indexed from x_start with 640 per row.
  const auto pixel = [&view](int x, int y) { return view.front[static_cast<size_t>(view.x_start + y * 640 + x)]; };
  // The actor stands at (100, 100); frame 1 lies 2 right and 4 up of it.
  EXPECT_EQ(std::vector<int>({pixel(102, 96), pixel(103, 96), pixel(103, 97)}), std::vector<int>({7, 7, 7}));
  // Pixel 2, at (102, 97), is the kAuxKeep one, so the screen keeps what was there.
  EXPECT_NE(pixel(102, 97), 7) << "a kept pixel";
  EXPECT_EQ(f->A(1).aux_erase_pending, 1);
  // The erase area {2, -4, 3, -3} moved by the actor's (100, 100) gives {102, 96, 103, 97}.
  EXPECT_EQ(f->A(1).aux_erase, (zorbo::ClipRect{102, 96, 103, 97}));
}

}  // namespace
