// The display's areas of the state image.
//
// The room state is its eleven 32-bit words: room, room as loaded (the same room), object count,
// width in strips, height, exit code, entry code and IM00 offsets, a zero word, the PALS offset
// and a zero word. A virtual screen's record is top, width, height, buffer size, back-buffer flag,
// scrollable flag and x start (32 bits each), its 80 dirty tops and 80 dirty bottoms, and 4 zero
// bytes (672). The z-plane offsets are those of planes 0 to 3, plane p at p times the plane size.
#include "zorbo/display/display_saved.h"

#include <algorithm>

#include "zorbo/display/room_loader.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/engine.h"

namespace zorbo {

namespace {

// Four zero bytes end each screen record: 7 words (28 bytes), 80 dirty tops and 80 dirty bottoms
// (640 bytes) and these 4 make the 672 bytes of a record.
constexpr int32_t kScreenRecordPadding = 4;
constexpr int32_t kPlaneOffsets = 4;
// The largest first visible strip that still leaves all kScreenStrips visible strips inside the
// room strip limit; it bounds both the first visible strip and screen 0's x start on reading.
constexpr int32_t kMaxFirstStrip = kRoomStripLimit - kScreenStrips;
// Screen 0 must lie within this many rows: its top plus height may not pass 480.
constexpr int32_t kWindowHeight = 480;

// The offsets are unsigned and go out as 32-bit words of the same bits; the room number goes out
// twice, the second time as the room as loaded.
void WriteRoomState(const RoomState& room, common::ByteWriter& out) {
  for (const int32_t word : {room.number, room.number, room.object_count, room.width_strips, room.height,
                             static_cast<int32_t>(room.exit_code_offset), static_cast<int32_t>(room.entry_code_offset),
                             static_cast<int32_t>(room.image_offset), 0, static_cast<int32_t>(room.palettes_offset), 0}) {
    PutI32(out, word);
  }
}

// Reads all eleven words (44 bytes) before any check, so the fields are filled even when it
// returns false. The room number must lie below the room type's count, which CheckDisplayAreas
// relies on when it indexes the directory by it.
bool ReadRoomState(const Engine& engine, RoomState& room, common::ByteReader& in) {
  room.number = GetI32(in);
  const int32_t loaded = GetI32(in);
  room.object_count = GetI32(in);
  room.width_strips = GetI32(in);
  room.height = GetI32(in);
  room.exit_code_offset = in.U32LE();
  room.entry_code_offset = in.U32LE();
  room.image_offset = in.U32LE();
  in.Skip(4);
  room.palettes_offset = in.U32LE();
  in.Skip(4);
  return room.number >= 0 && room.number < engine.store.types[kTypeRoom].count && loaded == room.number &&
         room.object_count >= 0 && room.width_strips >= 0 && room.width_strips <= kRoomStripLimit &&
         room.height >= 0 && room.height <= 0xFFFF;
}

// Sixteen bytes: the target, then the mode and followed actor as one byte each (only the actor's
// low 8 bits are kept), two zero bytes, both margins and the follow flag as a word.
void WriteCamera(const CameraState& camera, common::ByteWriter& out) {
  PutI32(out, camera.target_x);
  out.U8(static_cast<uint8_t>(camera.mode));
  out.U8(static_cast<uint8_t>(camera.followed_actor));
  out.Zeros(2);
  PutI32(out, camera.left_margin);
  PutI32(out, camera.right_margin);
  PutI32(out, camera.follow_needed ? 1 : 0);
}

// The mode is stored before it is checked; a mode above Panning (3) returns false before the flag
// word is read.
bool ReadCamera(CameraState& camera, common::ByteReader& in) {
  camera.target_x = GetI32(in);
  const uint8_t mode = in.U8();
  camera.followed_actor = in.U8();
  in.Skip(2);
  camera.left_margin = GetI32(in);
  camera.right_margin = GetI32(in);
  camera.mode = static_cast<CameraMode>(mode);
  return mode <= static_cast<uint8_t>(CameraMode::Panning) && GetFlag(in, camera.follow_needed);
}

void WriteScreens(const ScreenState& screens, common::ByteWriter& out) {
  for (const VirtualScreen& screen : screens.screens) {
    for (const int32_t word : {screen.top, screen.width, screen.height, screen.buffer_size,
                               screen.has_back_buffer ? 1 : 0, screen.scrollable ? 1 : 0, screen.x_start}) {
      PutI32(out, word);
    }
    for (const int32_t top : screen.dirty_top) PutI32(out, top);
    for (const int32_t bottom : screen.dirty_bottom) PutI32(out, bottom);
    out.Zeros(kScreenRecordPadding);
  }
}

// The records must be those that setting up the screens for the room view they describe makes;
// the buffers stay as they are until the restore sets the screens up again.
bool ReadScreens(ScreenState& screens, common::ByteReader& in) {
  // A fresh screen set that SetUpVirtualScreens fills for the view the image describes; each read
  // record is compared against it.
  ScreenState made;
  for (VirtualScreen& screen : screens.screens) {
    screen.top = GetI32(in);
    screen.width = GetI32(in);
    screen.height = GetI32(in);
    screen.buffer_size = GetI32(in);
    if (!GetFlag(in, screen.has_back_buffer) || !GetFlag(in, screen.scrollable)) return false;
    screen.x_start = GetI32(in);
    for (int32_t& top : screen.dirty_top) top = GetI32(in);
    for (int32_t& bottom : screen.dirty_bottom) bottom = GetI32(in);
    in.Skip(kScreenRecordPadding);
    // Every strip's dirty top and bottom must lie within 0 to the screen's height; their order is
    // not checked.
    for (size_t strip = 0; strip < screen.dirty_top.size(); ++strip) {
      if (screen.dirty_top[strip] < 0 || screen.dirty_top[strip] > screen.height || screen.dirty_bottom[strip] < 0 ||
          screen.dirty_bottom[strip] > screen.height) {
        return false;
      }
    }
  }
  const VirtualScreen& view = screens.screens[kMainScreen];
  // Height is checked non-negative first, so 480 - height cannot overflow and top + height stays
  // at most 480 when passed to SetUpVirtualScreens.
  if (view.top < 0 || view.height < 0 || view.top > kWindowHeight - view.height) return false;
  // The x start must be a whole strip's room x: with 8-pixel strips, first strip 10 gives 80.
  if (view.x_start < 0 || view.x_start > kMaxFirstStrip * kStripWidth || view.x_start % kStripWidth != 0) return false;
  // Only screen 0 may have a nonzero x start; every other field of every screen must equal what
  // the setup makes.
  SetUpVirtualScreens(made, view.top, view.top + view.height);
  for (size_t i = 0; i < made.screens.size(); ++i) {
    const VirtualScreen& want = made.screens[i];
    const VirtualScreen& got = screens.screens[i];
    if (got.top != want.top || got.width != want.width || got.height != want.height ||
        got.buffer_size != want.buffer_size || got.has_back_buffer != want.has_back_buffer ||
        got.scrollable != want.scrollable || (i != kMainScreen && got.x_start != 0)) {
      return false;
    }
  }
  return true;
}

// Plane 1's offset is taken as the plane size and plane p must sit at p times it, so plane 0 must
// be 0. A room 200 high gives a size of 200 x 80 + 320 = 16320 and offsets 0, 16320, 32640, 48960;
// the 0xFFFF bound matches the room height limit.
bool ReadPlaneOffsets(RestoredState& state, common::ByteReader& in) {
  for (int32_t& offset : state.zplane_offsets) offset = GetI32(in);
  const int32_t size = state.zplane_offsets[1];
  for (int32_t plane = 0; plane < kPlaneOffsets; ++plane) {
    if (state.zplane_offsets[static_cast<size_t>(plane)] != plane * size) return false;
  }
  // A plane is room height x 80 + 320 bytes; 0 before any room was entered.
  return size == 0 || (size >= kPlaneMargin && (size - kPlaneMargin) % kPlanePitch == 0 &&
                       (size - kPlaneMargin) / kPlanePitch <= 0xFFFF);
}

}  // namespace

// Writes one area of the image; areas not listed write nothing.
void WriteDisplayArea(const Engine& engine, ImageArea area, common::ByteWriter& out) {
  const CameraState& camera = engine.camera;
  const ScreenState& screens = engine.screens;
  const PaletteState& palette = engine.palette;
  switch (area) {
    case ImageArea::RoomState: WriteRoomState(engine.room, out); return;
    case ImageArea::CameraX: PutI32(out, camera.x); return;
    case ImageArea::PreviousCameraX: PutI32(out, camera.previous_x); return;
    case ImageArea::FirstVisibleStrip: PutI32(out, screens.first_visible_strip); return;
    case ImageArea::LastVisibleStrip: PutI32(out, camera.last_visible_strip); return;
    case ImageArea::Camera: WriteCamera(camera, out); return;
    case ImageArea::RoomEntered: PutI32(out, engine.room.room_entered ? 1 : 0); return;
    // The effect types are bytes in the image.
    case ImageArea::EnterEffect:
    // Both the entry effect and its copy hold the fade-in type; on reading the copy's byte is
    // consumed and dropped.
    case ImageArea::EnterEffectCopy: out.U8(static_cast<uint8_t>(palette.fade_in_type)); return;
    case ImageArea::LeaveEffect: out.U8(static_cast<uint8_t>(palette.fade_out_type)); return;
    case ImageArea::RedrawPending: PutI32(out, screens.redraw_pending ? 1 : 0); return;
    case ImageArea::StripUsage:
      for (const uint32_t usage : screens.strip_usage) out.U32LE(usage);
      return;
    case ImageArea::TransparentColour: out.U8(screens.transparent_colour); return;
    case ImageArea::Palette:
      for (const Rgb& colour : palette.current) {
        out.U8(colour.r);
        out.U8(colour.g);
        out.U8(colour.b);
      }
      return;
    case ImageArea::VirtualScreens: WriteScreens(screens, out); return;
    case ImageArea::PlayerPlaced: PutI32(out, engine.room.player_placed ? 1 : 0); return;
    case ImageArea::ZPlaneOffsets:
      // The offsets are derived from the plane size rather than stored, which is the form
      // ReadPlaneOffsets demands.
      for (int32_t plane = 0; plane < kPlaneOffsets; ++plane) PutI32(out, plane * screens.plane_size);
      return;
    // Stored one above the engine's count; reading subtracts the one again.
    case ImageArea::ZPlaneCount: PutI32(out, screens.zplane_count + 1); return;
    case ImageArea::RoomShown: PutI32(out, palette.room_shown ? 1 : 0); return;
    default: return;
  }
}

// Fills the restored state, not the engine, and returns false when a field breaks its rule;
// unknown areas read nothing and pass.
bool ReadDisplayArea(RestoredState& state, ImageArea area, common::ByteReader& in) {
  CameraState& camera = state.camera;
  ScreenState& screens = state.screens;
  PaletteState& palette = state.palette;
  switch (area) {
    case ImageArea::RoomState: return ReadRoomState(state.engine, state.room, in);
    case ImageArea::CameraX: camera.x = GetI32(in); return true;
    case ImageArea::PreviousCameraX: camera.previous_x = GetI32(in); return true;
    case ImageArea::FirstVisibleStrip:
      screens.first_visible_strip = GetI32(in);
      return screens.first_visible_strip >= 0 && screens.first_visible_strip <= kMaxFirstStrip;
    case ImageArea::LastVisibleStrip:
      camera.last_visible_strip = GetI32(in);
      // Compared with the first visible strip already read, so FirstVisibleStrip must come before
      // this area: with 80 strips, first 10 requires last 89.
      return camera.last_visible_strip == screens.first_visible_strip + kScreenStrips - 1;
    case ImageArea::Camera: return ReadCamera(camera, in);
    case ImageArea::RoomEntered: return GetFlag(in, state.room.room_entered);
    case ImageArea::EnterEffect: palette.fade_in_type = in.U8(); return true;
    case ImageArea::EnterEffectCopy: in.U8(); return true;
    case ImageArea::LeaveEffect: palette.fade_out_type = in.U8(); return true;
    case ImageArea::RedrawPending: return GetFlag(in, screens.redraw_pending);
    case ImageArea::StripUsage:
      for (uint32_t& usage : screens.strip_usage) usage = in.U32LE();
      return true;
    case ImageArea::TransparentColour: screens.transparent_colour = in.U8(); return true;
    case ImageArea::Palette:
      for (Rgb& colour : palette.current) {
        colour.r = in.U8();
        colour.g = in.U8();
        colour.b = in.U8();
      }
      return true;
    case ImageArea::VirtualScreens: return ReadScreens(screens, in);
    case ImageArea::PlayerPlaced: return GetFlag(in, state.room.player_placed);
    case ImageArea::ZPlaneOffsets: return ReadPlaneOffsets(state, in);
    case ImageArea::ZPlaneCount:
      state.zplane_count = GetI32(in) - 1;
      // After the minus one the count must lie in 0 to kMaxZPlanes.
      return state.zplane_count >= 0 && state.zplane_count <= kMaxZPlanes;
    case ImageArea::RoomShown: return GetFlag(in, palette.room_shown);
    default: return true;
  }
}

// Runs after all areas are read and checks the restored room against the room's own data; room 0
// (none entered) passes unchecked.
bool CheckDisplayAreas(Engine& engine, RestoredState& state) {
  const RoomState& room = state.room;
  if (room.number == 0) return true;
  // A room the game's directory does not have could not be entered either.
  for (const int32_t type : {kTypeRoom, kTypeRoomImage}) {
    // A directory offset of -1 marks an absent entry; the index is in range because ReadRoomState
    // bounded the room number.
    if (engine.store.types[type].DiskOffset[static_cast<size_t>(room.number)] == -1) return false;
  }
  // The plane size must match the room height, e.g. 200 rows giving 16320, and every layout field
  // must equal its saved value.
  const RoomLayout layout = ReadRoomLayout(engine, room.number);
  // The object count also counts the flobjects appended after the room's own objects.
  return layout.object_count <= room.object_count && layout.width_strips == room.width_strips &&
         layout.height == room.height && layout.exit_code_offset == room.exit_code_offset &&
         layout.entry_code_offset == room.entry_code_offset && layout.palettes_offset == room.palettes_offset &&
         layout.image_offset == room.image_offset && layout.local_scripts == state.script.local_script_offsets &&
         layout.transparent_colour == state.screens.transparent_colour && layout.zplane_count == state.zplane_count &&
         state.zplane_offsets[1] == room.height * kPlanePitch + kPlaneMargin;
}

}  // namespace zorbo
