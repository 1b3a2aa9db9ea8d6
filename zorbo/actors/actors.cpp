// The actor table.
//
// Choices where the behaviour is open:
// - Actor variables are 0 to 16 wherever they are read or written, the instruction that reads
//   them included; setting a costume clears 0 to 15 and keeps 16.
// - Initialising an actor with mode 1 hides it first when it is visible, so that nothing of it
//   stays on the screen once it has no room and no costume.
// - A scale table whose two y values are equal is filled with its first scale (limited to 1 to
//   255): the line between the two points has no slope to follow. An actor above the table reads
//   entry 0 and one at y 480 or below reads the last entry.
// - Freeing a spoken line frees only slots 0 to 15; -1, the "no line" of a fresh actor, is
//   nothing to free.
// Sounds started by costumes belong to a part this version does not have yet; the animation queue
// refuses them with a fatal error naming what is missing.
#include "zorbo/actors/actors.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "zorbo/actors/actor_redraw.h"
#include "zorbo/actors/aux_frames.h"
#include "zorbo/actors/costume.h"
#include "zorbo/actors/costume_program.h"
#include "zorbo/actors/walk_boxes.h"
#include "zorbo/actors/walking.h"
#include "zorbo/engine.h"
#include "zorbo/script/messages.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/sound/sound_queue.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace {

// Keeps the actor table and the actions scripts and the message printer take on it: initialising,
// placing, showing and hiding actors, setting costumes, snapping actors to walk boxes and scaling
// them, the spoken-line slots and the queue of animation commands. PutActor decides between
// ShowActor, HideActor and AdjustActorToWalkBoxes, and AdjustActorToWalkBoxes ends in
// UpdateActorScale, which may read a scale table that MakeScaleTable fills. Costume programs add
// commands with QueueAnimationCommand during a frame, and RunAnimationQueue carries them out
// afterwards, newest first. ResetActors must run before the object and message hooks are used,
// because it installs them.
constexpr int32_t kScaleTableLines = 480;
// A box scale with this bit set names a scale table instead of a scale: the low bits plus one give
// the table, so 0x8002 reads table 3 at the actor's y.
constexpr int32_t kScaleTableFlag = 0x8000;
constexpr int32_t kNotClickableClass = 32;  // actors of this class are never found at a point
constexpr int32_t kBoxClass31 = 31;         // boxes closed by class are open to actors of this class
constexpr int32_t kDefaultChannel = -1;  // the start-sound instruction's channel
constexpr int32_t kLastSoundEntry = kActorSounds - 1;
// Talk line indexes run from 1 to 15; index 0 of an actor's talk_lines is never checked into range
// by the functions here.
constexpr int32_t kFirstTalkLine = 1;
constexpr int32_t kLastTalkLine = kTalkLineIndexes - 1;

// A reference into the script variable array; the index is not checked here.
int32_t& Var(Engine& engine, int32_t variable) { return engine.script.TarskVariables[static_cast<size_t>(variable)]; }

uint8_t ClampByte(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// Room 0 means no room, so an actor in room 0 is never in the current room, even while the engine
// itself is in room 0.
bool InCurrentRoom(const Engine& engine, const Actor& actor) {
  return engine.room.number != 0 && actor.room == engine.room.number;
}

// FreeSpokenLine skips -1, and setting each entry to -1 afterwards makes a second call free
// nothing.
void FreeTalkLines(Engine& engine, Actor& actor) {
  for (int32_t& slot : actor.talk_lines) {
    FreeSpokenLine(engine, slot);
    slot = -1;
  }
}

// Actor numbers index the master object class list directly; a number outside the list is ignored.
void ClearObjectClasses(Engine& engine, int32_t actor) {
  std::vector<uint32_t>& classes = engine.store.index.MasterObjectClassList;
  if (actor >= 0 && static_cast<size_t>(actor) < classes.size()) classes[static_cast<size_t>(actor)] = 0;
}

// Only a walking actor is changed: it gets the stand animation in its current facing, then loses
// its walk state.
void StopWalking(Engine& engine, int32_t number, Actor& actor) {
  if (actor.walk_state == 0) return;
  StartAnimation(engine, number, actor.stand_animation, actor.facing);
  actor.walk_state = 0;
}

// Costume 0 passes this check; the callers treat it as no costume and load no glob for it.
void CheckCostumeNumber(const Engine& engine, int32_t costume) {
  CheckRange("Costume %d out of range", costume, 0, engine.store.types[kTypeCostume].count - 1);
}

// The table must be a slot from 1 to count - 1 holding at least 480 bytes. y is clamped to 0 to
// 479, so y -5 reads entry 0 and y 600 reads entry 479.
int32_t ScaleTableEntry(Engine& engine, int32_t table, int32_t y) {
  const int32_t count = engine.store.types[kTypeScaleTable].count;
  const uint8_t* entries = table >= 1 && table < count ? GetGlobAddr(engine, kTypeScaleTable, table) : nullptr;
  if (entries == nullptr || GetGlobHeapSize(engine, kTypeScaleTable, table) < kScaleTableLines) {
    ReportError("Scale table %d not defined", table);
  }
  return entries[std::clamp(y, 0, kScaleTableLines - 1)];
}

// Used only when every slot is in use: a slot that no actor from 1 to 29 refers to can be taken
// over.
bool SlotReferenced(const Engine& engine, int32_t slot) {
  for (int32_t number = kFirstActor; number <= kLastActor; ++number) {
    const auto& lines = engine.actors.actors[static_cast<size_t>(number)].talk_lines;
    if (std::find(lines.begin(), lines.end(), slot) != lines.end()) return true;
  }
  return false;
}

// Sound 1 is refused as well as negative numbers and numbers past the sound count; the flag 4 kind
// asks the queue for a soft start.
void SoundCommand(Engine& engine, const AnimationCommand& command) {
  const int32_t sounds = engine.store.types[kTypeSound].count;
  if (command.value < 0 || command.value == 1 || command.value >= sounds) {
    ReportError("Illegal sound %d started by actor %d", command.value, command.actor);
  }
  // Into the sound queue on the default channel; variable 50 (the last sound started) stays.
  QueueSound(engine, command.value, 0, kDefaultChannel, command.kind == kCommandSoundFlag4 ? kRequestSoftStart : 0);
}

// The message printer asks where a talking actor's lines go and has its talk animations started.
void AnswerTheMessagePrinter(Engine& engine) {
  // Every hook captures the engine by reference, so the engine must outlive the message printer's
  // use of them.
  MessageHooks& hooks = engine.messages.hooks;
  // Actors outside the current room give no answer; scale_x alone stands for the actor's scale.
  hooks.actor_talk = [&engine](int32_t number) -> std::optional<ActorTalk> {
    const Actor& actor = ActorAt(engine, number);
    if (!InCurrentRoom(engine, actor)) return std::nullopt;
    return ActorTalk{actor.x,      actor.y,           actor.elevation,  actor.talk_x,
                     actor.talk_y, actor.scale_x,     actor.talk_colour, actor.talk_charset};
  };
  hooks.talk_started = [&engine](int32_t number, bool animate) {
    Actor& actor = ActorAt(engine, number);
    actor.talking = 1;
    if (animate) StartAnimation(engine, number, actor.talk_start_animation, actor.facing);
  };
  // Starts the talk start animation again each time the printer asks.
  hooks.talk_animation = [&engine](int32_t number) {
    const Actor& actor = ActorAt(engine, number);
    StartAnimation(engine, number, actor.talk_start_animation, actor.facing);
  };
  // The talking flag is cleared for any number, since SetActorTalking ignores numbers outside 1 to
  // 29; the stop animation is started only for an actor in the room.
  hooks.talk_stopped = [&engine](int32_t number, bool in_room) {
    SetActorTalking(engine, number, false);
    if (!in_room) return;
    const Actor& actor = ActorAt(engine, number);
    StartAnimation(engine, number, actor.talk_stop_animation, actor.facing);
  };
}

// A line the actor's costume has it speak: the spoken line of its talk line index moves the
// actor's talk position and colour, and is printed as a message of the actor.
void SpeakCommand(Engine& engine, const AnimationCommand& command) {
  // The index is checked before it reads talk_lines, so index 0 and 16 fail here.
  CheckRange("costume talkie slot %d out of range", command.value, kFirstTalkLine, kLastTalkLine);
  Actor& actor = ActorAt(engine, command.actor);
  const int32_t slot = actor.talk_lines[static_cast<size_t>(command.value)];
  const SpokenLine* line = FindSpokenLine(engine, slot);
  // This text is printed when the slot is -1, out of range or freed, in the actor's current talk
  // colour, which stays unchanged in that case.
  std::string text = "TARSKWARNING: Invalid talkie slot";
  if (line == nullptr) {
    ReportProblem(engine, "Actor %d invalid talkie slot %d (%d)", command.actor, command.value, slot);
  } else {
    actor.talk_x = line->x;
    actor.talk_y = line->y;
    // The line's colour is clamped to a byte: 300 becomes 255 and -4 becomes 0.
    actor.talk_colour = ClampByte(line->colour);
    text = line->text.data();
  }
  // The message slot's working settings are reset to its defaults first, so only the colour
  // differs from them when StartMessage prints the line.
  TextSlot& message = engine.messages.slots[kMessageSlot];
  message.working = message.defaults;
  message.working.colour = actor.talk_colour;
  StartMessage(engine, text, command.actor);
}

// ActorAt checks the actor number before the kind is looked at, so a command with a bad actor
// fails on its actor.
void RunCommand(Engine& engine, const AnimationCommand& command) {
  Actor& actor = ActorAt(engine, command.actor);
  switch (command.kind) {
    // Room 0 is never the current room, so PutActor erases the auxiliary frame of a visible actor
    // and hides it.
    case kCommandRemove: PutActor(engine, command.actor, 0, 0, 0); return;
    case kCommandStartScript: ReportError("Start script token not implemeted in actor %d", command.actor);
    case kCommandSound:
    case kCommandSoundFlag4: SoundCommand(engine, command); return;
    case kCommandAnimation: StartAnimation(engine, command.actor, command.value, actor.facing); return;
    // The z-plane is clamped to 0 to 255.
    case kCommandForcedZPlane: actor.forced_zplane = ClampByte(command.value); return;
    case kCommandDrawOffsets:
      actor.draw_offset_x = command.value;
      actor.draw_offset_y = command.value2;
      return;
    case kCommandAuxFrame: RKQueueAnimAuxFrame(engine, command.actor, command.value); return;
    case kCommandSpeak: SpeakCommand(engine, command); return;
    default: ReportError("Animation command %d of actor %d is unknown", command.kind, command.actor);
  }
}

}  // namespace

// Only records 1 to 29 are returned; message is the text CheckRange reports for any other number.
Actor& ActorAt(Engine& engine, int32_t actor, const char* message) {
  CheckRange(message, actor, kFirstActor, kLastActor);
  return engine.actors.actors[static_cast<size_t>(actor)];
}

// The whole state is replaced, which also empties the queue and spoken lines, unfreezes drawing
// and forgets the warnings already shown; HideActor inside InitActor then finds nothing visible.
void ResetActors(Engine& engine) {
  engine.actors = ActorState{};
  engine.actors.default_clip = kScreenClip;
  for (int32_t actor = kFirstActor; actor <= kLastActor; ++actor) InitActor(engine, actor, 1);
  // The objects ask for the position, facing, room and scale of actors, whose numbers they check.
  engine.objects.actors.facts = [&engine](int32_t number) {
    const Actor& actor = engine.actors.actors[static_cast<size_t>(number)];
    return ActorFacts{actor.x, actor.y, actor.facing, actor.room, actor.scale_x};
  };
  AnswerTheMessagePrinter(engine);
}

// Mode 1 also clears costume, room, position and extents after hiding the actor, mode 2 clears
// only costume_hidden, and any other mode keeps them; every mode resets the rest below. The
// variables and the visible flag are left as they are.
void InitActor(Engine& engine, int32_t number, int32_t mode) {
  Actor& actor = ActorAt(engine, number);
  if (mode == 1) {
    HideActor(engine, number);
    actor.costume_hidden = 0;
    actor.costume = 0;
    actor.room = 0;
    actor.x = 0;
    actor.y = 0;
    ResetActorExtents(engine, number);
  } else if (mode == 2) {
    actor.costume_hidden = 0;
  }
  actor.facing = kFront;
  actor.elevation = 0;
  actor.palette_overrides.fill(-1);
  actor.talk_x = 0;
  actor.talk_y = -80;
  actor.width = 24;
  actor.aux_erase_pending = 0;
  actor.aux_erase = kNoAuxErase;
  actor.sounds.fill(0);
  // The actor's spoken lines are freed, so its talk lines point nowhere afterwards.
  FreeTalkLines(engine, actor);
  actor.scale_x = kFullScale;
  actor.scale_y = kFullScale;
  actor.talk_colour = 15;
  actor.ignore_boxes = 0;
  actor.forced_zplane = 0;
  actor.ignore_turns = 0;
  actor.animation_speed = 0;
  actor.animation_speed_counter = 0;
  actor.target_facing = 0;
  actor.walk_state = 0;
  actor.flip = 0;
  actor.talk_charset = 0;
  actor.init_animation = 1;
  actor.walk_animation = 2;
  actor.stand_animation = 3;
  actor.talk_start_animation = 4;
  actor.talk_stop_animation = 5;
  // walk_state was already cleared; RestartWalkLeg runs only when the speed differs from the one
  // the actor had.
  SetWalkSpeed(engine, number, 8, 2);
  // The clip comes from the default in force now; SetDefaultClipRect affects only actors
  // initialised after it.
  actor.clip = engine.actors.default_clip;
  ClearObjectClasses(engine, number);
  actor.talking = 0;
}

void SetDefaultClipRect(Engine& engine, const ClipRect& rect) { engine.actors.default_clip = rect; }

void PutActor(Engine& engine, int32_t number, int32_t x, int32_t y, int32_t room) {
  Actor& actor = ActorAt(engine, number, "PutActor %d out of range");
  // The current message stops only when the visible talking actor leaves the current room.
  if (actor.visible && number == Var(engine, kTalkingActor) && room != engine.room.number) StopMessage(engine);
  actor.x = x;
  actor.y = y;
  actor.room = room;
  actor.needs_redraw = 1;
  actor.needs_restore = 1;
  // Set on every put of the player actor, even into room 0.
  if (number == Var(engine, kPlayerActor)) engine.room.player_placed = true;
  const bool into_current_room = engine.room.number != 0 && room == engine.room.number;
  if (actor.visible) {
    // A visible actor moved within the room stops walking and is snapped to the walk boxes at its
    // new place.
    if (into_current_room) {
      StopWalking(engine, number, actor);
      AdjustActorToWalkBoxes(engine, number);
    } else {
      // The erase of its auxiliary frame is queued before the actor is hidden.
      RKQueueEraseAuxActor(engine, number);
      HideActor(engine, number);
    }
  } else if (into_current_room) {
    // An invisible actor put into the current room is shown and every actor is marked for redraw
    // and restore.
    ShowActor(engine, number);
    MarkActorsForRedraw(engine);
  }
}

// Does nothing with no room loaded or when the actor is visible. The costume glob is loaded, and
// the init animation starts once after a costume change. Only needs_redraw is set.
void ShowActor(Engine& engine, int32_t number) {
  Actor& actor = ActorAt(engine, number);
  if (engine.room.number == 0 || actor.visible) return;
  AdjustActorToWalkBoxes(engine, number);
  if (actor.costume != 0) CostumeGlob(engine, actor.costume);
  if (actor.costume_changed) {
    StartAnimation(engine, number, actor.init_animation, actor.facing);
    actor.costume_changed = 0;
  }
  actor.visible = 1;
  actor.walk_state = 0;
  actor.needs_redraw = 1;
}

// needs_restore is set and needs_redraw cleared, so the restore pass erases the actor and the
// drawing pass leaves it out; a walking actor first gets its stand animation.
void HideActor(Engine& engine, int32_t number) {
  Actor& actor = ActorAt(engine, number);
  if (!actor.visible) return;
  StopWalking(engine, number, actor);
  actor.visible = 0;
  actor.needs_redraw = 0;
  actor.needs_restore = 1;
  actor.aux_erase = kNoAuxErase;
  FreeTalkLines(engine, actor);
}

void HideAllActors(Engine& engine) {
  for (int32_t number = kFirstActor; number <= kLastActor; ++number) HideActor(engine, number);
}

// Actors whose room matches are shown; with room 0, ShowActor returns at once.
void ShowRoomActors(Engine& engine) {
  for (int32_t number = kFirstActor; number <= kLastActor; ++number) {
    if (engine.actors.actors[static_cast<size_t>(number)].room == engine.room.number) ShowActor(engine, number);
  }
}

// -1 hides the costume and -2 shows it again; both ask for a redraw and restore and leave the
// animation and variables alone.
void SetCostume(Engine& engine, int32_t number, int32_t costume) {
  Actor& actor = ActorAt(engine, number);
  if (costume == -1 || costume == -2) {
    actor.costume_hidden = costume == -1 ? 1 : 0;
    actor.needs_redraw = 1;
    actor.needs_restore = 1;
    return;
  }
  CheckCostumeNumber(engine, costume);
  actor.costume_changed = 1;
  // Variables 0 to 15 are cleared and 16 is kept.
  std::fill(actor.variables.begin(), actor.variables.begin() + kClearedActorVariables, 0);
  RKQueueEraseAuxActor(engine, number);
  // A visible actor starts its init animation now. An invisible one keeps costume_changed set, so
  // ShowActor starts the init animation when it appears.
  if (actor.visible) {
    ResetAnimation(engine, number);
    actor.costume = costume;
    if (costume != 0) CostumeGlob(engine, costume);
    StartAnimation(engine, number, actor.init_animation, actor.facing);
    actor.needs_redraw = 1;
  } else {
    actor.costume = costume;
    ResetAnimation(engine, number);
  }
  actor.palette_overrides.fill(-1);
  // An actor that was talking stops counting as the talking actor.
  if (number == Var(engine, kTalkingActor)) Var(engine, kTalkingActor) = 0;
}

// The actor's box is clamped to a byte, its walk destination is reset to that box with
// destination_x -1, and its scale follows the box. An actor that ignores boxes gets box 0.
void AdjustActorToWalkBoxes(Engine& engine, int32_t number) {
  Actor& actor = ActorAt(engine, number);
  // An actor that ignores the boxes, and every actor of a room without box data, keeps its place.
  BoxPlacement place{actor.x, actor.y, 0};
  if (!actor.ignore_boxes && BoxCount(engine) != 0) {
    // Boxes closed by class are open to an actor of class 31.
    place = AdjustPointToBoxes(engine, actor.x, actor.y, ActorHasClass(engine, number, kBoxClass31));
  }
  actor.x = place.x;
  actor.y = place.y;
  actor.walk_box = ClampByte(place.box);
  actor.walk.destination_box = actor.walk_box;
  actor.box_zplane = ClampByte(GetBoxZPlane(engine, place.box));
  actor.walk.destination_x = -1;
  UpdateActorScale(engine, number);
  actor.walk_state = 0;
}

void SetWalkSpeed(Engine& engine, int32_t number, int32_t speed_x, int32_t speed_y) {
  Actor& actor = ActorAt(engine, number);
  const bool changed = actor.walk_speed_x != speed_x || actor.walk_speed_y != speed_y;
  actor.walk_speed_x = speed_x;
  actor.walk_speed_y = speed_y;
  if (changed) RestartWalkLeg(engine, number);
}

// Indexes 0 to 16 are accepted; any other index fails with the actor and index in the text.
int32_t GetActorVariable(Engine& engine, int32_t number, int32_t index) {
  Actor& actor = ActorAt(engine, number);
  if (index < 0 || index >= kActorVariables) {
    FailRangeText(FormatText("Actor %d var %d out of range", number, index), 0, kActorVariables - 1);
  }
  return actor.variables[static_cast<size_t>(index)];
}

// The read checks both numbers before the write.
void SetActorVariable(Engine& engine, int32_t number, int32_t index, int32_t value) {
  GetActorVariable(engine, number, index);
  engine.actors.actors[static_cast<size_t>(number)].variables[static_cast<size_t>(index)] = value;
}

// The first colour of the costume palette equal to colour, within the first 64 entries, gets
// new_colour as override at its index. No costume or no match changes nothing.
void SetActorPaletteEntry(Engine& engine, int32_t number, int32_t colour, int32_t new_colour) {
  Actor& actor = ActorAt(engine, number);
  if (actor.costume == 0) return;
  const CostumeBlocks blocks = FindCostumeBlocks(CostumeGlob(engine, actor.costume));
  const size_t entries = std::min<size_t>(blocks.palette.size(), kPaletteOverrides);
  for (size_t i = 0; i < entries; ++i) {
    if (blocks.palette[i] == colour) {
      actor.palette_overrides[i] = new_colour;
      return;
    }
  }
}

int32_t GetActorSoundEntry(Engine& engine, int32_t number, int32_t index) {
  Actor& actor = ActorAt(engine, number, "GetActorSoundEntry():Actor %d out of range");
  CheckRange("GetActorSoundEntry():index %d out of range", index, 0, kLastSoundEntry);
  return actor.sounds[static_cast<size_t>(index)];
}

// A box scale without the table flag is used as it is: 200 gives 200 for both axes. With the flag,
// 0x8001 reads table 2 at the actor's y. A result outside 0 to 255 is reported.
void UpdateActorScale(Engine& engine, int32_t number) {
  Actor& actor = ActorAt(engine, number);
  if (actor.ignore_boxes) return;
  const int32_t value = GetBoxScale(engine, actor.walk_box);
  int32_t scale = value;
  if ((value & kScaleTableFlag) != 0) scale = ScaleTableEntry(engine, (value & ~kScaleTableFlag) + 1, actor.y);
  if (scale < 0 || scale > kFullScale) ReportError("Actor %d at %d, scale %d out of range", number, actor.y, scale);
  actor.scale_x = static_cast<uint8_t>(scale);
  actor.scale_y = static_cast<uint8_t>(scale);
}

// Scales are interpolated in 64-bit along the line through the two points, truncating, then
// clamped to 1 to 255. With (100, 50) and (300, 250): y 0 gives -50, stored as 1; y 200 gives 150;
// y 479 gives 429, stored as 255.
void MakeScaleTable(Engine& engine, int32_t slot, int32_t y1, int32_t scale1, int32_t y2, int32_t scale2) {
  uint8_t* table = AllocateGlob(engine, kTypeScaleTable, slot, kScaleTableLines);
  for (int32_t y = 0; y < kScaleTableLines; ++y) {
    int64_t scale = scale1;
    if (y1 != y2) scale += (int64_t{y} - y1) * (int64_t{scale2} - scale1) / (int64_t{y2} - y1);
    table[y] = static_cast<uint8_t>(std::clamp<int64_t>(scale, 1, kFullScale));
  }
}

// Among actors whose bit is set in the strip of x and whose drawn rows hold y, the one with the
// greatest y wins; on equal y the lowest number is kept, since only a strictly greater y replaces
// it. Actors of class 32 are skipped.
int32_t ActorAtPoint(Engine& engine, int32_t x, int32_t y) {
  if (x < 0 || x / kStripWidth >= kRoomStripLimit) return 0;
  const uint32_t bits = engine.screens.strip_usage[static_cast<size_t>(x / kStripWidth)];
  int32_t found = 0;
  for (int32_t number = kFirstActor; number <= kLastActor; ++number) {
    const Actor& actor = engine.actors.actors[static_cast<size_t>(number)];
    if ((bits & (1u << number)) == 0 || ActorHasClass(engine, number, kNotClickableClass)) continue;
    if (y < actor.drawn_top || y > actor.drawn_bottom) continue;
    if (found == 0 || actor.y > engine.actors.actors[static_cast<size_t>(found)].y) found = number;
  }
  return found;
}

// Classes run from 1 to 32, class c being bit c - 1; class 32 is bit 31. Anything else is false.
bool ActorHasClass(const Engine& engine, int32_t actor, int32_t object_class) {
  const std::vector<uint32_t>& classes = engine.store.index.MasterObjectClassList;
  if (actor < 0 || static_cast<size_t>(actor) >= classes.size() || object_class < 1 || object_class > 32) return false;
  return (classes[static_cast<size_t>(actor)] & (1u << (object_class - 1))) != 0;
}

// Only actors in the current room count, and costume 0 is never in use.
bool IsCostumeInUse(const Engine& engine, int32_t costume) {
  if (costume == 0) return false;
  for (int32_t number = kFirstActor; number <= kLastActor; ++number) {
    const Actor& actor = engine.actors.actors[static_cast<size_t>(number)];
    if (actor.costume == costume && InCurrentRoom(engine, actor)) return true;
  }
  return false;
}

void MarkActorsForRedraw(Engine& engine) {
  for (int32_t number = kFirstActor; number <= kLastActor; ++number) {
    Actor& actor = engine.actors.actors[static_cast<size_t>(number)];
    actor.needs_redraw = 1;
    actor.needs_restore = 1;
  }
}

void SetActorTalking(Engine& engine, int32_t actor, bool talking) {
  if (actor < kFirstActor || actor > kLastActor) return;
  engine.actors.actors[static_cast<size_t>(actor)].talking = talking ? 1 : 0;
}

// Text of up to 127 characters fits. The first free slot is taken; if all 16 are in use, the first
// slot no actor refers to is overwritten. The field is zeroed before copying, so the text always
// ends in a terminator.
int32_t NewSpokenLine(Engine& engine, std::string_view text, int32_t x, int32_t y, int32_t colour) {
  if (text.size() >= kSpokenLineField) ReportError("Talkie line longer than %d characters.", kSpokenLineField);
  auto& lines = engine.actors.spoken_lines;
  int32_t slot = 0;
  while (slot < kSpokenLineSlots && lines[static_cast<size_t>(slot)].in_use) ++slot;
  if (slot == kSpokenLineSlots) {
    slot = 0;
    while (slot < kSpokenLineSlots && SlotReferenced(engine, slot)) ++slot;
    if (slot == kSpokenLineSlots) ReportError("Tried to allocate more then %d talkie slots", kSpokenLineSlots);
  }
  SpokenLine& line = lines[static_cast<size_t>(slot)];
  line.in_use = 1;
  line.x = x;
  line.y = y;
  line.colour = colour;
  line.text.fill(0);
  std::memcpy(line.text.data(), text.data(), text.size());
  return slot;
}

// -1 is nothing to free; any other number must be 0 to 15.
void FreeSpokenLine(Engine& engine, int32_t slot) {
  if (slot == -1) return;
  CheckRange("Talkie slot %d out of range", slot, 0, kSpokenLineSlots - 1);
  engine.actors.spoken_lines[static_cast<size_t>(slot)].in_use = 0;
}

// -1 gives null silently, an out-of-range slot is reported and gives null, and a freed slot gives
// null.
const SpokenLine* FindSpokenLine(Engine& engine, int32_t slot) {
  if (slot == -1) return nullptr;
  if (slot < 0 || slot >= kSpokenLineSlots) {
    ReportProblem(engine, "Accessing illegal talkie slot %d", slot);
    return nullptr;
  }
  const SpokenLine& line = engine.actors.spoken_lines[static_cast<size_t>(slot)];
  return line.in_use ? &line : nullptr;
}

// The old slot is freed and set to -1 before allocating, so it can be reused and no longer counts
// as referenced. The new line takes the actor's current talk position and colour.
void SetActorTalkLine(Engine& engine, int32_t number, int32_t index, std::string_view text) {
  Actor& actor = ActorAt(engine, number);
  if (index < kFirstTalkLine || index > kLastTalkLine) FailRangeText("Talkie slot out of range", kFirstTalkLine, kLastTalkLine);
  int32_t& slot = actor.talk_lines[static_cast<size_t>(index)];
  FreeSpokenLine(engine, slot);
  slot = -1;
  slot = NewSpokenLine(engine, text, actor.talk_x, actor.talk_y, actor.talk_colour);
}

// At most 32 commands fit; a 33rd fails.
void QueueAnimationCommand(Engine& engine, int32_t kind, int32_t actor, int32_t value, int32_t value2) {
  ActorState& state = engine.actors;
  if (state.queue_count >= kAnimationQueueSize) FailRangeText("AnimQue overflow", 0, kAnimationQueueSize - 1);
  state.queue[static_cast<size_t>(state.queue_count++)] = AnimationCommand{kind, actor, value, value2};
}

// The queue is copied and emptied first, so commands queued while these run wait for the next
// call. Commands run newest first.
void RunAnimationQueue(Engine& engine) {
  ActorState& state = engine.actors;
  const int32_t count = state.queue_count;
  const auto commands = state.queue;
  state.queue_count = 0;
  for (int32_t i = count - 1; i >= 0; --i) RunCommand(engine, commands[static_cast<size_t>(i)]);
}

}  // namespace zorbo
