// Saving and restoring games.
//
// Save: the file is built in memory (the blocks' lengths are filled in as each block closes), then
// written through the file layer to a temporary file in the target's folder, synced, and renamed
// over the target; any failure removes the temporary file and leaves the target alone.
//
// Restore, in two halves. Reading: the whole file is taken into memory; the SAVE length must be the
// file's, the VARS length the running game's image size (so a save of another game never fits);
// each area is read into a scratch copy of its subsystem's state and checked; then every glob
// block is checked (ID, length, type, number, order, size) and the heap must be able to hold the
// globs. Only then, committing: the scratch states replace the engine's, the program's globs are
// made from the file, and the screen, camera, z-planes and palette are set up again.
//
// Decisions: save number 0 (and numbers above 255) fail without touching a file and keep no
// snapshot in memory; a named save goes to slot 1's request but is known by its name only. Saving
// sets every sound's age to 2, as it always has, so that no sound counts as just in use: only
// locked sounds are noted.
//
// Sound keeps nothing in the image: a save and a restore both stop the four channels and empty the
// sound queue, so that the game goes on from a save exactly as it goes on from its restore, with
// nothing playing; scripts start their music again as they do whenever it has ended. A spoken
// line cut off this way ends its talk as any stopped line does.
//
// An image captured from the screen is kept whole, in an HBGL block like the program's own globs
// (a DBGL note could not bring it back, as the data file holds another image or none), and is the
// program's own again after the restore. A restore takes an images HBGL only when its bytes are an
// image as a capture makes it.
#include "zorbo/store/saved_games.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "common/data_format.h"
#include "zorbo/display/camera.h"
#include "zorbo/display/display_saved.h"
#include "zorbo/display/palette.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/display/wiz_images.h"
#include "zorbo/actors/actors_saved.h"
#include "zorbo/engine.h"
#include "zorbo/objects/objects_saved.h"
#include "zorbo/script/arrays.h"
#include "zorbo/script/message_saved.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/script/script_saved.h"
#include "zorbo/shell/cursor_saved.h"
#include "zorbo/shell/cursors.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/game_folders.h"
#include "zorbo/sound/sound_queue.h"
#include "zorbo/store/file_services.h"
#include "zorbo/store/heap.h"
#include "zorbo/store/index_file.h"
#include "zorbo/store/index_saved.h"
#include "zorbo/store/resource_table.h"
#include "zorbo/store/state_image.h"
#include "zorbo/text/text_saved.h"

namespace zorbo {

namespace {

using common::BlockId;
using common::MakeBlockId;

constexpr BlockId kIdSave = MakeBlockId("SAVE");
constexpr BlockId kIdVars = MakeBlockId("VARS");
constexpr BlockId kIdDiskGlob = MakeBlockId("DBGL");
constexpr BlockId kIdHeapGlob = MakeBlockId("HBGL");
constexpr uint32_t kDiskGlobLength = 13;
constexpr uint32_t kHeapGlobHeader = 16;
constexpr int32_t kLastSaveNumber = 255;
constexpr int32_t kSoundSavedAge = 2;
constexpr uint8_t kAgeAfterUse = 2;  // the age of a glob used in the frame before
constexpr uint8_t kSavedSoundStamp = kLockedBit | kSoundSavedAge;
constexpr int32_t kSpeechSound = 1;
constexpr int32_t kRememberedVariables[] = {6, 7};
constexpr int32_t kWindowHeight = 480;
constexpr int32_t kBlackOut = 1;

// ---- Which globs a save holds ----

bool KeptAcrossRestore(int32_t type, int32_t number) {
  return type == kTypeBuffer || (type == kTypeTemp && (number == 2 || number == 6 || number == 7));
}

// The program's own globs that are saved with their bytes; the others are working memory.
bool SavedWithBytes(const StoreState& store, int32_t type) {
  if (type < 1 || type >= kResourceTypeCount || store.types[static_cast<size_t>(type)].on_disk) return false;
  return type != kTypeBuffer && type != kTypeTemp && type != kTypeFlobject && type != kTypeSpoolBuffer &&
         store.types[static_cast<size_t>(type)].count > 0;
}

bool SavedAsStamp(const StoreState& store, int32_t type) {
  return type >= 1 && type < kResourceTypeCount && store.types[static_cast<size_t>(type)].on_disk;
}

// An image captured from the screen replaces the data file's image of its number: the data file
// cannot give it back, so the save holds its bytes as it holds the program's own globs (the
// program makes no glob of another data-file type).
bool MadeInPlaceOfData(const StoreState& store, int32_t type, int32_t number) {
  return type == kTypeImages && IsGlobProgramMade(store, type, number) &&
         store.types[kTypeImages].AddrTable[static_cast<size_t>(number)] != nullptr;
}

// A data-file glob is noted when it is locked or was just used; the speech sound never is.
bool StampIsNoted(int32_t type, int32_t number, uint8_t stamp) {
  if (type == kTypeSound && number == kSpeechSound) return false;
  return (stamp & kAgeMask) == 1 || (stamp & kLockedBit) != 0;
}

// ---- Writing ----

// Open block and Close block: a block's length is written once the block is closed.
class BlockWriter {
 public:
  explicit BlockWriter(common::ByteWriter& out) : out_(out) {}
  void Open(BlockId id) {
    out_.U32BE(id);
    open_.push_back(out_.size());
    out_.U32BE(0);
  }
  void Close() {
    const size_t length_at = open_.back();
    open_.pop_back();
    out_.PatchU32BE(length_at, static_cast<uint32_t>(out_.size() - (length_at - 4)));
  }

 private:
  common::ByteWriter& out_;
  std::vector<size_t> open_;
};

void WriteArea(const Engine& engine, const ImageAreaInfo& info, common::ByteWriter& out) {
  const size_t size = ImageAreaSize(engine, info);
  const size_t start = out.size();
  switch (info.owner) {
    case AreaOwner::Nobody: out.Zeros(size); break;
    case AreaOwner::Script: WriteScriptArea(engine, info.area, out); break;
    case AreaOwner::Display: WriteDisplayArea(engine, info.area, out); break;
    case AreaOwner::Store: WriteIndexArea(engine, info.area, out); break;
    case AreaOwner::Cursor: WriteCursorArea(engine, info.area, out); break;
    case AreaOwner::Objects: WriteObjectArea(engine, info.area, out); break;
    case AreaOwner::Text: WriteTextArea(engine, info.area, out); break;
    case AreaOwner::Messages: WriteMessageArea(engine, info.area, out); break;
    case AreaOwner::Actors: WriteActorArea(engine, info.area, out); break;
  }
  if (out.size() - start != size) {
    ReportError("State image area %d written as %d bytes instead of %d", static_cast<int>(info.area),
                static_cast<int>(out.size() - start), static_cast<int>(size));
  }
}

void WriteDiskGlob(BlockWriter& blocks, common::ByteWriter& out, int32_t type, int32_t number, uint8_t stamp) {
  blocks.Open(kIdDiskGlob);
  out.U16LE(static_cast<uint16_t>(type));
  out.U16LE(static_cast<uint16_t>(number));
  out.U8(stamp);
  blocks.Close();
}

// An inventory glob's block ends with its slot's object number (16 bits).
void WriteHeapGlob(Engine& engine, BlockWriter& blocks, common::ByteWriter& out, int32_t type, int32_t number) {
  const ResourceTable& table = engine.store.types[static_cast<size_t>(type)];
  const uint8_t* glob = table.AddrTable[static_cast<size_t>(number)];
  if (glob == nullptr) return;
  const int64_t size = HeapBlockSizeAt(engine.store.heap, glob);
  if (size < 0) ReportError("Invalid glob %s %d found while saving", std::string(table.name).c_str(), number);
  blocks.Open(kIdHeapGlob);
  out.U32LE(static_cast<uint32_t>(size));
  out.U16LE(static_cast<uint16_t>(type));
  out.U16LE(static_cast<uint16_t>(number));
  out.Bytes({glob, static_cast<size_t>(size)});
  if (type == kTypeInventory) out.U16LE(static_cast<uint16_t>(engine.objects.InventoryObjectNumber[static_cast<size_t>(number)]));
  blocks.Close();
}

void WriteGlobBlocks(Engine& engine, BlockWriter& blocks, common::ByteWriter& out) {
  StoreState& store = engine.store;
  for (int32_t type = 1; type < kResourceTypeCount; ++type) {
    const ResourceTable& table = store.types[static_cast<size_t>(type)];
    for (int32_t number = 1; number < table.count; ++number) {
      if (FindRedirect(store, type, number) != nullptr) continue;
      if (MadeInPlaceOfData(store, type, number)) {
        WriteHeapGlob(engine, blocks, out, type, number);
      } else if (SavedAsStamp(store, type)) {
        if (type == kTypeSound) SetGlobAge(store, type, number, kSoundSavedAge);
        const uint8_t stamp = table.TimeStamp[static_cast<size_t>(number)];
        if (StampIsNoted(type, number, stamp)) WriteDiskGlob(blocks, out, type, number, stamp);
      } else if (SavedWithBytes(store, type)) {
        WriteHeapGlob(engine, blocks, out, type, number);
      }
    }
  }
}

// Writes the file through the file layer: a temporary file, synced, renamed over the target.
bool WriteSaveFile(Engine& engine, const std::filesystem::path& target, const std::vector<uint8_t>& bytes) {
  StoreState& store = engine.store;
  const std::filesystem::path temporary =
      target.parent_path() / ("." + target.filename().string() + ".tmp-" + std::to_string(getpid()));
  const int32_t file = FileOpen(store, temporary, "wb");
  if (file == kNoFile) return false;
  store.stream.mode = StreamMode::WriteFile;
  store.stream.key = 0;
  store.stream.error = false;
  StreamWriteBytes(engine, file, bytes.data(), bytes.size());
  const bool synced = FileSync(store, file);
  const bool closed = FileClose(store, file);
  std::error_code error;
  if (StreamTakeError(store) || !synced || !closed) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  std::filesystem::rename(temporary, target, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

// The host file of a save; nullopt when it cannot name one.
std::optional<std::filesystem::path> SaveHostPath(const Engine& engine, int32_t number, std::string_view name) {
  const std::optional<std::string> path = SaveFilePath(engine, number, name);
  if (!path) return std::nullopt;
  const common::ResolvedPath resolved = engine.machine.Resolve(*path);
  if (!resolved.ok()) return std::nullopt;
  return resolved.host;
}

// The main stream's file is closed while a save is written or read, as a room change would.
void CloseMainStream(Engine& engine) { OpenRoomFile(engine, -1, engine.store.stream.handle); }

// ---- Reading ----

struct GlobRecord {
  int32_t type = 0;
  int32_t number = 0;
  bool with_bytes = false;
  uint8_t stamp = 0;
  std::span<const uint8_t> bytes;
  int32_t inventory_object = 0;  // the object an inventory glob's slot holds
  bool captured = false;         // an image captured from the screen
};

bool ReadArea(RestoredState& state, const ImageAreaInfo& info, common::ByteReader& in) {
  common::ByteReader area(in.Bytes(ImageAreaSize(state.engine, info)));
  bool fits = true;
  switch (info.owner) {
    case AreaOwner::Nobody: return true;
    case AreaOwner::Script: fits = ReadScriptArea(state, info.area, area); break;
    case AreaOwner::Display: fits = ReadDisplayArea(state, info.area, area); break;
    case AreaOwner::Store: fits = ReadIndexArea(state, info.area, area); break;
    case AreaOwner::Cursor: fits = ReadCursorArea(state, info.area, area); break;
    case AreaOwner::Objects: fits = ReadObjectArea(state, info.area, area); break;
    case AreaOwner::Text: fits = ReadTextArea(state, info.area, area); break;
    case AreaOwner::Messages: fits = ReadMessageArea(state, info.area, area); break;
    case AreaOwner::Actors: fits = ReadActorArea(state, info.area, area); break;
  }
  return fits && !area.failed();
}

bool NumberFits(const StoreState& store, int32_t type, int32_t number) {
  return number >= 1 && number < store.types[static_cast<size_t>(type)].count;
}

// A DBGL block's payload: type, number and the glob's stamp as the saver notes it.
bool ReadDiskGlob(const StoreState& store, common::ByteReader& in, GlobRecord& record) {
  record.type = in.U16LE();
  record.number = in.U16LE();
  record.stamp = in.U8();
  if (!SavedAsStamp(store, record.type) || !NumberFits(store, record.type, record.number)) return false;
  if (record.type == kTypeSound) return record.number != kSpeechSound && record.stamp == kSavedSoundStamp;
  return StampIsNoted(record.type, record.number, record.stamp);
}

// An HBGL block's payload: size, type, number and the bytes, of a glob the program could have made,
// and for an inventory glob the object its slot holds.
bool ReadHeapGlob(const Engine& engine, common::ByteReader& in, uint32_t length, GlobRecord& record) {
  const StoreState& store = engine.store;
  const uint32_t size = in.U32LE();
  record.type = in.U16LE();
  record.number = in.U16LE();
  record.with_bytes = true;
  const uint32_t trailer = record.type == kTypeInventory ? 2 : 0;
  if (size > kMaxGlobSize || length != kHeapGlobHeader + size + trailer) return false;
  record.bytes = in.Bytes(size);
  if (trailer != 0) {
    record.inventory_object = in.U16LE();
    if (!InventoryNumberFits(engine, record.inventory_object)) return false;
  }
  record.captured = record.type == kTypeImages;
  if (record.captured ? !IsCapturedImage(record.bytes) : !SavedWithBytes(store, record.type)) return false;
  if (!NumberFits(store, record.type, record.number)) return false;
  if (FindRedirect(store, record.type, record.number) != nullptr) return false;
  return record.type != kTypeArray || ArrayGlobFits(record.bytes);
}

// The glob blocks after VARS up to the end of the file, in increasing order of type and number.
std::optional<std::vector<GlobRecord>> ReadGlobBlocks(const Engine& engine, common::ByteReader& in) {
  const StoreState& store = engine.store;
  std::vector<GlobRecord> globs;
  uint32_t last_tag = 0;
  while (!in.at_end()) {
    const BlockId id = in.U32BE();
    const uint32_t length = in.U32BE();
    if (in.failed() || length < common::kBlockHeaderSize || length - common::kBlockHeaderSize > in.remaining()) {
      return std::nullopt;
    }
    common::ByteReader payload(in.Bytes(length - common::kBlockHeaderSize));
    GlobRecord record;
    bool fits = false;
    if (id == kIdDiskGlob) {
      fits = length == kDiskGlobLength && ReadDiskGlob(store, payload, record);
    } else if (id == kIdHeapGlob) {
      fits = ReadHeapGlob(engine, payload, length, record);
    }
    const uint32_t tag = GlobTag(record.type, record.number);
    if (!fits || payload.failed() || !payload.at_end() || tag <= last_tag) return std::nullopt;
    last_tag = tag;
    globs.push_back(record);
  }
  return globs;
}

// The heap must take the file's globs beside those a restore keeps (and those stuck in place);
// data-file globs give way as needed.
bool HeapCanHold(const StoreState& store, const std::vector<GlobRecord>& globs) {
  uint64_t bytes = 0;
  size_t blocks = 0;
  for (const GlobRecord& record : globs) {
    if (!record.with_bytes) continue;
    bytes += std::max<uint64_t>(record.bytes.size(), 1);
    ++blocks;
  }
  for (const HeapBlock& block : store.heap.blocks) {
    if (!block.used) continue;
    const auto type = static_cast<int32_t>(block.tag >> 16);
    const auto number = static_cast<int32_t>(block.tag & 0xFFFF);
    const bool stuck = type >= 1 && type < kResourceTypeCount && NumberFits(store, type, number) &&
                       (store.types[static_cast<size_t>(type)].Status[static_cast<size_t>(number)] & kStuckBit) != 0;
    if (!KeptAcrossRestore(type, number) && !stuck) continue;
    bytes += block.size;
    ++blocks;
  }
  return bytes <= store.heap.size && blocks < static_cast<size_t>(kHeapDescriptorLimit);
}

// ---- Committing ----

void SwapInStates(Engine& engine, RestoredState& state) {
  std::vector<int32_t>& running = engine.script.TarskVariables;
  int32_t remembered[std::size(kRememberedVariables)];
  for (size_t i = 0; i < std::size(kRememberedVariables); ++i) remembered[i] = running[kRememberedVariables[i]];
  const uint8_t current_slot = state.script.regs.current_slot;
  engine.script = std::move(state.script);
  engine.script.regs = ScriptRegisters{};
  engine.script.regs.current_slot = current_slot;
  for (size_t i = 0; i < std::size(kRememberedVariables); ++i) running[kRememberedVariables[i]] = remembered[i];
  engine.room = state.room;
  engine.camera = state.camera;
  engine.palette = state.palette;
  engine.screens = std::move(state.screens);
  engine.text = std::move(state.text);
  SwapInMessages(engine, state);
  SwapInActors(engine, state);
  IndexState& index = engine.store.index;
  index.MasterObjectStateList = std::move(state.object_states);
  index.MasterObjectOwnerList = std::move(state.object_owners);
  index.MasterObjectRoomList = std::move(state.object_rooms);
  index.MasterObjectClassList = std::move(state.object_classes);
}

// The program's globs from the file; then the data-file globs' stamps: those the file notes take
// its byte, the others are neither locked nor just used. The stamps come last, as every
// allocation ages the globs.
void MakeGlobs(Engine& engine, const std::vector<GlobRecord>& globs) {
  for (const GlobRecord& record : globs) {
    if (!record.with_bytes) continue;
    uint8_t* glob = AllocateGlob(engine, record.type, record.number, static_cast<int64_t>(record.bytes.size()));
    std::copy(record.bytes.begin(), record.bytes.end(), glob);
    if (record.captured) MarkGlobProgramMade(engine.store, record.type, record.number);
    if (record.type == kTypeInventory) {
      engine.objects.InventoryObjectNumber[static_cast<size_t>(record.number)] = record.inventory_object;
    }
  }
  StoreState& store = engine.store;
  for (int32_t type = 1; type < kResourceTypeCount; ++type) {
    ResourceTable& table = store.types[static_cast<size_t>(type)];
    if (!table.on_disk) continue;
    for (uint8_t& stamp : table.TimeStamp) {
      stamp &= static_cast<uint8_t>(~kLockedBit);
      if ((stamp & kAgeMask) == 1) stamp = kAgeAfterUse;
    }
  }
  for (const GlobRecord& record : globs) {
    if (!record.with_bytes) store.types[static_cast<size_t>(record.type)].TimeStamp[static_cast<size_t>(record.number)] = record.stamp;
  }
}

// The screen is set up again for the whole window, blacked out and set up for the room view, as
// after a room change; the camera's view of the room and the z-plane buffer follow the restored
// state. The camera is not moved: the frame does that. The room view keeps the dirty strips the
// file holds, as the frame after a restore redraws all of it anyway; the screens around it come
// back blank and all dirty.
void RedoScreen(Engine& engine, const RestoredState& state) {
  ScreenState& screens = engine.screens;
  const VirtualScreen& view = screens.screens[kMainScreen];
  const int32_t top = view.top;
  const int32_t bottom = view.top + view.height;
  // Every screen keeps the dirty strips the file gives it (the next frame redraws all anyway), so
  // that a restored game saves the same bytes again.
  std::array<VirtualScreen, kScreenCount> dirty;
  for (size_t i = 0; i < dirty.size(); ++i) {
    dirty[i].dirty_top = screens.screens[i].dirty_top;
    dirty[i].dirty_bottom = screens.screens[i].dirty_bottom;
  }
  SetUpVirtualScreens(screens, 0, kWindowHeight);
  engine.palette.room_shown = true;
  ScreenEffect(engine, kBlackOut);
  SetUpVirtualScreens(screens, top, bottom);
  if (engine.room.number != 0) ClampCamera(engine);
  for (size_t i = 0; i < dirty.size(); ++i) {
    screens.screens[i].dirty_top = dirty[i].dirty_top;
    screens.screens[i].dirty_bottom = dirty[i].dirty_bottom;
  }
  const int32_t plane_size = state.zplane_offsets[1];
  if (plane_size == 0) {
    screens.zplanes.clear();
    screens.zplane_count = state.zplane_count;
    screens.plane_size = 0;
    screens.room_height = 0;
  } else {
    MakeZPlaneBuffer(screens, state.zplane_count, (plane_size - kPlaneMargin) / kPlanePitch);
  }
}

void RestoreGameCursor(Engine& engine, int32_t cursor) {
  if (cursor == engine.cursors.current) return;
  if (cursor == 0) {
    engine.cursors.current = 0;
    return;
  }
  PC_SetCursorToID(engine, cursor);
}

// The sounds stop first: a spoken line that ends tells the printer and the actors, whose states the
// file then replaces.
void Commit(Engine& engine, RestoredState& state, const std::vector<GlobRecord>& globs) {
  const int32_t cursor = state.game_cursor;
  StopAllSounds(engine);
  SwapInStates(engine, state);
  SwapInObjects(engine, state);
  SetGameVariables(engine);
  FreeAfterRestore(engine);
  MakeGlobs(engine, globs);
  ReloadFlobjects(engine);
  RedoScreen(engine, state);
  MarkWholePaletteChanged(engine);
  ApplyPalette(engine);
  RestoreGameCursor(engine, cursor);
  engine.palette.room_shown = true;
}

std::optional<std::vector<uint8_t>> ReadSaveFile(Engine& engine, const std::filesystem::path& host) {
  StoreState& store = engine.store;
  const int32_t file = FileOpen(store, host, "rb");
  if (file == kNoFile) return std::nullopt;
  const int64_t size = FileSize(store, file);
  // No save of this game is larger than its image, the glob blocks' headers and the whole heap.
  int64_t largest = static_cast<int64_t>(StateImageSize(engine)) + 16 + store.heap.size;
  for (const ResourceTable& table : store.types) largest += int64_t{table.count} * (kHeapGlobHeader + 2);
  std::optional<std::vector<uint8_t>> bytes;
  if (size >= 0 && size <= largest) {
    bytes.emplace(static_cast<size_t>(size));
    if (FileRead(store, file, bytes->data(), bytes->size()) != bytes->size()) bytes.reset();
  }
  FileClose(store, file);
  return bytes;
}

}  // namespace

std::optional<std::string> SaveFilePath(const Engine& engine, int32_t number, std::string_view name) {
  std::string file;
  if (!name.empty()) {
    if (!IsPlainFileName(name)) return std::nullopt;
    file = name;
  } else {
    if (number < 1 || number > kLastSaveNumber) return std::nullopt;
    char extension[8];
    std::snprintf(extension, sizeof extension, ".%03d", static_cast<int>(number));
    file = common::SplitWinPath(engine.settings.ProgramPath).name + extension;
  }
  const std::string folder = SaveFolder(engine.settings);
  return (folder.empty() ? GameFolder(engine.settings) : folder) + file;
}

std::vector<uint8_t> BuildSaveFile(Engine& engine) {
  common::ByteWriter out;
  BlockWriter blocks(out);
  blocks.Open(kIdSave);
  blocks.Open(kIdVars);
  for (const ImageAreaInfo& info : kImageAreas) WriteArea(engine, info, out);
  blocks.Close();
  WriteGlobBlocks(engine, blocks, out);
  blocks.Close();
  return std::move(out.bytes());
}

bool RestoreFromBytes(Engine& engine, std::span<const uint8_t> file) {
  common::ByteReader in(file);
  if (in.U32BE() != kIdSave || in.U32BE() != file.size()) return false;
  if (in.U32BE() != kIdVars || in.U32BE() != common::kBlockHeaderSize + StateImageSize(engine) || in.failed()) {
    return false;
  }
  RestoredState state(engine);
  for (const ImageAreaInfo& info : kImageAreas) {
    if (!ReadArea(state, info, in)) return false;
  }
  const std::optional<std::vector<GlobRecord>> globs = ReadGlobBlocks(engine, in);
  if (!globs || !HeapCanHold(engine.store, *globs)) return false;
  // The room the file names is looked at last, as fetching its globs touches their ages: a
  // refused file leaves them as they were.
  std::array<std::vector<uint8_t>, kResourceTypeCount> stamps;
  for (int32_t type = 0; type < kResourceTypeCount; ++type) stamps[static_cast<size_t>(type)] = engine.store.types[static_cast<size_t>(type)].TimeStamp;
  if (!CheckDisplayAreas(engine, state)) {
    for (int32_t type = 0; type < kResourceTypeCount; ++type) engine.store.types[static_cast<size_t>(type)].TimeStamp = stamps[static_cast<size_t>(type)];
    return false;
  }
  Commit(engine, state, *globs);
  return true;
}

bool SaveGame(Engine& engine, int32_t number, std::string_view name) {
  const std::optional<std::filesystem::path> host = SaveHostPath(engine, number, name);
  if (!host) return false;
  StopAllSounds(engine);
  const std::vector<uint8_t> bytes = BuildSaveFile(engine);
  CloseMainStream(engine);
  return WriteSaveFile(engine, *host, bytes);
}

bool RestoreGame(Engine& engine, int32_t number, std::string_view name) {
  const std::optional<std::filesystem::path> host = SaveHostPath(engine, number, name);
  if (!host) return false;
  CloseMainStream(engine);
  const std::optional<std::vector<uint8_t>> bytes = ReadSaveFile(engine, *host);
  return bytes && RestoreFromBytes(engine, *bytes);
}

void CarryOutSaveLoadRequest(Engine& engine) {
  const SaveRequest request = std::exchange(engine.saved_games.request, SaveRequest{});
  std::vector<int32_t>& vars = engine.script.TarskVariables;
  switch (request.kind) {
    case SaveRequestKind::None: return;
    case SaveRequestKind::Save:
      if (SaveGame(engine, request.number, request.name)) {
        vars[kSaveLoadResult] = kSaved;
        engine.saved_games.post_load = true;
      } else {
        vars[kSaveLoadResult] = kSaveFailed;
      }
      return;
    case SaveRequestKind::Restore:
      if (RestoreGame(engine, request.number, request.name)) {
        vars[kSaveLoadResult] = kRestored;
        engine.saved_games.post_load = true;
      } else {
        vars[kSaveLoadResult] = kRestoreFailed;
      }
      return;
  }
}

}  // namespace zorbo
