// Verbs: the clickable words and pictures of the interface. Scripts make them in numbered slots,
// give them a text or an object's picture, colours and a place, switch them on, off or dim, and
// put ranges of them aside under a save id to bring them back later. The engine draws and erases
// them, finds the verb under a point and highlights the one under the mouse.
#pragma once

#include <cstdint>
#include <string_view>

#include "zorbo/objects/verb_state.h"

namespace zorbo {

struct Engine;

// Restart: every slot at its start-up values, nothing highlighted; the input script learns from
// here which verb has a key and which lies under a click.
void ResetVerbs(Engine& engine);

// A slot of the table; fatal "Verb slot %d out of range" beyond it.
VerbSlot& VerbSlotAt(Engine& engine, int32_t slot);

// The first slot from 1 whose verb id and save id both match; 0 when none.
int32_t FindVerb(const Engine& engine, int32_t id, int32_t save_id);
// new verb (verb-command new): the slot of the active verb id, else the first free slot, set to a
// new verb's values; fatal "Too many verbs".
int32_t NewVerb(Engine& engine, int32_t id);
// verb-command select: the slot of the active verb id; a verb id no slot holds takes the first
// free slot (fatal "Too many verbs" when there is none), so that it never lands in slot 0.
int32_t SelectVerb(Engine& engine, int32_t id);

// A text verb showing the text.
void SetVerbText(Engine& engine, int32_t slot, std::string_view text);
// A picture verb showing state 1 of the object's image, copied from the object's own room.
void SetVerbPicture(Engine& engine, int32_t slot, int32_t object);

void DisplayVerb(Engine& engine, int32_t slot, bool highlighted);
void EraseVerb(Engine& engine, int32_t slot);
void RedrawAllVerbs(Engine& engine);
// The last slot, searching down, that is on, has an id, is not put aside and covers the point
// (window coordinates); 0 when none.
int32_t VerbAtPoint(const Engine& engine, int32_t x, int32_t y);
// Highlights the slot (0: none) and unhighlights the one highlighted before.
void HoverVerb(Engine& engine, int32_t slot);
// The frame's step and the cursor instructions': while the cursor is shown, the verb under the
// mouse is highlighted, else none.
void HighlightVerbUnderMouse(Engine& engine);
void KillVerb(Engine& engine, int32_t slot);

// The verbs of the ids first..last: put aside under a save id, brought back from it (replacing
// the active ones), or the put-aside ones discarded.
void PutVerbsAside(Engine& engine, int32_t save_id, int32_t first, int32_t last);
void BringVerbsBack(Engine& engine, int32_t save_id, int32_t first, int32_t last);
void DiscardPutAsideVerbs(Engine& engine, int32_t save_id, int32_t first, int32_t last);

}  // namespace zorbo
