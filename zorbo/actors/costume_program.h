// The costume animation program: starting animations and cues on an actor's layers, changing its
// direction, stepping each layer's program once per animation step, and what a layer shows.
#pragma once

#include <cstdint>
#include <vector>

#include "zorbo/actors/costume.h"

namespace zorbo {

struct Engine;

// Animation numbers with a meaning of their own.
inline constexpr int32_t kAnimationChangeDirection = 62;  // only turns the layers
inline constexpr int32_t kFirstStandardAnimation = 56;     // 56 to 60: init, walk, stand, talk start, talk stop

// All layers off, positions and cue codes none, no hidden layers, no aux erase pending.
void ResetAnimation(Engine& engine, int32_t actor);
// Starts the animation in the direction on all layers (for an actor in the current room with a
// costume) and makes the direction the actor's facing.
void StartAnimation(Engine& engine, int32_t actor, int32_t animation, int32_t direction);
// Starts cue (animation x 4 + direction) on the layers selected by the mask (bit 15: layer 0).
void StartCue(Engine& engine, int32_t actor, int32_t cue, uint16_t layers);
// Restarts every layer whose cue has another direction in the new one; the facing becomes it.
void ChangeDirection(Engine& engine, int32_t actor, int32_t direction);
// One frame of the actor's animation: every max(speed, 1) frames each layer is stepped once.
void AnimateActor(Engine& engine, int32_t actor);

// One cel a layer shows: the cel's header (for a part of a multi-cel frame: with the part's
// offsets and no moves, except the last part of a moving frame) and its data.
struct ShownCel {
  int32_t layer = 0;
  int32_t cel = 0;
  bool part = false;  // a part of a multi-cel frame
  CelRef ref;
};

// The cels layers 0 to 15 of the actor show now, in drawing order. Fatal for a cel the costume
// does not have.
std::vector<ShownCel> CelsShown(Engine& engine, int32_t actor, const CostumeBlocks& blocks);

}  // namespace zorbo
