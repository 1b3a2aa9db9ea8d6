// The objects' and verbs' share of a saved game.
//
// A room object entry is its fourteen 32-bit fields in table order, a hit polygon its seventeen,
// a new-name entry the object's number as 32 bits, and a verb slot its 48 bytes in the order of
// VerbSlot. Values a running game could not have made are refused: object numbers outside the
// master lists, states past 15, flobject slots and rooms outside their tables, flags beyond the
// two defined, verb modes and kinds that do not exist, a room object count larger than the table.
// Places, sizes on screen and colours are taken as they are: scripts may set them freely, and
// every use of them is clipped.
#include "zorbo/objects/objects_saved.h"

#include <array>

#include "zorbo/engine.h"
#include "zorbo/objects/inventory.h"

namespace zorbo {

namespace {

constexpr int32_t kLargestBoxUnits = 0xFFFF / 8;  // the code header's 16-bit pixels in 8-pixel units
constexpr int32_t kLargestParentState = 255 * 16;
constexpr int32_t kObjectFlags = kObjectOrZPlanes | kObjectKeep;

std::array<int32_t*, 14> FieldsOf(RoomObject& entry) {
  return {&entry.image_offset, &entry.code_offset, &entry.number,        &entry.x,
          &entry.y,            &entry.width,       &entry.height,        &entry.direction,
          &entry.parent,       &entry.parent_state, &entry.state,        &entry.flobject_slot,
          &entry.flobject_room, &entry.flags};
}

std::array<int32_t*, 17> FieldsOf(HitPolygon& polygon) {
  std::array<int32_t*, 17> fields{};
  for (size_t i = 0; i < polygon.vertices.size(); ++i) fields[i] = &polygon.vertices[i];
  const std::array<int32_t*, 7> rest = {&polygon.min_x, &polygon.min_y, &polygon.max_x, &polygon.max_y,
                                        &polygon.number, &polygon.count, &polygon.flag};
  for (size_t i = 0; i < rest.size(); ++i) fields[polygon.vertices.size() + i] = rest[i];
  return fields;
}

bool Within(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

int32_t LastObject(const Engine& engine) {
  return static_cast<int32_t>(engine.store.index.MasterObjectStateList.size()) - 1;
}

int32_t LastOf(const Engine& engine, int32_t type) { return engine.store.types[static_cast<size_t>(type)].count - 1; }

bool EntryFits(const Engine& engine, const RoomObject& entry) {
  return entry.image_offset >= 0 && entry.code_offset >= 0 && Within(entry.number, 0, LastObject(engine)) &&
         Within(entry.width, 0, kLargestBoxUnits) && Within(entry.height, 0, kLargestBoxUnits) &&
         Within(entry.direction, 0, 255) && Within(entry.parent, 0, 255) &&
         Within(entry.parent_state, 0, kLargestParentState) && Within(entry.state, 0, kMaxObjectState) &&
         Within(entry.flobject_slot, 0, LastOf(engine, kTypeFlobject)) &&
         Within(entry.flobject_room, 0, LastOf(engine, kTypeRoom)) && (entry.flags & ~kObjectFlags) == 0;
}

bool ReadRoomObjects(RestoredState& state, common::ByteReader& in) {
  for (RoomObject& entry : state.objects.Objects) {
    for (int32_t* field : FieldsOf(entry)) *field = in.S32LE();
    if (!EntryFits(state.engine, entry)) return false;
  }
  // The room's object count, read with the room state before this area, must fit the table.
  return Within(state.room.object_count, 0, static_cast<int32_t>(state.objects.Objects.size()) - 1);
}

bool ReadPolygons(RestoredState& state, common::ByteReader& in) {
  for (HitPolygon& polygon : state.objects.polygons) {
    for (int32_t* field : FieldsOf(polygon)) *field = in.S32LE();
    if (polygon.number < 0 || !Within(polygon.count, 0, kPolygonVertices)) return false;
  }
  return true;
}

bool ReadNewNames(RestoredState& state, common::ByteReader& in) {
  for (int32_t& object : state.objects.NewNameObjectsNum) {
    object = in.S32LE();
    if (!Within(object, 0, LastObject(state.engine))) return false;
  }
  return state.objects.NewNameObjectsNum[0] == 0;
}

void WriteVerb(const VerbSlot& verb, common::ByteWriter& out) {
  for (const int32_t word : {verb.x, verb.y, verb.hit_right, verb.hit_bottom, verb.drawn_left, verb.drawn_top,
                             verb.drawn_right, verb.drawn_bottom}) {
    PutI32(out, word);
  }
  for (const uint8_t byte : {verb.id, verb.colour, verb.highlight_colour, verb.dim_colour, verb.background_colour,
                             verb.kind, verb.charset, verb.mode, verb.save_id, verb.key, verb.centred, verb.reserved}) {
    out.U8(byte);
  }
  PutI32(out, verb.picture_object);
}

bool ReadVerb(const Engine& engine, VerbSlot& verb, common::ByteReader& in) {
  for (int32_t* word : {&verb.x, &verb.y, &verb.hit_right, &verb.hit_bottom, &verb.drawn_left, &verb.drawn_top,
                        &verb.drawn_right, &verb.drawn_bottom}) {
    *word = GetI32(in);
  }
  for (uint8_t* byte : {&verb.id, &verb.colour, &verb.highlight_colour, &verb.dim_colour, &verb.background_colour,
                        &verb.kind, &verb.charset, &verb.mode, &verb.save_id, &verb.key, &verb.centred,
                        &verb.reserved}) {
    *byte = in.U8();
  }
  verb.picture_object = GetI32(in);
  return verb.kind <= kPictureVerb && verb.mode <= kVerbDim && verb.centred <= 1 &&
         Within(verb.picture_object, 0, LastObject(engine));
}

bool ReadVerbs(RestoredState& state, common::ByteReader& in) {
  for (VerbSlot& verb : state.verbs.Verbs) {
    if (!ReadVerb(state.engine, verb, in)) return false;
  }
  return true;
}

}  // namespace

void WriteObjectArea(const Engine& engine, ImageArea area, common::ByteWriter& out) {
  switch (area) {
    case ImageArea::RoomObjects:
      for (RoomObject entry : engine.objects.Objects) {
        for (const int32_t* field : FieldsOf(entry)) PutI32(out, *field);
      }
      return;
    case ImageArea::HitPolygons:
      for (HitPolygon polygon : engine.objects.polygons) {
        for (const int32_t* field : FieldsOf(polygon)) PutI32(out, *field);
      }
      return;
    case ImageArea::NewNames:
      for (const int32_t object : engine.objects.NewNameObjectsNum) PutI32(out, object);
      return;
    case ImageArea::Verbs:
      for (const VerbSlot& verb : engine.verbs.Verbs) WriteVerb(verb, out);
      return;
    case ImageArea::LastObjectDirection: out.U8(static_cast<uint8_t>(engine.objects.last_direction)); return;
    default: return;
  }
}

bool ReadObjectArea(RestoredState& state, ImageArea area, common::ByteReader& in) {
  switch (area) {
    case ImageArea::RoomObjects: return ReadRoomObjects(state, in);
    case ImageArea::HitPolygons: return ReadPolygons(state, in);
    case ImageArea::NewNames: return ReadNewNames(state, in);
    case ImageArea::Verbs: return ReadVerbs(state, in);
    case ImageArea::LastObjectDirection: state.objects.last_direction = in.U8(); return true;
    default: return true;
  }
}

bool InventoryNumberFits(const Engine& engine, int32_t object) { return Within(object, 1, LastObject(engine)); }

void SwapInObjects(Engine& engine, RestoredState& state) {
  ObjectState& objects = engine.objects;
  objects.Objects = std::move(state.objects.Objects);
  objects.polygons = state.objects.polygons;
  objects.NewNameObjectsNum = state.objects.NewNameObjectsNum;
  objects.last_direction = state.objects.last_direction;
  std::fill(objects.InventoryObjectNumber.begin(), objects.InventoryObjectNumber.end(), 0);
  objects.saved_flobjects.clear();
  objects.draw_queue.clear();
  VerbState& verbs = engine.verbs;
  verbs.Verbs = std::move(state.verbs.Verbs);
  std::fill(verbs.drawn_x_start.begin(), verbs.drawn_x_start.end(), 0);
  verbs.highlighted = 0;
}

void ReloadFlobjects(Engine& engine) {
  for (int32_t index = 1; index <= engine.room.object_count; ++index) {
    const RoomObject kept = engine.objects.Objects[static_cast<size_t>(index)];
    if (kept.flobject_slot == 0 || kept.number == 0) continue;
    LoadFlobject(engine, kept.number, index);
    RoomObject& entry = engine.objects.Objects[static_cast<size_t>(index)];
    entry.x = kept.x;
    entry.y = kept.y;
    entry.flags = kept.flags;
  }
}

}  // namespace zorbo
