// Instructions that change rooms, move the camera, set up the room view and the palette, and draw,
// print and capture wiz images.
//
// Values scripts give for palette indexes and ranges and for the room view's top are checked by
// the services they reach (the palette and the virtual screens), each with its own message.
#include <algorithm>
#include <string>

#include "zorbo/display/camera.h"
#include "zorbo/display/palette.h"
#include "zorbo/display/room_loader.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/display/wiz_images.h"
#include "zorbo/engine.h"
#include "zorbo/objects/object_tables.h"
#include "zorbo/script/instructions.h"
#include "zorbo/script/machine.h"
#include "zorbo/script/messages.h"
#include "zorbo/shell/errors.h"

namespace zorbo {
namespace {

constexpr int32_t kCameraLimitMargin = 160;  // camera limits stay this far inside the room

// Raised to at least 160, then lowered to at most the room width - 160.
int32_t CameraLimit(const Engine& engine, int32_t value) {
  const int32_t width = engine.room.width_strips * kStripWidth;
  return std::min(std::max(value, kCameraLimitMargin), width - kCameraLimitMargin);
}

void SetCameraLimits(Engine& engine) {
  const int32_t max = zorbo::Pop(engine);
  const int32_t min = zorbo::Pop(engine);
  engine.script.TarskVariables[kCameraMinX] = CameraLimit(engine, min);
  engine.script.TarskVariables[kCameraMaxX] = CameraLimit(engine, max);
}

// The room view begins at line top and reaches to the bottom of the window.
void SetRoomViewTop(Engine& engine) {
  zorbo::Pop(engine);
  const int32_t top = zorbo::Pop(engine);
  SetUpVirtualScreens(engine.screens, top, kPictureHeight);
}

void SetPaletteEntry(Engine& engine) {
  const int32_t index = zorbo::Pop(engine);
  const int32_t blue = zorbo::Pop(engine);
  const int32_t green = zorbo::Pop(engine);
  const int32_t red = zorbo::Pop(engine);
  SetColour(engine, index, red, green, blue);
}

void ScalePaletteRange(Engine& engine) {
  const int32_t last = zorbo::Pop(engine);
  const int32_t first = zorbo::Pop(engine);
  const int32_t scale = zorbo::Pop(engine);
  SetRangeFromRoomPalette(engine, first, last, scale, scale, scale);
}

void ScalePaletteRangeByComponent(Engine& engine) {
  const int32_t last = zorbo::Pop(engine);
  const int32_t first = zorbo::Pop(engine);
  const int32_t blue = zorbo::Pop(engine);
  const int32_t green = zorbo::Pop(engine);
  const int32_t red = zorbo::Pop(engine);
  SetRangeFromRoomPalette(engine, first, last, red, green, blue);
}

void SetFadeTypes(Engine& engine) {
  const int32_t type = zorbo::Pop(engine);
  engine.palette.fade_in_type = type;
  engine.palette.fade_out_type = type;
}

void CopyPaletteEntry(Engine& engine) {
  const int32_t target = zorbo::Pop(engine);
  const int32_t source = zorbo::Pop(engine);
  CopyColour(engine, target, source);
}

void UseRoomPalette(Engine& engine) {
  const int32_t room = zorbo::Pop(engine);
  const int32_t palette = zorbo::Pop(engine);
  LoadRoomPalette(engine, palette, room);
}

// Object A comes before object B in the room's object table, so that it is drawn over it.
void SwapObjects(Engine& engine) {
  const int32_t b = zorbo::Pop(engine);
  const int32_t a = zorbo::Pop(engine);
  ReorderObjects(engine, a, b);
}

// A save or restore for the next frame: the numbered one of a slot, or one with a plain name (from
// slot 1). Operations other than 1 (save) and 2 (restore) ask for nothing.
void RequestSaveOrRestore(Engine& engine, int32_t operation, int32_t number, std::string name) {
  if (operation != static_cast<int32_t>(SaveRequestKind::Save) && operation != static_cast<int32_t>(SaveRequestKind::Restore)) {
    return;
  }
  engine.saved_games.request = SaveRequest{static_cast<SaveRequestKind>(operation), number, std::move(name)};
}

void RequestNumberedSave(Engine& engine) {
  const int32_t number = zorbo::Pop(engine);
  RequestSaveOrRestore(engine, zorbo::Pop(engine), number, "");
}

void RequestNamedSave(Engine& engine) {
  std::string name = PopString(engine, 101);
  RequestSaveOrRestore(engine, zorbo::Pop(engine), 1, std::move(name));
}

void PopAndIgnore(Engine& engine, int count) {
  for (int i = 0; i < count; ++i) zorbo::Pop(engine);
}

}  // namespace

namespace op {

void CameraPan(Engine& engine) { PanCameraTo(engine, zorbo::Pop(engine)); }

void CameraPlace(Engine& engine) {
  const int32_t before = engine.camera.x;
  SetCameraAt(engine, zorbo::Pop(engine));
  // A message shown where the view was ends with the move.
  if (engine.camera.x != before && engine.screens.room_text_shown) StopMessage(engine);
}

void EnterRoomOp(Engine& engine) {
  EnterRoom(engine, zorbo::Pop(engine));
  SetCamera(engine, engine.camera.x);
  engine.screens.full_redraw = true;
}

void RoomCommand(Engine& engine) {
  const uint8_t sub = FetchByte(engine);
  switch (sub) {
    case 172: SetCameraLimits(engine); return;
    case 174: SetRoomViewTop(engine); return;
    case 175: SetPaletteEntry(engine); return;
    case 179: ScalePaletteRange(engine); return;
    case 180: RequestNumberedSave(engine); return;
    case 181: SetFadeTypes(engine); return;
    case 182: ScalePaletteRangeByComponent(engine); return;
    case 186: PopAndIgnore(engine, 4); return;
    case 187: PopAndIgnore(engine, 2); return;
    case 213: LoadCurrentRoomPalette(engine, zorbo::Pop(engine)); return;
    case 220: CopyPaletteEntry(engine); return;
    case 221: RequestNamedSave(engine); return;
    case 234: SwapObjects(engine); return;
    case 236: UseRoomPalette(engine); return;
    default:
      return;
  }
}

void CaptureImage(Engine& engine) {
  const int32_t bottom = zorbo::Pop(engine);
  const int32_t right = zorbo::Pop(engine);
  const int32_t top = zorbo::Pop(engine);
  const int32_t left = zorbo::Pop(engine);
  CaptureWizImage(engine, zorbo::Pop(engine), left, top, right, bottom);
}

void DrawImageAtOrigin(Engine& engine) { PrintWizImage(engine, zorbo::Pop(engine)); }

void DrawImage(Engine& engine) {
  const int32_t flags = zorbo::Pop(engine);
  const int32_t y = zorbo::Pop(engine);
  const int32_t x = zorbo::Pop(engine);
  DrawOrQueueWizImage(engine, zorbo::Pop(engine), x, y, flags);
}

}  // namespace op
}  // namespace zorbo
