// The actors' areas of the state image.
//
// An actor record is 1660 bytes, every field little-endian at a fixed offset: 4 reserved bytes;
// the 17 actor variables; 4 reserved; drawn top and bottom, x, y, elevation, draw offsets x and y,
// walk speeds x and y; the 64 palette overrides; talk x and y, width; 4 reserved; the 80 strip tops
// and the 80 strip bottoms; the clip rectangle (left, top, right, bottom); aux erase pending and
// the aux erase rectangle; talking; the 8 sound entries; the 16 talk line slots; costume hidden;
// the animation counter (all 32-bit); visible (1 byte, 3 reserved); room and costume (32-bit); then
// one byte each: box z-plane, mode byte, scale x and y, talk colour, current animation, ignore
// boxes, forced z-plane, ignore turns, draw into background, animation speed and its counter,
// walk box, needs redraw, needs background restore, facing, target facing, walk state, flip,
// costume changed, talk charset, and the init, walk, stand, talk-start and talk-stop animations;
// 2 reserved; the animation state (16 layer modes, 4 reserved bytes, hidden layers, then per layer
// 16 words each of current, start and end position, cue code, frame table offset and count); the
// walk record (destination x and y, destination box, direction and next box as bytes and one
// reserved, leg start x and y, leg end x and y, steps x and y, fractions x and y).
//
// A spoken-line slot is 144 bytes: in use, x, y, colour (32-bit) and 128 bytes of text.
//
// The area after the game's cursor, reserved in earlier layouts, holds whether actor drawing is
// frozen (1 byte): a restored game would otherwise draw its actors or not as the running game
// happened to.
//
// Refused on a restore, as no game could have them: flags other than 0 and 1, a room or costume
// the game does not have, a visible actor outside the room the file restores, a facing or a walk's
// end direction outside 0 to 3 (255: none, for the walk), walk state bits that do not exist, walk
// fractions wider than 16 bits, costume program positions, cue codes and frame tables beyond what
// a costume's 16-bit offsets reach, a talk charset that could not be selected, a talk line naming
// no slot, strip extents and drawn rows outside the screen's 480 lines, a spoken line without its
// terminator, and anything but zeros where the layout reserves bytes. Values the game's own scripts
// and costumes may set freely (positions, speeds, offsets, variables, scales, clip rectangles and
// aux erase areas, which drawing and erasing intersect with the screen) are taken as they are: a
// box of scale 0 gives its actors scale 0, and an aux frame near the edge erases partly off it.
#include "zorbo/actors/actors_saved.h"

#include <algorithm>

#include "zorbo/actors/actor_state.h"
#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"

namespace zorbo {

namespace {

constexpr int32_t kScreenLines = 480;
constexpr int32_t kNoTalkLine = -1;

// One field list serves both directions: writing reads each field, reading fills it.
template <typename Io>
void ActorFields(Io& io, Actor& actor) {
  io.Reserved(4);
  for (int32_t& variable : actor.variables) io.Word(variable);
  io.Reserved(4);
  for (int32_t* field : {&actor.drawn_top, &actor.drawn_bottom, &actor.x, &actor.y, &actor.elevation,
                         &actor.draw_offset_x, &actor.draw_offset_y, &actor.walk_speed_x, &actor.walk_speed_y}) {
    io.Word(*field);
  }
  for (int32_t& colour : actor.palette_overrides) io.Word(colour);
  io.Word(actor.talk_x);
  io.Word(actor.talk_y);
  io.Word(actor.width);
  io.Reserved(4);
  for (int32_t& top : actor.strip_top) io.Word(top);
  for (int32_t& bottom : actor.strip_bottom) io.Word(bottom);
  for (ClipRect* rect : {&actor.clip}) {
    for (int32_t* side : {&rect->left, &rect->top, &rect->right, &rect->bottom}) io.Word(*side);
  }
  io.Word(actor.aux_erase_pending);
  for (int32_t* side : {&actor.aux_erase.left, &actor.aux_erase.top, &actor.aux_erase.right, &actor.aux_erase.bottom}) {
    io.Word(*side);
  }
  io.Word(actor.talking);
  for (int32_t& sound : actor.sounds) io.Word(sound);
  for (int32_t& slot : actor.talk_lines) io.Word(slot);
  io.Word(actor.costume_hidden);
  io.Word(actor.animation_counter);
  io.Byte(actor.visible);
  io.Reserved(3);
  io.Word(actor.room);
  io.Word(actor.costume);
  for (uint8_t* field :
       {&actor.box_zplane, &actor.mode_byte, &actor.scale_x, &actor.scale_y, &actor.talk_colour, &actor.current_animation,
        &actor.ignore_boxes, &actor.forced_zplane, &actor.ignore_turns, &actor.draw_into_background,
        &actor.animation_speed, &actor.animation_speed_counter, &actor.walk_box, &actor.needs_redraw,
        &actor.needs_restore, &actor.facing, &actor.target_facing, &actor.walk_state, &actor.flip,
        &actor.costume_changed, &actor.talk_charset, &actor.init_animation, &actor.walk_animation,
        &actor.stand_animation, &actor.talk_start_animation, &actor.talk_stop_animation}) {
    io.Byte(*field);
  }
  io.Reserved(2);
  AnimationState& animation = actor.animation;
  for (uint8_t& mode : animation.layer_mode) io.Byte(mode);
  io.Reserved(4);
  io.Word(animation.hidden_layers);
  for (auto* layers : {&animation.current, &animation.start, &animation.end, &animation.cue_code,
                       &animation.frame_table_offset, &animation.frame_table_count}) {
    for (int32_t& value : *layers) io.Word(value);
  }
  WalkRecord& walk = actor.walk;
  io.Word(walk.destination_x);
  io.Word(walk.destination_y);
  io.Byte(walk.destination_box);
  io.Byte(walk.destination_direction);
  io.Byte(walk.next_box);
  io.Reserved(1);
  for (int32_t* field : {&walk.leg_start_x, &walk.leg_start_y, &walk.leg_end_x, &walk.leg_end_y, &walk.step_x,
                         &walk.step_y, &walk.fraction_x, &walk.fraction_y}) {
    io.Word(*field);
  }
}

struct Writer {
  common::ByteWriter& out;
  void Word(int32_t value) { PutI32(out, value); }
  void Byte(uint8_t value) { out.U8(value); }
  void Reserved(size_t bytes) { out.Zeros(bytes); }
};

struct Reader {
  common::ByteReader& in;
  bool zeros = true;
  void Word(int32_t& value) { value = GetI32(in); }
  void Byte(uint8_t& value) { value = in.U8(); }
  void Reserved(size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) zeros = in.U8() == 0 && zeros;
  }
};

bool IsFlag(int32_t value) { return value == 0 || value == 1; }
bool InScreenLines(int32_t row) { return row >= 0 && row <= kScreenLines; }

constexpr int32_t kLargestPosition = 0x1FFFF;  // a 16-bit sequence start and a 16-bit length
constexpr uint8_t kWalkStateBits = 0x0F;
constexpr uint8_t kNoWalkDirection = 255;

bool CostumeProgramFits(const AnimationState& animation) {
  for (const auto* layers : {&animation.current, &animation.start, &animation.end, &animation.cue_code,
                             &animation.frame_table_offset, &animation.frame_table_count}) {
    if (!std::all_of(layers->begin(), layers->end(), [](int32_t v) { return v >= 0 && v <= kLargestPosition; })) {
      return false;
    }
  }
  return true;
}

bool WalkFits(const Actor& actor) {
  const WalkRecord& walk = actor.walk;
  const auto fraction = [](int32_t value) { return value >= 0 && value <= 0xFFFF; };
  return (actor.walk_state & ~kWalkStateBits) == 0 &&
         (walk.destination_direction <= kBack || walk.destination_direction == kNoWalkDirection) &&
         fraction(walk.fraction_x) && fraction(walk.fraction_y);
}

bool TalkCharsetFits(const Engine& engine, int32_t charset) {
  return charset == 0 || (charset <= kColourTableCharsets && charset < engine.store.types[kTypeCharset].count);
}

bool ActorFits(const RestoredState& state, const Actor& actor) {
  const Engine& engine = state.engine;
  const int32_t rooms = engine.store.types[kTypeRoom].count;
  const int32_t costumes = engine.store.types[kTypeCostume].count;
  const bool flags = IsFlag(actor.visible) && IsFlag(actor.talking) && IsFlag(actor.costume_hidden) &&
                     IsFlag(actor.aux_erase_pending) && IsFlag(actor.ignore_boxes) && IsFlag(actor.ignore_turns) &&
                     IsFlag(actor.draw_into_background) && IsFlag(actor.needs_redraw) && IsFlag(actor.needs_restore) &&
                     IsFlag(actor.costume_changed);
  const bool in_tables = actor.room >= 0 && actor.room < rooms && actor.costume >= 0 && actor.costume < costumes;
  const bool places = in_tables && (actor.visible == 0 || actor.room == state.room.number);
  const bool looks = actor.facing <= kBack && actor.target_facing <= kBack && TalkCharsetFits(engine, actor.talk_charset);
  const bool talk_lines = std::all_of(actor.talk_lines.begin(), actor.talk_lines.end(), [](int32_t slot) {
    return slot == kNoTalkLine || (slot >= 0 && slot < kSpokenLineSlots);
  });
  const bool extents = InScreenLines(actor.drawn_top) && InScreenLines(actor.drawn_bottom) &&
                       std::all_of(actor.strip_top.begin(), actor.strip_top.end(), InScreenLines) &&
                       std::all_of(actor.strip_bottom.begin(), actor.strip_bottom.end(), InScreenLines);
  return flags && places && looks && talk_lines && extents && WalkFits(actor) && CostumeProgramFits(actor.animation);
}

void WriteSpokenLines(const ActorState& actors, common::ByteWriter& out) {
  for (const SpokenLine& line : actors.spoken_lines) {
    for (const int32_t field : {line.in_use, line.x, line.y, line.colour}) PutI32(out, field);
    for (const char c : line.text) out.U8(static_cast<uint8_t>(c));
  }
}

bool ReadSpokenLines(ActorState& actors, common::ByteReader& in) {
  for (SpokenLine& line : actors.spoken_lines) {
    for (int32_t* field : {&line.in_use, &line.x, &line.y, &line.colour}) *field = GetI32(in);
    for (char& c : line.text) c = static_cast<char>(in.U8());
    if (!IsFlag(line.in_use) || std::find(line.text.begin(), line.text.end(), '\0') == line.text.end()) return false;
  }
  return true;
}

}  // namespace

void WriteActorArea(const Engine& engine, ImageArea area, common::ByteWriter& out) {
  const ActorState& actors = engine.actors;
  switch (area) {
    case ImageArea::Actors:
      for (Actor actor : actors.actors) {
        Writer writer{out};
        ActorFields(writer, actor);
      }
      return;
    case ImageArea::ClipLeft: PutI32(out, actors.default_clip.left); return;
    case ImageArea::ClipTop: PutI32(out, actors.default_clip.top); return;
    case ImageArea::ClipRight: PutI32(out, actors.default_clip.right); return;
    case ImageArea::ClipBottom: PutI32(out, actors.default_clip.bottom); return;
    case ImageArea::SpokenLines: WriteSpokenLines(actors, out); return;
    case ImageArea::SelectedActor: out.U8(static_cast<uint8_t>(actors.selected_actor)); return;
    case ImageArea::ActorsFrozen: out.U8(actors.drawing_frozen ? 1 : 0); return;
    default: ReportError("The actors keep no state image area %d", static_cast<int>(area));
  }
}

bool ReadActorArea(RestoredState& state, ImageArea area, common::ByteReader& in) {
  ActorState& actors = state.actors;
  switch (area) {
    case ImageArea::Actors: {
      bool fits = true;
      for (Actor& actor : actors.actors) {
        Reader reader{in};
        ActorFields(reader, actor);
        fits = reader.zeros && ActorFits(state, actor) && fits;
      }
      return fits;
    }
    case ImageArea::ClipLeft: actors.default_clip.left = GetI32(in); return true;
    case ImageArea::ClipTop: actors.default_clip.top = GetI32(in); return true;
    case ImageArea::ClipRight: actors.default_clip.right = GetI32(in); return true;
    case ImageArea::ClipBottom: actors.default_clip.bottom = GetI32(in); return true;
    case ImageArea::SpokenLines: return ReadSpokenLines(actors, in);
    case ImageArea::SelectedActor:
      actors.selected_actor = in.U8();
      return actors.selected_actor <= kLastActor;
    case ImageArea::ActorsFrozen: {
      const uint8_t frozen = in.U8();
      actors.drawing_frozen = frozen != 0;
      return frozen <= 1;
    }
    default: return false;
  }
}

void SwapInActors(Engine& engine, RestoredState& state) {
  ActorState& running = engine.actors;
  running.actors = state.actors.actors;
  running.default_clip = state.actors.default_clip;
  running.spoken_lines = state.actors.spoken_lines;
  running.selected_actor = state.actors.selected_actor;
  running.drawing_frozen = state.actors.drawing_frozen;
  running.queue_count = 0;
  running.extents_first_strip = engine.screens.first_visible_strip;
}

}  // namespace zorbo
