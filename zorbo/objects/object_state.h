// The plain state of the objects: the room object table, the inventory, the flobjects carried
// across a room change, new names, hit polygons, the draw queue and the last object direction
// looked up. The four master object lists are read with the index and live in the store's index
// state (MasterObjectStateList and its siblings).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace zorbo {

// Owner 15: the object lies in a room; any other owner is the actor holding it (0: nobody).
inline constexpr int32_t kOwnerInRoom = 15;
inline constexpr int32_t kMaxObjectState = 15;
inline constexpr int32_t kMaxOwner = 15;
inline constexpr int32_t kClassCount = 32;
inline constexpr int32_t kUntouchableClass = 32;  // never found under a point

// Global variables the objects read.
enum ObjectVariable : int32_t {
  kHighestActorNumber = 10,  // numbers up to this value are actors
  kPolygonsOnly = 76,        // an object with hit polygons is hit only through them
};

// One entry of the room object table: fourteen 32-bit fields, copied whole when a flobject is
// carried across rooms, and saved whole.
struct RoomObject {
  int32_t image_offset = 0;   // of the OBIM block in the room glob; 0 none (and for flobjects)
  int32_t code_offset = 0;    // of the OBCD block in the room glob; 0 for flobjects
  int32_t number = 0;         // object number; 0 marks a deleted entry
  int32_t x = 0;              // left edge, top edge, width and height in 8-pixel units
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t direction = 0;      // the code header's direction byte (low two bits: walk direction)
  int32_t parent = 0;
  int32_t parent_state = 0;
  int32_t state = 0;          // copied from the master state list once a frame
  int32_t flobject_slot = 0;  // flobject resource holding the blocks; 0 for a room's own object
  int32_t flobject_room = 0;
  int32_t flags = 0;          // kObjectOrZPlanes, kObjectKeep
};
static_assert(sizeof(RoomObject) == 56, "a room object entry is fourteen 32-bit fields");

inline constexpr int32_t kObjectOrZPlanes = 1;  // the image's z-plane data is ORed into the planes
inline constexpr int32_t kObjectKeep = 2;       // the flobject is carried into the next room

// Hit polygons: four corners and the first again, their bounding box, the object, the count and
// the flag (1: removed when the room is left).
inline constexpr int32_t kPolygonSlots = 200;
inline constexpr int32_t kPolygonVertices = 5;

struct HitPolygon {
  std::array<int32_t, 2 * kPolygonVertices> vertices{};  // x0, y0, x1, y1, ...
  int32_t min_x = 0;
  int32_t min_y = 0;
  int32_t max_x = 0;
  int32_t max_y = 0;
  int32_t number = 0;  // the object it belongs to; 0 marks a free slot
  int32_t count = 0;
  int32_t flag = 0;
};
static_assert(sizeof(HitPolygon) == 68, "a hit polygon is seventeen 32-bit fields");

inline constexpr int32_t kNewNameSlots = 10;        // entry 0 stays empty
inline constexpr int32_t kSavedFlobjectLimit = 100;

// The draw queue: requests to draw something over the room once its background is drawn. Each
// item says what kind of picture it draws, so that other kinds of pictures can share the queue
// with their own limits.
enum class DrawItemKind : uint8_t {
  Object = 1,  // number: a room object table entry
  Wiz = 2,     // number, x, y, flags: a wiz image (zorbo/display/wiz_images.h)
};

struct DrawItem {
  DrawItemKind kind = DrawItemKind::Object;
  int32_t number = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t flags = 0;
};

inline constexpr int32_t kDrawQueueObjectLimit = 80;

// What the objects ask of the actors. Numbers up to variable 10 are actors: their position,
// facing, room and scale come from the actor subsystem through this answer, which it sets at
// engine reset.
struct ActorFacts {
  int32_t x = 0;
  int32_t y = 0;
  int32_t facing = 0;
  int32_t room = 0;
  int32_t scale = 255;
};

struct ActorQueries {
  std::function<ActorFacts(int32_t actor)> facts;
};

struct ObjectState {
  std::vector<RoomObject> Objects;             // the room object table; entries 1..n in use
  std::vector<int32_t> InventoryObjectNumber;  // one per inventory slot; 0 free
  std::array<int32_t, kNewNameSlots> NewNameObjectsNum{};
  std::array<HitPolygon, kPolygonSlots> polygons{};
  std::vector<RoomObject> saved_flobjects;     // carried into the next room
  std::vector<DrawItem> draw_queue;
  bool drawing_off = false;                    // the object drawing switch
  int32_t last_direction = 0;                  // of the last object position looked up
  ActorQueries actors;
};

}  // namespace zorbo
