// Instructions that place, dress, animate and query actors, and the camera that follows one.
//
// Actor numbers are checked against 1 to 29 wherever a script gives one, the queries included.
// Values for the byte fields of an actor (animations, colours, scale, speed, z-plane) are limited
// to 0 to 255.
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "zorbo/actors/actor_draw.h"
#include "zorbo/actors/actors.h"
#include "zorbo/actors/costume_program.h"
#include "zorbo/actors/walking.h"
#include "zorbo/display/camera.h"
#include "zorbo/display/room_loader.h"
#include "zorbo/engine.h"
#include "zorbo/objects/object_tables.h"
#include "zorbo/script/arrays.h"
#include "zorbo/script/instructions.h"
#include "zorbo/script/machine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/store/loader.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace {

constexpr int32_t kPresentRoom = 255;     // place-actor: the room the actor is in
constexpr int32_t kPositionNowhereX = 160;  // place-actor-at-object: an object not in the room
constexpr int32_t kPositionNowhereY = 120;
constexpr int32_t kEnteringWithObject = 4;  // variable: the object enter-room-with-actor enters at
// The low two bits of these animations give the direction, so 249 faces direction 1.
constexpr int32_t kFirstTurnAnimation = 244;  // 244-247 turn, 248-251 face, 252-255 restart
constexpr int32_t kFirstFaceAnimation = 248;
constexpr int32_t kFirstRestartAnimation = 252;
// Error context that is active while an actor's sounds are queued.
constexpr int32_t kSoundQueueContext = 9;
// At most this many characters are popped for an actor name or a talk line.
constexpr size_t kActorNameLength = 256;
constexpr size_t kTalkLineLength = 256;

// For example, -5 becomes 0 and 300 becomes 255.
uint8_t ClampByte(int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

bool InCurrentRoom(const Engine& engine, const Actor& actor) {
  // A current room of 0 counts as no room, so an actor with room 0 is never in it.
  return engine.room.number != 0 && actor.room == engine.room.number;
}

// The actor the actor-command instruction works on.
Actor& Selected(Engine& engine) { return ActorAt(engine, engine.actors.selected_actor, "Actor stuff %d out of range"); }

void SetSounds(Engine& engine, Actor& actor) {
  std::array<int32_t, kActorSounds> sounds{};
  // Every entry of the popped list is kept, zeros included, but only the nonzero sounds are queued
  // for loading.
  PopList(engine, sounds);
  actor.sounds = sounds;
  ContextScope context(engine.errors, kSoundQueueContext);
  for (const int32_t sound : sounds) {
    if (sound != 0) QL_QueueGlobForLoad(engine, kTypeSound, sound, 0);
  }
}

// Puts the actor again where it is, so that box handling changes take effect in the room.
void PutAgain(Engine& engine, int32_t number, Actor& actor) {
  // Actors outside the current room are left alone.
  if (InCurrentRoom(engine, actor)) PutActor(engine, number, actor.x, actor.y, actor.room);
}

void ActorCommandSub(Engine& engine, uint8_t sub) {
  const int32_t number = engine.actors.selected_actor;
  switch (sub) {
    case 64: {
      // Operands come off in the reverse of their push order, so the script pushes left, top,
      // right, bottom.
      const int32_t bottom = zorbo::Pop(engine);
      const int32_t right = zorbo::Pop(engine);
      const int32_t top = zorbo::Pop(engine);
      const int32_t left = zorbo::Pop(engine);
      SetDefaultClipRect(engine, {left, top, right, bottom});
      return;
    }
    case 76: SetCostume(engine, number, zorbo::Pop(engine)); return;
    case 77: {
      const int32_t y = zorbo::Pop(engine);
      // The y speed is popped first and the x speed under it.
      SetWalkSpeed(engine, number, zorbo::Pop(engine), y);
      return;
    }
    case 78: SetSounds(engine, Selected(engine)); return;
    case 79: Selected(engine).walk_animation = ClampByte(zorbo::Pop(engine)); return;
    case 80: {
      Actor& actor = Selected(engine);
      // The stop animation is popped before the start animation.
      actor.talk_stop_animation = ClampByte(zorbo::Pop(engine));
      actor.talk_start_animation = ClampByte(zorbo::Pop(engine));
      return;
    }
    case 81: Selected(engine).stand_animation = ClampByte(zorbo::Pop(engine)); return;
    case 82:
      // Sub-opcode 82 only discards its three operands.
      for (int i = 0; i < 3; ++i) zorbo::Pop(engine);
      return;
    case 83: InitActor(engine, number, 0); return;
    case 84: {
      Actor& actor = Selected(engine);
      actor.elevation = static_cast<int16_t>(zorbo::Pop(engine));
      actor.needs_redraw = 1;
      return;
    }
    case 85: {
      Actor& actor = Selected(engine);
      actor.init_animation = 1;
      actor.walk_animation = 2;
      actor.stand_animation = 3;
      actor.talk_start_animation = 4;
      actor.talk_stop_animation = 5;
      return;
    }
    case 86: {
      // The new colour is popped first and the palette index under it.
      const int32_t new_colour = zorbo::Pop(engine);
      SetActorPaletteEntry(engine, number, zorbo::Pop(engine), new_colour);
      Selected(engine).needs_redraw = 1;
      return;
    }
    case 87: Selected(engine).talk_colour = ClampByte(zorbo::Pop(engine)); return;
    case 88: StoreTextResource(engine, kTypeActorName, number, PopString(engine, kActorNameLength)); return;
    case 89: Selected(engine).init_animation = ClampByte(zorbo::Pop(engine)); return;
    case 91: Selected(engine).width = zorbo::Pop(engine); return;
    case 92: {
      Actor& actor = Selected(engine);
      // One value sets both scales and marks the actor for both redraw and restore.
      actor.scale_x = actor.scale_y = ClampByte(zorbo::Pop(engine));
      actor.needs_redraw = 1;
      actor.needs_restore = 1;
      return;
    }
    case 93: Selected(engine).forced_zplane = 0; return;
    case 94: Selected(engine).forced_zplane = ClampByte(zorbo::Pop(engine)); return;
    case 95:
    case 96: {
      Actor& actor = Selected(engine);
      // Sub-opcode 95 sets ignore_boxes and 96 clears it. Both clear the forced z-plane and put
      // the actor again so the change applies at once.
      actor.ignore_boxes = sub == 95 ? 1 : 0;
      actor.forced_zplane = 0;
      PutAgain(engine, number, actor);
      return;
    }
    case 97: {
      Actor& actor = Selected(engine);
      actor.animation_speed = ClampByte(zorbo::Pop(engine));
      // The counter is reset so the new speed counts from zero.
      actor.animation_speed_counter = 0;
      return;
    }
    case 98: {
      Actor& actor = Selected(engine);
      actor.mode_byte = ClampByte(zorbo::Pop(engine));
      actor.needs_redraw = 1;
      return;
    }
    case 99: {
      Actor& actor = Selected(engine);
      // Talk y is popped before talk x.
      actor.talk_y = zorbo::Pop(engine);
      actor.talk_x = zorbo::Pop(engine);
      return;
    }
    case 156: Selected(engine).talk_charset = ClampByte(zorbo::Pop(engine)); return;
    case 197: {
      const int32_t actor = zorbo::Pop(engine);
      // Only this sub-opcode changes the selected actor, and it checks the number first.
      CheckRange("Actor stuff %d out of range", actor, kFirstActor, kLastActor);
      engine.actors.selected_actor = actor;
      return;
    }
    case 198: {
      const int32_t value = zorbo::Pop(engine);
      // The value is popped first and the variable index under it.
      SetActorVariable(engine, number, zorbo::Pop(engine), value);
      return;
    }
    case 215: Selected(engine).ignore_turns = 1; return;
    case 216: Selected(engine).ignore_turns = 0; return;
    case 217: InitActor(engine, number, 2); return;
    case 218: DrawActorIntoBackground(engine, number); return;
    case 219: DrawActorIntoScreen(engine, number); return;
    case 225: {
      // The string is popped first, then the number below it.
      const std::string text = PopString(engine, kTalkLineLength);
      SetActorTalkLine(engine, number, zorbo::Pop(engine), text);
      return;
    }
    // Unknown sub-opcodes do nothing and leave their operands on the stack.
    default: return;
  }
}

// The actor field a query pushes, for a number checked against 1 to 29.
template <typename Field>
void PushActorField(Engine& engine, Field field) {
  // The actor number is on top of the stack.
  const Actor& actor = ActorAt(engine, zorbo::Pop(engine));
  Push(engine, field(actor));
}

}  // namespace

namespace op {

void ActorCommand(Engine& engine) {
  const uint8_t sub = FetchByte(engine);
  // Calling Selected checks the selected actor's range before any sub-opcode listed for 0x9D runs,
  // including those that use the number without calling Selected. Sub-opcode 197 picks a new actor
  // and 64 sets the clip rectangle, so neither needs the check. Unlisted sub-opcodes skip it as
  // well.
  if (sub != 197 && sub != 64 && FindSubOpcode(OpcodeAt(0x9D), sub) != nullptr) Selected(engine);
  ActorCommandSub(engine, sub);
}

void PlaceActor(Engine& engine) {
  int32_t room = zorbo::Pop(engine);
  const int32_t y = zorbo::Pop(engine);
  const int32_t x = zorbo::Pop(engine);
  const int32_t number = zorbo::Pop(engine);
  Actor& actor = ActorAt(engine, number, "PutActor %d out of range");
  // Room 255 keeps the actor's room. Room 0 is passed to PutActor without changing actor.room, and
  // any other room is recorded in the actor first.
  if (room == kPresentRoom) {
    room = actor.room;
  } else if (room != 0) {
    actor.room = room;
  }
  PutActor(engine, number, x, y, room);
}

void StartActorAnimation(Engine& engine) {
  const int32_t animation = zorbo::Pop(engine);
  const int32_t number = zorbo::Pop(engine);
  Actor& actor = ActorAt(engine, number, "StartAnim Illegal Actor %d");
  // Turn, face and restart animations differ only in the range they fall in. For example, 246
  // turns the actor to direction 2.
  const int32_t direction = animation & 3;
  const bool in_room = InCurrentRoom(engine, actor);
  if (animation >= kFirstTurnAnimation && animation < kFirstFaceAnimation) {
    if (in_room) {
      TurnActor(engine, number, direction);
    } else {
      // Outside the room, a turn only changes the stored facing.
      actor.facing = static_cast<uint8_t>(direction);
    }
  } else if (animation >= kFirstFaceAnimation && animation < kFirstRestartAnimation) {
    if (in_room) {
      StartAnimation(engine, number, kAnimationChangeDirection, direction);
      // Clearing the turning bit stops a turn that is under way from overriding the new facing.
      actor.walk_state &= static_cast<uint8_t>(~kWalkTurning);
    }
    actor.facing = static_cast<uint8_t>(direction);
  } else if (animation >= kFirstRestartAnimation && animation <= 255) {
    if (in_room) {
      // This restarts the current animation with the current facing. Outside the room nothing
      // happens.
      StartAnimation(engine, number, actor.current_animation, actor.facing);
      actor.walk_state = 0;
    }
  } else {
    // Any other value, including those above 255, starts as given with the current facing, whether
    // or not the actor is in the room.
    StartAnimation(engine, number, animation, actor.facing);
  }
}

void PlaceActorAtObjectOp(Engine& engine) {
  int32_t room = zorbo::Pop(engine);
  const int32_t object = zorbo::Pop(engine);
  const int32_t number = zorbo::Pop(engine);
  Actor& actor = ActorAt(engine, number, "PutActor %d out of range");
  std::optional<ObjectPosition> position = IsObjectInRoom(engine, object) ? PositionOf(engine, object) : std::nullopt;
  // An object not in the room gives the fixed position 160, 120.
  if (!position) position = ObjectPosition{kPositionNowhereX, kPositionNowhereY, 0};
  // Unlike PlaceActor, a room other than 255 is passed through without updating actor.room.
  if (room == kPresentRoom) room = actor.room;
  PutActor(engine, number, position->x, position->y, room);
}

void EnterRoomWithActor(Engine& engine) {
  const int32_t y = zorbo::Pop(engine);
  const int32_t x = zorbo::Pop(engine);
  const int32_t room = zorbo::Pop(engine);
  const int32_t object = zorbo::Pop(engine);
  std::vector<int32_t>& vars = engine.script.TarskVariables;
  const int32_t player = vars[kPlayerActor];
  // The player is placed in the room before EnterRoom runs, and variable 4 holds the object only
  // while EnterRoom runs.
  PutActor(engine, player, 0, 0, room);
  vars[kEnteringWithObject] = object;
  EnterRoom(engine, room, player, object);
  vars[kEnteringWithObject] = 0;
  const int32_t actor_x = ActorAt(engine, player).x;
  // The camera is set to the player's new x both directly and through SetCamera, and then follows
  // the player.
  engine.camera.x = actor_x;
  SetCamera(engine, actor_x);
  CameraFollowsActor(engine, player, false);
  engine.screens.full_redraw = true;
  // An x of -1 means no walk after entering.
  if (x != -1) StartWalk(engine, player, x, y, kNoDirection);
}

void CameraFollow(Engine& engine) { CameraFollowsActor(engine, zorbo::Pop(engine), false); }

void ActorWalkState(Engine& engine) {
  PushActorField(engine, [](const Actor& actor) { return int32_t{actor.walk_state}; });
}
void ActorWalkBox(Engine& engine) {
  PushActorField(engine, [](const Actor& actor) { return int32_t{actor.walk_box}; });
}
void ActorCostume(Engine& engine) {
  PushActorField(engine, [](const Actor& actor) { return actor.costume; });
}
void ActorElevation(Engine& engine) {
  PushActorField(engine, [](const Actor& actor) { return actor.elevation; });
}
void ActorWidth(Engine& engine) {
  PushActorField(engine, [](const Actor& actor) { return actor.width; });
}
void ActorScale(Engine& engine) {
  // Only the horizontal scale is pushed.
  PushActorField(engine, [](const Actor& actor) { return int32_t{actor.scale_x}; });
}
void ActorFrameCounter(Engine& engine) {
  PushActorField(engine, [](const Actor& actor) { return actor.animation_counter; });
}

void ActorVariable(Engine& engine) {
  // The index is popped first and the actor number under it.
  const int32_t index = zorbo::Pop(engine);
  Push(engine, GetActorVariable(engine, zorbo::Pop(engine), index));
}

void ActorAtPointOp(Engine& engine) {
  const int32_t y = zorbo::Pop(engine);
  // y is popped first, then x.
  Push(engine, ActorAtPoint(engine, zorbo::Pop(engine), y));
}

}  // namespace op
}  // namespace zorbo
