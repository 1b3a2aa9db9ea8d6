// Verbs: the table, drawing picture and text verbs, hit testing, highlighting, putting aside.
//
// Choices where the behaviour is open:
// - Text verbs are printed from the start of their stored text (offset 20 of the resource), so
//   that the text shows whole.
// - A picture verb left of the screen is clipped strip by strip: its x rounds down to a strip, so
//   a verb at x = -5 starts one strip left of the screen and its first strip is not drawn.
// - Erasing covers exactly the drawn rectangle (its right and bottom edges are exclusive).
// - A text verb is printed in its own charset; the charset scripts selected is selected again
//   afterwards.
// - Bringing back or discarding verbs of save id 0 does nothing: no put-aside verb has it.
#include "zorbo/objects/verbs.h"

#include <algorithm>
#include <cstring>

#include "zorbo/display/room_strips.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/engine.h"
#include "zorbo/objects/object_blocks.h"
#include "zorbo/objects/object_tables.h"
#include "zorbo/objects/room_objects.h"
#include "zorbo/script/arrays.h"
#include "zorbo/script/messages.h"
#include "zorbo/shell/errors.h"
#include "zorbo/store/resource_table.h"
#include "zorbo/text/charsets.h"
#include "zorbo/text/text_draw.h"

namespace zorbo {
namespace {

// The highest verb id; IdRange clamps script ranges to 1..255, the ids a uint8_t slot id can hold.
constexpr int32_t kLastVerbId = 255;
constexpr int32_t kTextRightMargin = 639;

// With count_in_too_many set, the too_many message is given (count, limit, room), which matches
// its three placeholders.
constexpr RoomSearchMessages kPictureMessages{"No images found in room %d", "a) More (%d) than %d objects in room %d",
                                              "Not enough image blocks in room %d", "Image %d not found in room %d",
                                              true};

VerbSlot& SlotAt(Engine& engine, int32_t slot) { return VerbSlotAt(engine, slot); }

// Rounds toward minus infinity, unlike plain division: x = -5 gives -1 for strips wider than 4
// pixels, x = -kStripWidth gives -1 and x = -kStripWidth - 1 gives -2, so a verb partly left of
// the screen starts on the strip that holds its left edge.
int32_t FloorStrip(int32_t x) { return x >= 0 ? x / kStripWidth : -((kStripWidth - 1 - x) / kStripWidth); }

// Searches from slot 1 because slot 0 stays empty; a slot is free when its id is 0, whatever its
// save id.
int32_t FirstFreeSlot(const Engine& engine) {
  const std::vector<VerbSlot>& verbs = engine.verbs.Verbs;
  for (size_t slot = 1; slot < verbs.size(); ++slot) {
    if (verbs[slot].id == 0) return static_cast<int32_t>(slot);
  }
  ReportError("Too many verbs");
}

// The main screen's scroll position at drawing time is kept per slot so that EraseVerb later
// clears the place where the verb was drawn, not where it would fall now.
void RecordScroll(Engine& engine, int32_t slot) {
  engine.verbs.drawn_x_start[static_cast<size_t>(slot)] = engine.screens.screens[kMainScreen].x_start;
}

// The strips of state 1 of the copied object image, on the screen that holds the verb's top.
void DrawPictureVerb(Engine& engine, int32_t slot) {
  VerbSlot& verb = SlotAt(engine, slot);
  // A verb whose top lies on no screen is not drawn and keeps its earlier drawn and hit
  // rectangles.
  const int32_t screen_index = WhichScreen(engine.screens, verb.y);
  if (screen_index < 0) return;
  // The verb's own copy of the object image made by SetVerbPicture; a slot without one draws
  // nothing.
  const std::span<const uint8_t> image = GlobBytes(engine, kTypeVerb, slot);
  if (image.empty()) return;
  const std::optional<ImageHeader> header = ReadImageHeader(BlockAt(image, 0));
  if (!header) ReportError("Verb %d, slot %d has a damaged picture", verb.id, slot);
  const std::span<const uint8_t> state_image = StateImage(BlockAt(image, 0), 1);
  if (state_image.empty()) ReportError("No image for verb %d, slot %d", verb.id, slot);
  RecordScroll(engine, slot);
  const VirtualScreen& screen = engine.screens.screens[static_cast<size_t>(screen_index)];
  // Only whole strips are drawn; an image narrower than one strip draws nothing but still gets a
  // zero-width hit rectangle below.
  const int32_t strips = header->width / kStripWidth;
  if (strips > 0) {
    StripDraw draw;
    draw.screen = screen_index;
    // On a scrollable screen the screen strip is shifted by the first visible strip, so the verb
    // stays at its place on the screen while the room scrolls.
    draw.first_strip = FloorStrip(verb.x) + (screen.scrollable ? engine.screens.first_visible_strip : 0);
    draw.count = strips;
    draw.top_row = verb.y - screen.top;
    // The height rounded down to whole strip widths, as for hit_bottom below.
    draw.rows = header->height & ~(kStripWidth - 1);
    draw.into_front = true;
    draw.image_strips = strips;
    draw.image_origin = draw.first_strip;
    draw.name = "Verb";
    draw.number = header->number;
    DrawImageStrips(engine.screens, FindImageBlocks(state_image), draw);
  }
  // The hit and drawn rectangles start at verb.x itself, not at the strip it was rounded to, and
  // their right and bottom edges are exclusive.
  verb.hit_right = verb.drawn_right = verb.x + strips * kStripWidth;
  verb.hit_bottom = verb.drawn_bottom = verb.y + (header->height / kStripWidth) * kStripWidth;
  verb.drawn_left = verb.x;
  verb.drawn_top = verb.y;
}

void DrawTextVerb(Engine& engine, int32_t slot, bool highlighted) {
  // Erasing first removes the previous text, which may have been longer or in another colour.
  EraseVerb(engine, slot);
  if (GetRawGlobAddr(engine, kTypeVerb, slot) == nullptr) return;
  VerbSlot& verb = SlotAt(engine, slot);
  TextSettings settings;
  settings.x = verb.x;
  settings.y = verb.y;
  settings.centred = verb.centred;
  settings.margin = kTextRightMargin;
  settings.charset = verb.charset;
  // The highlight colour is used only when the verb has one; a dim verb always uses its dim
  // colour, highlighted or not.
  settings.colour = highlighted && verb.highlight_colour != 0 ? verb.highlight_colour : verb.colour;
  if (verb.mode == kVerbDim) settings.colour = verb.dim_colour;
  const std::string text = TextResource(engine, kTypeVerb, slot);
  // The charset scripts selected is saved and selected again after printing; when none was
  // selected, the verb's charset stays selected.
  const int32_t scripts_charset = engine.text.current_charset;
  SelectCharset(engine, verb.charset);
  RecordScroll(engine, slot);
  const PrintedText printed = PrintText(engine, text, settings);
  if (scripts_charset != kNoCharset) SelectCharset(engine, scripts_charset);
  // The rectangles come from the extent PrintText reports, so they fit the text actually printed,
  // centred or not.
  VerbSlot& drawn = SlotAt(engine, slot);
  drawn.hit_right = drawn.drawn_right = printed.extent.right;
  drawn.hit_bottom = drawn.drawn_bottom = printed.extent.bottom;
  drawn.drawn_left = printed.extent.left;
  drawn.drawn_top = printed.extent.top;
}

// The ids of a range that verbs can have.
std::pair<int32_t, int32_t> IdRange(int32_t first, int32_t last) { return {std::max(first, 1), std::min(last, kLastVerbId)}; }

}  // namespace

VerbSlot& VerbSlotAt(Engine& engine, int32_t slot) {
  std::vector<VerbSlot>& verbs = engine.verbs.Verbs;
  // Both bounds are inclusive, so slot 0 passes here even though the other functions treat it as
  // empty.
  CheckRange("Verb slot %d out of range", slot, 0, static_cast<int32_t>(verbs.size()) - 1);
  return verbs[static_cast<size_t>(slot)];
}

void ResetVerbs(Engine& engine) {
  VerbState& state = engine.verbs;
  // Everything, including the highlighted slot and the current verb, goes back to its default
  // before the tables are sized from the verb maximum.
  state = VerbState{};
  const auto count = static_cast<size_t>(engine.store.index.maxima[kMaxVerbs]);
  state.Verbs.assign(count, VerbSlot{});
  state.drawn_x_start.assign(count, 0);
  ScriptHooks& hooks = engine.script.hooks;
  // The hooks capture the engine by reference, so they stay valid only as long as that engine.
  // This one gives the id of the first slot from 1 with an active, on, not put-aside verb of that
  // key, else 0.
  hooks.verb_with_key = [&engine](int32_t key) {
    for (size_t slot = 1; slot < engine.verbs.Verbs.size(); ++slot) {
      const VerbSlot& verb = engine.verbs.Verbs[slot];
      if (verb.id != 0 && verb.save_id == 0 && verb.mode == kVerbOn && verb.key == key) return int32_t{verb.id};
    }
    return int32_t{0};
  };
  // Turns the slot VerbAtPoint finds into the verb id the script sees; 0 stays 0.
  hooks.verb_at_point = [&engine](int32_t x, int32_t y) {
    const int32_t slot = VerbAtPoint(engine, x, y);
    return slot == 0 ? 0 : int32_t{engine.verbs.Verbs[static_cast<size_t>(slot)].id};
  };
}

int32_t FindVerb(const Engine& engine, int32_t id, int32_t save_id) {
  const std::vector<VerbSlot>& verbs = engine.verbs.Verbs;
  // Slot 0 is never returned, so 0 can mean "not found"; FindVerb(engine, 0, 0) gives the first
  // free slot.
  for (size_t slot = 1; slot < verbs.size(); ++slot) {
    if (verbs[slot].id == id && verbs[slot].save_id == save_id) return static_cast<int32_t>(slot);
  }
  return 0;
}

// Only the active verb of an id (save id 0) is reused; a put-aside verb of the same id keeps its
// slot, and the new one takes a free slot.
int32_t NewVerb(Engine& engine, int32_t id) {
  int32_t slot = FindVerb(engine, id, 0);
  if (slot == 0) slot = FirstFreeSlot(engine);
  VerbSlot& verb = SlotAt(engine, slot);
  verb.id = static_cast<uint8_t>(id);
  // These are a new verb's values, not the start-up values of VerbSlot (colour 1 here, 2 there).
  // Position, rectangles and background colour are kept.
  verb.colour = 1;
  verb.highlight_colour = 0;
  verb.dim_colour = 1;
  verb.kind = kTextVerb;
  verb.charset = static_cast<uint8_t>(engine.text.current_charset);
  verb.mode = kVerbOff;
  verb.save_id = 0;
  verb.key = 0;
  verb.centred = 0;
  verb.picture_object = 0;
  return slot;
}

// Unlike NewVerb, only the id is written; a reused free slot keeps whatever other values it had.
int32_t SelectVerb(Engine& engine, int32_t id) {
  int32_t slot = FindVerb(engine, id, 0);
  if (slot == 0) slot = FirstFreeSlot(engine);
  CheckRange("Illegal new verb slot %d", slot, 0, static_cast<int32_t>(engine.verbs.Verbs.size()) - 1);
  SlotAt(engine, slot).id = static_cast<uint8_t>(id);
  return slot;
}

// Switching to text clears the picture object, so a former picture verb is drawn as text from then
// on.
void SetVerbText(Engine& engine, int32_t slot, std::string_view text) {
  StoreTextResource(engine, kTypeVerb, slot, text);
  VerbSlot& verb = SlotAt(engine, slot);
  verb.kind = kTextVerb;
  verb.picture_object = 0;
}

void SetVerbPicture(Engine& engine, int32_t slot, int32_t object) {
  // Checks the slot range first, so a bad slot is fatal before any room is searched or loaded.
  SlotAt(engine, slot);
  const int32_t room = getRoom(engine, object);
  const size_t offset = FindObjectBlockInRoom(engine, room, kIdObjectImage, object, kPictureMessages);
  // The block's size is read first to allocate the verb's glob, and the block is fetched again
  // afterwards because the allocation may move the room glob.
  const size_t size = ObjectBlockInRoom(engine, room, offset, kIdObjectImage, object, kPictureMessages).size();
  AllocateGlob(engine, kTypeVerb, slot, static_cast<int64_t>(size));
  uint8_t* target = nullptr;
  uint8_t* unused = nullptr;
  // Both globs are stuck while the bytes are copied, so that neither moves under the raw pointer
  // target; they are unstuck right after.
  StickAndGetGlobs(engine, kTypeVerb, slot, kTypeRoom, room, target, unused);
  const std::span<const uint8_t> image = ObjectBlockInRoom(engine, room, offset, kIdObjectImage, object, kPictureMessages);
  // Copies no more than the allocated size even if the block fetched again is larger.
  std::memcpy(target, image.data(), std::min(size, image.size()));
  UnstickGlobs(engine.store, kTypeVerb, slot, kTypeRoom, room);
  VerbSlot& verb = SlotAt(engine, slot);
  verb.kind = kPictureVerb;
  verb.picture_object = object;
}

void DisplayVerb(Engine& engine, int32_t slot, bool highlighted) {
  if (slot == 0) return;
  const VerbSlot& verb = SlotAt(engine, slot);
  // A put-aside, switched-off or free verb is erased instead of drawn; a dim verb is still drawn,
  // in its dim colour.
  if (verb.save_id != 0 || verb.mode == kVerbOff || verb.id == 0) {
    EraseVerb(engine, slot);
  } else if (verb.kind == kPictureVerb) {
    // Picture verbs are drawn over the old picture without erasing it first; DrawTextVerb erases
    // for itself.
    DrawPictureVerb(engine, slot);
  } else {
    DrawTextVerb(engine, slot, highlighted);
  }
}

void EraseVerb(Engine& engine, int32_t slot) {
  VerbSlot& verb = SlotAt(engine, slot);
  // drawn_left of -1 means nothing of this verb is on the screen, so erasing twice does nothing.
  if (verb.drawn_left == -1) return;
  engine.text.erase_colour = verb.background_colour;
  // The stored rectangle has exclusive right and bottom edges, hence the -1 for the last pixel
  // covered; the x start recorded at drawing time places the erased area.
  EraseTextArea(engine, verb.drawn_left, verb.drawn_top, verb.drawn_right - 1, verb.drawn_bottom - 1,
                engine.verbs.drawn_x_start[static_cast<size_t>(slot)]);
  SlotAt(engine, slot).drawn_left = -1;
}

void RedrawAllVerbs(Engine& engine) {
  // Slot 0 is included but DisplayVerb ignores it; the highlight is cleared afterwards because
  // every verb was redrawn unhighlighted.
  for (size_t slot = 0; slot < engine.verbs.Verbs.size(); ++slot) DisplayVerb(engine, static_cast<int32_t>(slot), false);
  HoverVerb(engine, 0);
}

int32_t VerbAtPoint(const Engine& engine, int32_t x, int32_t y) {
  const std::vector<VerbSlot>& verbs = engine.verbs.Verbs;
  // Searches from the last slot down, so where verbs overlap the highest slot wins.
  for (auto slot = static_cast<int32_t>(verbs.size()) - 1; slot > 0; --slot) {
    const VerbSlot& verb = verbs[static_cast<size_t>(slot)];
    if (verb.mode != kVerbOn || verb.id == 0 || verb.save_id != 0) continue;
    // Hit areas are exclusive at the right and bottom: a point at y == hit_bottom misses.
    if (y < verb.y || y >= verb.hit_bottom || x >= verb.hit_right) continue;
    // A centred verb's x is its centre, so its left edge mirrors hit_right about x: x = 100,
    // hit_right = 140 gives left 60. The 64-bit sum keeps 2 * x from overflowing.
    const int64_t left = verb.centred != 0 ? 2 * int64_t{verb.x} - verb.hit_right : verb.x;
    if (x >= left) return slot;
  }
  return 0;
}

void HoverVerb(Engine& engine, int32_t slot) {
  VerbState& state = engine.verbs;
  // Hovering over the already highlighted slot redraws nothing, which keeps the per-frame call
  // cheap.
  if (slot == state.highlighted) return;
  // Only a text verb has a highlight to take away; its plain redraw happens before the new slot is
  // looked at.
  if (SlotAt(engine, state.highlighted).kind == kTextVerb) {
    DisplayVerb(engine, state.highlighted, false);
    state.highlighted = slot;
  }
  const VerbSlot& verb = SlotAt(engine, slot);
  // Picture verbs and verbs without a highlight colour are never drawn highlighted. Slot 0 is an
  // empty text slot with highlight colour 0, so HoverVerb(engine, 0) only takes the old highlight
  // away.
  if (verb.kind == kPictureVerb || verb.highlight_colour == 0) return;
  DisplayVerb(engine, slot, true);
  state.highlighted = slot;
}

void HighlightVerbUnderMouse(Engine& engine) {
  // The cursor counts as shown only while the cursor-state script variable is above 0; otherwise
  // nothing is highlighted.
  const bool shown = engine.script.TarskVariables[kCursorState] > 0;
  HoverVerb(engine, shown ? VerbAtPoint(engine, engine.input.mouse_x, engine.input.mouse_y) : 0);
}

void KillVerb(Engine& engine, int32_t slot) {
  // Slot 0 is ignored, so callers may pass FindVerb's "not found" straight in.
  if (slot == 0) return;
  VerbSlot& verb = SlotAt(engine, slot);
  verb.id = 0;
  verb.mode = kVerbOff;
  FreeGlob(engine, kTypeVerb, slot);
  // A put-aside verb was already erased when it was put aside, so only an active one is erased
  // here (DisplayVerb erases it because its id is now 0) and the highlight is dropped.
  if (verb.save_id == 0) {
    DisplayVerb(engine, slot, false);
    HoverVerb(engine, 0);
  }
  // The save id is cleared last, after the check above, so the slot ends fully free.
  SlotAt(engine, slot).save_id = 0;
}

void PutVerbsAside(Engine& engine, int32_t save_id, int32_t first, int32_t last) {
  const auto [low, high] = IdRange(first, last);
  for (int32_t id = low; id <= high; ++id) {
    // Only each id's active verb is put aside. The save id is stored as one byte, so 257 is stored
    // as 1, and a save id of 0 leaves the verb active and only redraws it.
    const int32_t slot = FindVerb(engine, id, 0);
    if (slot == 0) continue;
    SlotAt(engine, slot).save_id = static_cast<uint8_t>(save_id);
    // With its save id set, DisplayVerb erases the verb from the screen.
    DisplayVerb(engine, slot, false);
    HoverVerb(engine, 0);
  }
}

void BringVerbsBack(Engine& engine, int32_t save_id, int32_t first, int32_t last) {
  if (save_id == 0) return;
  const auto [low, high] = IdRange(first, last);
  for (int32_t id = low; id <= high; ++id) {
    // Only the first slot of each id put aside under this save id is brought back.
    const int32_t slot = FindVerb(engine, id, save_id);
    if (slot == 0) continue;
    // The active verb of the same id is killed first, so that after the save id is cleared only
    // one active verb holds the id; when there is none, KillVerb gets slot 0 and does nothing.
    KillVerb(engine, FindVerb(engine, id, 0));
    SlotAt(engine, slot).save_id = 0;
    DisplayVerb(engine, slot, false);
    HoverVerb(engine, 0);
  }
}

void DiscardPutAsideVerbs(Engine& engine, int32_t save_id, int32_t first, int32_t last) {
  if (save_id == 0) return;
  const auto [low, high] = IdRange(first, last);
  for (int32_t id = low; id <= high; ++id) {
    // FindVerb is repeated because several slots may hold the same id under the same save id; each
    // KillVerb clears the save id, so the loop always ends.
    for (int32_t slot = FindVerb(engine, id, save_id); slot != 0; slot = FindVerb(engine, id, save_id)) KillVerb(engine, slot);
  }
}

}  // namespace zorbo
