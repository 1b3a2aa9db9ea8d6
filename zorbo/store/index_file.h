// The index file (maxima, room names, directories, master object lists, global arrays) and the
// room file handle table through which the index, data and development room files are opened.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zorbo/store/store_state.h"

namespace zorbo {

struct Engine;

// Start-up, once: reads MAXS, creates the per-type resource tables and the tables sized by the
// maxima (master object lists, room offsets, global and bit variables).
void ReadMaxima(Engine& engine);
// At every start and restart, after the heap exists: the room names list (temp glob 7), then the
// directories, DLFL, DOBJ and AARY.
void ReadRoomNames(Engine& engine);
void ReadDirectory(Engine& engine);

// The same passes over index bytes already in memory (data key removed), for tests and fuzzing;
// the room names are decoded with the name mask in the engine's index state.
void ReadMaximaFrom(Engine& engine, std::span<const uint8_t> index);
void ReadRoomNamesFrom(Engine& engine, std::span<const uint8_t> index);
void ReadDirectoryFrom(Engine& engine, std::span<const uint8_t> index);

// The room's name from the room names list; "(no names)" when the list is not loaded; a room
// without an entry is fatal.
std::string RoomName(Engine& engine, int32_t room);
// The number of the last room whose name begins with text (case-sensitive), or -1. Reads the
// index file itself, so it works before the room names list is loaded.
int32_t RoomNumber(Engine& engine, std::string_view text);
std::optional<int32_t> RoomNumberIn(std::span<const uint8_t> index, uint8_t name_mask, std::string_view text);

// The room of glob (type, number): rooms and room images are their own room.
int32_t GlobRoom(const StoreState& store, int32_t type, int32_t number);

// Opens what room needs through the handle variable and returns the base offset of the room's
// region: room 0 the index file, other rooms the data file (or the room's .lfl room file), room -1
// closes. A file that cannot be opened shows the disk problem and ends the game.
int64_t OpenRoomFile(Engine& engine, int32_t room, int32_t& handle);

// The whole index file with the data key removed. Learns the game's data key and name mask from it
// first (into the index state); an index whose first block is not RNAM under any key, or whose
// room names do not decode with one mask, is fatal.
std::vector<uint8_t> ReadIndexBytes(Engine& engine);

}  // namespace zorbo
