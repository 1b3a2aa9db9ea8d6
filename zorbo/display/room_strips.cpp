// Drawing images strip by strip into the virtual screens, and the per-frame background redraw.
//
// Room strip s of row y lives at byte s * 8 + y * 640 of screen 0's buffers whatever the camera
// does; the screen shows the window that starts x start bytes in. Strips are decoded into the
// back buffer and then brought to the front buffer, in one box for the whole range unless room
// text lies over a strip: such a strip is copied row by row, keeping the text pixels, and every
// strip after it in the same call is copied at once.
#include "zorbo/display/room_strips.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "zorbo/display/strip_codecs.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/display/zplane_codecs.h"
#include "zorbo/shell/errors.h"

namespace zorbo {
namespace {

// RMIM is the room image block; its payload holds IM00, whose payload in turn holds the strip map,
// bitmap, text mask and z-plane blocks sought below.
constexpr common::BlockId kIdRoomImage = common::MakeBlockId("RMIM");
constexpr common::BlockId kIdImage = common::MakeBlockId("IM00");
constexpr common::BlockId kIdStripMap = common::MakeBlockId("SMAP");
constexpr common::BlockId kIdBitmap = common::MakeBlockId("BMAP");
constexpr common::BlockId kIdTextMask = common::MakeBlockId("TMSK");
// Entry 0 is a zero placeholder, so z-plane n's ID sits at index n and the loops from plane 1 to
// zplane_count index this table directly.
constexpr common::BlockId kIdZPlanes[kMaxZPlanes + 1] = {0, common::MakeBlockId("ZP01"), common::MakeBlockId("ZP02"),
                                                       common::MakeBlockId("ZP03")};

// The payload of a block (header included in the span), cut to the bytes that exist.
std::span<const uint8_t> Payload(std::span<const uint8_t> block) {
  // A span shorter than a header gives nothing; a length field larger than the span is cut to it,
  // so a 100-byte span whose header claims 150 bytes yields the bytes from the header's end to
  // byte 100.
  if (block.size() < common::kBlockHeaderSize) return {};
  const size_t length = std::min<size_t>(common::ReadBlockLength(block.data()), block.size());
  if (length < common::kBlockHeaderSize) return {};
  return block.subspan(common::kBlockHeaderSize, length - common::kBlockHeaderSize);
}

// Strip s's data in a block whose payload starts with one offset per strip (4 bytes in SMAP,
// 2 in ZP and TMSK blocks), measured from the block's first byte; nothing when out of range.
std::optional<std::span<const uint8_t>> StripData(std::span<const uint8_t> block, int32_t strip, size_t entry_size) {
  // The table entry is a little-endian number of entry_size bytes: strip 3 of an SMAP block reads
  // the four bytes at the header's end plus 12. The returned span runs to the block's end and the
  // decoder finds where the strip stops.
  const size_t entry = common::kBlockHeaderSize + static_cast<size_t>(strip) * entry_size;
  // The strip < 0 test stops a negative image strip (a draw starting left of the image's origin)
  // from reading any entry.
  if (strip < 0 || entry + entry_size > block.size()) return std::nullopt;
  size_t offset = 0;
  for (size_t i = 0; i < entry_size; ++i) offset |= size_t{block[entry + i]} << (8 * i);
  if (offset >= block.size()) return std::nullopt;
  return block.subspan(offset);
}

// ReportError does not return, so callers use the optional values after these calls without
// further checks.
[[noreturn]] void ReportDamagedStrip(const StripDraw& draw, int32_t strip) {
  ReportError("%s %d strip %d is damaged", draw.name, draw.number, strip);
}

[[noreturn]] void ReportDamagedPlane(const StripDraw& draw, int32_t plane, int32_t strip) {
  ReportError("%s %d z-plane %d strip %d is damaged", draw.name, draw.number, plane, strip);
}

// The area is addressed by room strip, not screen column: strip 5 at top row 10 starts at 5 *
// kStripWidth + 10 * kScreenWidth, kStripWidth wide, draw.rows tall, one screen row per line.
PixelArea StripArea(const StripDraw& draw, std::span<uint8_t> target, int32_t strip) {
  return {target, static_cast<size_t>(strip) * kStripWidth + static_cast<size_t>(draw.top_row) * kScreenWidth,
          kStripWidth, draw.rows, kScreenWidth};
}

// The decoding of a strip that has image data; nothing for a strip beyond the image, without a
// strip map or whose data cannot be found.
std::optional<StripJob> PixelJob(const ImageBlocks& image, const StripDraw& draw, std::span<uint8_t> target,
                                 int32_t strip) {
  // Strips beyond the image and draws without a strip map get no job here; FinishPixels handles
  // them after the shared decode.
  const int32_t image_strip = strip - draw.image_origin;
  if (image_strip >= draw.image_strips || image.smap.empty()) return std::nullopt;
  const auto data = StripData(image.smap, image_strip, 4);
  if (!data) return std::nullopt;
  return StripJob{*data, StripArea(draw, target, strip)};
}

// The strip's pixels once the draw's strips were decoded (`job`, if it had one): an empty strip
// beyond the image, an error for data that is missing or damaged.
void FinishPixels(const ImageBlocks& image, const StripDraw& draw, std::span<uint8_t> target, int32_t strip,
                  const StripJob* job) {
  // Runs after DecodeStrips; a strip that had data but no job (its offset was out of range) or
  // whose decode failed is fatal here. With no strip map at all the strip is left as the target
  // already holds it.
  const PixelArea area = StripArea(draw, target, strip);
  const int32_t image_strip = strip - draw.image_origin;
  if (image_strip >= draw.image_strips) {
    // Beyond the image (a room narrower than the screen): an empty strip.
    if (!AreaFits(area)) ReportDamagedStrip(draw, strip);
    // One zeroed kStripWidth run per row, each kScreenWidth apart.
    for (int32_t row = 0; row < draw.rows; ++row) {
      std::memset(target.data() + area.offset + static_cast<size_t>(row) * kScreenWidth, 0, kStripWidth);
    }
    return;
  }
  if (image.smap.empty()) return;
  if (job == nullptr || job->result != DecodeResult::Ok) ReportDamagedStrip(draw, strip);
}

// Z-planes belong only to drawing through the back buffer. Beyond the image each plane's column is
// cleared to zero, one byte per row; a plane whose block is absent is left untouched.
void DecodePlanes(ScreenState& state, const ImageBlocks& image, const StripDraw& draw, int32_t strip) {
  if (state.zplanes.empty() || draw.into_front) return;
  const int32_t image_strip = strip - draw.image_origin;
  for (int32_t plane = 1; plane <= state.zplane_count; ++plane) {
    const PlaneColumn column{state.zplanes, PlaneOffset(state, plane, strip, draw.top_row), draw.rows, kPlanePitch};
    if (image_strip >= draw.image_strips) {
      if (!ColumnFits(column)) ReportDamagedPlane(draw, plane, strip);
      for (int32_t row = 0; row < draw.rows; ++row) column.plane[column.offset + static_cast<size_t>(row) * kPlanePitch] = 0;
      continue;
    }
    const auto& block = image.zplanes[plane];
    if (block.empty()) continue;
    const auto data = StripData(block, image_strip, 2);
    if (!data) ReportDamagedPlane(draw, plane, strip);
    DecodeResult result;
    // With a text mask the merged decoder is used whatever or_zplanes says; only without one does
    // or_zplanes choose between OR-ing into and overwriting the plane.
    if (!image.tmsk.empty()) {
      const auto mask = StripData(image.tmsk, image_strip, 2);
      if (!mask) ReportDamagedPlane(draw, plane, strip);
      result = DecodeZPlaneStripMerged(*data, *mask, column);
    } else {
      result = DecodeZPlaneStrip(*data, column, draw.or_zplanes ? ZPlaneMode::Or : ZPlaneMode::Store);
    }
    if (result != DecodeResult::Ok) ReportDamagedPlane(draw, plane, strip);
  }
}

// Rectangle overlap with the box's right and bottom exclusive; column is a screen column, so the
// text box is in screen coordinates, and column 3 spans x from 3 * kStripWidth up to 4 *
// kStripWidth.
bool StripMeetsText(const ScreenState& state, int32_t column, int32_t top_row, int32_t rows) {
  const Rect& box = state.room_text_box;
  const int32_t left = column * kStripWidth;
  return left < box.right && left + kStripWidth > box.left && top_row < box.bottom && top_row + rows > box.top;
}

// Copies rows of a room strip from back to front, keeping every front pixel whose text-mask bit
// is set.
void CopyStripKeepingText(ScreenState& state, VirtualScreen& screen, int32_t strip, int32_t top_row, int32_t rows) {
  // Plane 0 holds the text mask, one byte per row of a strip with bit 0x80 for the leftmost pixel:
  // a mask of 0x81 keeps the front's first and last pixels. A row whose mask lies outside the
  // plane buffer is copied whole.
  for (int32_t row = top_row; row < top_row + rows; ++row) {
    const size_t mask_at = PlaneOffset(state, 0, strip, row);
    const uint8_t mask = mask_at < state.zplanes.size() ? state.zplanes[mask_at] : 0;
    const size_t at = static_cast<size_t>(strip) * kStripWidth + static_cast<size_t>(row) * kScreenWidth;
    for (int32_t x = 0; x < kStripWidth; ++x) {
      if ((mask & (0x80 >> x)) == 0) screen.front[at + static_cast<size_t>(x)] = screen.back[at + static_cast<size_t>(x)];
    }
  }
}

// One box covering strips first to last inclusive: (last - first + 1) * kStripWidth pixels wide
// and draw.rows high.
void CopyStrips(VirtualScreen& screen, const StripDraw& draw, int32_t first, int32_t last) {
  const size_t offset = static_cast<size_t>(first) * kStripWidth + static_cast<size_t>(draw.top_row) * kScreenWidth;
  CopyBufferBox(screen.front, offset, screen.back, offset, (last - first + 1) * kStripWidth, draw.rows);
}

}  // namespace

// Walks sibling blocks by their lengths and returns the first whose ID matches, header included. A
// length shorter than a header or running past the payload ends the search with nothing, so a
// damaged block hides every sibling after it.
std::optional<std::span<const uint8_t>> FindChildBlock(std::span<const uint8_t> payload, common::BlockId id) {
  size_t at = 0;
  while (payload.size() - at >= common::kBlockHeaderSize) {
    const uint32_t length = common::ReadBlockLength(payload.data() + at);
    if (length < common::kBlockHeaderSize || length > payload.size() - at) return std::nullopt;
    if (common::ReadBlockId(payload.data() + at) == id) return payload.subspan(at, length);
    at += length;
  }
  return std::nullopt;
}

// A child that is absent or hidden by damage is left as an empty span; every caller tests empty()
// rather than an optional.
ImageBlocks FindImageBlocks(std::span<const uint8_t> image_block) {
  const auto payload = Payload(image_block);
  ImageBlocks image;
  image.smap = FindChildBlock(payload, kIdStripMap).value_or(std::span<const uint8_t>{});
  image.bmap = FindChildBlock(payload, kIdBitmap).value_or(std::span<const uint8_t>{});
  image.tmsk = FindChildBlock(payload, kIdTextMask).value_or(std::span<const uint8_t>{});
  for (int32_t plane = 1; plane <= kMaxZPlanes; ++plane) {
    image.zplanes[plane] = FindChildBlock(payload, kIdZPlanes[plane]).value_or(std::span<const uint8_t>{});
  }
  return image;
}

// The height check comes before the early return, so an oversized draw is fatal even when it would
// otherwise be skipped.
void DrawImageStrips(ScreenState& state, const ImageBlocks& image, const StripDraw& draw) {
  VirtualScreen& screen = state.screens[static_cast<size_t>(draw.screen)];
  if (draw.top_row + draw.rows > screen.height) {
    ReportError("%s %d strip drawn to %d below window bottom %d", draw.name, draw.number, draw.top_row + draw.rows,
                screen.height);
  }
  if (draw.rows <= 0 || draw.top_row < 0 || screen.front.empty()) return;
  const bool via_back = screen.has_back_buffer && !draw.into_front;
  std::span<uint8_t> target = via_back ? std::span<uint8_t>(screen.back) : std::span<uint8_t>(screen.front);
  bool copied_with_mask = false;
  int32_t noted_first = -1;
  int32_t noted_last = -1;
  // Strips left of the window are skipped at once, however many a caller names, and those right
  // of it end the draw: at most one per screen column.
  const int64_t skipped = screen.scrollable ? int64_t{state.first_visible_strip} - draw.first_strip : -int64_t{draw.first_strip};
  // Example: a scrollable screen showing from room strip 10 and a draw from strip 4 skip 6
  // entries, so entry 6 (room strip 10) lands in column 0. On a fixed screen a draw from strip -3
  // skips 3 entries and one from strip 2 skips none.
  const int64_t first = std::max<int64_t>(skipped, 0);
  const auto column_of = [&](int64_t i) {
    const int64_t room_strip = draw.first_strip + i;
    return screen.scrollable ? room_strip - state.first_visible_strip : room_strip;
  };
  int64_t end = first;
  while (end < draw.count && column_of(end) <= kScreenStrips - 1) ++end;
  // Every strip's pixels are decoded in one call, which takes neighbouring strips together.
  std::array<StripJob, kScreenStrips> jobs;
  std::array<const StripJob*, kScreenStrips> job_of{};
  size_t job_count = 0;
  for (int64_t i = first; i < end; ++i) {
    if (auto job = PixelJob(image, draw, target, static_cast<int32_t>(draw.first_strip + i))) {
      jobs[job_count] = *job;
      job_of[static_cast<size_t>(i - first)] = &jobs[job_count++];
    }
  }
  // Only strips with data are in the batch; job_of maps each drawn entry back to its job or to
  // null.
  DecodeStrips(std::span(jobs).first(job_count), state.transparent_colour);
  for (int64_t i = first; i < end; ++i) {
    const int64_t room_strip = draw.first_strip + i;
    const int64_t screen_column = column_of(i);
    const auto strip = static_cast<int32_t>(room_strip);
    const auto column = static_cast<int32_t>(screen_column);
    auto& dirty_top = screen.dirty_top[static_cast<size_t>(column)];
    auto& dirty_bottom = screen.dirty_bottom[static_cast<size_t>(column)];
    // Each touched column's dirty range grows to cover the draw's rows, bottom exclusive.
    dirty_top = std::min(dirty_top, draw.top_row);
    dirty_bottom = std::max(dirty_bottom, draw.top_row + draw.rows);
    FinishPixels(image, draw, target, strip, job_of[static_cast<size_t>(i - first)]);
    if (via_back) {
      // Strips before the first text-covered strip are gathered into one range copied at the end;
      // a covered strip is copied with its mask; every strip after it is copied at once on its
      // own. With strips 10 to 14 and text over 12: 12 masked, 13 and 14 singly, then 10 and 11
      // together.
      if (state.room_text_shown && StripMeetsText(state, column, draw.top_row, draw.rows)) {
        CopyStripKeepingText(state, screen, strip, draw.top_row, draw.rows);
        copied_with_mask = true;
      } else if (copied_with_mask) {
        CopyStrips(screen, draw, strip, strip);
      } else {
        if (noted_first < 0) noted_first = strip;
        noted_last = strip;
      }
    }
    // Planes are decoded after the pixels, one strip at a time, so a damaged plane stops the draw
    // after that strip's pixels are in place.
    DecodePlanes(state, image, draw, strip);
  }
  if (noted_first >= 0) CopyStrips(screen, draw, noted_first, noted_last);
}

// Brings one screen column back from the back buffer for rows top to bottom inclusive, clipped to
// the screen: top -5 and bottom 300 on a 200-row screen give rows 0 to 199. The dirty mark takes
// bottom + 1 as its exclusive end.
void RestoreScreenStrip(ScreenState& state, int32_t column, int32_t top, int32_t bottom) {
  VirtualScreen& screen = state.screens[kMainScreen];
  if (!screen.has_back_buffer || column < 0 || column >= kScreenStrips) return;
  top = std::max(top, 0);
  bottom = std::min(bottom, screen.height - 1);
  if (bottom < top) return;
  const int32_t strip = state.first_visible_strip + column;
  const int32_t rows = bottom - top + 1;
  if (state.room_text_shown && StripMeetsText(state, column, top, rows)) {
    CopyStripKeepingText(state, screen, strip, top, rows);
  } else {
    const size_t offset = static_cast<size_t>(strip) * kStripWidth + static_cast<size_t>(top) * kScreenWidth;
    CopyBufferBox(screen.front, offset, screen.back, offset, kStripWidth, rows);
  }
  MarkDirtyBox(state, kMainScreen, column * kStripWidth, column * kStripWidth + kStripWidth - 1, top, bottom + 1, 0);
}

// Only the first drawn room strip gets kStripRedrawMark, and only when it lies within the usage
// table. The draw always covers the screen's full height, so a screen taller than the room is
// fatal.
void DrawRoomStrips(ScreenState& state, const ImageBlocks& image, const RoomImageView& room, int32_t column,
                    int32_t count) {
  const int32_t strip = column + state.first_visible_strip;
  if (strip >= 0 && strip < kRoomStripLimit) state.strip_usage[static_cast<size_t>(strip)] |= kStripRedrawMark;
  const VirtualScreen& screen = state.screens[kMainScreen];
  if (screen.height > state.room_height) {
    ReportError("Screen Y size %d > Room height %d", screen.height, state.room_height);
  }
  StripDraw draw;
  draw.screen = kMainScreen;
  draw.first_strip = strip;
  draw.count = count;
  draw.top_row = 0;
  draw.rows = screen.height;
  draw.image_strips = room.width_strips;
  draw.name = "Room";
  draw.number = room.number;
  DrawImageStrips(state, image, draw);
}

// The whole picture is decoded into the back buffer at x_start in one piece, then
// RestoreBackgroundBox is called over the full screen. Z-planes are then decoded in Store mode for
// screen strips 0 onward, using screen strip n as image strip n.
void DrawBmapPicture(ScreenState& state, const ImageBlocks& image, const RoomImageView& room) {
  VirtualScreen& screen = state.screens[kMainScreen];
  if (screen.height <= 0 || !screen.has_back_buffer) return;
  const PixelArea area{screen.back, static_cast<size_t>(screen.x_start), kScreenWidth, screen.height, kScreenWidth};
  if (DecodeBmap(Payload(image.bmap), area) != DecodeResult::Ok) {
    ReportError("Room %d picture is damaged", room.number);
  }
  RestoreBackgroundBox(state, 0, 0, kScreenWidth - 1, screen.height - 1);
  if (state.zplanes.empty()) return;
  StripDraw draw;
  draw.rows = screen.height;
  draw.number = room.number;
  for (int32_t strip = 0; strip < kScreenStrips; ++strip) {
    for (int32_t plane = 1; plane <= state.zplane_count; ++plane) {
      const auto& block = image.zplanes[plane];
      if (block.empty()) continue;
      const auto data = StripData(block, strip, 2);
      const PlaneColumn column{state.zplanes, PlaneOffset(state, plane, strip, 0), screen.height, kPlanePitch};
      if (!data || DecodeZPlaneStrip(*data, column, ZPlaneMode::Store) != DecodeResult::Ok) {
        ReportDamagedPlane(draw, plane, strip);
      }
    }
  }
}

// The room image must start with an RMIM block holding IM00, or the redraw is fatal. A bitmap room
// is drawn only on a full redraw; a strip-map room redraws its marked strips, then the new edge
// column after a one-strip scroll, or every column on a full redraw or any other camera move.
ScrollDirection RedrawRoom(ScreenState& state, const RoomImageView& room, int32_t camera_x,
                           int32_t previous_camera_x, const DrawOverBackground& draw_over) {
  std::optional<std::span<const uint8_t>> im00;
  if (room.room_image.size() >= common::kBlockHeaderSize && common::ReadBlockId(room.room_image.data()) == kIdRoomImage) {
    im00 = FindChildBlock(Payload(room.room_image), kIdImage);
  }
  if (!im00) ReportError("Unable to find ID_IM00 block in room");
  const ImageBlocks image = FindImageBlocks(*im00);
  ScrollDirection direction = ScrollDirection::None;
  if (!image.bmap.empty()) {
    if (state.full_redraw) {
      state.redraw_pending = false;
      DrawBmapPicture(state, image, room);
    }
  } else if (!image.smap.empty()) {
    const bool full = state.full_redraw;
    if (!full && state.redraw_pending) {
      // Marked strips are drawn one column at a time before any scroll is handled; the marks
      // themselves are not cleared here.
      for (int32_t column = 0; column < kScreenStrips; ++column) {
        const int32_t strip = state.first_visible_strip + column;
        if (strip >= 0 && strip < kRoomStripLimit && (state.strip_usage[static_cast<size_t>(strip)] & kStripRedrawMark)) {
          DrawRoomStrips(state, image, room, column, 1);
        }
      }
    }
    // Example: a previous camera_x of 160 and a camera_x of 160 + kStripWidth redraw only the
    // rightmost column and report a scroll to the right.
    if (!full && camera_x == previous_camera_x + kStripWidth) {
      DrawRoomStrips(state, image, room, kScreenStrips - 1, 1);
      direction = ScrollDirection::Right;
    } else if (!full && camera_x == previous_camera_x - kStripWidth) {
      DrawRoomStrips(state, image, room, 0, 1);
      direction = ScrollDirection::Left;
    } else if (full || camera_x != previous_camera_x) {
      state.redraw_pending = false;
      DrawRoomStrips(state, image, room, 0, kScreenStrips);
    }
  }
  // The callback learns the scroll direction so it can draw over the fresh background;
  // redraw_pending is cleared afterwards on every path.
  if (draw_over) draw_over(direction);
  state.redraw_pending = false;
  return direction;
}

}  // namespace zorbo
