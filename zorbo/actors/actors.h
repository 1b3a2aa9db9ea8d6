// The actor table: initialising, placing, showing, hiding and dressing actors, their variables,
// palettes and scale, the scale tables, the spoken-line slots and the animation command queue.
// Actor numbers from scripts are checked against 1 to 29 with a fatal error wherever they come in.
#pragma once

#include <cstdint>
#include <string_view>

#include "zorbo/actors/actor_state.h"

namespace zorbo {

struct Engine;

// The actor record of a number in 1 to 29; otherwise the fatal range error of the message.
Actor& ActorAt(Engine& engine, int32_t actor, const char* message = "Actor %d out of range");

// Engine reset: the default clip rectangle (0, 0, 639, 479), actors 1 to 29 initialised with
// mode 1, the spoken-line slots free, the animation queue empty and drawing not frozen.
void ResetActors(Engine& engine);

// Mode 1 resets the actor completely; mode 2 keeps its place and costume; mode 0 (and any other)
// also keeps whether its costume is hidden. Every mode resets the settings of an actor: walk
// speed, palette, talk position and colour, width, scale, box and turn handling, animation speed,
// facing (front), the five standard animations, the clip rectangle (from the default), the aux
// erase rectangle, the talk lines, talking and the class bits of the actor's object.
void InitActor(Engine& engine, int32_t actor, int32_t mode);
void SetDefaultClipRect(Engine& engine, const ClipRect& rect);

// Places the actor; shows it when it comes into the current room and hides it when it leaves.
void PutActor(Engine& engine, int32_t actor, int32_t x, int32_t y, int32_t room);
// Nothing unless a room is loaded and the actor is not visible.
void ShowActor(Engine& engine, int32_t actor);
// Nothing unless the actor is visible.
void HideActor(Engine& engine, int32_t actor);
// Room entry: every visible actor is hidden; later every actor of the new room is shown.
void HideAllActors(Engine& engine);
void ShowRoomActors(Engine& engine);
// -1 hides the costume, -2 shows it again; any other number dresses the actor (0: no costume).
void SetCostume(Engine& engine, int32_t actor, int32_t costume);
// Fits the actor into the walk boxes: position, walk box, box z-plane and scale.
void AdjustActorToWalkBoxes(Engine& engine, int32_t actor);
void SetWalkSpeed(Engine& engine, int32_t actor, int32_t speed_x, int32_t speed_y);

// Actor variables 0 to 16.
int32_t GetActorVariable(Engine& engine, int32_t actor, int32_t index);
void SetActorVariable(Engine& engine, int32_t actor, int32_t index, int32_t value);
// Overrides the first entry of the costume's palette that equals colour; no match does nothing.
void SetActorPaletteEntry(Engine& engine, int32_t actor, int32_t colour, int32_t new_colour);
int32_t GetActorSoundEntry(Engine& engine, int32_t actor, int32_t index);
// Scale x and y from the walk box, unless the actor ignores boxes.
void UpdateActorScale(Engine& engine, int32_t actor);
// Scale table resource slot: one entry per screen line 0 to 479.
void MakeScaleTable(Engine& engine, int32_t slot, int32_t y1, int32_t scale1, int32_t y2, int32_t scale2);

// The topmost actor drawn at the room point (x, y), or 0.
int32_t ActorAtPoint(Engine& engine, int32_t x, int32_t y);
// Whether the object that shares the actor's number has the class (1 to 32); an actor whose
// number has no object has no classes.
bool ActorHasClass(const Engine& engine, int32_t actor, int32_t object_class);

// Whether an actor of the current room wears the costume, so that the heap keeps it.
bool IsCostumeInUse(const Engine& engine, int32_t costume);

// Every actor is redrawn and its background restored in the next frame.
void MarkActorsForRedraw(Engine& engine);
// Marks the actor as talking or not (the message printer's side of a talk).
void SetActorTalking(Engine& engine, int32_t actor, bool talking);

// Spoken-line slots. A new line takes the first free slot, else the lowest slot no actor refers
// to; fatal when every slot is referred to or the text has 128 characters or more.
int32_t NewSpokenLine(Engine& engine, std::string_view text, int32_t x, int32_t y, int32_t colour);
// Slots 0 to 15; -1 (no line) does nothing.
void FreeSpokenLine(Engine& engine, int32_t slot);
// An in-use slot; -1 and free slots give nothing, any other slot outside 0 to 15 a warning.
const SpokenLine* FindSpokenLine(Engine& engine, int32_t slot);
// Talk line index 1 to 15 of the actor becomes a new spoken line of the text, at the actor's talk
// position and colour; the line it referred to before is freed.
void SetActorTalkLine(Engine& engine, int32_t actor, int32_t index, std::string_view text);

// Adds a command for the end of the frame's actor drawing; fatal when the queue is full.
void QueueAnimationCommand(Engine& engine, int32_t kind, int32_t actor, int32_t value, int32_t value2 = 0);
// Carries the queued commands out from the last to the first and empties the queue.
void RunAnimationQueue(Engine& engine);

}  // namespace zorbo
