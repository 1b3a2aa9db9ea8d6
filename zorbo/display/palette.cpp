// The game palette: room palettes, single colours and ranges, the once-per-frame hand-over to the
// picture, and the screen effect of leaving a room.
//
// Every change goes into the current palette and widens the pending range; only ApplyPalette hands
// the palette on, so any number of changes within a frame cost one palette update of the window.
#include "zorbo/display/palette.h"

#include <algorithm>
#include <cstring>

#include "common/data_format.h"
#include "zorbo/display/screen_copy.h"
#include "zorbo/display/video_output.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/store/blocks.h"
#include "zorbo/store/loader.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace {

using common::kBlockHeaderSize;

constexpr int32_t kLastIndex = 255;
constexpr int32_t kMaxColours = 256;
// Entries below this index always take a loaded palette's colour; from it on, a colour whose
// three components are all at least kKeepThreshold leaves the entry as it is.
constexpr int32_t kFixedEntries = 16;
constexpr uint8_t kKeepThreshold = 252;
constexpr int32_t kFullFactor = 255;

void WidenPending(PaletteState& palette, int32_t first, int32_t last) {
  if (last < first) return;
  palette.pending_low = std::min(palette.pending_low, first);
  palette.pending_high = std::max(palette.pending_high, last);
  if (++palette.change_count == 0) palette.change_count = 1;
}

void CheckIndex(int32_t index) { CheckRange("Palette index %d out of range", index, 0, kLastIndex); }

// The PALS block that starts offset bytes into the glob, or an empty span when it does not lie
// wholly inside the glob's memory.
std::span<const uint8_t> BlockInGlob(Engine& engine, int32_t type, int32_t number, const uint8_t* glob,
                                     uint32_t offset) {
  const int64_t glob_size = GetGlobHeapSize(engine, type, number);
  if (glob == nullptr || glob_size < 0 || offset > glob_size || glob_size - offset < int64_t{kBlockHeaderSize}) {
    return {};
  }
  const uint8_t* block = glob + offset;
  const uint32_t length = common::ReadBlockLength(block);
  if (length < kBlockHeaderSize || length > glob_size - offset) return {};
  return {block, length};
}

// The current room's PALS block; fatal when there is no room or it has none.
std::span<const uint8_t> CurrentRoomPalettes(Engine& engine) {
  const int32_t room = engine.room.number;
  std::span<const uint8_t> pals;
  if (room != 0 && engine.room.palettes_offset != 0) {
    const uint8_t* glob = GetGlobAddr(engine, kTypeRoom, room);
    pals = BlockInGlob(engine, kTypeRoom, room, glob, engine.room.palettes_offset);
  }
  if (pals.empty()) ReportError("Can't find palette in room %d", room);
  return pals;
}

// Palette number of the group: its colour triplets (after the block header). Fatal when the group
// has no such palette or the palette has more than 256 colours.
std::span<const uint8_t> FindPaletteColours(Engine& engine, int32_t number, std::span<const uint8_t> palettes) {
  // The group's own length must lie inside what the caller handed over: the block walk trusts it.
  if (palettes.size() < kBlockHeaderSize || common::ReadBlockLength(palettes.data()) > palettes.size()) {
    ReportError("Invalid Palette %d\n", number);
  }
  const uint8_t* block = findWrappedBlock(engine, const_cast<uint8_t*>(palettes.data()), number);
  if (block == nullptr) ReportError("Invalid Palette %d\n", number);
  const uint32_t length = common::ReadBlockLength(block);
  const int64_t count = (int64_t{length} - int64_t{kBlockHeaderSize}) / 3;
  CheckRange("Too many colors (%d) in Palette", static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX)), 0,
             kMaxColours);
  return {block + kBlockHeaderSize, static_cast<size_t>(std::max<int64_t>(count, 0)) * 3};
}

uint8_t ScaleComponent(int32_t factor, uint8_t source) {
  if (factor == kFullFactor) return source;
  const int64_t value = int64_t{factor} * source / kFullFactor;
  return value < 0 || value > 255 ? uint8_t{255} : static_cast<uint8_t>(value);
}

}  // namespace

void LoadPalette(Engine& engine, int32_t number, std::span<const uint8_t> palettes) {
  LoadPaletteColours(engine, FindPaletteColours(engine, number, palettes));
}

void LoadPaletteColours(Engine& engine, std::span<const uint8_t> colours) {
  const int32_t count = static_cast<int32_t>(std::min<size_t>(colours.size() / 3, kMaxColours));
  PaletteState& palette = engine.palette;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* rgb = colours.data() + 3 * static_cast<size_t>(i);
    const bool keep = i >= kFixedEntries && rgb[0] >= kKeepThreshold && rgb[1] >= kKeepThreshold &&
                      rgb[2] >= kKeepThreshold;
    if (!keep) palette.current[static_cast<size_t>(i)] = {rgb[0], rgb[1], rgb[2]};
  }
  palette.color_count = count;
  WidenPending(palette, 0, count - 1);
}

void LoadCurrentRoomPalette(Engine& engine, int32_t number) {
  LoadPalette(engine, number, CurrentRoomPalettes(engine));
}

void LoadRoomPalette(Engine& engine, int32_t number, int32_t room) {
  LoadGlob(engine, kTypeRoom, room);
  uint8_t* glob = GetGlobAddr(engine, kTypeRoom, room);
  std::span<const uint8_t> pals;
  if (glob != nullptr) {
    const uint8_t* block = findBlock(engine, common::MakeBlockId("PALS"), glob);
    if (block != nullptr) pals = BlockInGlob(engine, kTypeRoom, room, glob, static_cast<uint32_t>(block - glob));
  }
  if (pals.empty()) ReportError("Can't find palette in room %d", room);
  LoadPalette(engine, number, pals);
}

void SetWholePalette(Engine& engine, const PaletteColors& colours) {
  engine.palette.current = colours;
  WidenPending(engine.palette, 0, kLastIndex);
}

void SetColour(Engine& engine, int32_t index, int32_t red, int32_t green, int32_t blue) {
  CheckIndex(index);
  // Components are stored as bytes, as the palette holds them.
  engine.palette.current[static_cast<size_t>(index)] = {static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                                        static_cast<uint8_t>(blue)};
  WidenPending(engine.palette, index, index);
}

void CopyColour(Engine& engine, int32_t target, int32_t source) {
  CheckIndex(target);
  CheckIndex(source);
  engine.palette.current[static_cast<size_t>(target)] = engine.palette.current[static_cast<size_t>(source)];
  WidenPending(engine.palette, target, target);
}

void SetRangeFromRoomPalette(Engine& engine, int32_t first, int32_t last, int32_t red_factor,
                             int32_t green_factor, int32_t blue_factor) {
  if (last < first) return;
  CheckRange("Palette range start %d out of range", first, 0, kLastIndex);
  CheckRange("Palette range end %d out of range", last, 0, kLastIndex);
  const std::span<const uint8_t> source = FindPaletteColours(engine, 0, CurrentRoomPalettes(engine));
  const int32_t source_count = static_cast<int32_t>(source.size() / 3);
  PaletteState& palette = engine.palette;
  // Entries the room's palette does not reach have no colour to scale and keep their own.
  for (int32_t i = first; i <= std::min(last, source_count - 1); ++i) {
    const uint8_t* rgb = source.data() + 3 * static_cast<size_t>(i);
    palette.current[static_cast<size_t>(i)] = {ScaleComponent(red_factor, rgb[0]),
                                               ScaleComponent(green_factor, rgb[1]),
                                               ScaleComponent(blue_factor, rgb[2])};
  }
  WidenPending(palette, first, last);
}

void MarkWholePaletteChanged(Engine& engine) { WidenPending(engine.palette, 0, engine.palette.color_count - 1); }

void ApplyPalette(Engine& engine) {
  PaletteState& palette = engine.palette;
  if (palette.pending_high < palette.pending_low) return;
  SetPaletteColors(engine.video, 0, kLastIndex, palette.current.data());
  palette.pending_low = 1000;
  palette.pending_high = -1;
}

void ScreenEffect(Engine& engine, int32_t type) {
  // The value goes into the message so that the range text after it reads as intended.
  CheckRange("Illegal fade type %d", type, 0, 1);
  VirtualScreen& main_screen = engine.screens.screens[kMainScreen];
  MakeScreenClean(main_screen);
  MakeScreenClean(engine.screens.screens[kBottomScreen]);
  engine.camera.previous_x = engine.camera.x;
  if (!engine.palette.room_shown) return;
  engine.palette.room_shown = false;
  if (type == 0) return;

  const size_t start = static_cast<size_t>(std::max(main_screen.x_start, 0));
  const size_t bytes = static_cast<size_t>(std::max(main_screen.height, 0)) * kScreenWidth;
  if (start <= main_screen.front.size() && bytes <= main_screen.front.size() - start) {
    std::memset(main_screen.front.data() + start, 0, bytes);
  }
  MakeScreenAllDirty(main_screen);
  ResetDirtyRects(engine.video);
  CopyScreensToPicture(engine.video, engine.screens);
  CopyScreensToWindow(engine);
}

}  // namespace zorbo
