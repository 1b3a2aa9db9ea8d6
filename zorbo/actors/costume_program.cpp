// The costume animation program.
//
// A layer's program is a string of tokens in the costume's AKSQ block: a byte below 0x80 is a
// one-byte token, any other byte starts a two-byte token read high byte first. Tokens below
// 0xC000 show a cel; the others are instructions whose operands are little-endian. One step of a
// layer moves from the token it shows to the next one (by the layer's mode), carries out
// instructions until it reaches a token that shows something or takes a jump, and stays there.
//
// Choices where the behaviour is open:
// - A layer resting on an aux frame token (0xC08E) shows no cel: the frame is the aux frame,
//   which its own drawing paints.
// - A cue number below 0 is refused like one past the costume's cues.
// - Changing direction restarts a layer with the cue of its animation in the new direction: only
//   the two direction bits of the cue change, so animations 64 and above keep their number.
// - The talking branch of 0xC0A6 and 0xC0A7 jumps to the 16-bit target at offset 4: offsets 2
//   and 3 hold the token's length and the number of random targets, which follow from offset 6.
//   With no random targets the token takes no random jump and the program goes on.
// - A random range whose maximum lies below its minimum (0xC082) gives the minimum.
// - A running step moves forward through the sequences until it reaches a frame or takes a jump,
//   so it passes each position at most once; a loop wraps round once at most. A step that passes
//   more tokens than the sequences hold bytes therefore goes round in a circle without a frame: it
//   is cut there with a fatal error naming the costume, the animation and the layer.
// - The animation counter that scripts read counts the actor's animation steps; starting an
//   animation sets it to 0.
#include "zorbo/actors/costume_program.h"

#include "common/byte_reader.h"
#include "zorbo/actors/actors.h"
#include "zorbo/engine.h"
#include "zorbo/script/interpreter.h"
#include "zorbo/sound/sound_queue.h"
#include "zorbo/shell/errors.h"

namespace zorbo {
namespace {

constexpr uint16_t kFirstInstruction = 0xC000;
constexpr uint16_t kCelNumberMask = 0x0FFF;
constexpr uint16_t kAllLayers = 0xFFFF;
constexpr int32_t kDirectionBits = 3;

enum Token : uint16_t {
  kEmptyFrame = 0xC001,
  kSetVariable = 0xC010,
  kStartSound = 0xC015,
  kJumpIfSoundVarPlaying = 0xC016,
  kJumpIfSoundVarNotPlaying = 0xC017,
  kJumpIfSoundPlaying = 0xC018,
  kJumpIfSoundNotPlaying = 0xC019,
  kMultiCel = 0xC020,
  kMultiCelMove = 0xC025,
  kJump = 0xC030,
  kJumpAndClear = 0xC031,
  kAddVariable = 0xC040,
  kStartSoundFlag4 = 0xC042,
  kStartSoundFlag4Var = 0xC044,
  kNothing3 = 0xC050,
  kIncrementVariable0 = 0xC060,
  kStartSound0 = 0xC061,
  kJumpIfEqual = 0xC070,           // to 0xC075: equal, not equal, less, less or equal, greater, greater or equal
  kJumpIfGreaterOrEqual = 0xC075,
  kStartAnimation = 0xC080,
  kStartAnimationVar = 0xC081,
  kRandom = 0xC082,
  kForceZPlane = 0xC083,
  kStartOtherAnimation = 0xC084,
  kSetOtherVariable = 0xC085,
  kRemove = 0xC086,
  kDrawOffsets = 0xC087,
  kFrameJump = 0xC088,
  kNothing6a = 0xC089,
  kFlip = 0xC08A,
  kNothing6b = 0xC08B,
  kNothing3b = 0xC08C,
  kStartSoundVar = 0xC08D,
  kAuxFrame = 0xC08E,
  kIfEqual = 0xC090,               // to 0xC095, the same comparisons
  kIfGreaterOrEqual = 0xC095,
  kEndIf = 0xC09F,
  kSpeak = 0xC0A0,
  kJumpIfTalking = 0xC0A1,
  kJumpIfNotTalking = 0xC0A2,
  kSpeakVar = 0xC0A3,
  kJumpIfAnyoneTalking = 0xC0A4,
  kJumpIfNobodyTalking = 0xC0A5,
  kRandomJumpUnlessTalking = 0xC0A6,
  kRandomJumpWhileTalking = 0xC0A7,
  kNoEnding = 0xC0FF,
};

bool Compare(uint16_t token, uint16_t first, int32_t a, int32_t b) {
  switch (token - first) {
    case 0: return a == b;
    case 1: return a != b;
    case 2: return a < b;
    case 3: return a <= b;
    case 4: return a > b;
    default: return a >= b;
  }
}

bool IsFrame(uint16_t token) {
  return token < kFirstInstruction || token == kEmptyFrame || token == kMultiCel || token == kMultiCelMove ||
         token == kAuxFrame;
}

// What carrying out a token does to the step.
struct Outcome {
  enum Kind { kGoOn, kShowFrame, kTakeJump, kBeginSkip, kEndSkip } kind = kGoOn;
  int32_t target = 0;
};

// One layer's program of one actor, with checked access to the sequences.
class LayerProgram {
 public:
  LayerProgram(Engine& engine, int32_t number, const CostumeBlocks& blocks, int32_t layer)
      : engine_(engine), number_(number), actor_(engine.actors.actors[static_cast<size_t>(number)]),
        blocks_(blocks), layer_(layer) {}

  struct Read {
    uint16_t token = 0;
    int32_t size = 1;
  };

  Read TokenAt(int32_t position) const {
    const uint8_t first = Byte(position, 0);
    if (first < 0x80) return {first, 1};
    return {static_cast<uint16_t>((first << 8) | Byte(position, 1)), 2};
  }

  // The distance to the next token as a running program moves.
  int32_t Length(int32_t position, const Read& read) const {
    if (read.token < kFirstInstruction) return read.size;
    switch (read.token) {
      case kEmptyFrame: case kIncrementVariable0: case kStartSound0: case kRemove: case kEndIf:
        return 2;
      case kStartSound: case kStartSoundFlag4: case kStartSoundFlag4Var: case kNothing3: case kStartAnimation:
      case kStartAnimationVar: case kForceZPlane: case kFrameJump: case kNothing3b: case kStartSoundVar:
      case kSpeakVar:
        return 3;
      case kJump: case kStartOtherAnimation: case kFlip: case kAuxFrame: case kSpeak: case kJumpIfTalking:
      case kJumpIfNotTalking: case kJumpIfAnyoneTalking: case kJumpIfNobodyTalking:
        return 4;
      case kSetVariable: case kJumpIfSoundVarPlaying: case kJumpIfSoundVarNotPlaying: case kJumpIfSoundPlaying:
      case kJumpIfSoundNotPlaying: case kJumpAndClear: case kAddVariable:
        return 5;
      case kSetOtherVariable: case kDrawOffsets: case kNothing6a: case kNothing6b:
        return 6;
      case kRandom:
        return 7;
      case kMultiCel: return 3 + PartsLength(position + 3, Byte(position, 2));
      case kMultiCelMove: return 7 + PartsLength(position + 7, Byte(position, 6));
      case kRandomJumpUnlessTalking: case kRandomJumpWhileTalking: return Byte(position, 2);
      default:
        if (read.token >= kJumpIfEqual && read.token <= kJumpIfGreaterOrEqual) return 7;
        if (read.token >= kIfEqual && read.token <= kIfGreaterOrEqual) return 5;
        return 2;
    }
  }

  Outcome Execute(int32_t at, uint16_t token) {
    if (IsFrame(token)) return {Outcome::kShowFrame};
    if (token >= kJumpIfEqual && token <= kJumpIfGreaterOrEqual) {
      return JumpIf(at, Compare(token, kJumpIfEqual, Var(Byte(at, 4)), S16(at, 5)));
    }
    if (token >= kIfEqual && token <= kIfGreaterOrEqual) {
      return Compare(token, kIfEqual, Var(Byte(at, 4)), S16(at, 2)) ? Outcome{} : Outcome{Outcome::kBeginSkip};
    }
    switch (token) {
      case kSetVariable: SetVar(Byte(at, 4), S16(at, 2)); return {};
      case kStartSound: QueueSound(kCommandSound, Byte(at, 2)); return {};
      case kJumpIfSoundVarPlaying: return JumpIf(at, SoundPlaying(Var(Byte(at, 4))));
      case kJumpIfSoundVarNotPlaying: return JumpIf(at, !SoundPlaying(Var(Byte(at, 4))));
      case kJumpIfSoundPlaying: return JumpIf(at, SoundPlaying(Byte(at, 4)));
      case kJumpIfSoundNotPlaying: return JumpIf(at, !SoundPlaying(Byte(at, 4)));
      case kJump: return {Outcome::kTakeJump, U16(at, 2)};
      case kJumpAndClear:
        if (Var(Byte(at, 4)) == 0) return {};
        SetVar(Byte(at, 4), 0);
        return {Outcome::kTakeJump, U16(at, 2)};
      case kAddVariable:
        SetVar(Byte(at, 4), static_cast<int32_t>(static_cast<uint32_t>(Var(Byte(at, 4))) + static_cast<uint32_t>(S16(at, 2))));
        return {};
      case kStartSoundFlag4: QueueSound(kCommandSoundFlag4, Byte(at, 2)); return {};
      case kStartSoundFlag4Var: QueueSound(kCommandSoundFlag4, Var(Byte(at, 2))); return {};
      case kNothing3: case kNothing6a: case kNothing6b: case kNothing3b: return {};
      case kIncrementVariable0: SetVar(0, static_cast<int32_t>(static_cast<uint32_t>(Var(0)) + 1)); return {};
      case kStartSound0: QueueSound(kCommandSound, 0); return {};
      case kStartAnimation: Queue(kCommandAnimation, number_, Byte(at, 2)); return {};
      case kStartAnimationVar: Queue(kCommandAnimation, number_, Var(Byte(at, 2))); return {};
      case kRandom: RandomValue(at); return {};
      case kForceZPlane: Queue(kCommandForcedZPlane, number_, Byte(at, 2)); return {};
      case kStartOtherAnimation: {
        const int32_t other = Var(Byte(at, 2));
        ActorAt(engine_, other);
        Queue(kCommandAnimation, other, Var(Byte(at, 3)));
        return {};
      }
      case kSetOtherVariable: SetActorVariable(engine_, Var(Byte(at, 2)), Byte(at, 3), S16(at, 4)); return {};
      case kRemove: Queue(kCommandRemove, number_, 0); return {};
      case kDrawOffsets: Queue(kCommandDrawOffsets, number_, S16(at, 2), S16(at, 4)); return {};
      case kFrameJump: return {Outcome::kTakeJump, FrameTableEntry(Var(Byte(at, 2)))};
      case kFlip: actor_.flip = static_cast<uint8_t>(U16(at, 2)); return {};
      case kStartSoundVar: QueueSound(kCommandSound, Var(Byte(at, 2))); return {};
      case kEndIf: return {Outcome::kEndSkip};
      case kSpeak: Queue(kCommandSpeak, number_, Byte(at, 2)); return {};
      case kJumpIfTalking: return JumpIf(at, actor_.talking != 0);
      case kJumpIfNotTalking: return JumpIf(at, actor_.talking == 0);
      case kSpeakVar: Queue(kCommandSpeak, number_, Var(Byte(at, 2))); return {};
      case kJumpIfAnyoneTalking: return JumpIf(at, TalkingActor() != 0);
      case kJumpIfNobodyTalking: return JumpIf(at, TalkingActor() == 0);
      case kRandomJumpUnlessTalking: return TalkOrRandomJump(at, actor_.talking != 0);
      case kRandomJumpWhileTalking: return TalkOrRandomJump(at, actor_.talking == 0);
      case kNoEnding: ReportError("No ending condition for actor (%d)", number_);
      default: ReportError("UNDEFINED AKOS TOKEN(0x%04x)?", token);
    }
  }

  // The next position of a step by the layer's mode, before any instruction runs. A running
  // program that moves past an aux frame token queues the aux frame.
  int32_t Next(int32_t position) {
    const AnimationState& state = actor_.animation;
    const auto l = static_cast<size_t>(layer_);
    const Read read = TokenAt(position);
    switch (state.layer_mode[l]) {
      case kLayerLoop: {
        const int32_t next = position + read.size;
        return next > state.end[l] ? state.start[l] : next;
      }
      case kLayerHold: return position == state.end[l] ? position : position + read.size;
      case kLayerProgram:
      case kLayerProgramHidden:
        if (read.token == kAuxFrame) Queue(kCommandAuxFrame, number_, U16(position, 2));
        return position + Length(position, read);
      default: return position;
    }
  }

  [[noreturn]] void Overrun(int32_t position) const {
    ReportError("Costume %d animation %d layer %d: position %d lies outside its sequences", actor_.costume,
                Animation(), layer_, position);
  }

  int32_t Animation() const {
    const int32_t cue = actor_.animation.cue_code[static_cast<size_t>(layer_)];
    return cue == kNoSequence ? -1 : cue >> 2;
  }

 private:
  uint8_t Byte(int32_t position, int32_t offset) const {
    const int64_t at = int64_t{position} + offset;
    if (position < 0 || at >= static_cast<int64_t>(blocks_.sequences.size())) Overrun(position);
    return blocks_.sequences[static_cast<size_t>(at)];
  }
  int32_t U16(int32_t position, int32_t offset) const {
    return Byte(position, offset) | (Byte(position, offset + 1) << 8);
  }
  int32_t S16(int32_t position, int32_t offset) const { return static_cast<int16_t>(U16(position, offset)); }

  // The bytes of count parts of a multi-cel frame: x, y and a cel of one or two bytes each.
  int32_t PartsLength(int32_t position, int32_t count) const {
    int32_t length = 0;
    for (int32_t part = 0; part < count; ++part) length += (Byte(position + length, 4) & 0x80) != 0 ? 6 : 5;
    return length;
  }

  int32_t Var(int32_t index) { return GetActorVariable(engine_, number_, index); }
  void SetVar(int32_t index, int32_t value) { SetActorVariable(engine_, number_, index, value); }
  int32_t TalkingActor() const { return engine_.script.TarskVariables[kTalkingActor]; }

  void Queue(int32_t kind, int32_t actor, int32_t value, int32_t value2 = 0) {
    QueueAnimationCommand(engine_, kind, actor, value, value2);
  }
  void QueueSound(int32_t kind, int32_t entry) { Queue(kind, number_, GetActorSoundEntry(engine_, number_, entry)); }
  // Whether the sound of the actor's sound-table entry plays (or waits in the sound queue).
  bool SoundPlaying(int32_t entry) const {
    return IsSoundRunning(engine_, GetActorSoundEntry(engine_, number_, entry)) != 0;
  }

  Outcome JumpIf(int32_t at, bool condition) const {
    return condition ? Outcome{Outcome::kTakeJump, U16(at, 2)} : Outcome{};
  }

  void RandomValue(int32_t at) {
    const int32_t low = S16(at, 2);
    const int32_t high = S16(at, 4);
    const int32_t range = high - low + 1;
    const int32_t value = range > 0 ? low + NextRandom(engine_.script) % range : low;
    engine_.script.TarskVariables[kLastRandom] = value;
    SetVar(Byte(at, 6), value);
  }

  Outcome TalkOrRandomJump(int32_t at, bool jump_to_fixed_target) {
    if (jump_to_fixed_target) return {Outcome::kTakeJump, U16(at, 4)};
    const int32_t targets = Byte(at, 3);
    if (targets == 0) return {};
    const int32_t k = NextRandom(engine_.script) % targets;
    engine_.script.TarskVariables[kLastRandom] = k;
    return {Outcome::kTakeJump, U16(at, 6 + 2 * k)};
  }

  int32_t FrameTableEntry(int32_t n) const {
    if (blocks_.frame_tables.empty()) ReportError("AKOS:NO CEL GOTO OFFSET TABLE!");
    const auto layer = static_cast<size_t>(layer_);
    const int32_t count = actor_.animation.frame_table_count[layer];
    if (n - 1 < 0 || n - 1 > count - 1) FailRangeText("AKOS:GOTO VAR TO INVALID FRAME!", 0, count - 1);
    common::ByteReader table(blocks_.frame_tables);
    table.Seek(static_cast<size_t>(actor_.animation.frame_table_offset[layer]) + 2 * static_cast<size_t>(n - 1));
    const uint16_t position = table.U16LE();
    if (table.failed()) ReportError("Costume %d frame table of layer %d is damaged", actor_.costume, layer_);
    return position;
  }

  Engine& engine_;
  int32_t number_;
  Actor& actor_;
  const CostumeBlocks& blocks_;
  int32_t layer_;
};

// One step of one layer; true when the position it shows changed.
bool StepLayer(Engine& engine, int32_t number, const CostumeBlocks& blocks, int32_t layer) {
  Actor& actor = engine.actors.actors[static_cast<size_t>(number)];
  AnimationState& state = actor.animation;
  const auto l = static_cast<size_t>(layer);
  LayerProgram program(engine, number, blocks, layer);
  const int32_t before = state.current[l];
  int32_t position = before;
  bool skipping = false;
  const auto budget = static_cast<int64_t>(blocks.sequences.size()) + 1;
  for (int64_t tokens = 0; tokens < budget; ++tokens) {
    const int32_t next = program.Next(position);
    const uint16_t token = program.TokenAt(next).token;
    if (skipping && token != kEndIf) {
      position = next;
      continue;
    }
    const Outcome outcome = program.Execute(next, token);
    switch (outcome.kind) {
      case Outcome::kShowFrame: state.current[l] = next; return next != before;
      case Outcome::kTakeJump: state.current[l] = outcome.target; return outcome.target != before;
      case Outcome::kBeginSkip: skipping = true; break;
      case Outcome::kEndSkip: skipping = false; break;
      case Outcome::kGoOn: break;
    }
    position = next;
  }
  ReportError("Costume %d animation %d layer %d: %d tokens without a frame", actor.costume, program.Animation(), layer,
              static_cast<int32_t>(budget));
}

// The frame table of a sequence start, from the costume's sequence map; none without a map.
std::pair<int32_t, int32_t> FrameTableOf(const CostumeBlocks& blocks, int32_t number, int32_t start) {
  if (blocks.sequence_map.empty()) return {0, 0};
  common::ByteReader map(blocks.sequence_map);
  while (map.remaining() >= 6) {
    const uint16_t sequence = map.U16LE();
    const uint16_t offset = map.U16LE();
    const uint16_t count = map.U16LE();
    if (sequence == start) return {offset, count};
  }
  ReportError("Sequence not found in actor %d costume", number);
}

}  // namespace

void ResetAnimation(Engine& engine, int32_t number) {
  Actor& actor = ActorAt(engine, number);
  actor.aux_erase_pending = 0;
  actor.aux_erase = kNoAuxErase;
  AnimationState& state = actor.animation;
  state.hidden_layers = 0;
  state.layer_mode.fill(kLayerOff);
  state.current.fill(kNoSequence);
  state.start.fill(kNoSequence);
  state.end.fill(kNoSequence);
  state.cue_code.fill(kNoSequence);
}

void StartAnimation(Engine& engine, int32_t number, int32_t animation, int32_t direction) {
  Actor& actor = ActorAt(engine, number, "StartAnim Illegal Actor %d");
  if (animation == kFirstStandardAnimation) animation = actor.init_animation;
  if (animation == kFirstStandardAnimation + 1) animation = actor.walk_animation;
  if (animation == kFirstStandardAnimation + 2) animation = actor.stand_animation;
  if (animation == kFirstStandardAnimation + 3) animation = actor.talk_start_animation;
  if (animation == kFirstStandardAnimation + 4) animation = actor.talk_stop_animation;
  const bool in_room = engine.room.number != 0 && actor.room == engine.room.number;
  if (in_room && actor.costume != 0) {
    actor.animation_speed_counter = 0;
    actor.animation_counter = 0;
    actor.needs_redraw = 1;
    if (animation == actor.init_animation) ResetAnimation(engine, number);
    if (animation != kAnimationChangeDirection) {
      const int64_t cue = int64_t{animation} * 4 + direction;
      StartCue(engine, number, cue >= 0 && cue <= INT32_MAX ? static_cast<int32_t>(cue) : -1, kAllLayers);
      actor.current_animation = static_cast<uint8_t>(animation);
    }
    if (direction != actor.facing) ChangeDirection(engine, number, direction);
  }
  actor.facing = static_cast<uint8_t>(direction);
  actor.needs_restore = 1;
}

void StartCue(Engine& engine, int32_t number, int32_t cue, uint16_t layers) {
  Actor& actor = ActorAt(engine, number);
  if (actor.costume == 0) return;
  const CostumeBlocks blocks = FindCostumeBlocks(CostumeGlob(engine, actor.costume));
  if (cue < 0 || cue >= ReadCostumeHeader(blocks).cue_count) return;
  common::ByteReader table(blocks.cues);
  table.Seek(static_cast<size_t>(cue) * 2);
  const uint16_t offset = table.U16LE();
  if (table.failed()) ReportError("Costume %d cue %d is damaged", actor.costume, cue);
  if (offset == 0) return;
  common::ByteReader record(blocks.cues);
  record.Seek(offset);
  const uint16_t present = record.U16LE();
  AnimationState& state = actor.animation;
  for (int32_t layer = 0; layer < kCostumeLayers; ++layer) {
    const uint16_t bit = static_cast<uint16_t>(0x8000u >> layer);
    if ((present & bit) == 0) continue;
    const uint8_t command = record.U8();
    const bool has_sequence = command != 1 && command != 4 && command != 5;
    const uint16_t start = has_sequence ? record.U16LE() : 0;
    const uint16_t length = has_sequence ? record.U16LE() : 0;
    if (record.failed()) ReportError("Costume %d cue %d is damaged", actor.costume, cue);
    if ((layers & bit) == 0) continue;
    const auto l = static_cast<size_t>(layer);
    switch (command) {
      case 1:
        state.layer_mode[l] = kLayerOff;
        state.start[l] = state.end[l] = state.current[l] = 0;
        state.cue_code[l] = cue;
        break;
      case 4: state.hidden_layers |= 1 << layer; break;
      case 5: state.hidden_layers &= ~(1 << layer); break;
      default: {
        const auto [frame_offset, frame_count] = FrameTableOf(blocks, number, start);
        state.frame_table_offset[l] = frame_offset;
        state.frame_table_count[l] = frame_count;
        state.layer_mode[l] = command;
        state.cue_code[l] = cue;
        state.start[l] = state.current[l] = start;
        state.end[l] = start + length;
      }
    }
  }
}

void ChangeDirection(Engine& engine, int32_t number, int32_t direction) {
  Actor& actor = ActorAt(engine, number);
  if (direction != actor.facing) {
    for (int32_t layer = 0; layer < kCostumeLayers; ++layer) {
      const int32_t code = actor.animation.cue_code[static_cast<size_t>(layer)];
      if (code == kNoSequence || (code & kDirectionBits) == direction) continue;
      StartCue(engine, number, (code & ~kDirectionBits) | direction, static_cast<uint16_t>(0x8000u >> layer));
    }
  }
  actor.facing = static_cast<uint8_t>(direction);
}

void AnimateActor(Engine& engine, int32_t number) {
  Actor& actor = ActorAt(engine, number);
  ++actor.animation_speed_counter;
  if (actor.animation_speed_counter < actor.animation_speed) return;
  actor.animation_speed_counter = 0;
  if (actor.costume == 0) return;
  const CostumeBlocks blocks = FindCostumeBlocks(CostumeGlob(engine, actor.costume));
  bool changed = false;
  for (int32_t layer = 0; layer < kCostumeLayers; ++layer) {
    if (actor.animation.layer_mode[static_cast<size_t>(layer)] != kLayerOff) {
      changed = StepLayer(engine, number, blocks, layer) || changed;
    }
  }
  ++actor.animation_counter;
  if (changed) {
    actor.needs_redraw = 1;
    actor.needs_restore = 1;
  }
}

std::vector<ShownCel> CelsShown(Engine& engine, int32_t number, const CostumeBlocks& blocks) {
  const Actor& actor = engine.actors.actors[static_cast<size_t>(number)];
  const AnimationState& state = actor.animation;
  std::vector<ShownCel> cels;
  const auto find = [&](int32_t layer, int32_t cel) {
    const auto ref = FindCel(blocks, cel);
    if (!ref) ReportError("Costume %d layer %c has no cel %d", actor.costume, 'A' + layer, cel);
    return *ref;
  };
  for (int32_t layer = 0; layer < kCostumeLayers; ++layer) {
    const auto l = static_cast<size_t>(layer);
    const uint8_t mode = state.layer_mode[l];
    if (mode == kLayerOff || mode == kLayerProgramHidden || (state.hidden_layers & (1 << layer)) != 0) continue;
    const int32_t position = state.current[l];
    LayerProgram program(engine, number, blocks, layer);
    const uint16_t token = program.TokenAt(position).token;
    if (token < kFirstInstruction) {
      const int32_t cel = token & kCelNumberMask;
      cels.push_back({layer, cel, false, find(layer, cel)});
      continue;
    }
    if (token != kMultiCel && token != kMultiCelMove) continue;
    common::ByteReader parts(blocks.sequences);
    parts.Seek(static_cast<size_t>(position) + 2);
    int32_t move_x = 0;
    int32_t move_y = 0;
    if (token == kMultiCelMove) {
      move_x = parts.S16LE();
      move_y = parts.S16LE();
    }
    const int32_t count = parts.U8();
    for (int32_t part = 0; part < count; ++part) {
      const int32_t x = parts.S16LE();
      const int32_t y = parts.S16LE();
      const uint8_t first = parts.U8();
      const int32_t cel = (first & 0x80) != 0 ? ((first << 8) & kCelNumberMask) | parts.U8() : first;
      if (parts.failed()) program.Overrun(position);
      ShownCel shown{layer, cel, true, find(layer, cel)};
      shown.ref.header.x = x;
      shown.ref.header.y = y;
      const bool last_moving = token == kMultiCelMove && part == count - 1;
      shown.ref.header.move_x = last_moving ? move_x : 0;
      shown.ref.header.move_y = last_moving ? move_y : 0;
      cels.push_back(shown);
    }
  }
  return cels;
}

}  // namespace zorbo
