// Drawing text into the virtual screens.
#include "zorbo/text/text_draw.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "zorbo/display/virtual_screens.h"
#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/text/charsets.h"
#include "zorbo/text/glyph_draw.h"

namespace zorbo {
namespace {

// Strip usage bit 30: text was erased in the strip this frame, so actors drawn there are redrawn.
constexpr uint32_t kErasedTextBit = 0x40000000;
// The last drawable column; text right margins are capped to it.
constexpr int32_t kLastColumn = kScreenWidth - 1;

// Saturates a 64-bit pen position instead of wrapping it. For example, INT32_MAX + 20 stays
// INT32_MAX.
int32_t ClampToInt32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The text mask is the first plane_size bytes of the z-plane buffer. With no z-planes the span is
// empty, and drawing and erasing skip the mask.
std::span<uint8_t> TextMaskPlane(ScreenState& screens) {
  if (screens.zplanes.empty()) return {};
  return std::span<uint8_t>(screens.zplanes).first(static_cast<size_t>(screens.plane_size));
}

// Grows the room-text box to the union of the old box and the new one, or starts afresh when no
// text is shown or the box is empty. For example, {10,5,30,20} with {25,0,40,12} gives
// {10,0,40,20}.
void AddToRoomTextBox(ScreenState& screens, const Rect& box) {
  Rect& shown = screens.room_text_box;
  if (!screens.room_text_shown || shown.Empty()) {
    shown = box;
  } else {
    shown = {std::min(shown.left, box.left), std::min(shown.top, box.top), std::max(shown.right, box.right),
             std::max(shown.bottom, box.bottom)};
  }
  screens.room_text_shown = true;
}

// The glyph's pixels on its screen: the rows and columns that exist are drawn, the others cut.
void DrawGlyphOnScreen(Engine& engine, int32_t screen_number, const CharsetView& charset, const Glyph& glyph,
                       int32_t x, int32_t row, bool also_background) {
  TextState& text = engine.text;
  ScreenState& screens = engine.screens;
  VirtualScreen& screen = screens.screens[static_cast<size_t>(screen_number)];
  // The dirty box and room-text box cover only the visible rows and the columns up to the clip
  // column. A glyph fully above or below the screen, of zero width, or starting right of the clip
  // column marks nothing. It still reaches DrawGlyph, which returns when nothing is visible.
  const int32_t first_row = std::max(row, 0);
  const int32_t end_row = std::min(row + glyph.height, screen.height);
  const int32_t clip_right = std::min(text.right_margin, kLastColumn);
  if (end_row > first_row && glyph.width > 0 && x <= clip_right) {
    // Right column inclusive, end row exclusive, matching the last_row + 1 passed by the erase and
    // fill code.
    MarkDirtyBox(screens, screen_number, x, std::min(x + glyph.width - 1, clip_right), first_row, end_row, 0);
    if (screen_number == kMainScreen) {
      AddToRoomTextBox(screens, {x, first_row, std::min(x + glyph.width, clip_right + 1), end_row});
    }
  }

  // Packed glyphs use the current colours with entry 1 replaced by the text colour. colour_map's
  // first 4 entries get the same values, so an 8-bit glyph draws its values 0 to 3 in these
  // colours and all other values through colour_map. Only each entry's low byte is used.
  std::array<uint8_t, kCharsetColourCount> packed{};
  for (size_t v = 0; v < packed.size(); ++v) packed[v] = static_cast<uint8_t>(text.colours[v]);
  packed[1] = static_cast<uint8_t>(text.text_colour);
  std::copy_n(packed.begin(), 4, text.colour_map.begin());
  const uint8_t* colours = charset.bits == 8 ? text.colour_map.data() : packed.data();

  GlyphCanvas canvas;
  canvas.pixels = screen.front;
  canvas.x_start = screen.x_start;
  canvas.clip_right = clip_right;
  canvas.rows = screen.height;
  // Only the main screen's front buffer sets mask bits. The background copy is drawn with the mask
  // cleared.
  if (screen_number == kMainScreen) canvas.mask = TextMaskPlane(screens);
  DrawGlyph(glyph, charset.bits, colours, canvas, x, row);
  if (also_background && screen.has_back_buffer) {
    canvas.pixels = screen.back;
    canvas.mask = {};
    DrawGlyph(glyph, charset.bits, colours, canvas, x, row);
  }
}

void ClearMaskUnder(ScreenState& screens, int32_t x1, int32_t width, int32_t first_row, int32_t last_row) {
  std::span<uint8_t> mask = TextMaskPlane(screens);
  if (mask.empty()) return;
  // Twice the area's width in bytes beyond its first byte, as much as the screen's row holds.
  const int32_t first_byte = x1 / kStripWidth;
  const int32_t bytes = std::min(width / 4 + 2, kScreenStrips - first_byte);
  for (int32_t row = first_row; row <= last_row; ++row) {
    const size_t at = PlaneOffset(screens, 0, screens.first_visible_strip + first_byte, row);
    if (at >= mask.size()) break;
    std::fill_n(mask.begin() + static_cast<std::ptrdiff_t>(at), std::min<size_t>(static_cast<size_t>(bytes), mask.size() - at),
                uint8_t{0});
  }
}

// Right column is inclusive, and rows are kScreenWidth bytes apart after x_start. The first row
// that would pass the buffer's end stops the loop, since every later row would pass it too.
void FillScreenBox(VirtualScreen& screen, std::vector<uint8_t>& buffer, int32_t left, int32_t right, int32_t first_row,
                   int32_t last_row, uint8_t colour) {
  for (int32_t row = first_row; row <= last_row; ++row) {
    const size_t at = static_cast<size_t>(screen.x_start) + static_cast<size_t>(row) * kScreenWidth + static_cast<size_t>(left);
    if (at + static_cast<size_t>(right - left + 1) > buffer.size()) break;
    std::memset(buffer.data() + at, colour, static_cast<size_t>(right - left + 1));
  }
}

// Copies the box from the background buffer into the main buffer at the same offset in each.
void CopyBackgroundBox(VirtualScreen& screen, int32_t left, int32_t right, int32_t first_row, int32_t last_row) {
  const size_t offset =
      static_cast<size_t>(screen.x_start) + static_cast<size_t>(first_row) * kScreenWidth + static_cast<size_t>(left);
  CopyBufferBox(screen.front, offset, screen.back, offset, right - left + 1, last_row - first_row + 1);
}

}  // namespace

void DrawCharacter(Engine& engine, uint8_t code, bool also_background) {
  TextState& text = engine.text;
  const CharsetView charset = CurrentCharset(engine);
  // The screen is chosen by the pen's y. With no screen there, or for "@", nothing is drawn and
  // the pen stays.
  const int32_t screen_number = WhichScreen(engine.screens, text.y);
  if (screen_number < 0 || code == '@') return;
  const GlyphLookup lookup = CurrentGlyph(engine, charset, code);
  if (lookup.status != GlyphStatus::Present) return;
  const Glyph& glyph = lookup.glyph;

  // The extent is cleared here even if this glyph is then skipped, so text that starts beyond the
  // margin reports an empty extent until a glyph is drawn.
  if (text.first_character) text.extent = {};
  // The pen and margin come from scripts: measured in 64 bits, the glyph is placed only where it
  // lies between 0 and the margin, so that its position fits in 32 bits.
  const int64_t wide_x = int64_t{text.x} + (text.ignore_x_offset ? 0 : glyph.x_offset);
  // For example, with x 630, offset 0, width 12 and margin 639: 642 > 640, so the glyph is skipped
  // and the pen moves to 642.
  if (wide_x + glyph.width > int64_t{text.right_margin} + 1 || wide_x < 0) {
    text.x = ClampToInt32(wide_x + glyph.width);
    return;
  }
  const auto x = static_cast<int32_t>(wide_x);
  const int32_t top = text.y + glyph.y_offset;  // the pen's y lies on a screen
  // A skipped glyph leaves this flag set, so the offset is still ignored for the next glyph that
  // is drawn.
  text.ignore_x_offset = false;
  if (text.first_character) {
    text.extent = {x, top, x, top};
    text.first_character = false;
  }
  text.extent.left = std::min(text.extent.left, x);
  text.extent.top = std::min(text.extent.top, top);

  const VirtualScreen& screen = engine.screens.screens[static_cast<size_t>(screen_number)];
  const int32_t row = top - screen.top;
  // Rows above the screen are cut inside DrawGlyphOnScreen. A glyph starting at or below the
  // screen's last row draws nothing, but the pen and extent still advance.
  if (row < screen.height) DrawGlyphOnScreen(engine, screen_number, charset, glyph, x, row, also_background);

  // x already includes the glyph's x offset, so the offset carries into the pen. The extent's
  // right and bottom are exclusive.
  text.x = x + glyph.width;
  text.extent.right = std::max(text.extent.right, text.x);
  text.extent.bottom = std::max(text.extent.bottom, top + glyph.height);
}

void EraseTextArea(Engine& engine, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t drawn_x_start) {
  if (x1 == x2 || y1 == y2) return;
  y1 = std::max(y1, 0);
  ScreenState& screens = engine.screens;
  const int32_t screen_number = WhichScreen(screens, y1);
  if (screen_number < 0) return;
  VirtualScreen& screen = screens.screens[static_cast<size_t>(screen_number)];
  // For example, text drawn at x_start 16 on a screen now at x_start 24 gives scrolled -8, so x1
  // 100 erases from column 92. Other screens do not scroll.
  const int64_t scrolled = screen_number == kMainScreen ? int64_t{drawn_x_start} - screen.x_start : 0;
  const auto first = static_cast<int32_t>(std::clamp<int64_t>(x1 + scrolled, 0, kScreenWidth));
  // end is exclusive, so the box's inclusive right column is end - 1.
  const auto end = static_cast<int32_t>(std::clamp<int64_t>(int64_t{x2} + scrolled + 1, 0, kScreenWidth));
  if (first >= end) return;
  const int32_t first_row = y1 - screen.top;
  const int32_t last_row = std::min(y2, screen.top + screen.height - 1) - screen.top;
  if (last_row < first_row) return;
  const int32_t right = end - 1;

  MarkDirtyBox(screens, screen_number, first, right, first_row, last_row + 1, kErasedTextBit);
  // With no background buffer, or room number 0, nothing is restored: the front buffer is filled
  // with the erase colour instead.
  if (screen.has_back_buffer && engine.room.number != 0) {
    CopyBackgroundBox(screen, first, right, first_row, last_row);
    if (screen_number == kMainScreen && screens.room_text_shown) {
      ClearMaskUnder(screens, first, end - first, first_row, last_row);
      const Rect& box = screens.room_text_box;
      // The room-text flag is cleared only when the erased area covers the whole room-text box.
      // Its right and bottom are exclusive, hence the comparison with end and last_row + 1. A
      // partial erase keeps the flag for the remaining text.
      if (box.left >= first && box.right <= end && box.top >= first_row && box.bottom <= last_row + 1) {
        screens.room_text_shown = false;
        screens.room_text_box = {};
      }
    }
  } else {
    FillScreenBox(screen, screen.front, first, right, first_row, last_row, engine.text.erase_colour);
  }
}

void ClearTextMask(ScreenState& screens) {
  std::span<uint8_t> mask = TextMaskPlane(screens);
  std::fill(mask.begin(), mask.end(), uint8_t{0});
  // Clearing the box too makes the next glyph start a fresh box in AddToRoomTextBox.
  screens.room_text_shown = false;
  screens.room_text_box = {};
}

void FillBox(Engine& engine, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  ScreenState& screens = engine.screens;
  const int32_t screen_number = WhichScreen(screens, y1);
  if (screen_number < 0) return;
  VirtualScreen& screen = screens.screens[static_cast<size_t>(screen_number)];
  // Only columns are clipped here. The rows rest on WhichScreen for y1, with y2 capped at the
  // screen's last row.
  x1 = std::max(x1, 0);
  x2 = std::min(x2, kLastColumn);
  if (x1 > x2) return;
  const int32_t first_row = y1 - screen.top;
  const int32_t last_row = std::min(y2, screen.top + screen.height - 1) - screen.top;
  MarkDirtyBox(screens, screen_number, x1, x2, first_row, last_row + 1, 0);
  // -1 also has bit 15 set, so it must be tested before the fill path.
  if (colour == -1) {
    if (screen_number != kMainScreen) ReportError("Can only copy background to main window");
    CopyBackgroundBox(screen, x1, x2, first_row, last_row);
    return;
  }
  // For example, colour 0x8005 draws 5 into the main buffer and, when the screen has one, the
  // background.
  const auto value = static_cast<uint8_t>(colour);
  FillScreenBox(screen, screen.front, x1, x2, first_row, last_row, value);
  if ((colour & 0x8000) != 0 && screen.has_back_buffer) {
    FillScreenBox(screen, screen.back, x1, x2, first_row, last_row, value);
  }
}

int32_t ReadPixel(Engine& engine, bool from_background, int32_t x, int32_t y) {
  if (x < 0 || x > kLastColumn || y < 0) return -1;
  const int32_t screen_number = WhichScreen(engine.screens, y);
  if (screen_number < 0) return -1;
  const VirtualScreen& screen = engine.screens.screens[static_cast<size_t>(screen_number)];
  const std::vector<uint8_t>& buffer = from_background && screen.has_back_buffer ? screen.back : screen.front;
  // Same offset layout as FillScreenBox; an offset past the buffer answers -1.
  const size_t at = static_cast<size_t>(screen.x_start) + static_cast<size_t>(y - screen.top) * kScreenWidth +
                    static_cast<size_t>(x);
  return at < buffer.size() ? buffer[at] : -1;
}

}  // namespace zorbo
