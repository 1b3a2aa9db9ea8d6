// The camera.
//
// The camera x is kept between 320 and the room width - 320 on both sides: in a room narrower than
// the view the camera sits at 320 and the strips beyond the room are drawn empty. Positions are
// computed in 64 bits because scripts may write any value into the limit variables.
#include "zorbo/display/camera.h"

#include <algorithm>

#include "zorbo/actors/actors.h"
#include "zorbo/display/room_loader.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/engine.h"
#include "zorbo/script/scheduler.h"

namespace zorbo {
namespace {

constexpr int32_t kHalfViewStrips = kScreenStrips / 2;

int64_t Variable(const Engine& engine, int32_t variable) {
  return engine.script.TarskVariables[static_cast<size_t>(variable)];
}

// Within the limits of variables 25 and 26; the minimum wins when the two cross.
int64_t WithinLimits(const Engine& engine, int64_t x) {
  return std::max(Variable(engine, kCameraMinX), std::min(x, Variable(engine, kCameraMaxX)));
}

void StartCameraScript(Engine& engine) {
  StartScript(engine, engine.script.TarskVariables[kCameraScript], false, false, {});
}

void PublishCameraX(Engine& engine) { engine.script.TarskVariables[kCameraX] = engine.camera.x; }

// The followed actor's record, or nothing when no actor is followed.
const Actor* FollowedActor(const Engine& engine) {
  const int32_t number = engine.camera.followed_actor;
  if (number < kFirstActor || number > kLastActor) return nullptr;
  return &engine.actors.actors[static_cast<size_t>(number)];
}

// Whether the actor's strip lies outside the follow margins of the view.
bool OutsideMargins(const Engine& engine, const Actor& actor) {
  const int32_t strip = actor.x / kStripWidth - engine.screens.first_visible_strip;
  return strip < engine.camera.left_margin || strip > engine.camera.right_margin;
}

}  // namespace

void ClampCamera(Engine& engine) {
  CameraState& camera = engine.camera;
  const int32_t width = engine.room.width_strips * kStripWidth;
  camera.x = std::max(kHalfViewWidth, std::min(camera.x, width - kHalfViewWidth));
  const int32_t first = camera.x / kStripWidth - kHalfViewStrips;
  camera.last_visible_strip = camera.x / kStripWidth + kHalfViewStrips - 1;
  ScreenState& screens = engine.screens;
  screens.first_visible_strip = first;
  VirtualScreen& main_screen = screens.screens[kMainScreen];
  const int32_t x_start = first * kStripWidth;
  if (main_screen.x_start == x_start) return;
  // The whole window shows other room pixels now, even where no strip was drawn.
  main_screen.x_start = x_start;
  MakeScreenAllDirty(main_screen);
}

void UpdateCamera(Engine& engine) {
  CameraState& camera = engine.camera;
  const int32_t old_x = camera.x;
  // The camera's strip: x rounded down to a multiple of 8.
  int64_t b = camera.x - ((camera.x % kStripWidth + kStripWidth) % kStripWidth);
  // A camera outside its limits (a script changed them) steps back towards them first.
  if (b < Variable(engine, kCameraMinX)) {
    camera.x = static_cast<int32_t>(b + kStripWidth);
    ClampCamera(engine);
    return;
  }
  if (b > Variable(engine, kCameraMaxX)) {
    camera.x = static_cast<int32_t>(b - kStripWidth);
    ClampCamera(engine);
    return;
  }
  const Actor* followed = camera.mode == CameraMode::Following ? FollowedActor(engine) : nullptr;
  if (followed != nullptr) {
    if (OutsideMargins(engine, *followed)) camera.follow_needed = true;
    if (camera.follow_needed) camera.target_x = followed->x;
  }
  camera.target_x = static_cast<int32_t>(WithinLimits(engine, camera.target_x));
  if (b < camera.target_x) {
    if (b + kStripWidth <= camera.target_x) b += kStripWidth;
  } else if (b > camera.target_x) {
    b -= kStripWidth;
  }
  camera.x = static_cast<int32_t>(b);
  if (followed != nullptr && camera.follow_needed && followed->x / kStripWidth == b / kStripWidth) {
    camera.follow_needed = false;
  }
  ClampCamera(engine);
  PublishCameraX(engine);
  if (camera.x != old_x) StartCameraScript(engine);
}

void SetCamera(Engine& engine, int32_t x) {
  CameraState& camera = engine.camera;
  // A following camera moves to a point inside the view over the next frames instead of jumping.
  const bool in_view = x >= camera.x - kHalfViewWidth && x < camera.x + kHalfViewWidth;
  if (camera.mode != CameraMode::Following || !in_view) camera.x = x;
  camera.x = static_cast<int32_t>(WithinLimits(engine, camera.x));
  camera.target_x = x;
  PublishCameraX(engine);
  StartCameraScript(engine);
}

void SetCameraAt(Engine& engine, int32_t x) {
  CameraState& camera = engine.camera;
  camera.mode = CameraMode::Fixed;
  camera.x = x;
  SetCamera(engine, x);
  camera.follow_needed = false;
}

void PanCameraTo(Engine& engine, int32_t x) {
  CameraState& camera = engine.camera;
  camera.mode = CameraMode::Panning;
  camera.target_x = x;
  camera.follow_needed = false;
}

void CameraFollowsActor(Engine& engine, int32_t actor, bool force) {
  CameraState& camera = engine.camera;
  const Actor& followed = ActorAt(engine, actor);
  const bool changed = camera.followed_actor != actor;
  camera.followed_actor = actor;
  camera.mode = CameraMode::Following;
  if (followed.room != engine.room.number) {
    EnterRoom(engine, followed.room);
    camera.mode = CameraMode::Following;
    camera.x = followed.x;
    SetCamera(engine, followed.x);
  }
  if (force || OutsideMargins(engine, followed)) SetCamera(engine, followed.x);
  MarkActorsForRedraw(engine);
  if (changed) RunOwnerChangeScript(engine, 0);
}

void ResetCamera(Engine& engine) {
  engine.camera = CameraState{};
  engine.screens.first_visible_strip = 0;
  engine.screens.screens[kMainScreen].x_start = 0;
}

}  // namespace zorbo
