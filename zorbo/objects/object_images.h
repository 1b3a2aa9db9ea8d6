// Object images over the room background: choosing a state's image, drawing an object's strips
// (all of them, or only the strip a one-strip scroll uncovered), the draw queue emptied at the end
// of each frame's room drawing, the per-frame state cache, and the redraw marks of a state change.
#pragma once

#include <cstdint>

#include "zorbo/display/room_strips.h"
#include "zorbo/objects/object_state.h"

namespace zorbo {

struct Engine;

// Which strips of an object to draw: every visible one, or only the first or last visible strip
// of the room view (after the view scrolled one strip left or right).
enum class ObjectStrips : int32_t { All = 0, FirstVisible = 1, LastVisible = 2 };
ObjectStrips StripsForScroll(ScrollDirection direction);

// Draws a room object table entry in its object's current state. Nothing while the drawing
// switch is off, for an entry outside 1..n, an empty width, an object out of view or a state
// without an image. Fatal "Can't locate object (%d) compression type" for an image with neither
// strips nor a bitmap.
void DrawObject(Engine& engine, int32_t entry, ObjectStrips strips);
// The room's own objects with a non-zero state, last entry first, then the flobjects likewise:
// earlier entries end up over later ones, flobjects over room objects.
void DrawAllObjects(Engine& engine, ObjectStrips strips);
// Once a frame: every entry takes its object's state from the master list.
void RefreshObjectStates(Engine& engine);

// The draw queue. Fatal "Draw object que overflow" beyond 80 objects.
void QueueObjectForDrawing(ObjectState& state, int32_t entry);
void UnqueueObject(ObjectState& state, int32_t entry);
// Everything queued goes: a loaded game, engine start.
void ClearDrawQueue(ObjectState& state);
// The queued objects go (room entry: they are entries of the old room's table); other pictures
// stay queued, to be drawn over the new room.
void DropQueuedObjects(ObjectState& state);
// Draws every queued item in the order of the requests and empties the queue.
void DrawQueuedItems(Engine& engine);

// set-state: bit 15 of the value sets the state without redrawing and takes the object out of
// the draw queue. Otherwise the first entry of the object gets the strip redraw mark on its strips
// and a background redraw is asked for; while one is pending, queued objects are dropped, since
// the redraw draws every object again.
void SetObjectState(Engine& engine, int32_t object, int32_t value);

}  // namespace zorbo
