// Entering rooms and room set-up.
//
// Enter room runs in a fixed order: the screen effect of leaving, the old room's exit code, the
// old room's scripts stopped, its flobjects carried or dropped and its actors hidden, the new room
// loaded and set up with its object table, the camera put at the room's left end, the new room's
// actors shown, then the new room's entry code. Steps that belong to talk and sound join this
// order when those parts exist. Every glob address is fetched again after anything that can
// allocate, because the heap moves globs that are not stuck.
#include "zorbo/display/room_loader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "common/byte_reader.h"
#include "common/data_format.h"
#include "zorbo/actors/actors.h"
#include "zorbo/actors/costume_program.h"
#include "zorbo/display/camera_state.h"
#include "zorbo/display/palette.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/engine.h"
#include "zorbo/objects/hit_polygons.h"
#include "zorbo/objects/object_images.h"
#include "zorbo/objects/object_tables.h"
#include "zorbo/objects/room_objects.h"
#include "zorbo/script/messages.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/shell/errors.h"
#include "zorbo/store/blocks.h"
#include "zorbo/store/loader.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace {

using common::kBlockHeaderSize;
using common::MakeBlockId;

constexpr common::BlockId kIdHeader = MakeBlockId("RMHD");
constexpr common::BlockId kIdExitCode = MakeBlockId("EXCD");
constexpr common::BlockId kIdEntryCode = MakeBlockId("ENCD");
constexpr common::BlockId kIdBoxes = MakeBlockId("BOXD");
constexpr common::BlockId kIdBoxMatrix = MakeBlockId("BOXM");
constexpr common::BlockId kIdScales = MakeBlockId("SCAL");
constexpr common::BlockId kIdLocalScript = MakeBlockId("LSCR");
constexpr common::BlockId kIdPalettes = MakeBlockId("PALS");
constexpr common::BlockId kIdTransparent = MakeBlockId("TRNS");
constexpr common::BlockId kIdImageHeader = MakeBlockId("RMIH");
constexpr common::BlockId kIdImage = MakeBlockId("IM00");

constexpr int32_t kBoxesGlob = 2;       // BOXD goes into boxes glob 2, BOXM into boxes glob 1
constexpr int32_t kBoxMatrixGlob = 1;
constexpr int32_t kScaleTables = 4;     // scale table globs 1 to 4
constexpr uint8_t kDefaultTransparent = 255;
constexpr int32_t kLastLocalScript = 255;
// The strip usage table and the screen buffers' margin have room for 320 strips.
constexpr int32_t kMaxRoomWidth = kRoomStripLimit * kStripWidth;

// A block found by findBlock lies wholly inside its parent, so its payload can be taken as its
// length says.
common::ByteReader PayloadReader(const uint8_t* block) {
  return common::ByteReader(block + kBlockHeaderSize, common::ReadBlockLength(block) - kBlockHeaderSize);
}

uint32_t OffsetIn(const uint8_t* glob, const uint8_t* block) {
  return block == nullptr ? 0 : static_cast<uint32_t>(block - glob);
}

uint8_t* RoomGlob(Engine& engine) { return GetGlobAddr(engine, kTypeRoom, engine.room.number); }

[[noreturn]] void DamagedBlock(int32_t room, const char* id) { ReportError("Room %d block %s is damaged", room, id); }

// A script calling enter-room from a room-local script or from object code is stopped before the
// exit code runs: its code lies in the room that is being left.
void StopCallingRoomScript(Engine& engine) {
  const uint8_t current = engine.script.regs.current_slot;
  if (current >= kSlotCount) return;
  const ScriptSlot& slot = engine.script.slots[current];
  const bool object_code = slot.kind == kKindRoom || slot.kind == kKindFlobject;
  if (!object_code && slot.kind != kKindRoomLocal) return;
  if (slot.cutscene_count != 0) {
    ReportError(object_code ? "Object %d stopped with active cutscene/override in exit"
                            : "Script %d stopped with active cutscene/override in exit",
                slot.number);
  }
  if (object_code) {
    StopObjectCode(engine, slot.number);
  } else {
    StopScript(engine, slot.number);
  }
}

void StartVariableScript(Engine& engine, int32_t variable) {
  StartScript(engine, engine.script.TarskVariables[static_cast<size_t>(variable)], false, false, {});
}

void FreeRoomBoxesAndScales(Engine& engine) {
  FreeGlob(engine, kTypeBoxes, kBoxMatrixGlob);
  FreeGlob(engine, kTypeBoxes, kBoxesGlob);
  for (int32_t table = 1; table <= kScaleTables; ++table) FreeGlob(engine, kTypeScaleTable, table);
}

void ReadRoomHeader(Engine& engine, int32_t number, uint8_t* room, RoomLayout& layout) {
  const uint8_t* header = findBlock(engine, kIdHeader, room);
  if (header == nullptr) ReportError("Can't find ID_RMHD");
  common::ByteReader reader = PayloadReader(header);
  const int32_t width = reader.U16LE();
  const int32_t height = reader.U16LE();
  const int32_t objects = reader.U16LE();
  if (reader.failed()) DamagedBlock(number, "RMHD");
  CheckRange("Room width %d out of range", width, 0, kMaxRoomWidth);
  layout.width_strips = width / kStripWidth;
  layout.height = height;
  layout.object_count = objects;
}

// Entry n - 200 of the local script table holds the offset of local script n's LSCR block.
void FillLocalScriptTable(Engine& engine, int32_t number, uint8_t* room, RoomLayout& layout) {
  layout.local_scripts.fill(0);
  for (const uint8_t* block = findBlock(engine, kIdLocalScript, room); block != nullptr;
       block = findBlock(engine, kIdLocalScript, nullptr)) {
    common::ByteReader reader = PayloadReader(block);
    const int32_t script = reader.U8();
    if (reader.failed()) DamagedBlock(number, "LSCR");
    CheckRange("Local script %d out of range", script, kFirstLocalScript, kLastLocalScript);
    layout.local_scripts[static_cast<size_t>(script - kFirstLocalScript)] = static_cast<int32_t>(OffsetIn(room, block));
  }
}

// Scale tables 1 to 4 from the room's SCAL records (scale 1, y 1, scale 2, y 2); a record of
// four zeros leaves its table absent. Making a table can move the room glob, so the block is
// looked up again for every record.
void MakeRoomScaleTables(Engine& engine) {
  for (int32_t table = 1; table <= kScaleTables; ++table) {
    const uint8_t* block = findBlock(engine, kIdScales, RoomGlob(engine));
    if (block == nullptr) return;
    common::ByteReader reader = PayloadReader(block);
    reader.Skip(static_cast<size_t>(table - 1) * 8);
    const int32_t scale1 = reader.U16LE();
    const int32_t y1 = reader.U16LE();
    const int32_t scale2 = reader.U16LE();
    const int32_t y2 = reader.U16LE();
    if (reader.failed()) DamagedBlock(engine.room.number, "SCAL");
    if (scale1 != 0 || y1 != 0 || scale2 != 0 || y2 != 0) MakeScaleTable(engine, table, y1, scale1, y2, scale2);
  }
}

uint8_t TransparentColour(Engine& engine, int32_t number, uint8_t* room) {
  const uint8_t* block = findBlock(engine, kIdTransparent, room);
  if (block == nullptr) return kDefaultTransparent;
  common::ByteReader reader = PayloadReader(block);
  const uint8_t colour = reader.U8();
  if (reader.failed()) DamagedBlock(number, "TRNS");
  return colour;
}

int32_t ZPlaneCount(Engine& engine, int32_t number, uint8_t* image) {
  const uint8_t* header = findBlock(engine, kIdImageHeader, image);
  if (header == nullptr) ReportError("Unable to find ID_RMIH block in room");
  common::ByteReader reader = PayloadReader(header);
  const int32_t count = reader.U16LE();
  if (reader.failed()) DamagedBlock(number, "RMIH");
  return count;
}

// The old room's share of entering a room: the talk stopped, the screen effect, the calling script
// stopped, the exit code, and every script whose code lies in the old room stopped. Text printed in
// the old room goes with it.
void LeaveCurrentRoom(Engine& engine, int32_t room) {
  StopMessage(engine);
  engine.screens.room_text_shown = false;
  engine.screens.room_text_box = {};
  ScreenEffect(engine, engine.palette.fade_out_type);
  StopCallingRoomScript(engine);
  engine.script.TarskVariables[kRoomBeingEntered] = room;
  RunExitCode(engine);
  StopRoomCode(engine);
  LeaveRoomObjects(engine);
  DeleteRoomPolygons(engine.objects);
  HideAllActors(engine);
  DropQueuedObjects(engine.objects);
  engine.screens.full_redraw = true;
}

// Puts the actor at the object, which must lie in the room, and clears its walk state; turning it
// makes it face the way the object's direction points back to (left and right, front and back
// exchanged) without starting an animation.
void PlaceActorAtObject(Engine& engine, int32_t actor, int32_t object, int32_t room, bool turn) {
  const std::optional<ObjectPosition> position = IsObjectInRoom(engine, object) ? PositionOf(engine, object) : std::nullopt;
  if (!position) ReportError("Object %d not in room %d", object, room);
  PutActor(engine, actor, position->x, position->y, room);
  if (turn) StartAnimation(engine, actor, kAnimationChangeDirection, (position->direction & 3) ^ 1);
  ActorAt(engine, actor).walk_state = 0;
}

// A new room is seen from its left end, within camera limits that cover the whole room.
void PutCameraAtRoomStart(Engine& engine) {
  CameraState& camera = engine.camera;
  camera.x = kHalfViewWidth;
  camera.target_x = kHalfViewWidth;
  camera.mode = CameraMode::Fixed;
  std::vector<int32_t>& vars = engine.script.TarskVariables;
  const int32_t width = engine.room.width_strips * kStripWidth;
  vars[kRoomWidth] = width;
  vars[kRoomHeight] = engine.room.height;
  vars[kCameraMaxX] = width - kHalfViewWidth;
  vars[kCameraMinX] = kHalfViewWidth;
  engine.screens.strip_usage.fill(0);
}

}  // namespace

void EnterRoom(Engine& engine, int32_t room, int32_t actor, int32_t object) {
  LeaveCurrentRoom(engine, room);

  std::vector<int32_t>& vars = engine.script.TarskVariables;
  vars[kCurrentRoom] = room;
  AgeAllGlobs(engine.store);
  engine.room.number = room;
  vars[kLoadedRoom] = room;
  if (room == 0) {
    engine.room.exit_code_offset = 0;
    engine.room.entry_code_offset = 0;
    engine.room.object_count = 0;
    AppendCarriedFlobjects(engine);
    return;
  }
  LoadGlob(engine, kTypeRoomImage, room);
  LoadGlob(engine, kTypeRoom, room);
  RoomSetup(engine);
  FillRoomObjects(engine);
  AppendCarriedFlobjects(engine);
  PutCameraAtRoomStart(engine);
  if (actor != 0) PlaceActorAtObject(engine, actor, object, room, true);
  ShowRoomActors(engine);

  engine.room.player_placed = false;
  RunEntryCode(engine);
  // Unless the entry code placed the player, the actor stands at the object.
  if (actor != 0 && !engine.room.player_placed) PlaceActorAtObject(engine, actor, object, room, false);
  engine.room.room_entered = true;
}

bool CopyRoomBlockToBoxes(Engine& engine, common::BlockId id, int32_t ordinal, int32_t boxes_number) {
  // Allocating can move the room glob, so the block is looked up again once both globs are stuck.
  const auto find = [&engine, id, ordinal](uint8_t* room) {
    const uint8_t* block = findBlock(engine, id, room);
    for (int32_t n = 1; n < ordinal && block != nullptr; ++n) block = findBlock(engine, id, nullptr);
    return block;
  };
  const uint8_t* block = ordinal >= 1 ? find(RoomGlob(engine)) : nullptr;
  if (block == nullptr) return false;
  const uint32_t length = common::ReadBlockLength(block);
  AllocateGlob(engine, kTypeBoxes, boxes_number, length);
  uint8_t* boxes = nullptr;
  uint8_t* room = nullptr;
  StickAndGetGlobs(engine, kTypeBoxes, boxes_number, kTypeRoom, engine.room.number, boxes, room);
  block = find(room);
  if (boxes == nullptr || block == nullptr || common::ReadBlockLength(block) != length) {
    ReportError("Room %d walk boxes moved while being copied", engine.room.number);
  }
  std::memcpy(boxes, block, length);
  UnstickGlobs(engine.store, kTypeBoxes, boxes_number, kTypeRoom, engine.room.number);
  return true;
}

void RunExitCode(Engine& engine) {
  StartVariableScript(engine, kExitScriptBefore);
  if (engine.room.exit_code_offset != 0) {
    StartRoomCode(engine, kExitCodeNumber, static_cast<int32_t>(engine.room.exit_code_offset));
  }
  StartVariableScript(engine, kExitScriptAfter);
}

void RunEntryCode(Engine& engine) {
  StartVariableScript(engine, kEntryScriptBefore);
  if (engine.room.entry_code_offset != 0) {
    StartRoomCode(engine, kEntryCodeNumber, static_cast<int32_t>(engine.room.entry_code_offset));
  }
  StartVariableScript(engine, kEntryScriptAfter);
}

RoomLayout ReadRoomLayout(Engine& engine, int32_t number) {
  RoomLayout layout;
  uint8_t* image = GetGlobAddr(engine, kTypeRoomImage, number);
  if (image == nullptr) ReportError("Unable to find room image in room?");
  const uint8_t* image_block = findBlock(engine, kIdImage, image);
  if (image_block == nullptr) ReportError("Unable to find ID_IM00 block in room");
  layout.image_offset = OffsetIn(image, image_block);
  layout.zplane_count = ZPlaneCount(engine, number, image);
  // Fetching the room can move or purge the room image: nothing of it is used after this.
  uint8_t* room = GetGlobAddr(engine, kTypeRoom, number);
  ReadRoomHeader(engine, number, room, layout);
  layout.exit_code_offset = OffsetIn(room, findBlock(engine, kIdExitCode, room));
  layout.entry_code_offset = OffsetIn(room, findBlock(engine, kIdEntryCode, room));
  FillLocalScriptTable(engine, number, room, layout);
  const uint8_t* palettes = findBlock(engine, kIdPalettes, room);
  if (palettes == nullptr) ReportError("Can't find palette in room %d", number);
  layout.palettes_offset = OffsetIn(room, palettes);
  layout.transparent_colour = TransparentColour(engine, number, room);
  return layout;
}

void RoomSetup(Engine& engine) {
  RoomState& state = engine.room;
  state.exit_code_offset = 0;
  state.entry_code_offset = 0;
  FreeRoomBoxesAndScales(engine);
  const RoomLayout layout = ReadRoomLayout(engine, state.number);
  state.image_offset = layout.image_offset;
  state.width_strips = layout.width_strips;
  state.height = layout.height;
  state.object_count = layout.object_count;
  state.exit_code_offset = layout.exit_code_offset;
  state.entry_code_offset = layout.entry_code_offset;
  state.palettes_offset = layout.palettes_offset;
  engine.script.local_script_offsets = layout.local_scripts;

  CopyRoomBlockToBoxes(engine, kIdBoxes, 1, kBoxesGlob);
  CopyRoomBlockToBoxes(engine, kIdBoxMatrix, 1, kBoxMatrixGlob);
  MakeRoomScaleTables(engine);

  LoadCurrentRoomPalette(engine, 0);
  engine.screens.transparent_colour = layout.transparent_colour;
  MakeZPlaneBuffer(engine.screens, layout.zplane_count, state.height);
}

RoomImageView CurrentRoomImage(Engine& engine) {
  const int32_t number = engine.room.number;
  // Room images are never in use, so the heap may have purged the current one since the room was
  // entered: it is read again rather than leaving the view without a background.
  if (GetGlobAddr(engine, kTypeRoomImage, number) == nullptr) LoadGlob(engine, kTypeRoomImage, number);
  uint8_t* image = GetGlobAddr(engine, kTypeRoomImage, number);
  if (image == nullptr) ReportError("Unable to find room image in room?");
  const int64_t heap_size = GetGlobHeapSize(engine, kTypeRoomImage, number);
  size_t size = 0;
  if (heap_size >= static_cast<int64_t>(kBlockHeaderSize)) {
    size = std::min<size_t>(common::ReadBlockLength(image), static_cast<size_t>(heap_size));
  }
  return RoomImageView{{image, size}, engine.room.width_strips, number};
}

void ResetRoom(Engine& engine) {
  engine.room = RoomState{};
  StoreHooks& hooks = engine.store.hooks;
  hooks.current_room = [&engine] { return engine.room.number; };
  // Sounds answer for themselves.
  hooks.in_use = [&engine](int32_t type, int32_t number) {
    switch (type) {
      case kTypeRoom: return number != 0 && number == engine.room.number;
      case kTypeScript: return IsScriptInSlots(engine, number);
      case kTypeCostume: return IsCostumeInUse(engine, number);
      default: return false;
    }
  };
}

}  // namespace zorbo
