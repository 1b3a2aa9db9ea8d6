// Drawing actors: an actor's cels at its position with its mirroring, scale, z-plane, palette and
// clip rectangle, and the frame's pass that draws and animates the room's actors in depth order.
#pragma once

#include <cstdint>
#include <vector>

namespace zorbo {

struct Engine;

// The visible actors of the current room in the order they are drawn: by y, ties as the engine's
// exchange sort leaves them.
std::vector<int32_t> ActorDrawingOrder(const Engine& engine);

// The frame's actor pass: unless drawing is frozen, each actor of the room with a costume is drawn
// when it needs it, animated one step and the overlap marks updated; then the queued animation
// commands are carried out.
void DrawRoomActors(Engine& engine);

// Draws the actor's cels now when it needs a redraw; the scale follows the walk box first.
void DrawActor(Engine& engine, int32_t actor);

// Draws the actor once into the background buffer; it keeps drawing there until switched back.
void DrawActorIntoBackground(Engine& engine, int32_t actor);
void DrawActorIntoScreen(Engine& engine, int32_t actor);

// Freezing clears every actor's redraw flags and stops the actor pass; thawing sets them all.
void SetActorDrawingFrozen(Engine& engine, bool frozen);

}  // namespace zorbo
