// The plain state of the resource store: open files, the byte stream, guarded memory, the index
// maxima and master tables, the per-type resource tables, the heap, redirects and the read-ahead
// queue.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/data_format.h"

namespace zorbo {

// ---- Files (numbers 1 to 15; slot 0 is never used; -1 means no file) ----
inline constexpr int32_t kFileSlotCount = 16;
inline constexpr int32_t kNoFile = -1;

struct FileSlot {
  bool in_use = false;
  std::FILE* file = nullptr;
};

struct FileTable {
  FileTable() = default;
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;
  ~FileTable();  // closes whatever is still open

  std::array<FileSlot, kFileSlotCount> slots{};
  int32_t last_used = kNoFile;
};

enum class StreamMode : uint8_t { None = 0, ReadFile = 1, WriteFile = 2, ReadMemory = 3, WriteMemory = 4, CountOnly = 5 };

struct StreamState {
  StreamMode mode = StreamMode::None;
  int64_t memory_position = 0;
  bool error = false;
  uint8_t key = 0;
  int32_t handle = kNoFile;  // the main stream's file, a slot of the room file handle table
};

// ---- Guarded memory outside the heap ----
inline constexpr int32_t kAllocationRecordCount = 512;
inline constexpr int64_t kMemoryBudget = 4194304;

struct AllocationRecord {
  bool in_use = false;
  uint8_t* raw = nullptr;
  uint8_t* user = nullptr;
  uint8_t* last_byte = nullptr;
  uint32_t size = 0;
  std::string tag;
};

struct MemoryState {
  MemoryState() = default;
  MemoryState(const MemoryState&) = delete;
  MemoryState& operator=(const MemoryState&) = delete;
  ~MemoryState();  // returns every block still held to the system

  std::vector<AllocationRecord> records = std::vector<AllocationRecord>(kAllocationRecordCount);
  int64_t budget = kMemoryBudget;
  int32_t CheckMemoryAccess = 0;
  bool glob_checks = false;  // switched on once the index file has been read
};

// ---- Block finders: two independent cursors ----
struct BlockCursor {
  const uint8_t* parent = nullptr;
  size_t end = 0;      // the parent's length
  size_t current = 0;  // offset of the block the last successful search returned
};

enum class Finder : uint8_t { First, Second };

// ---- Index file ----
enum MaximaField : int32_t {
  kMaxVariables = 0,
  kMaxUnused1 = 1,
  kMaxBitVariables = 2,
  kMaxRoomObjects = 3,
  kMaxArrays = 4,
  kMaxUnused2 = 5,
  kMaxVerbs = 6,
  kMaxFlobjects = 7,
  kMaxInventory = 8,
  kMaxRooms = 9,
  kMaxScripts = 10,
  kMaxSounds = 11,
  kMaxCharsets = 12,
  kMaxCostumes = 13,
  kMaxObjects = 14,
  kMaxImages = 15,
};

struct ArrayDefinition {
  uint16_t variable = 0;
  uint16_t upper_a = 0;
  uint16_t upper_b = 0;
  uint16_t kind = 0;
};

// One slot of the room file handle table: a room (-1 none) and its open file (-1 free).
struct RoomFileSlot {
  int32_t room = -1;
  int32_t file = kNoFile;
};
inline constexpr int32_t kRoomFileSlotCount = 5;

struct IndexState {
  std::array<uint16_t, common::kMaximaCount> maxima{};
  bool maxima_read = false;
  std::vector<uint8_t> MasterObjectStateList;
  std::vector<uint8_t> MasterObjectOwnerList;
  std::vector<uint8_t> MasterObjectRoomList;
  std::vector<uint32_t> MasterObjectClassList;
  std::vector<uint32_t> MasterLFLOffsets;
  std::vector<ArrayDefinition> global_arrays;  // the AARY entries of the last directory read
  std::array<RoomFileSlot, kRoomFileSlotCount> room_files{};
  int32_t first_local_script = 200;
  // The game's own data key and room-name mask, learned whenever the index file is read.
  uint8_t data_key = 0;
  uint8_t name_mask = 0;
};

// ---- Resource types and their tables ----
enum ResourceType : int32_t {
  kTypeRoom = 1,
  kTypeScript = 2,
  kTypeCostume = 3,
  kTypeSound = 4,
  kTypeInventory = 5,
  kTypeCharset = 6,
  kTypeArray = 7,
  kTypeVerb = 8,
  kTypeActorName = 9,
  kTypeBuffer = 10,
  kTypeScaleTable = 11,
  kTypeTemp = 12,
  kTypeFlobject = 13,
  kTypeBoxes = 14,
  kTypeNewName = 16,
  kTypeSpoolBuffer = 17,
  kTypeRoomImage = 18,
  kTypeImages = 19,
};
inline constexpr int32_t kResourceTypeCount = 20;  // 1..19 used

inline constexpr uint8_t kLockedBit = 0x80;
inline constexpr uint8_t kAgeMask = 0x7F;
inline constexpr uint8_t kStuckBit = 0x01;
inline constexpr uint8_t kCleanBit = 0x08;
// The glob was made by the program in place of the data file's (a captured image).
inline constexpr uint8_t kProgramMadeBit = 0x10;

struct ResourceTable {
  std::string_view name;
  common::BlockId block_id = 0;
  bool on_disk = false;
  bool keep_while_in_use = false;
  int32_t count = 0;
  std::vector<uint8_t*> AddrTable;
  std::vector<uint8_t> TimeStamp;
  std::vector<uint8_t> Status;
  std::vector<int32_t> GlobSize;
  std::vector<uint8_t> DiskNumber;
  std::vector<int32_t> DiskOffset;
};

// ---- The resource heap ----
inline constexpr int32_t kHeapDescriptorLimit = 1024;

struct HeapBlock {
  uint32_t offset = 0;  // from the heap's base
  uint32_t size = 0;
  uint32_t tag = 0;     // type * 65536 + number
  uint8_t** owner = nullptr;  // the glob's AddrTable[] entry, rewritten when the block moves
  bool used = false;
};

struct HeapState {
  uint8_t* base = nullptr;  // from the guarded allocator, tag "InitHeap"
  uint32_t size = 0;
  uint32_t total_free = 0;
  std::vector<HeapBlock> blocks;  // address order, no gaps
  int32_t check_level = 0;        // CheckMemoryAccess: 10 and above verify every table move
  std::function<bool(uint32_t tag)> pinned;  // stuck globs never move
};

inline constexpr int32_t kRedirectCount = 16;

struct RedirectEntry {
  bool in_use = false;
  bool owns_memory = false;
  int32_t type = 0;
  int32_t number = 0;
  int32_t size = 0;
  uint8_t* address = nullptr;
};

// ---- Read-ahead ----
inline constexpr int32_t kQueueSize = 64;

struct QueueEntry {
  bool in_use = false;
  int32_t priority = 0;
  int32_t type = 0;
  int32_t number = 0;
  int32_t room = 0;
  int32_t reads = 0;
  uint8_t key = 0;
  int64_t base = 0;       // the room's region in its file
  int64_t offset = 0;     // within the room's region
  int64_t read = 0;       // bytes already read
  int64_t size = 0;
  int64_t remaining = 0;
};

struct LoaderState {
  std::array<QueueEntry, kQueueSize> queue{};
  int32_t current = -1;  // the entry being read, or -1
  int32_t handle = kNoFile;  // the queued loader's own file
  bool enabled = true;   // "NoCDBuffering" clears it
  double rate_bytes_per_ms = 150.0 * 1024 / 1000;
  int32_t drive_speed = 150;
  int32_t load_warning = -1;  // "LoadGlobWarning", read at the first load
};

// Answers that belong to other subsystems; unset hooks answer "no" or do nothing.
struct StoreHooks {
  std::function<void()> feed_mixer;                       // the mixer (sound)
  std::function<bool(int32_t type, int32_t number)> in_use;  // rooms, scripts, costumes
  std::function<bool(int32_t type, int32_t number)> sound_in_use;  // sounds and spool buffers
  std::function<int32_t()> current_room;                 // the room loader's current room
  std::function<void(const ArrayDefinition&)> define_array;  // global arrays of the index file
};

struct StoreState {
  FileTable files;
  StreamState stream;
  MemoryState memory;
  std::array<BlockCursor, 2> finders{};
  IndexState index;
  std::array<ResourceTable, kResourceTypeCount> types{};
  HeapState heap;
  std::array<RedirectEntry, kRedirectCount> redirects{};
  LoaderState loader;
  StoreHooks hooks;
  bool guard = false;              // a GetGlobAddr that would load is fatal while set
  int32_t validate_heap = -1;      // "validateHeap", read at the first GetGlobAddr
  int32_t use_c_find_block_code = 0;  // read at start-up; the finder is always the checked one
};

}  // namespace zorbo
