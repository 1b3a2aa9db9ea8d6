// Instructions on verbs: making and changing verbs, putting ranges aside, the verb under a point.
#include <string>

#include "zorbo/engine.h"
#include "zorbo/objects/verbs.h"
#include "zorbo/script/instructions.h"
#include "zorbo/script/machine.h"

namespace zorbo {
namespace {

// Passed to PopString as the size for text set by sub-operation 125, so verb text can be at most
// 200 characters.
constexpr size_t kVerbTextSize = 201;  // 200 characters and the terminator

// Draws the current verb unhighlighted; the highlight then goes to whatever lies under the mouse.
void DrawCurrentVerb(Engine& engine) {
  VerbState& state = engine.verbs;
  DisplayVerb(engine, state.current_slot, false);
  // The highlight record is cleared only when it names the verb just drawn plain, so that
  // HighlightVerbUnderMouse starts from a state that matches the screen.
  if (state.highlighted == state.current_slot) state.highlighted = 0;
  HighlightVerbUnderMouse(engine);
}

// Applies one sub-operation to the verb in the current slot, which an earlier 196 or 132 chose.
// Operands come off the stack in reverse order of pushing. Unknown sub values pop nothing and do
// nothing.
void ChangeCurrentVerb(Engine& engine, uint8_t sub) {
  VerbState& state = engine.verbs;
  const int32_t slot = state.current_slot;
  // The lambda looks the slot up again at each use, instead of holding one reference across the
  // pops and calls between uses.
  const auto verb = [&engine, slot]() -> VerbSlot& { return VerbSlotAt(engine, slot); };
  switch (sub) {
    case 124: {
      const int32_t object = zorbo::Pop(engine);
      // Slot 0 gets no picture, but the operand is still popped so the stack stays balanced.
      if (slot != 0) SetVerbPicture(engine, slot, object);
      return;
    }
    case 125: SetVerbText(engine, slot, PopString(engine, kVerbTextSize)); return;
    case 126: verb().colour = static_cast<uint8_t>(zorbo::Pop(engine)); return;
    case 127: verb().highlight_colour = static_cast<uint8_t>(zorbo::Pop(engine)); return;
    case 133: verb().dim_colour = static_cast<uint8_t>(zorbo::Pop(engine)); return;
    case 140: verb().background_colour = static_cast<uint8_t>(zorbo::Pop(engine)); return;
    case 135: verb().key = static_cast<uint8_t>(zorbo::Pop(engine)); return;
    case 128: {
      // The script pushes x and then y, so y comes off first. For example, pushing 10 and then 20
      // gives x = 10 and y = 20.
      const int32_t y = zorbo::Pop(engine);
      verb().x = zorbo::Pop(engine);
      verb().y = y;
      return;
    }
    case 129: verb().mode = kVerbOn; return;
    case 130: verb().mode = kVerbOff; return;
    case 134: verb().mode = kVerbDim; return;
    case 136: verb().centred = 1; return;
    // The verb to kill is found from a popped number, so it need not be the current slot.
    case 131: KillVerb(engine, FindVerb(engine, zorbo::Pop(engine), 0)); return;
    case 139: {
      zorbo::Pop(engine);  // the room: the object's own room is the one used
      const int32_t object = zorbo::Pop(engine);
      // The picture is set again only when it differs from the one the verb already has.
      if (slot != 0 && verb().picture_object != object) SetVerbPicture(engine, slot, object);
      return;
    }
    case 255: DrawCurrentVerb(engine); return;
    default: return;
  }
}

}  // namespace

namespace op {

// 196 pops a verb number and selects its slot. 132 makes a new verb for the number that was last
// selected, so a 196 must come first. Every other sub value changes the current slot.
void VerbCommand(Engine& engine) {
  const uint8_t sub = FetchByte(engine);
  VerbState& state = engine.verbs;
  if (sub == 196) {
    state.current_number = zorbo::Pop(engine);
    state.current_slot = SelectVerb(engine, state.current_number);
  } else if (sub == 132) {
    state.current_slot = NewVerb(engine, state.current_number);
  } else {
    ChangeCurrentVerb(engine, sub);
  }
}

// All three operands are popped before the switch, so a script pushes first, last and then
// save_id, and even an unknown sub value consumes them.
void StashVerbs(Engine& engine) {
  const uint8_t sub = FetchByte(engine);
  const int32_t save_id = zorbo::Pop(engine);
  const int32_t last = zorbo::Pop(engine);
  const int32_t first = zorbo::Pop(engine);
  switch (sub) {
    case 141: PutVerbsAside(engine, save_id, first, last); return;
    case 142: BringVerbsBack(engine, save_id, first, last); return;
    case 143: DiscardPutAsideVerbs(engine, save_id, first, last); return;
    default: return;
  }
}

void VerbAtPointOp(Engine& engine) {
  const int32_t y = zorbo::Pop(engine);
  const int32_t x = zorbo::Pop(engine);
  // Slot 0 means no verb lies under the point, and it is pushed as 0. Any other slot pushes that
  // verb's id.
  const int32_t slot = VerbAtPoint(engine, x, y);
  Push(engine, slot == 0 ? 0 : engine.verbs.Verbs[static_cast<size_t>(slot)].id);
}

}  // namespace op
}  // namespace zorbo
