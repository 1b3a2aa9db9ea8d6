// The virtual screens and their buffer services: setting up the four screen areas, dirty strips,
// copying and restoring boxes, and the z-plane buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "zorbo/display/screen_state.h"

namespace zorbo {

// Makes screen 3 when it has no buffer yet, then screen 0 (top, bottom - top: back buffer,
// scrollable), screen 1 (0, top) and screen 2 (bottom, 480 - bottom). A screen whose height
// became 0 loses its buffers. Fatal when not 0 <= top <= bottom <= 480.
void SetUpVirtualScreens(ScreenState& state, int32_t top, int32_t bottom);

// The state of an engine reset: no room, the camera at the room's left edge, and the room view
// covering the whole 640 x 480 picture (screens 1 and 2 empty).
void ResetVirtualScreens(ScreenState& state);

void MakeScreenClean(VirtualScreen& screen);
void MakeScreenAllDirty(VirtualScreen& screen);
bool StripIsDirty(const VirtualScreen& screen, int32_t strip);

// The screen whose rows contain window row y, or -1.
int32_t WhichScreen(const ScreenState& state, int32_t y);

// Copies height rows of width bytes, both sides with a 640-byte pitch. Fatal for a width outside
// 1..640 or a height outside 1..480, and for a box that does not lie inside both buffers.
void CopyBufferBox(std::span<uint8_t> destination, size_t destination_offset, std::span<const uint8_t> source,
                   size_t source_offset, int32_t width, int32_t height);

// Copies the box (window coordinates of screen 0, all inclusive) from the back buffer to the
// front buffer and marks it dirty; a box wholly outside the screen does nothing.
void RestoreBackgroundBox(ScreenState& state, int32_t left, int32_t top, int32_t right, int32_t bottom);

// Widens the dirty range of the screen strips under the box (left and right inclusive columns,
// bottom exclusive). On screen 0, non-zero bits are OR-ed into the strip usage entries of the room
// strips under the box.
void MarkDirtyBox(ScreenState& state, int32_t screen, int32_t left, int32_t right, int32_t top, int32_t bottom,
                  uint32_t usage_bits);

// Makes the z-plane buffer for a room of the given height with plane_count z-planes (0 to 3,
// else fatal): plane 0 (the text mask) and planes 1..plane_count, zero-filled.
void MakeZPlaneBuffer(ScreenState& state, int32_t plane_count, int32_t room_height);

// Byte offset of plane p's byte for room strip s and row y.
inline size_t PlaneOffset(const ScreenState& state, int32_t plane, int32_t strip, int32_t row) {
  return static_cast<size_t>(plane) * static_cast<size_t>(state.plane_size) + static_cast<size_t>(strip) +
         static_cast<size_t>(row) * kPlanePitch;
}

}  // namespace zorbo
