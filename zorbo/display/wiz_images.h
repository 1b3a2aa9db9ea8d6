// Wiz images: free-standing pictures (resource type images, block AWIZ) that scripts draw over the
// room view, print, or make by capturing part of the screen. An AWIZ block holds WIZH (compression
// type 1, width and height, 32-bit little-endian), optionally RGBS (the image's 256 colours) and
// RMAP (a 32-bit stamp and a 256-byte colour remap table), and WIZD (the rows, wiz_codec.h).
#pragma once

#include <cstdint>
#include <span>

namespace zorbo {

struct Engine;

// Draw flags. Bits the list does not name are ignored.
enum WizFlag : int32_t {
  kWizLoadPalette = 1,  // the image's RGBS colours go into the current palette first
  kWizRemap = 2,        // every colour is drawn through the RMAP table
  kWizPrint = 4,        // printed instead of drawn on the screen
  kWizBackOnly = 8,     // drawn into the back buffer, and the area only marked changed
  kWizFrontOnly = 16,   // drawn into the front buffer, and the area only marked changed
};

// Requests the draw queue holds beside the objects; one more is fatal.
inline constexpr int32_t kWizQueueLimit = 20;
// The largest width and height an image may have.
inline constexpr int32_t kWizLargestSide = 4096;

// Draws image number of the type at (x, y) of the room view (screen 0 coordinates) with the flags.
// Fatal: "%s %d missing", "%s %d missing header", "%s %d has invalid compression type %d",
// "%s %d has invalid size %d x %d", "%s %d missing data block", "%s %d has damaged data",
// "%s %d missing palette block", "%s %d is missing a remap palette block", and for RGBS and RMAP
// blocks too short for their tables "%s %d has a short palette block" and "%s %d has a short
// remap palette block". A print buffer that cannot be had is the warning "Not enough memory to
// print".
void DrawWizImage(Engine& engine, int32_t type, int32_t number, int32_t x, int32_t y, int32_t flags);

// draw-image: queued while a full redraw of the room is pending (drawn after the room's background
// by the draw queue), drawn at once otherwise. Fatal "Wiz buffer overflow max %d draw-images" for
// a request beyond kWizQueueLimit.
void DrawOrQueueWizImage(Engine& engine, int32_t number, int32_t x, int32_t y, int32_t flags);

// draw-image-at-origin: prints the image.
void PrintWizImage(Engine& engine, int32_t number);

// capture-image: makes image number from a box of the room view's front buffer (corners inclusive,
// in either order), where colour 5 becomes transparent. The image is the program's own: it is
// never purged and lasts until it is replaced or freed, or the game restarts or restores a saved
// game. Fatal "Build wiz incorrect size (%d,%d,%d,%d)" with the box as given when none of it lies
// on the screen.
void CaptureWizImage(Engine& engine, int32_t number, int32_t left, int32_t top, int32_t right, int32_t bottom);

// Whether the bytes are an image as a capture makes it, with every row's codes inside its data: a
// saved game holds captured images and its restore takes nothing else as one.
bool IsCapturedImage(std::span<const uint8_t> glob);

}  // namespace zorbo
