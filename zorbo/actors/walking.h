// Walking actors: starting a walk to a point in the walk boxes, turning, and the per-frame walk
// that moves every walking actor of the room one step along its path, leg by leg from gate to gate,
// at its walk speed scaled by its size, facing the way it goes as its box allows.
#pragma once

#include <cstdint>

namespace zorbo {

struct Engine;

inline constexpr int32_t kNoDirection = 255;  // a walk that ends facing the way it went

// Walks the actor (1 to 29, else the fatal "Illegal StartWalk actor %d") to the point of the walk
// boxes nearest to (x, y), then turns it to direction unless that is kNoDirection. An actor
// outside the current room is put there at once.
void StartWalk(Engine& engine, int32_t actor, int32_t x, int32_t y, int32_t direction);

// Turns the actor towards the direction, one quarter a frame, unless it ignores turns.
void TurnActor(Engine& engine, int32_t actor, int32_t direction);

// The frame's walk: each actor of the current room, in actor-number order, walks one step.
void WalkActors(Engine& engine);
void WalkActor(Engine& engine, int32_t actor);

// A change of walk speed restarts the leg under way towards its end.
void RestartWalkLeg(Engine& engine, int32_t actor);

// The facing the actor takes next, walking or standing: turns, the rules of its walk box and the
// reversals of its box and of its object's classes 30 and 29.
int32_t ActorDesiredFacing(Engine& engine, int32_t actor, bool walking);

}  // namespace zorbo
