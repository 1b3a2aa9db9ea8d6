// Drawing actors.
//
// Choices where the behaviour is open:
// - Only visible actors of the current room are drawn and animated: a hidden actor keeps its
//   room but shows nothing.
// - An actor's clip rectangle (used when its left lies left of its right and its top above its
//   bottom) is intersected with the room view before drawing, so no script value makes a write
//   leave the screen. One whose bottom reaches below the view is refused with a warning, shown
//   once for that actor and rectangle, and the view is used.
// - The z-plane is the walk box's plane, or the forced plane when one is set; either is limited
//   to the planes the room has, so a forced plane above them masks with the room's last plane.
// - The text mask applies while room text is shown.
// - The scale follows the walk box before an actor that needs no redraw is left alone, so
//   scripts read the scale that belongs to where the actor stands.
// - A lone cel of the row run-length codec is refused with a warning shown once per costume.
#include "zorbo/actors/actor_draw.h"

#include <algorithm>
#include <utility>

#include "zorbo/actors/actor_redraw.h"
#include "zorbo/actors/actors.h"
#include "zorbo/actors/cel_codecs.h"
#include "zorbo/actors/costume.h"
#include "zorbo/actors/costume_program.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"

namespace zorbo {
namespace {

constexpr int32_t kLargestScaledCel = 255;

Actor& ActorRecord(Engine& engine, int32_t number) { return engine.actors.actors[static_cast<size_t>(number)]; }

CelPalette CostumePalette(const Actor& actor, const CostumeBlocks& blocks) {
  const auto size = static_cast<int32_t>(blocks.palette.size());
  CheckRange("set_actor_palette():BOKU colors (%d)", size, 1, kPaletteOverrides);
  CelPalette palette;
  palette.size = size;
  for (int32_t i = 0; i < kPaletteOverrides; ++i) {
    const int32_t override_colour = actor.palette_overrides[static_cast<size_t>(i)];
    const uint8_t own = i < size ? blocks.palette[static_cast<size_t>(i)] : 0;
    palette.colours[static_cast<size_t>(i)] = override_colour != -1 ? static_cast<uint8_t>(override_colour) : own;
  }
  return palette;
}

ClipRect ActorClip(Engine& engine, int32_t number, const Actor& actor, int32_t screen_height) {
  const ClipRect view{0, 0, kScreenWidth - 1, screen_height - 1};
  const ClipRect& own = actor.clip;
  if (own.left >= own.right || own.top >= own.bottom) return view;
  if (own.bottom >= screen_height) {
    if (engine.actors.warned_clips.insert({number, own}).second) {
      ReportProblem(engine, "Actor %d invalid clipping rect (%-3d,%3d,%-3d,%3d)", number, own.left, own.top, own.right,
                    own.bottom);
    }
    return view;
  }
  return {std::max(own.left, view.left), std::max(own.top, view.top), std::min(own.right, view.right),
          std::min(own.bottom, view.bottom)};
}

// The mask planes that apply to the actor: the text mask while room text is shown, and its
// z-plane. A plane whose bytes under the clip rectangle do not all exist is left out.
void AddMasks(const Engine& engine, const Actor& actor, CelCanvas& canvas) {
  const ScreenState& screens = engine.screens;
  const int32_t count = screens.zplane_count;
  int32_t plane = std::min<int32_t>(actor.box_zplane, count);
  if (actor.forced_zplane != 0) plane = std::min<int32_t>(actor.forced_zplane, count);
  const auto add = [&](int32_t p) {
    const size_t origin = static_cast<size_t>(p) * static_cast<size_t>(screens.plane_size) +
                          static_cast<size_t>(screens.first_visible_strip);
    const size_t last = origin + static_cast<size_t>(canvas.clip.bottom) * kMaskPitch +
                        static_cast<size_t>(canvas.clip.right / 8);
    if (last >= screens.zplanes.size()) return;
    canvas.mask_origin[static_cast<size_t>(canvas.mask_count++)] = origin;
  };
  canvas.masks = screens.zplanes;
  if (screens.room_text_shown) add(0);
  if (plane > 0) add(plane);
}

// The drawing of one actor: where its cels go and what they have done so far.
class ActorDrawing {
 public:
  ActorDrawing(Engine& engine, int32_t number) : engine_(engine), number_(number), actor_(ActorRecord(engine, number)) {}

  // Draws every cel the layers show; returns the combined status bits.
  int32_t DrawCels() {
    VirtualScreen& screen = engine_.screens.screens[kMainScreen];
    if (screen.height <= 0 || screen.front.empty()) return 0;
    const CostumeBlocks blocks = FindCostumeBlocks(CostumeGlob(engine_, actor_.costume));
    const CostumeHeader header = ReadCostumeHeader(blocks);
    const CelPalette palette = CostumePalette(actor_, blocks);
    CelCanvas canvas;
    canvas.pixels = actor_.draw_into_background && screen.has_back_buffer ? std::span<uint8_t>(screen.back)
                                                                           : std::span<uint8_t>(screen.front);
    canvas.origin = static_cast<size_t>(screen.x_start);
    canvas.clip = ActorClip(engine_, number_, actor_, screen.height);
    AddMasks(engine_, actor_, canvas);
    const bool as_stored = actor_.facing != kLeft || (header.flags & kHeaderNoMirror) != 0;
    mirrored_ = actor_.flip ? as_stored : !as_stored;
    x_ = actor_.x + actor_.draw_offset_x - engine_.screens.first_visible_strip * kStripWidth;
    y_ = actor_.y + actor_.draw_offset_y - actor_.elevation;
    int32_t status = 0;
    for (const ShownCel& cel : CelsShown(engine_, number_, blocks)) {
      status |= DrawCel(canvas, header.codec, cel, palette, blocks);
    }
    return status;
  }

 private:
  int32_t DrawCel(const CelCanvas& canvas, int32_t codec, const ShownCel& cel, const CelPalette& palette,
                  const CostumeBlocks& blocks) {
    const CelHeader& header = cel.ref.header;
    CelPlacement placement{x_, y_, header.x + move_x_, header.y + move_y_, mirrored_, actor_.scale_x, actor_.scale_y};
    move_x_ += header.move_x;
    move_y_ -= header.move_y;
    CelDrawResult result;
    switch (codec) {
      case kCodecColumnRunLength:
        if (actor_.scale_x == kFullScale && actor_.scale_y == kFullScale) {
          result = DrawColumnCel(canvas, header.width, header.height, cel.ref.data, placement, palette);
          break;
        }
        if (header.width < 1 || header.width > kLargestScaledCel || header.height < 1 ||
            header.height > kLargestScaledCel) {
          ReportError("Scaled actor %d Layer '%c' Cel %d invalid wid %d or hei %d", number_, 'A' + cel.layer, cel.cel,
                      header.width, header.height);
        }
        result = DrawScaledColumnCel(canvas, header.width, header.height, cel.ref.data, placement, palette);
        break;
      case kCodecBitPacked:
        result = DrawBitPackedCel(canvas, header.width, header.height, cel.ref.data, placement, blocks.palette[0]);
        break;
      case kCodecRowRunLength:
        if (!cel.part) {
          if (engine_.actors.refused_cel_costumes.insert(actor_.costume).second) {
            ReportProblem(engine_, "TRLE actors not supported in old costumes");
          }
          return 0;
        }
        placement.mirrored = false;
        result = DrawRowRunLengthCel(canvas, header.width, header.height, cel.ref.data, placement);
        break;
      default: ReportError("UNDEFINED compression type 0x%04x?", codec);
    }
    if (result.damaged) ReportError("Costume %d cel %d is damaged", actor_.costume, cel.cel);
    if (result.drawn) Record(result.area);
    return result.status;
  }

  // The screen area a cel covered: dirty, the actor's bit in its room strips, its extents.
  void Record(const ClipRect& area) {
    MarkDirtyBox(engine_.screens, kMainScreen, area.left, area.right, area.top, area.bottom + 1, 1u << number_);
    actor_.drawn_top = std::min(actor_.drawn_top, area.top);
    actor_.drawn_bottom = std::max(actor_.drawn_bottom, area.bottom + 1);
    RecordActorExtent(engine_, number_, area.left, area.top, area.right, area.bottom);
  }

  Engine& engine_;
  int32_t number_;
  Actor& actor_;
  bool mirrored_ = false;
  int32_t x_ = 0;
  int32_t y_ = 0;
  int32_t move_x_ = 0;
  int32_t move_y_ = 0;
};

}  // namespace

std::vector<int32_t> ActorDrawingOrder(const Engine& engine) {
  std::vector<int32_t> order;
  if (engine.room.number == 0) return order;
  for (int32_t number = kFirstActor; number <= kLastActor; ++number) {
    const Actor& actor = engine.actors.actors[static_cast<size_t>(number)];
    if (actor.visible && actor.room == engine.room.number) order.push_back(number);
  }
  const auto y = [&](int32_t number) { return engine.actors.actors[static_cast<size_t>(number)].y; };
  for (size_t r = 0; r < order.size(); ++r) {
    for (size_t s = 0; s < order.size(); ++s) {
      if (y(order[r]) < y(order[s])) std::swap(order[r], order[s]);
    }
  }
  return order;
}

void DrawRoomActors(Engine& engine) {
  if (engine.actors.drawing_frozen) return;
  for (const int32_t number : ActorDrawingOrder(engine)) {
    if (ActorRecord(engine, number).costume == 0) continue;
    DrawActor(engine, number);
    AnimateActor(engine, number);
    MarkOverlappingActors(engine);
  }
  RunAnimationQueue(engine);
}

void DrawActor(Engine& engine, int32_t number) {
  Actor& actor = ActorAt(engine, number);
  if (actor.costume == 0) return;
  UpdateActorScale(engine, number);
  if (!actor.needs_redraw) return;
  ResetActorExtents(engine, number);
  actor.drawn_top = kNoExtentTop;
  actor.drawn_bottom = 0;
  const int32_t status = actor.costume_hidden ? 0 : ActorDrawing(engine, number).DrawCels();
  actor.needs_redraw = static_cast<uint8_t>(status & 1);
  actor.needs_restore = static_cast<uint8_t>(status & 1);
}

void DrawActorIntoBackground(Engine& engine, int32_t number) {
  Actor& actor = ActorAt(engine, number);
  actor.draw_into_background = 1;
  actor.needs_redraw = 1;
  if (actor.visible && actor.room == engine.room.number) DrawActor(engine, number);
}

void DrawActorIntoScreen(Engine& engine, int32_t number) {
  Actor& actor = ActorAt(engine, number);
  actor.draw_into_background = 0;
  actor.needs_redraw = 1;
  actor.needs_restore = 1;
}

void SetActorDrawingFrozen(Engine& engine, bool frozen) {
  engine.actors.drawing_frozen = frozen;
  if (!frozen) {
    MarkActorsForRedraw(engine);
    return;
  }
  for (Actor& actor : engine.actors.actors) {
    actor.needs_redraw = 0;
    actor.needs_restore = 0;
  }
}

}  // namespace zorbo
