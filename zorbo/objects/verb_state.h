// The plain state of the verbs: the "Verbs" table of 48-byte slots, the highlighted slot, and the
// verb the verb-command instruction works on.
#pragma once

#include <cstdint>
#include <vector>

namespace zorbo {

enum VerbKind : uint8_t { kTextVerb = 0, kPictureVerb = 1 };
enum VerbMode : uint8_t { kVerbOff = 0, kVerbOn = 1, kVerbDim = 2 };

// One slot, in the order of its 48 bytes; the values are those of the start of a game.
struct VerbSlot {
  int32_t x = 0;                // left edge, or the centre of a centred text
  int32_t y = 0;
  int32_t hit_right = 639;      // right and bottom edges of the clickable area (exclusive)
  int32_t hit_bottom = 0;
  int32_t drawn_left = -1;      // what is on screen; -1: nothing
  int32_t drawn_top = 0;
  int32_t drawn_right = 0;
  int32_t drawn_bottom = 0;
  uint8_t id = 0;               // the script's verb number; 0 marks a free slot
  uint8_t colour = 2;
  uint8_t highlight_colour = 0; // 0: never highlighted
  uint8_t dim_colour = 0;
  uint8_t background_colour = 0;
  uint8_t kind = kTextVerb;
  uint8_t charset = 1;
  uint8_t mode = kVerbOff;
  uint8_t save_id = 0;          // non-zero while the verb is put aside
  uint8_t key = 0;
  uint8_t centred = 0;
  uint8_t reserved = 0;
  int32_t picture_object = 0;   // the object whose picture a picture verb shows
};
static_assert(sizeof(VerbSlot) == 48, "a verb slot is 48 bytes");

struct VerbState {
  std::vector<VerbSlot> Verbs;         // slot 0 stays empty
  std::vector<int32_t> drawn_x_start;  // screen 0's x start when each slot was drawn
  int32_t highlighted = 0;
  int32_t current_number = 0;          // verb-command's current verb and the slot it resolved to
  int32_t current_slot = 0;
};

}  // namespace zorbo
