// The game file builder.
#include "tools/game_writer.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>

#include "common/data_format.h"

namespace rktool {
namespace {

// Indexed by Directory; the empty ID sits in the sound slot, so ExpectedBlockId returns empty for
// sounds and CheckBlock then accepts any ID there.
constexpr std::array<std::string_view, 7> kBlockIds = {"RMDA", "RMIM", "SCRP", "", "AKOS", "CHAR", "AWIZ"};
constexpr std::array<const char*, 7> kKindNames = {"room data", "room image", "script", "sound", "costume", "charset", "image"};

// Names a resource for error messages, such as "script 12".
std::string Describe(Directory directory, int32_t number) {
  return std::string(kKindNames[static_cast<size_t>(directory)]) + " " + std::to_string(number);
}

// A glob must be exactly one block: at least a header long, with the length in its header equal to
// the bytes given, so a cut-off block or one with trailing bytes is rejected.
void CheckBlock(const ResourceSource& resource) {
  const Bytes& block = resource.block;
  if (block.size() < common::kBlockHeaderSize || common::ReadBlockLength(block.data()) != block.size()) {
    throw std::invalid_argument(Describe(resource.directory, resource.number) + " is not one whole block");
  }
  // Only the first four bytes are compared as the ID.
  const std::string_view expected = ExpectedBlockId(resource.directory);
  const std::string_view id(reinterpret_cast<const char*>(block.data()), 4);
  if (!expected.empty() && id != expected) {
    throw std::invalid_argument(Describe(resource.directory, resource.number) + " is a '" + std::string(id) +
                                "' block, not '" + std::string(expected) + "'");
  }
}

// Highest number used per maxima field, plus one.
std::array<uint16_t, common::kMaximaCount> NeededMaxima(const GameSource& game) {
  std::array<uint16_t, common::kMaximaCount> needed{};
  // Every number must be 1 to 65534 so that number + 1 still fits a uint16_t; for example, rooms 3
  // and 7 leave the rooms field at 8.
  auto need = [&](size_t field, int32_t number) {
    if (number < 1 || number > 65534) throw std::invalid_argument("number " + std::to_string(number) + " out of range");
    needed[field] = std::max<uint16_t>(needed[field], static_cast<uint16_t>(number + 1));
  };
  for (const RoomSource& room : game.rooms) {
    need(kRoomsMax, room.number);
    for (const ResourceSource& resource : room.resources) {
      // Each directory counts against its own maxima field, found through kDirectoryMaxima.
      need(kDirectoryMaxima[static_cast<size_t>(resource.directory)], resource.number);
    }
  }
  for (const ObjectSource& object : game.objects) need(kObjectsMax, object.number);
  return needed;
}

// A maximum that is given is kept as it is, even above the need, but one below the need is an
// error; a missing one takes the larger of need and default, so a need of 8 against a default of
// 100 gives 100.
std::array<uint16_t, common::kMaximaCount> ChooseMaxima(const GameSource& game) {
  const auto needed = NeededMaxima(game);
  std::array<uint16_t, common::kMaximaCount> maxima{};
  for (size_t i = 0; i < maxima.size(); ++i) {
    if (game.maxima[i]) {
      if (*game.maxima[i] < needed[i]) {
        throw std::invalid_argument(std::string("maxima ") + kMaximaNames[i] + " is " + std::to_string(*game.maxima[i]) +
                                    " but the game needs " + std::to_string(needed[i]));
      }
      maxima[i] = *game.maxima[i];
    } else {
      maxima[i] = std::max(needed[i], kDefaultMaxima[i]);
    }
  }
  return maxima;
}

void FillObjects(const GameSource& game, IndexContents& contents) {
  // There is one slot per number below the objects maximum, and ChooseMaxima made that maximum
  // exceed every object number, so n is always in range. A repeated object number keeps the later
  // entry's values.
  const size_t objects = contents.maxima[kObjectsMax];
  contents.object_states.assign(objects, 0);
  contents.object_owners.assign(objects, 0);
  contents.object_rooms.assign(objects, 0);
  contents.object_classes.assign(objects, 0);
  for (const ObjectSource& object : game.objects) {
    const auto n = static_cast<size_t>(object.number);
    contents.object_states[n] = object.state;
    contents.object_owners[n] = object.owner;
    contents.object_rooms[n] = object.room;
    contents.object_classes[n] = object.classes;
  }
}

}  // namespace

std::string_view ExpectedBlockId(Directory directory) { return kBlockIds[static_cast<size_t>(directory)]; }

GameFiles BuildGameFiles(const GameSource& game) {
  GameFiles files;
  IndexContents& contents = files.contents;
  contents.keys = game.keys;
  // ChooseMaxima runs before the loop below and rejects numbers below 1 or above 65534, so the
  // later size_t casts and the directory indexing stay inside the vectors sized here.
  contents.maxima = ChooseMaxima(game);
  for (size_t d = 0; d < contents.directories.size(); ++d) {
    // Every directory slot starts as a default entry; the duplicate check below treats any offset
    // other than -1 as already filled.
    contents.directories[d].assign(contents.maxima[kDirectoryMaxima[d]], DirectoryEntry{});
  }
  contents.room_offsets.assign(contents.maxima[kRoomsMax], 0);
  contents.arrays = game.arrays;
  FillObjects(game, contents);

  std::set<int32_t> rooms_seen;
  for (const RoomSource& room : game.rooms) {
    // The room number must fit the single byte that room names and directory entries store.
    if (room.number > 255) throw std::invalid_argument("room " + std::to_string(room.number) + " is above 255");
    if (!rooms_seen.insert(room.number).second) throw std::invalid_argument("room " + std::to_string(room.number) + " twice");
    contents.room_names.emplace_back(static_cast<uint8_t>(room.number), room.name);
    // The region begins after the LFLF header; globs follow one another inside it.
    const size_t base = files.data.size() + common::kBlockHeaderSize;
    Bytes region;
    for (const ResourceSource& resource : room.resources) {
      CheckBlock(resource);
      DirectoryEntry& entry = contents.directories[static_cast<size_t>(resource.directory)][static_cast<size_t>(resource.number)];
      if (entry.offset != -1) throw std::invalid_argument(Describe(resource.directory, resource.number) + " twice");
      // Offsets count from the start of the room's region. For example, a 100-byte script followed
      // by a sound puts the sound at offset 100, with a size that includes the SOUN wrapper.
      const Bytes stored = resource.directory == Directory::Sounds ? MakeBlock("SOUN", resource.block) : resource.block;
      entry = DirectoryEntry{static_cast<uint8_t>(room.number), static_cast<int32_t>(region.size()),
                             static_cast<int32_t>(stored.size())};
      Append(region, stored);
    }
    // The room offset points past the LFLF header, at the place where the directory offsets start
    // counting.
    contents.room_offsets[static_cast<size_t>(room.number)] = static_cast<uint32_t>(base);
    Append(files.data, MakeBlock("LFLF", region));
  }
  // All offsets and sizes are known at this point, so the index can be written. The data file is
  // scrambled last, with the data key from the same keys the index holds.
  files.index = WriteIndex(contents);
  Scramble(files.data, game.keys.data_key);
  return files;
}

}  // namespace rktool
