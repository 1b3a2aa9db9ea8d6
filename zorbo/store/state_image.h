// The state image of a saved game: the engine's tables as one run of areas in a fixed order, each
// written as its raw little-endian bytes in a fixed size (or the size of an index-sized table).
//
// Each subsystem writes and reads its own areas with one pair of functions beside its state
// struct: Write<Subsystem>Area(const Engine&, area, writer) appends exactly the area's bytes, and
// Read<Subsystem>Area(RestoredState&, area, reader) takes them into the scratch copy of its state,
// checking every value the subsystem's own operations could not live with; false refuses the file.
// An area whose subsystem does not keep it (yet) is written as zeros and skipped when read.
//
// To give an area to a subsystem: set the owner in its row of kImageAreas, and handle the area in
// that subsystem's pair. A subsystem new to saved games also adds its state to RestoredState,
// its owner to AreaOwner, and its pair to the dispatch and the commit in saved_games.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "zorbo/actors/actor_state.h"
#include "zorbo/display/camera_state.h"
#include "zorbo/display/display_state.h"
#include "zorbo/display/room_state.h"
#include "zorbo/display/screen_state.h"
#include "zorbo/objects/object_state.h"
#include "zorbo/objects/verb_state.h"
#include "zorbo/script/message_state.h"
#include "zorbo/script/script_state.h"
#include "zorbo/text/text_state.h"

namespace zorbo {

struct Engine;

enum class ImageArea : uint8_t {
  RoomState = 1,       // current room, room as loaded, object count, width in strips, height, exit
                       // and entry code, IM00 and PALS offsets, two reserved words (11 x 4)
  RoomObjects,         // the room object table (index-sized)
  ScriptSlots,         // 80 x 44
  HitPolygons,         // 200 x 68
  ClipLeft,
  ClipTop,
  ClipRight,
  ClipBottom,
  Actors,              // 30 x 1660
  ArrayOwners,         // ArrayLocalScriptNumber (index-sized)
  LocalScripts,        // the room's local script offsets, 57 x 4
  ObjectStates,        // MasterObjectStateList (index-sized)
  ObjectOwners,        // MasterObjectOwnerList (index-sized)
  ObjectRooms,         // MasterObjectRoomList (index-sized)
  ObjectClasses,       // MasterObjectClassList (index-sized)
  Variables,           // TarskVariables (index-sized)
  BitVariables,        // (index-sized)
  NewNames,            // NewNameObjectsNum, 40
  Locals,              // 80 x 17 x 4
  Reserved20,
  EvalStack,           // 50 x 4
  EvalStackTop,
  Verbs,               // (index-sized)
  CharsetColours,      // 16 x 4
  CharsetColorArray,   // (index-sized)
  SpokenLines,         // 16 x 144
  SchedulerIndex,
  CurrentSlot,         // 1 byte, 255 none
  CameraX,
  PreviousCameraX,
  FirstVisibleStrip,
  LastVisibleStrip,
  Reserved33,
  Camera,              // target x, mode (1), followed actor (1), 2 reserved, left and right margin,
                       // follow-needed flag
  LastObjectDirection,
  SelectedActor,
  MessageState1,
  MessageState2,
  MessageState3,
  MessageState4,
  MessageState5,
  MessageBuffer,       // 256
  MessageStackPosition,
  SentenceTop,
  Sentences,           // 6 x 16
  CutsceneTop,
  Cutscenes,           // 5 x 12
  Nesting,             // 15 x 8
  NestingDepth,
  Reserved50,
  ScriptEngineState,   // the cutscene-starter slot
  CursorState,         // variable 19
  GameCursor,          // the cursor the game selected (0 none); a reserved word in earlier layouts
  ActorsFrozen,        // whether actor drawing is frozen; a reserved byte in earlier layouts
  Reserved55,
  RoomEntered,
  EnterEffect,
  EnterEffectCopy,
  LeaveEffect,
  RedrawPending,
  StripUsage,          // 320 x 4
  TransparentColour,
  Palette,             // 256 x 3
  VirtualScreens,      // 4 x 672
  TextSlots,           // 6 x 88
  PlayerPlaced,
  ZPlaneOffsets,       // 4 x 4
  ZPlaneCount,         // planes + 1
  RoomShown,
  Reserved70,
  Reserved71,
  Reserved72,
  Reserved73,
  MessagePrinterState,
  Reserved75,          // 240
  ColourTable,         // 256
};
inline constexpr int kImageAreaCount = 76;

// Who writes and reads an area.
enum class AreaOwner : uint8_t {
  Nobody,   // zeros
  Script,   // slots, variables, stacks, array owners, the local script table
  Display,  // room, camera, palette, virtual screens
  Store,    // the master object tables read from the index
  Cursor,   // the cursor state and the game's cursor
  Objects,  // the room object table, hit polygons, new names, verbs, the last object direction
  Text,      // the current charset and colours, the charsets' colour tables
  Messages,  // the message printer and the text slots
  Actors,    // the actor table, the default clip rectangle, the spoken lines, the selected actor,
             // whether actor drawing is frozen
};

// Index-sized tables: their size follows from the running game's tables or maxima.
enum class TableSize : uint8_t {
  Fixed,
  RoomObjects,     // room objects x 56
  ArrayOwners,     // arrays
  ObjectBytes,     // objects
  ObjectWords,     // objects x 4
  Variables,       // variables x 4
  BitVariables,    // bit variables / 8, rounded up
  Verbs,           // verbs x 48
  CharsetColours,  // charsets x 64
};

struct ImageAreaInfo {
  ImageArea area;
  uint32_t bytes;  // for TableSize::Fixed
  TableSize table;
  AreaOwner owner;
};

// The layout, in order.
extern const std::array<ImageAreaInfo, kImageAreaCount> kImageAreas;

// An area's size in the running game, and the whole image's.
size_t ImageAreaSize(const Engine& engine, const ImageAreaInfo& info);
size_t StateImageSize(const Engine& engine);

// The subsystem states a restore builds before it changes the running game: copies of the
// engine's states into which the areas are read and checked. Only once the whole file has been
// read and checked are they swapped into the engine.
struct RestoredState {
  explicit RestoredState(const Engine& running);

  const Engine& engine;  // the running game, for counts and for what the areas must agree with
  ScriptState script;
  RoomState room;
  CameraState camera;
  PaletteState palette;
  ScreenState screens;
  std::vector<uint8_t> object_states;
  std::vector<uint8_t> object_owners;
  std::vector<uint8_t> object_rooms;
  std::vector<uint32_t> object_classes;
  int32_t game_cursor = 0;
  ObjectState objects;
  VerbState verbs;
  TextState text;
  MessageState messages;
  ActorState actors;
  std::array<int32_t, 4> zplane_offsets{};
  int32_t zplane_count = 0;
};

// Little helpers for the pairs: signed 32-bit values, and a flag word that must be 0 or 1.
inline void PutI32(common::ByteWriter& out, int32_t value) { out.U32LE(static_cast<uint32_t>(value)); }
inline int32_t GetI32(common::ByteReader& in) { return in.S32LE(); }
inline bool GetFlag(common::ByteReader& in, bool& flag) {
  const uint32_t value = in.U32LE();
  flag = value != 0;
  return value <= 1;
}

}  // namespace zorbo
