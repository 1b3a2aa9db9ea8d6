// The plain state of the actors: the actor table, the default clip rectangle, the spoken-line
// slots and the animation command queue that costume programs fill during a frame.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <tuple>
#include <utility>

namespace zorbo {

inline constexpr int32_t kActorRecords = 30;  // record 0 exists but names no actor
inline constexpr int32_t kFirstActor = 1;
inline constexpr int32_t kLastActor = 29;
inline constexpr int32_t kActorVariables = 17;  // setting a costume clears 0 to 15 only
inline constexpr int32_t kClearedActorVariables = 16;
inline constexpr int32_t kCostumeLayers = 16;
inline constexpr int32_t kPaletteOverrides = 64;
inline constexpr int32_t kActorSounds = 8;
inline constexpr int32_t kTalkLineIndexes = 16;  // indexes 1 to 15 are used
inline constexpr int32_t kSpokenLineSlots = 16;
inline constexpr int32_t kSpokenLineField = 128;  // up to 127 characters and the terminator
inline constexpr int32_t kAnimationQueueSize = 32;
inline constexpr int32_t kActorStrips = 80;       // one extent per screen strip
inline constexpr int32_t kNoExtentTop = 480;      // an extent with nothing drawn: top 480, bottom 0
inline constexpr int32_t kFullScale = 255;
inline constexpr int32_t kNoSequence = 0xFFFF;    // a layer position or cue code that names nothing

// Directions: 0 left, 1 right, 2 towards the viewer (front), 3 away from the viewer (back).
enum Direction : uint8_t { kLeft = 0, kRight = 1, kFront = 2, kBack = 3 };

// Walk state bits, as the walking algorithm gives them meaning.
enum WalkStateBit : uint8_t {
  kWalkPlanRoute = 1,  // a route must be planned
  kWalkLegUnderWay = 2,  // a leg is under way (the walk animation runs)
  kWalkTurning = 4,
  kWalkLastLeg = 8,
};

// Layer modes of the costume program.
enum LayerMode : uint8_t {
  kLayerOff = 0,
  kLayerLoop = 2,        // cel tokens only, from the end back to the start
  kLayerHold = 3,        // cel tokens only, play once and stay on the last
  kLayerProgram = 6,     // run the program
  kLayerProgramHidden = 8,  // run the program without drawing
};

// A rectangle of screen coordinates, all four sides inclusive.
struct ClipRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const ClipRect&) const = default;
};

inline bool operator<(const ClipRect& a, const ClipRect& b) {
  return std::tie(a.left, a.top, a.right, a.bottom) < std::tie(b.left, b.top, b.right, b.bottom);
}

inline constexpr ClipRect kScreenClip{0, 0, 639, 479};
inline constexpr ClipRect kNoAuxErase{0, 0, -1, -1};

// The costume program state: per layer what it runs and where it is.
struct AnimationState {
  std::array<uint8_t, kCostumeLayers> layer_mode{};
  int32_t hidden_layers = 0;  // bit i: layer i is not drawn
  std::array<int32_t, kCostumeLayers> current{};
  std::array<int32_t, kCostumeLayers> start{};
  std::array<int32_t, kCostumeLayers> end{};
  std::array<int32_t, kCostumeLayers> cue_code{};  // animation x 4 + direction that set the layer
  std::array<int32_t, kCostumeLayers> frame_table_offset{};  // into the AKFO data
  std::array<int32_t, kCostumeLayers> frame_table_count{};
};

// Where a walk goes and the leg under way; walking fills it.
struct WalkRecord {
  int32_t destination_x = 0;
  int32_t destination_y = 0;
  uint8_t destination_box = 0;
  uint8_t destination_direction = 0;  // 255: none
  uint8_t next_box = 0;
  int32_t leg_start_x = 0;
  int32_t leg_start_y = 0;
  int32_t leg_end_x = 0;
  int32_t leg_end_y = 0;
  int32_t step_x = 0;  // 16.16 fixed point
  int32_t step_y = 0;
  int32_t fraction_x = 0;
  int32_t fraction_y = 0;
};

template <int32_t N>
constexpr std::array<int32_t, N> FilledArray(int32_t value) {
  std::array<int32_t, N> values{};
  values.fill(value);
  return values;
}

// One actor record. The defaults are what init actor of mode 1 leaves.
struct Actor {
  std::array<int32_t, kActorVariables> variables{};
  int32_t drawn_top = kNoExtentTop;  // screen rows covered by the last drawing, bottom exclusive
  int32_t drawn_bottom = 0;
  int32_t x = 0;  // room position of the feet
  int32_t y = 0;
  int32_t elevation = 0;
  int32_t draw_offset_x = 0;
  int32_t draw_offset_y = 0;
  int32_t walk_speed_x = 8;
  int32_t walk_speed_y = 2;
  std::array<int32_t, kPaletteOverrides> palette_overrides = FilledArray<kPaletteOverrides>(-1);
  int32_t talk_x = 0;
  int32_t talk_y = -80;
  int32_t width = 24;
  // Per screen strip, the rows the last drawing covered (both inclusive); top 480, bottom 0: none.
  std::array<int32_t, kActorStrips> strip_top = FilledArray<kActorStrips>(kNoExtentTop);
  std::array<int32_t, kActorStrips> strip_bottom{};
  ClipRect clip = kScreenClip;
  int32_t aux_erase_pending = 0;
  ClipRect aux_erase = kNoAuxErase;
  int32_t talking = 0;
  std::array<int32_t, kActorSounds> sounds{};
  std::array<int32_t, kTalkLineIndexes> talk_lines = FilledArray<kTalkLineIndexes>(-1);  // spoken-line slots
  int32_t costume_hidden = 0;
  int32_t animation_counter = 0;
  uint8_t visible = 0;
  int32_t room = 0;
  int32_t costume = 0;
  uint8_t box_zplane = 0;
  uint8_t mode_byte = 0;
  uint8_t scale_x = kFullScale;
  uint8_t scale_y = kFullScale;
  uint8_t talk_colour = 15;
  uint8_t current_animation = 0;
  uint8_t ignore_boxes = 0;
  uint8_t forced_zplane = 0;
  uint8_t ignore_turns = 0;
  uint8_t draw_into_background = 0;
  uint8_t animation_speed = 0;
  uint8_t animation_speed_counter = 0;
  uint8_t walk_box = 0;
  uint8_t needs_redraw = 0;
  uint8_t needs_restore = 0;
  uint8_t facing = kFront;
  uint8_t target_facing = 0;
  uint8_t walk_state = 0;
  uint8_t flip = 0;
  uint8_t costume_changed = 0;
  uint8_t talk_charset = 0;
  uint8_t init_animation = 1;
  uint8_t walk_animation = 2;
  uint8_t stand_animation = 3;
  uint8_t talk_start_animation = 4;
  uint8_t talk_stop_animation = 5;
  AnimationState animation;
  WalkRecord walk;
};

// A line a costume program can have its actor speak.
struct SpokenLine {
  int32_t in_use = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t colour = 0;
  std::array<char, kSpokenLineField> text{};
};

// Kinds of animation commands, carried out after all actors have been drawn.
enum AnimationCommandKind : int32_t {
  kCommandRemove = 1,        // put the actor at (0, 0) in room 0
  kCommandStartScript = 2,   // never carried out: a fatal error
  kCommandSound = 3,
  kCommandAnimation = 4,
  kCommandForcedZPlane = 5,
  kCommandDrawOffsets = 6,
  kCommandAuxFrame = 7,
  kCommandSpeak = 8,
  kCommandSoundFlag4 = 9,
};

struct AnimationCommand {
  int32_t kind = 0;
  int32_t actor = 0;
  int32_t value = 0;
  int32_t value2 = 0;
};

struct ActorState {
  std::array<Actor, kActorRecords> actors{};
  ClipRect default_clip = kScreenClip;
  std::array<SpokenLine, kSpokenLineSlots> spoken_lines{};
  std::array<AnimationCommand, kAnimationQueueSize> queue{};
  int32_t queue_count = 0;
  bool drawing_frozen = false;
  int32_t selected_actor = 0;  // the actor the actor-command instruction works on
  // The first visible room strip when the actors' strip extents were recorded: extents are kept
  // per screen strip, so they move along when the camera scrolls.
  int32_t extents_first_strip = 0;

  // Warnings that drawing would otherwise repeat every frame, shown once: costumes whose lone
  // row run-length cel was refused, and the actor and clip rectangle last warned about.
  std::set<int32_t> refused_cel_costumes;
  std::set<std::pair<int32_t, ClipRect>> warned_clips;
};

}  // namespace zorbo
