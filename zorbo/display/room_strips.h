// Drawing room and object images strip by strip into the virtual screens: the image's blocks, the
// general strip drawer with its z-planes and text-mask copy, BMAP pictures, and the per-frame
// redraw of the room background with one-strip scrolling.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "common/data_format.h"
#include "zorbo/display/screen_state.h"

namespace zorbo {

// The blocks of an image (a room's IM00 or an object image), each with its 8-byte header, since
// their offset tables count from the block's first byte. Absent blocks are empty.
struct ImageBlocks {
  std::span<const uint8_t> smap;
  std::span<const uint8_t> bmap;
  std::span<const uint8_t> zplanes[kMaxZPlanes + 1];  // index 1..3: ZP01..ZP03
  std::span<const uint8_t> tmsk;
};

// The child block with this ID inside a container's payload, header included; nothing when it is
// absent or when the children run past the payload before it is found.
std::optional<std::span<const uint8_t>> FindChildBlock(std::span<const uint8_t> payload, common::BlockId id);

// The blocks of an image block (its header included), as found in its payload.
ImageBlocks FindImageBlocks(std::span<const uint8_t> image_block);

// What the strip drawer needs to know about one call.
struct StripDraw {
  int32_t screen = kMainScreen;
  int32_t first_strip = 0;     // room (or image) strip
  int32_t count = 0;
  int32_t top_row = 0;
  int32_t rows = 0;
  bool or_zplanes = false;     // OR the z-plane data into the planes instead of storing it
  int32_t image_strips = 0;    // strips the image has; strips beyond it are drawn empty
  int32_t image_origin = 0;    // the strip where the image's strip 0 lies (objects and verbs)
  bool into_front = false;     // straight into the front buffer, z-planes untouched (verbs)
  const char* name = "Room";   // for the fatal messages
  int32_t number = 0;
};

// Decodes strips of an image into a screen, brings them to the front buffer, and decodes their
// z-planes. Fatal when the rows reach below the screen or the image data is damaged.
void DrawImageStrips(ScreenState& state, const ImageBlocks& image, const StripDraw& draw);

// Copies rows top to bottom (inclusive) of a screen column's strip of screen 0 from the back
// buffer to the front buffer and widens the column's dirty range. Where room text is shown over
// the strip, the pixels under the text mask are kept.
void RestoreScreenStrip(ScreenState& state, int32_t column, int32_t top, int32_t bottom);

// The room the background redraw draws: its image glob (the RMIM block) and extent.
struct RoomImageView {
  std::span<const uint8_t> room_image;  // the room image glob, starting with its RMIM header
  int32_t width_strips = 0;
  int32_t number = 0;
};

// Draws count screen columns of the room from column c (the room strips first visible + c ...).
void DrawRoomStrips(ScreenState& state, const ImageBlocks& image, const RoomImageView& room, int32_t column,
                    int32_t count);

// Draws a BMAP picture over the whole of screen 0 with its z-planes.
void DrawBmapPicture(ScreenState& state, const ImageBlocks& image, const RoomImageView& room);

// Which way the room scrolled in this frame's redraw: what object drawing needs to know.
enum class ScrollDirection : int32_t { None = 0, Left = 1, Right = 2 };

// What is drawn over the background once it is redrawn: the room objects, for the way the room
// scrolled (while the redraw-pending flag is still set).
using DrawOverBackground = std::function<void(ScrollDirection)>;

// The background redraw of one frame: draws what the camera move, the redraw marks and the
// full-redraw flag ask for, then what lies over the background, then clears the redraw-pending
// flag. The room's z-plane buffer (MakeZPlaneBuffer, which also records the room height) and the
// first visible strip must be set. Fatal when the room image has no IM00 block, when screen 0 is
// higher than the room, or when the image data is damaged.
ScrollDirection RedrawRoom(ScreenState& state, const RoomImageView& room, int32_t camera_x,
                           int32_t previous_camera_x, const DrawOverBackground& draw_over = {});

}  // namespace zorbo
