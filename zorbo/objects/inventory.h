// The inventory (objects held by actors, each a private copy of the object's code block),
// flobjects (objects copied out of another room into the current one), and new names.
//
// Copying a block out of a room glob allocates, and an allocation can move or purge the room
// glob: the target is allocated first, then both globs are stuck and fetched again, and the block
// is found again in the fetched room before it is copied.
#pragma once

#include <cstdint>
#include <string_view>

namespace zorbo {

struct Engine;

// The first free inventory slot; fatal "Inventory full, %d max items" (the usable slots).
int32_t FreeInventorySlot(const Engine& engine);
// Copies the object's code block into a new inventory slot: from its flobject when it is one,
// else from the room (loaded when needed). The caller sets the owner.
void PickUpObject(Engine& engine, int32_t object, int32_t room);
// Stops the object's code; frees its inventory copy, or, for an object in the room, its flobject
// entries (the room's own entry stays).
void RemoveObject(Engine& engine, int32_t object);
// The n-th (from 1) inventory object of the owner in slot order, or 0; and their number.
int32_t InventoryItem(Engine& engine, int32_t owner, int32_t n);
int32_t InventoryCount(Engine& engine, int32_t owner);

// The first free flobject slot; fatal "Flobject table full, %d max items" (the usable slots).
int32_t FreeFlobjectSlot(const Engine& engine);
// Copies the object's code and image blocks out of its own room into a flobject, in a new entry
// after the room's entries (entry -1) or in the given entry. Nothing when, without an entry, the
// object is already in the table or is carried into the next room.
void LoadFlobject(Engine& engine, int32_t object, int32_t entry);
// Sets or clears the keep-across-rooms flag of the object's first entry.
void SetKeepFlag(Engine& engine, int32_t object, bool keep);

// new-name-of: the object's name becomes the text (slots 1 to 9), then the owner-change script
// runs with 0.
void SetNewName(Engine& engine, int32_t object, std::string_view text);

}  // namespace zorbo
