// Object images and the draw queue.
//
// Choices where the behaviour is open:
// - An object's image strip (s - x) is drawn at room strip s: the image's strips start at the
//   object's left edge, wherever that lies in the room.
// - The image drawn is that of the object's state in the master list, so that an object drawn at
//   once by a script (imprint-object) shows the state the script has just set; which objects
//   draw-all draws follows the per-frame state cache.
// - A BMAP image is decoded whole and only its columns in the room view are copied to the screen,
//   since the sliding window holds nothing but the visible strips.
// - The strip redraw marks stay set until the next room entry (the bit is also actor 15's strip
//   bit): a state change redraws every strip marked since the room was entered that is in view,
//   not the whole view, and every object is drawn again over it.
// - A state change clears the queued objects exactly when a background redraw is pending, which
//   is when the strips it marked are redrawn with every object on them. A change to an object
//   that is not in the room marks nothing and leaves the queue unless a redraw is pending anyway.
#include "zorbo/objects/object_images.h"

#include <algorithm>
#include <vector>

#include "zorbo/display/strip_codecs.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/display/wiz_images.h"
#include "zorbo/engine.h"
#include "zorbo/objects/object_blocks.h"
#include "zorbo/objects/object_tables.h"
#include "zorbo/shell/errors.h"

namespace zorbo {
namespace {

constexpr uint32_t kObjectDrawnBit = 0x40000000;  // an object was drawn in the strip this frame
constexpr int32_t kNoRedrawBit = 0x8000;          // set-state: no redraw, out of the draw queue

std::span<const uint8_t> Payload(std::span<const uint8_t> block) { return block.size() < 8 ? block.subspan(0, 0) : block.subspan(8); }

// Decodes a bitmap object whole, then copies its columns that lie in the view into the background
// and on to the screen.
void DrawObjectBitmap(Engine& engine, const RoomObject& entry, std::span<const uint8_t> bmap, int32_t first_strip,
                      int32_t last_strip) {
  ScreenState& screens = engine.screens;
  VirtualScreen& screen = screens.screens[kMainScreen];
  const int32_t width = entry.width * kStripWidth;
  const int32_t height = entry.height * kStripWidth;
  if (screen.back.empty() || height <= 0) return;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  if (DecodeBmap(Payload(bmap), PixelArea{pixels, 0, width, height, width}) != DecodeResult::Ok) {
    ReportError("Object %d bitmap is damaged", entry.number);
  }
  const int32_t top = entry.y * kStripWidth;
  const int32_t rows = std::min(height, screen.height - top);
  if (top < 0 || rows <= 0) return;
  for (int32_t strip = first_strip; strip <= last_strip; ++strip) {
    const size_t column = static_cast<size_t>(strip - entry.x) * kStripWidth;
    for (int32_t row = 0; row < rows; ++row) {
      const size_t at = static_cast<size_t>(strip) * kStripWidth + static_cast<size_t>(top + row) * kScreenWidth;
      if (at + kStripWidth > screen.back.size()) ReportError("Object %d bitmap lies outside the room view", entry.number);
      std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(row) * static_cast<size_t>(width) + column),
                  kStripWidth, screen.back.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  const int32_t left = (first_strip - screens.first_visible_strip) * kStripWidth;
  const int32_t right = (last_strip - screens.first_visible_strip + 1) * kStripWidth - 1;
  RestoreBackgroundBox(screens, left, top, right, top + rows - 1);
}

int32_t QueuedObjects(const ObjectState& state) {
  return static_cast<int32_t>(std::count_if(state.draw_queue.begin(), state.draw_queue.end(),
                                            [](const DrawItem& item) { return item.kind == DrawItemKind::Object; }));
}

}  // namespace

ObjectStrips StripsForScroll(ScrollDirection direction) {
  switch (direction) {
    case ScrollDirection::Left: return ObjectStrips::FirstVisible;
    case ScrollDirection::Right: return ObjectStrips::LastVisible;
    case ScrollDirection::None: break;
  }
  return ObjectStrips::All;
}

void DrawObject(Engine& engine, int32_t index, ObjectStrips strips) {
  ObjectState& state = engine.objects;
  ScreenState& screens = engine.screens;
  if (state.drawing_off || index < 1 || index > engine.room.object_count) return;
  if (screens.redraw_pending) strips = ObjectStrips::All;
  const RoomObject entry = state.Objects[static_cast<size_t>(index)];
  const int32_t first = screens.first_visible_strip;
  const int32_t last = engine.camera.last_visible_strip;
  if (entry.width <= 0 || entry.x > last || entry.x + entry.width < first) return;
  const std::span<const uint8_t> image = StateImage(EntryImageBlock(engine, entry), getState(engine, entry.number));
  if (image.empty()) return;

  int32_t smallest = -1;
  int32_t count = 0;
  for (int32_t j = 0; j < entry.width; ++j) {
    const int32_t strip = entry.x + j;
    if ((strips == ObjectStrips::FirstVisible && strip != first) || (strips == ObjectStrips::LastVisible && strip != last)) {
      continue;
    }
    if (strip < first || strip > last) continue;
    if (strip < kRoomStripLimit) screens.strip_usage[static_cast<size_t>(strip)] |= kObjectDrawnBit;
    if (smallest < 0) smallest = strip;
    ++count;
  }
  const ImageBlocks blocks = FindImageBlocks(image);
  if (!blocks.smap.empty()) {
    if (count == 0) return;
    StripDraw draw;
    draw.screen = kMainScreen;
    draw.first_strip = smallest;
    draw.count = count;
    draw.top_row = entry.y * kStripWidth;
    draw.rows = entry.height * kStripWidth;
    draw.or_zplanes = (entry.flags & kObjectOrZPlanes) != 0;
    draw.image_strips = entry.width;
    draw.image_origin = entry.x;
    draw.name = "Object";
    draw.number = entry.number;
    DrawImageStrips(screens, blocks, draw);
  } else if (!blocks.bmap.empty()) {
    if (count > 0) DrawObjectBitmap(engine, entry, blocks.bmap, smallest, smallest + count - 1);
  } else {
    ReportError("Can't locate object (%d) compression type", index);
  }
}

void DrawAllObjects(Engine& engine, ObjectStrips strips) {
  for (const bool flobjects : {false, true}) {
    for (int32_t i = engine.room.object_count; i >= 1; --i) {
      const RoomObject& entry = engine.objects.Objects[static_cast<size_t>(i)];
      if (entry.number == 0 || entry.state == 0 || (entry.flobject_slot != 0) != flobjects) continue;
      DrawObject(engine, i, strips);
    }
  }
}

void RefreshObjectStates(Engine& engine) {
  for (int32_t i = 1; i <= engine.room.object_count; ++i) {
    RoomObject& entry = engine.objects.Objects[static_cast<size_t>(i)];
    entry.state = getState(engine, entry.number);
  }
}

void QueueObjectForDrawing(ObjectState& state, int32_t entry) {
  state.draw_queue.push_back(DrawItem{DrawItemKind::Object, entry});
  if (QueuedObjects(state) > kDrawQueueObjectLimit) ReportError("Draw object que overflow");
}

void UnqueueObject(ObjectState& state, int32_t entry) {
  std::erase_if(state.draw_queue,
                [entry](const DrawItem& item) { return item.kind == DrawItemKind::Object && item.number == entry; });
}

void ClearDrawQueue(ObjectState& state) { state.draw_queue.clear(); }

void DropQueuedObjects(ObjectState& state) {
  std::erase_if(state.draw_queue, [](const DrawItem& item) { return item.kind == DrawItemKind::Object; });
}

void DrawQueuedItems(Engine& engine) {
  // Drawing never queues, so the items can be walked while they are drawn.
  for (const DrawItem& item : engine.objects.draw_queue) {
    switch (item.kind) {
      case DrawItemKind::Object: DrawObject(engine, item.number, ObjectStrips::All); break;
      case DrawItemKind::Wiz: DrawWizImage(engine, kTypeImages, item.number, item.x, item.y, item.flags); break;
    }
  }
  engine.objects.draw_queue.clear();
}

void SetObjectState(Engine& engine, int32_t object, int32_t value) {
  ObjectState& state = engine.objects;
  ScreenState& screens = engine.screens;
  const int32_t index = FindObjectEntry(engine, object);
  if ((value & kNoRedrawBit) != 0) {
    putState(engine, object, value & ~kNoRedrawBit);
    if (index > 0) UnqueueObject(state, index);
    return;
  }
  putState(engine, object, value);
  if (index > 0) {
    const RoomObject& entry = state.Objects[static_cast<size_t>(index)];
    for (int32_t strip = std::max(entry.x, 0); strip < std::min(entry.x + entry.width, kRoomStripLimit); ++strip) {
      screens.strip_usage[static_cast<size_t>(strip)] |= kStripRedrawMark;
    }
    screens.redraw_pending = true;
  }
  if (screens.redraw_pending) DropQueuedObjects(state);
}

}  // namespace zorbo
