// Saved games: the whole engine written to one file and read back. The file is a SAVE block that
// holds a VARS block with the state image (zorbo/store/state_image.h), then one DBGL block for each
// data-file glob that was locked or just in use (its age and lock byte) and one HBGL block with the
// bytes of each glob the program made (arrays, verbs, boxes, ...), in order of type and number.
// Data-file globs are read again from the data file when next used.
//
// A save is written to a temporary file beside the target, synced and renamed over it, so a save
// that fails anywhere leaves the previous one as it was. A restore reads the whole file and checks
// every block and every area against what the saver writes and the running game allows before it
// changes anything: a damaged file, or a save of another game, is refused and the game goes on.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorbo {

struct Engine;

// Frame step 10: carries out the save or restore a script asked for, leaves the outcome in
// variable 8 (201 saved, 202 save failed, 203 restored, 204 restore failed) and clears the request.
void CarryOutSaveLoadRequest(Engine& engine);

// The Windows path of a save: a name given by a script is a plain file name, numbered saves are
// the program's name with the number as a three-digit extension ("PARK1.007"); both lie in the
// save folder ("SaveGamePath"), or in the game's folder when none is set. nullopt when the name is
// not a plain file name or the number lies outside 1 to 255.
std::optional<std::string> SaveFilePath(const Engine& engine, int32_t number, std::string_view name);

bool SaveGame(Engine& engine, int32_t number, std::string_view name);
bool RestoreGame(Engine& engine, int32_t number, std::string_view name);

// The save file's bytes as SaveGame writes them. Like saving, it sets every sound's age to 2.
std::vector<uint8_t> BuildSaveFile(Engine& engine);
// A restore from a whole file's bytes: false, with the running game as it was, when they are not
// a save of this game.
bool RestoreFromBytes(Engine& engine, std::span<const uint8_t> file);

}  // namespace zorbo
