// Auxiliary frames: pictures a costume paints straight into the room view beside its actor, for
// effects that paint over the room and restore it. Costume programs queue them during the frame;
// they are painted after the actors are drawn. A frame can declare the areas it changed (marked
// for the window) and an area to erase later, which is queued when the actor changes costume or
// leaves the room and restored from the background before the actors are drawn.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zorbo/actors/aux_frame_state.h"
#include "zorbo/display/screen_state.h"

namespace zorbo {

struct Engine;

// One frame of a costume's AKAX block: its AUXD block's AXFD picture (absent in frames the kit
// made before pictures were compiled in), the AXUR areas it changes and the AXER area to erase.
struct AuxFrame {
  bool has_picture = false;
  int32_t codec = 0;
  int32_t x_offset = 0;
  int32_t y_offset = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::span<const uint8_t> rows;  // the picture rows, codec 1: a 16-bit byte count, then codes
  std::vector<AuxRect> updated;
  std::optional<AuxRect> erase;  // only with AXUR
};

inline constexpr int32_t kAuxCodecRuns = 1;
inline constexpr int32_t kAuxCodecUnimplemented = 16;

// Reads an AUXD block, header included. A child block too short for what it declares is the
// fatal error "RKFlushAuxQueue():Damaged aux frame block actor %d".
AuxFrame ReadAuxFrame(std::span<const uint8_t> auxd_block, int32_t actor);

// Paints the rows of a codec-1 frame with their top-left corner at (left, top) of the room view
// (screen 0), clipped to the view and to the frame's width and height. A paint code fills pixels
// with its colour, a copy code brings the background back, a skip code leaves pixels alone. Rows
// that run past the frame's data are the fatal damaged-frame error.
void PaintAuxRows(ScreenState& screens, const AuxFrame& frame, int32_t left, int32_t top, int32_t actor);

// Draws a frame whose actor stands at (x, y) of the room view: a warning without a picture;
// codec 1 painted at the picture's offsets; codec 16 the fatal error "Unimplemented compression
// type actor %d!"; any other codec paints nothing. The AXUR areas, moved by (x, y), are marked
// dirty. Returns the AXER area moved by (x, y) when the frame has both.
std::optional<AuxRect> DrawAuxFrame(Engine& engine, const AuxFrame& frame, int32_t x, int32_t y, int32_t actor);

// Appends to the frame queue; when it is full, the warning "RKQueueAnimAuxFrame():Queue full."
// and nothing is queued.
void RKQueueAnimAuxFrame(Engine& engine, int32_t actor, int32_t frame);
// Appends to the erase queue; when it is full, the warning "RKQueueEraseAuxActor():Queue full.".
void QueueAuxErase(Engine& engine, int32_t actor, const AuxRect& area);
// Queues the erase of the actor's aux erase area when one is pending (the pending flag stays).
void RKQueueEraseAuxActor(Engine& engine, int32_t actor);

// After the actors are drawn: every queued frame is drawn at its actor's position (with its draw
// offsets and elevation, in the room view); a frame with an erase area makes it the actor's
// pending erase. The costume must have an AKAX block ("RKFlushAuxQueue():NO AKAX block actor
// %d!") with the frame ("RKFlushAuxQueue():NO AUXD block actor %d!"). The queue is emptied.
void RKFlushAuxQueue(Engine& engine);

// Before the actors are drawn: every queued area that holds rows is restored from the background
// (clipped to the room view) and marked dirty; the queue is emptied.
void FlushAuxEraseQueue(Engine& engine);

}  // namespace zorbo
