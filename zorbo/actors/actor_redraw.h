// The redraw bookkeeping of actors: per screen strip, which rows each actor covered when it was
// last drawn, and the three passes of a frame that decide which actors are redrawn and restore
// the background under those that moved. The strip usage table carries an actor's bit (1 to 29)
// in every room strip it was drawn into until its background there is restored.
#pragma once

#include <cstdint>

namespace zorbo {

struct Engine;

// Widens the actor's extents in screen strips x1 / 8 to x2 / 8 to rows y1 to y2 (both
// inclusive, limited to 0 to 479).
void RecordActorExtent(Engine& engine, int32_t actor, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Every strip of the actor empty again: top 480, bottom 0.
void ResetActorExtents(Engine& engine, int32_t actor);

// Before actors are drawn: actors that share strips with actors or objects that are redrawn
// are redrawn too, until nothing changes.
void PropagateActorRedraw(Engine& engine);
// Then the background is restored under every actor that needs it, in every visible strip.
void RestoreActorBackgrounds(Engine& engine);
// After an actor was drawn: actors that share a strip with another drawing are redrawn.
void MarkOverlappingActors(Engine& engine);

}  // namespace zorbo
