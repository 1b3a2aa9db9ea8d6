// The camera: which part of a room wider than the view is visible. It is the room x at the centre
// of the view; it moves one strip per frame towards a target within limits scripts set, and it
// decides the first visible room strip and so screen 0's x start.
#pragma once

#include <cstdint>

namespace zorbo {

struct Engine;

// Keeps the camera x within max(320, min(x, room width - 320)) and derives the visible strips and
// screen 0's x start from it. When the window into the room moved, all of screen 0 is dirty.
void ClampCamera(Engine& engine);

// Once per frame before the background redraw: a camera outside the limits of variables 25 and
// 26 steps one strip back towards them; otherwise it steps one strip towards its target. Sets
// variable 24 and starts the camera script (variable 28) when the camera moved.
void UpdateCamera(Engine& engine);

// Puts the camera at x, limited to variables 25..26, and makes x the target; sets variable 24 and
// starts the camera script. A camera following an actor stays where it is when x lies in the view
// and moves there over the next updates. The visible strips follow at the next update.
void SetCamera(Engine& engine, int32_t x);
// The camera-place instruction: a fixed camera at x.
void SetCameraAt(Engine& engine, int32_t x);
// The camera-pan instruction: the camera moves towards x over the next frames.
void PanCameraTo(Engine& engine, int32_t x);

// The camera follows the actor from now on, entering the actor's room first when it is another;
// it moves to the actor at once when forced or when the actor stands outside the follow margins.
// Every actor is drawn again, and the inventory script runs (with 0) when the followed actor
// changed.
void CameraFollowsActor(Engine& engine, int32_t actor, bool force);

// Engine reset: follow margins 10 and 70, visible strips 0 to 79, x start 0, mode off.
void ResetCamera(Engine& engine);

}  // namespace zorbo
