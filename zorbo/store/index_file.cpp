// Reading the index file and opening room files. The index is read whole (it is small) and walked
// with a bounds-checked reader: a damaged length or a short block is a fatal error, never a read
// outside the file.
#include "zorbo/store/index_file.h"

#include <algorithm>
#include <cstring>

#include "common/byte_reader.h"
#include "common/data_format.h"
#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/store/blocks.h"
#include "zorbo/store/file_services.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace {

using common::BlockId;
using common::MakeBlockId;

// Upper limit on the index file size, 64 MiB (64 shifted left by 20). A larger file is a fatal
// error before any buffer is allocated for it.
constexpr int64_t kMaxIndexBytes = int64_t{64} << 20;
// The temp glob number that ReadRoomNamesFrom fills with the decoded room name list and that
// RoomName searches.
constexpr int32_t kRoomNamesGlob = 7;
// Joined to the room files folder both for room 0 and for the index path when that folder is set.
constexpr const char* kIndexRoomFile = "00000000.lfl";

// The payload span points into the index bytes it was split from, so it is valid only while those
// bytes live.
struct IndexBlock {
  BlockId id;
  std::span<const uint8_t> payload;
};

// Callers put this at the end of checks and rely on it never returning, which is why it is marked
// noreturn.
[[noreturn]] void DamagedBlock(BlockId id, int64_t length) {
  ReportError("Bad block '%s' length %ld in directory", blockIdText(id).c_str(), static_cast<long>(length));
}

// The top-level blocks of the index, each skipped to its end whatever its payload holds.
std::vector<IndexBlock> SplitBlocks(std::span<const uint8_t> index) {
  std::vector<IndexBlock> blocks;
  common::ByteReader reader(index);
  while (!reader.at_end()) {
    // Fewer bytes left than one header means a cut-off block. It is reported with id 0 and the
    // leftover byte count, because no id could be read.
    if (reader.remaining() < common::kBlockHeaderSize) DamagedBlock(0, static_cast<int64_t>(reader.remaining()));
    const BlockId id = reader.U32BE();
    const uint32_t length = reader.U32BE();
    // The length counts its own header. Testing it against the header size first keeps the
    // subtraction from wrapping, so a length of 0 is reported instead of turning into a huge
    // payload.
    if (length < common::kBlockHeaderSize || length - common::kBlockHeaderSize > reader.remaining()) DamagedBlock(id, length);
    blocks.push_back({id, reader.Bytes(length - common::kBlockHeaderSize)});
  }
  return blocks;
}

// Which resource type each directory block fills.
struct DirectoryKind {
  BlockId id;
  int32_t type;
};
// ReadDirectoryFrom searches this list in order. An id found here is read as a resource directory
// for the paired type.
constexpr std::array<DirectoryKind, 7> kDirectories = {{
    {MakeBlockId("DIRR"), kTypeRoom},       // rooms
    {MakeBlockId("DIRI"), kTypeRoomImage},  // room images
    {MakeBlockId("DIRS"), kTypeScript},     // global scripts
    {MakeBlockId("DIRN"), kTypeSound},      // sounds
    {MakeBlockId("DIRC"), kTypeCostume},    // costumes
    {MakeBlockId("DIRF"), kTypeCharset},    // charsets
    {MakeBlockId("DIRM"), kTypeImages},     // images (wiz)
}};
static_assert(kDirectories.size() == 7);

void CheckRead(const common::ByteReader& reader, BlockId id) {
  if (reader.failed()) ReportError("Directory block %s is too short", blockIdText(id).c_str());
}

// N room bytes, N offsets, N sizes; entries past the table's count are skipped.
void ReadDirectoryBlock(StoreState& store, int32_t type, BlockId id, std::span<const uint8_t> payload) {
  common::ByteReader reader(payload);
  // The count as stored decides how far the three arrays reach, so the reads stay in step with the
  // block even when the table is smaller.
  const uint16_t n = reader.U16LE();
  const auto rooms = reader.Bytes(n);
  const auto offsets = reader.Bytes(size_t{n} * 4);
  const auto sizes = reader.Bytes(size_t{n} * 4);
  // Checked before any span is used, because a short block leaves the later spans incomplete.
  CheckRead(reader, id);
  ResourceTable& table = store.types[static_cast<size_t>(type)];
  // Only as many entries as both sides have are copied. For example, n = 300 with a table count of
  // 200 copies 200 entries and ignores the rest. With n = 50, table entries 50 to 199 keep their
  // old values.
  const size_t used = std::min<size_t>(n, static_cast<size_t>(table.count));
  common::ByteReader offset_reader(offsets);
  common::ByteReader size_reader(sizes);
  for (size_t i = 0; i < used; ++i) {
    table.DiskNumber[i] = rooms[i];
    // Offsets and sizes are signed 32-bit little-endian words, read from their own spans in step
    // with the room byte.
    table.DiskOffset[i] = offset_reader.S32LE();
    table.GlobSize[i] = size_reader.S32LE();
  }
}

// The stored count word is skipped. The sizes come from the lists ReadMaximaFrom sized from MAXS,
// so that must run first or nothing is copied.
void ReadMasterObjects(IndexState& index, BlockId id, std::span<const uint8_t> payload) {
  common::ByteReader reader(payload);
  reader.U16LE();
  const size_t objects = index.MasterObjectStateList.size();
  reader.CopyTo(index.MasterObjectStateList.data(), objects);
  reader.CopyTo(index.MasterObjectOwnerList.data(), objects);
  reader.CopyTo(index.MasterObjectRoomList.data(), objects);
  for (uint32_t& classes : index.MasterObjectClassList) classes = reader.U32LE();
  CheckRead(reader, id);
}

// The block's own count word is skipped. The number of offsets read is the size ReadMaximaFrom
// gave MasterLFLOffsets from the room maximum.
void ReadRoomOffsets(IndexState& index, BlockId id, std::span<const uint8_t> payload) {
  common::ByteReader reader(payload);
  reader.U16LE();
  for (uint32_t& offset : index.MasterLFLOffsets) offset = reader.U32LE();
  CheckRead(reader, id);
}

void ReadArrays(Engine& engine, std::span<const uint8_t> payload) {
  IndexState& index = engine.store.index;
  // Cleared so that reading the directory again does not append the definitions a second time.
  index.global_arrays.clear();
  common::ByteReader reader(payload);
  // Each record is four 16-bit words, and a variable of 0 ends the list early. A record cut short
  // after its variable word is fatal, while a single trailing byte is ignored.
  while (reader.remaining() >= 2) {
    ArrayDefinition definition;
    definition.variable = reader.U16LE();
    if (definition.variable == 0) break;
    definition.upper_a = reader.U16LE();
    definition.upper_b = reader.U16LE();
    definition.kind = reader.U16LE();
    if (reader.failed()) ReportError("Directory block AARY is too short");
    index.global_arrays.push_back(definition);
    // The hook sees each definition as it is added, in file order.
    if (engine.store.hooks.define_array) engine.store.hooks.define_array(definition);
  }
}

// A room file name part may not lead anywhere but to a file in the room files folder.
bool SafeFileNamePart(std::string_view name) {
  // Allows only printable ASCII without space, separators, colon, dot or wildcards, so the name
  // plus ".lfl" names one file inside the folder.
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 32 && u < 127 && c != '\\' && c != '/' && c != ':' && c != '.' && c != '*' && c != '?';
  });
}

// The folder string is joined to the name without adding a separator. Only the room files branch
// of OpenRoomFile calls this, so RoomFilesPath is set.
std::string RoomFilePath(Engine& engine, int32_t room) {
  const std::string& folder = *engine.settings.RoomFilesPath;
  if (room == 0) return folder + kIndexRoomFile;
  // Only the first 8 characters name the file. When no names are loaded, RoomName gives "(no
  // names)", cut to "(no name"; its space fails the check, so this becomes a fatal error.
  std::string name = RoomName(engine, room).substr(0, 8);
  if (!SafeFileNamePart(name)) ReportError("Room %d not a valid room", room);
  return folder + name + ".lfl";
}

[[noreturn]] void CannotOpen(Engine& engine, const std::string& path) {
  ShowProblem(engine, ProblemKind::Disk, kMsgCannotOpenFile, path, 1004, false);
  bail_out(engine);
}

// A failed open never returns kNoFile to the caller: the problem is shown and the run ends.
int32_t OpenOrEnd(Engine& engine, const std::string& path) {
  const int32_t file = OpenWindowsFile(engine, path, "rb");
  if (file == kNoFile) CannotOpen(engine, path);
  return file;
}

int64_t RoomBase(const StoreState& store, int32_t room) {
  const auto& offsets = store.index.MasterLFLOffsets;
  // Room 0 is the index and has no offset. Rooms at or past the room maximum are fatal rather than
  // read out of range.
  if (room < 1 || static_cast<size_t>(room) >= offsets.size()) ReportError("Room %d not a valid room", room);
  return offsets[static_cast<size_t>(room)];
}

// Each byte is unmasked with XOR. Decoding stops at the first decoded zero or after 8 characters,
// whichever comes first.
std::string DecodeName(std::span<const uint8_t> field, uint8_t name_mask) {
  std::string name;
  for (size_t i = 0; i < field.size() && name.size() < 8; ++i) {
    const auto c = static_cast<char>(field[i] ^ name_mask);
    if (c == 0) break;
    name.push_back(c);
  }
  return name;
}

// The RNAM payload at the front of index bytes whose data key is removed; empty when damaged.
std::span<const uint8_t> RoomNamesPayload(std::span<const uint8_t> index_bytes) {
  common::ByteReader header(index_bytes);
  // RNAM must be the first block. A wrong id or a cut-off header gives an empty span, which
  // readers treat as no names.
  if (header.U32BE() != MakeBlockId("RNAM")) return {};
  const uint32_t length = header.U32BE();
  if (header.failed() || length < common::kBlockHeaderSize) return {};
  // A length larger than the bytes left is clamped, so a damaged RNAM gives a shorter payload
  // instead of a fatal error.
  return header.Bytes(std::min<size_t>(length - common::kBlockHeaderSize, header.remaining()));
}

std::string IndexFilePath(const Engine& engine) {
  if (engine.settings.RoomFilesPath) return *engine.settings.RoomFilesPath + kIndexRoomFile;
  return engine.settings.FileName(DataFile::Index);
}

// Each game scrambles its files with its own data key and masks its room names with its own mask;
// both are learned from the index file, whose first block must be RNAM.
void LearnKeys(Engine& engine, std::vector<uint8_t>& bytes) {
  // The key is found on the stored bytes first. The mask search then needs the unkeyed RNAM
  // payload, so the order below cannot change.
  IndexState& index = engine.store.index;
  const std::optional<uint8_t> key = common::DataKeyOfIndex(bytes);
  if (!key) {
    ReportError("'%s' is not a game's index file: its first block does not read RNAM with any data key",
                IndexFilePath(engine).c_str());
  }
  for (uint8_t& byte : bytes) byte ^= *key;
  const std::optional<uint8_t> mask = common::NameMaskOfRoomNames(RoomNamesPayload(bytes));
  if (!mask) {
    ReportError("'%s' is not a game's index file: its room names do not decode with one name mask",
                IndexFilePath(engine).c_str());
  }
  // Both are stored only once both were found, so a failed file leaves the earlier key and mask
  // untouched.
  index.data_key = *key;
  index.name_mask = *mask;
}

}  // namespace

std::vector<uint8_t> ReadIndexBytes(Engine& engine) {
  StoreState& store = engine.store;
  int32_t& handle = store.stream.handle;
  // Opens room 0 through the room file table into the stream's handle. Without a room files folder
  // that call sets the stream key to the old data key, so the key is reset after it.
  OpenRoomFile(engine, 0, handle);
  store.stream.mode = StreamMode::ReadFile;
  // Read as stored: the key is learned from the bytes themselves.
  store.stream.key = 0;
  const int64_t size = FileSize(store, handle);
  if (size > kMaxIndexBytes) ReportError("Index file is too large (%ld bytes)", static_cast<long>(size));
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  FileSeek(store, handle, 0, 0);
  // The vector shrinks to the bytes actually read, so a short read gives fewer bytes, and
  // SplitBlocks reports any cut-off block.
  bytes.resize(StreamReadBytes(engine, handle, bytes.data(), bytes.size()));
  // Room -1 closes the file, frees its slot and resets the stream key to 0.
  OpenRoomFile(engine, -1, handle);
  // The key is removed in place, so every caller gets unkeyed bytes. The key and mask are set
  // before any ...From reader runs.
  LearnKeys(engine, bytes);
  return bytes;
}

void ReadMaximaFrom(Engine& engine, std::span<const uint8_t> index_bytes) {
  IndexState& index = engine.store.index;
  const std::vector<IndexBlock> blocks = SplitBlocks(index_bytes);
  for (const IndexBlock& block : blocks) {
    if (block.id != MakeBlockId("MAXS")) continue;
    // MAXS must hold exactly one 16-bit word per maximum. Any other size is fatal rather than
    // partly read.
    if (block.payload.size() != 2 * common::kMaximaCount) {
      ReportError("MAXS block holds %d bytes, need %d", static_cast<int>(block.payload.size()),
                  static_cast<int>(2 * common::kMaximaCount));
    }
    common::ByteReader reader(block.payload);
    for (uint16_t& count : index.maxima) count = reader.U16LE();
  }
  // Every top-level block counts, including unknown ones. The check comes after MAXS was read, so
  // the maxima are already stored when a wrong count is reported.
  const auto got = static_cast<int>(blocks.size());
  if (got != common::kIndexBlockCount) {
    ReportError("Not enough blocks read from directory max got %d need %d", got, common::kIndexBlockCount);
  }
  const auto& maxima = index.maxima;
  CreateResourceTables(engine.store, maxima);
  const size_t objects = maxima[kMaxObjects];
  index.MasterObjectStateList.assign(objects, 0);
  index.MasterObjectOwnerList.assign(objects, 0);
  index.MasterObjectRoomList.assign(objects, 0);
  index.MasterObjectClassList.assign(objects, 0);
  index.MasterLFLOffsets.assign(maxima[kMaxRooms], 0);
  index.first_local_script = 200;
  index.maxima_read = true;
  ScriptState& script = engine.script;
  // At least kSystemVariableCount variables exist even when MAXS asks for fewer.
  script.TarskVariables.assign(std::max<size_t>(maxima[kMaxVariables], kSystemVariableCount), 0);
  // Bit variables are packed eight per byte, rounded up: 20 bits take 3 bytes.
  script.BitVariables.assign((size_t{maxima[kMaxBitVariables]} + 7) / 8, 0);
}

void ReadRoomNamesFrom(Engine& engine, std::span<const uint8_t> index_bytes) {
  // One entry per room, with at least 1 byte so the glob is never empty.
  const size_t capacity = std::max<size_t>(size_t{engine.store.index.maxima[kMaxRooms]} * common::kRoomNameEntrySize, 1);
  uint8_t* list = AllocateGlob(engine, kTypeTemp, kRoomNamesGlob, static_cast<int64_t>(capacity));
  // The zero fill makes the first unused entry start with room 0, which ends RoomName's search.
  std::memset(list, 0, capacity);
  const uint8_t name_mask = engine.store.index.name_mask;
  common::ByteReader reader(RoomNamesPayload(index_bytes));
  size_t used = 0;
  while (used + common::kRoomNameEntrySize < capacity && reader.remaining() >= common::kRoomNameEntrySize) {
    const uint8_t room = reader.U8();
    if (room == 0) break;
    list[used] = room;
    const auto field = reader.Bytes(common::kRoomNameFieldSize);
    // The names are stored unmasked, so RoomName reads them as plain text.
    for (size_t i = 0; i < field.size(); ++i) list[used + 1 + i] = field[i] ^ name_mask;
    used += common::kRoomNameEntrySize;
  }
}

void ReadDirectoryFrom(Engine& engine, std::span<const uint8_t> index_bytes) {
  StoreState& store = engine.store;
  const std::vector<IndexBlock> blocks = SplitBlocks(index_bytes);
  for (const IndexBlock& block : blocks) {
    const auto directory = std::find_if(kDirectories.begin(), kDirectories.end(),
                                        [&](const DirectoryKind& kind) { return kind.id == block.id; });
    if (directory != kDirectories.end()) {
      ReadDirectoryBlock(store, directory->type, block.id, block.payload);
    } else if (block.id == MakeBlockId("DOBJ")) {
      ReadMasterObjects(store.index, block.id, block.payload);
    } else if (block.id == MakeBlockId("DLFL")) {
      ReadRoomOffsets(store.index, block.id, block.payload);
    } else if (block.id == MakeBlockId("AARY")) {
      ReadArrays(engine, block.payload);
    } else if (block.id != MakeBlockId("RNAM") && block.id != MakeBlockId("MAXS")) {
      // The number is the four bytes read as a little-endian word, as blockIdText shows it.
      const uint32_t as_word = __builtin_bswap32(block.id);
      ReportError("Bad ID (%08x) %s found in directory", as_word, blockIdText(block.id).c_str());
    }
  }
  const auto got = static_cast<int>(blocks.size());
  // Counted after every block was handled, so a wrong count is reported only once the blocks' data
  // is stored.
  if (got != common::kIndexBlockCount) {
    ReportError("Not enough blocks read from directory got %d need %d", got, common::kIndexBlockCount);
  }
}

// Each of these opens and reads the whole index file again.
void ReadMaxima(Engine& engine) { ReadMaximaFrom(engine, ReadIndexBytes(engine)); }
void ReadRoomNames(Engine& engine) { ReadRoomNamesFrom(engine, ReadIndexBytes(engine)); }
void ReadDirectory(Engine& engine) { ReadDirectoryFrom(engine, ReadIndexBytes(engine)); }

std::string RoomName(Engine& engine, int32_t room) {
  StoreState& store = engine.store;
  // The count check comes first, so glob 7 exists in the temp table before its address is asked
  // for.
  if (store.types[kTypeTemp].count <= kRoomNamesGlob || GetRawGlobAddr(engine, kTypeTemp, kRoomNamesGlob) == nullptr) {
    return "(no names)";
  }
  const uint8_t* list = GetGlobAddr(engine, kTypeTemp, kRoomNamesGlob);
  const auto capacity = static_cast<size_t>(GetGlobHeapSize(engine, kTypeTemp, kRoomNamesGlob));
  // Entries are scanned until a room byte of 0 or the end of the glob. Names are read as at most 8
  // bytes.
  for (size_t at = 0; at + common::kRoomNameEntrySize <= capacity && list[at] != 0; at += common::kRoomNameEntrySize) {
    if (list[at] == room) {
      const char* field = reinterpret_cast<const char*>(list + at + 1);
      return std::string(field, strnlen(field, 8));
    }
  }
  ReportError("Room %d not a valid room", room);
}

std::optional<int32_t> RoomNumberIn(std::span<const uint8_t> index_bytes, uint8_t name_mask, std::string_view text) {
  common::ByteReader reader(RoomNamesPayload(index_bytes));
  std::optional<int32_t> found;
  while (reader.remaining() >= common::kRoomNameEntrySize) {
    const uint8_t room = reader.U8();
    if (room == 0) break;
    const std::string name = DecodeName(reader.Bytes(common::kRoomNameFieldSize), name_mask);
    // A later match overwrites an earlier one. For text "lab" with room 3 named "lab" and room 9
    // named "lab2", the result is 9. Empty text matches every name and gives the last room.
    if (name.compare(0, text.size(), text) == 0 && name.size() >= text.size()) found = room;
  }
  return found;
}

int32_t RoomNumber(Engine& engine, std::string_view text) {
  const std::vector<uint8_t> index_bytes = ReadIndexBytes(engine);
  return RoomNumberIn(index_bytes, engine.store.index.name_mask, text).value_or(-1);
}

int32_t GlobRoom(const StoreState& store, int32_t type, int32_t number) {
  // Rooms and room images are their own room. Other types look up the room in DiskNumber, so
  // number must lie within that type's table.
  if (type == kTypeRoom || type == kTypeRoomImage) return number;
  return store.types[static_cast<size_t>(type)].DiskNumber[static_cast<size_t>(number)];
}

// Overview: the table pairs each handle variable with the room it was opened for. The index file
// counts as room 0; every other room shares the one data file, which is reopened only after its
// slot was used for the index. Development room files are one file per room.
int64_t OpenRoomFile(Engine& engine, int32_t room, int32_t& handle) {
  StoreState& store = engine.store;
  auto& slots = store.index.room_files;
  // Room -1 closes: the slot holding this handle is freed, the file closed and the handle and
  // stream key reset. It returns 0.
  if (room == -1) {
    for (RoomFileSlot& slot : slots) {
      if (handle != kNoFile && slot.file == handle) slot = RoomFileSlot{};
    }
    if (handle != kNoFile) FileClose(store, handle);
    handle = kNoFile;
    store.stream.key = 0;
    return 0;
  }
  // A handle of kNoFile matches the first free slot. An open handle matches its own slot.
  auto slot = std::find_if(slots.begin(), slots.end(), [&](const RoomFileSlot& s) { return s.file == handle; });
  if (slot == slots.end()) {
    if (handle == kNoFile) ReportError("Opening room with already open file handle");
    slot = std::find_if(slots.begin(), slots.end(), [](const RoomFileSlot& s) { return s.file == kNoFile; });
    if (slot == slots.end()) ReportError("Out of room file handles");
    // A file the table does not know would otherwise stay open for good.
    FileClose(store, handle);
    handle = kNoFile;
  }
  // Each room has its own unkeyed file, which starts at the room, so the base is always 0. The
  // same room already open is reused without reopening.
  if (engine.settings.RoomFilesPath) {
    store.stream.key = 0;
    if (slot->file != kNoFile && slot->room == room) return 0;
    const std::string path = RoomFilePath(engine, room);
    if (slot->file != kNoFile) FileClose(store, slot->file);
    *slot = RoomFileSlot{};
    handle = OpenOrEnd(engine, path);
    *slot = RoomFileSlot{room, handle};
    return 0;
  }
  // The single data file and the index are read with the data key.
  store.stream.key = store.index.data_key;
  if (slot->file != kNoFile) {
    if (room == 0 && slot->room == 0) return 0;
    // Moving between rooms of the data file keeps the file open. Only the slot's room changes and
    // the new base is returned.
    if (room != 0 && slot->room != 0) {
      const int64_t base = RoomBase(store, room);
      slot->room = room;
      return base;
    }
    // Switching between the index and the data file needs a different file, so the old one is
    // closed first.
    FileClose(store, slot->file);
    *slot = RoomFileSlot{};
    handle = kNoFile;
  }
  // The index starts at 0. A room's base is looked up before opening, so an invalid room is fatal
  // without opening a file.
  const int64_t base = room == 0 ? 0 : RoomBase(store, room);
  handle = OpenOrEnd(engine, engine.settings.FileName(room == 0 ? DataFile::Index : DataFile::Data));
  *slot = RoomFileSlot{room, handle};
  return base;
}

}  // namespace zorbo
