// The synchronous loader and the read-ahead queue.
//
// Both give the same glob: the block at the glob's position, header included, and for a sound the
// first child of the outer block at its position (DIGI, TALK or MIDI), exactly as long as that
// child block says.
#include "zorbo/store/loader.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "common/data_format.h"
#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/shell/settings.h"
#include "zorbo/store/file_services.h"
#include "zorbo/store/index_file.h"
#include "zorbo/store/memory_services.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace {

constexpr int32_t kAttemptsPerRound = 5;
constexpr int32_t kSlowDriveResult = 150;
constexpr int32_t kFastDriveResult = 221;
constexpr size_t kTestBytes = 2 * 1024 * 1024;
constexpr size_t kTestBufferBytes = 128 * 1024;

const char* TypeName(const StoreState& store, int32_t type) { return store.types[static_cast<size_t>(type)].name.data(); }

void FeedMixer(Engine& engine) {
  if (engine.store.hooks.feed_mixer) engine.store.hooks.feed_mixer();
}

bool OnDiskType(const StoreState& store, int32_t type) {
  return type >= 1 && type < kResourceTypeCount && store.types[static_cast<size_t>(type)].on_disk;
}

// The glob's room, fatal with the given format when the glob is not defined.
int32_t DefinedRoom(const StoreState& store, int32_t type, int32_t number, const char* format) {
  if (!OnDiskType(store, type) || number < 1 || number >= store.types[static_cast<size_t>(type)].count) {
    ReportError(format, OnDiskType(store, type) ? TypeName(store, type) : "", number);
  }
  const int32_t room = GlobRoom(store, type, number);
  if (room == 0) ReportError(format, TypeName(store, type), number);
  return room;
}

int32_t FindEntry(const StoreState& store, int32_t type, int32_t number) {
  for (int32_t i = 0; i < kQueueSize; ++i) {
    const QueueEntry& entry = store.loader.queue[static_cast<size_t>(i)];
    if (entry.in_use && entry.type == type && entry.number == number) return i;
  }
  return -1;
}

uint32_t BigEndian(const uint8_t* bytes) { return common::ReadBlockId(bytes); }

// Opens the glob's room on the main stream and moves to the glob; returns its absolute position.
int64_t SeekToGlob(Engine& engine, int32_t type, int32_t number, int32_t room) {
  StoreState& store = engine.store;
  const int64_t base = OpenRoomFile(engine, room, store.stream.handle);
  store.stream.mode = StreamMode::ReadFile;
  const int64_t position = base + store.types[static_cast<size_t>(type)].DiskOffset[static_cast<size_t>(number)];
  StreamSeek(engine, store.stream.handle, position, 0);
  return position;
}

[[noreturn]] void NotInRoom(Engine& engine, int32_t type, int32_t number, int32_t room, int64_t position) {
  const int32_t offset = engine.store.types[static_cast<size_t>(type)].DiskOffset[static_cast<size_t>(number)];
  ReportError("%s %d not in room %d at %ld+%ld", TypeName(engine.store, type), number, room,
              static_cast<long>(position - offset), static_cast<long>(offset));
}

// Reads the header of the glob's block at the stream position (for a sound, of the outer block's
// first child) and leaves the stream at that block's start. False after a read error.
bool ReadGlobHeader(Engine& engine, int32_t type, int32_t number, int32_t room, int64_t position, uint32_t& length) {
  StoreState& store = engine.store;
  const int32_t file = store.stream.handle;
  uint8_t header[common::kBlockHeaderSize];
  if (type == kTypeSound) {
    position += common::kBlockHeaderSize;
    StreamSeek(engine, file, position, 0);
  }
  if (StreamReadBytes(engine, file, header, sizeof header) != sizeof header) return false;
  if (type != kTypeSound && common::ReadBlockId(header) != store.types[static_cast<size_t>(type)].block_id) {
    NotInRoom(engine, type, number, room, position);
  }
  length = BigEndian(header + 4);
  if (length < common::kBlockHeaderSize) NotInRoom(engine, type, number, room, position);
  StreamSeek(engine, file, position, 0);
  return true;
}

// One attempt of the synchronous read. A file that ends inside the glob is a failed attempt.
bool TryReadGlob(Engine& engine, int32_t type, int32_t number, int32_t room) {
  StoreState& store = engine.store;
  const int64_t position = SeekToGlob(engine, type, number, room);
  uint32_t length = 0;
  if (!ReadGlobHeader(engine, type, number, room, position, length) || StreamTakeError(store)) return false;
  uint8_t* glob = AllocateGlob(engine, type, number, length);
  const size_t got = StreamReadBytes(engine, store.stream.handle, glob, length);
  if (got != length || StreamTakeError(store)) {
    FreeGlob(engine, type, number);
    return false;
  }
  return true;
}

// After five failed attempts: retry or quit. A headless run gives up after a few rounds.
void AskToRetry(Engine& engine, int32_t type, int32_t number, int32_t rounds) {
  if (engine.config.headless && rounds >= kHeadlessReadRounds) {
    ReportError("Error reading file.  %s %d could not be read", TypeName(engine.store, type), number);
  }
  MessageBoxSpec spec;
  spec.caption = std::string(ProblemTitle(ProblemKind::Disk));
  spec.text = std::string(MessageString(kMsgErrorReadingFile));
  spec.buttons = MessageBoxButtons::YesNo;
  spec.default_answer = MessageBoxAnswer::Yes;
  spec.icon = MessageBoxIcon::Question;
  if (engine.platform.ShowMessageBox(spec) == MessageBoxAnswer::No) bail_out(engine);
}

// Reads count bytes of the current queue entry into its glob; a short read drops the entry and the
// glob, so that the next use loads it synchronously and reports the damage there.
void ReadQueuedBytes(Engine& engine, int32_t index, int64_t count) {
  StoreState& store = engine.store;
  QueueEntry& entry = store.loader.queue[static_cast<size_t>(index)];
  uint8_t* glob = store.types[static_cast<size_t>(entry.type)].AddrTable[static_cast<size_t>(entry.number)];
  if (glob == nullptr) {
    ReportProblem(engine, "QL_ReadGlobBytes():Glob(%s,%d) isn't allocated?", TypeName(store, entry.type), entry.number);
    return;
  }
  count = std::min(count, entry.remaining);
  uint8_t* at = glob + entry.read;
  const size_t got = FileRead(store, store.loader.handle, at, static_cast<size_t>(count));
  for (size_t i = 0; i < got; ++i) at[i] ^= entry.key;
  ++entry.reads;
  if (got != static_cast<size_t>(count)) {
    const int32_t type = entry.type;
    const int32_t number = entry.number;
    FreeGlob(engine, type, number);
    QL_KillGlobInQueue(store, type, number);
    return;
  }
  entry.read += count;
  entry.remaining -= count;
  if (entry.remaining <= 0) QL_KillGlobInQueue(store, entry.type, entry.number);
}

// Opens the entry's room on the queued loader's own handle; the main stream's key is left alone.
int64_t OpenForQueue(Engine& engine, int32_t room) {
  StoreState& store = engine.store;
  const uint8_t key = store.stream.key;
  const int64_t base = OpenRoomFile(engine, room, store.loader.handle);
  store.stream.key = key;
  return base;
}

int32_t ChooseNextEntry(const StoreState& store) {
  int32_t best = -1;
  for (int32_t i = 0; i < kQueueSize; ++i) {
    const QueueEntry& entry = store.loader.queue[static_cast<size_t>(i)];
    if (entry.in_use && (best < 0 || entry.priority < store.loader.queue[static_cast<size_t>(best)].priority)) best = i;
  }
  return best;
}

std::string DriveResultKey(const Engine& engine) {
  const std::string& speech = engine.settings.FileName(DataFile::Speech);
  if (speech.size() >= 2 && speech[1] == ':' && std::isalpha(static_cast<unsigned char>(speech[0])) != 0) {
    return std::string("Drive") + static_cast<char>(std::toupper(static_cast<unsigned char>(speech[0]))) +
           "BufferingTestResult";
  }
  return "DriveBufferingTestResult";
}

}  // namespace

void LoadGlob(Engine& engine, int32_t type, int32_t number) {
  if (number == 0) return;
  CheckGlobRange(engine.store, "Load glob:", type, number);
  if (engine.store.types[static_cast<size_t>(type)].AddrTable[static_cast<size_t>(number)] == nullptr) {
    ReadGlob(engine, type, number);
  } else if (QL_IsQueued(engine.store, type, number)) {
    QL_FinishGlobRead(engine, type, number);
  }
}

int32_t ReadGlob(Engine& engine, int32_t type, int32_t number) {
  StoreState& store = engine.store;
  FeedMixer(engine);
  const int32_t room = DefinedRoom(store, type, number, "%s %d undefined");
  if (engine.settings.ShowGlobLoads != 0) SetTitleText(engine, "Loading %s %d", TypeName(store, type), number);
  if (engine.settings.StopOnGlobLoads != 0) PM_MessagePrintf(engine, "Loading %s %d", TypeName(store, type), number);
  StreamTakeError(store);
  if (store.types[static_cast<size_t>(type)].DiskOffset[static_cast<size_t>(number)] == -1) return 0;
  if (store.loader.load_warning < 0) store.loader.load_warning = ReadGameSettingInt(engine.settings, "LoadGlobWarning", 0);
  if (store.loader.load_warning != 0) engine.platform.SleepMs(1000);
  for (int32_t rounds = 1;; ++rounds) {
    for (int32_t attempt = 0; attempt < kAttemptsPerRound; ++attempt) {
      if (TryReadGlob(engine, type, number, room)) {
        if (engine.settings.ShowGlobLoads != 0) SetTitleText(engine, "Loaded %s %d", TypeName(store, type), number);
        return 1;
      }
    }
    AskToRetry(engine, type, number, rounds);
  }
}

int64_t ReadGlobSize(Engine& engine, int32_t type, int32_t number) {
  const int32_t room = DefinedRoom(engine.store, type, number, "%s %d undefined");
  if (engine.store.types[static_cast<size_t>(type)].DiskOffset[static_cast<size_t>(number)] == -1) return -1;
  const int64_t position = SeekToGlob(engine, type, number, room);
  uint32_t length = 0;
  if (!ReadGlobHeader(engine, type, number, room, position, length)) return -1;
  return length;
}

void QL_QueueGlobForLoad(Engine& engine, int32_t type, int32_t number, int32_t priority) {
  StoreState& store = engine.store;
  LoaderState& loader = store.loader;
  if (!loader.enabled) return;
  const int32_t room = DefinedRoom(store, type, number, "%s %d undefined in loader");
  ResourceTable& table = store.types[static_cast<size_t>(type)];
  if (QL_IsQueued(store, type, number) || table.AddrTable[static_cast<size_t>(number)] != nullptr) {
    SetGlobAge(store, type, number, 1);
    return;
  }
  // An absent glob has nothing to read; its first use finds it absent.
  if (table.DiskOffset[static_cast<size_t>(number)] == -1) return;
  const auto free_entry = std::find_if(loader.queue.begin(), loader.queue.end(), [](const QueueEntry& e) { return !e.in_use; });
  if (free_entry == loader.queue.end()) {
    ReportProblem(engine, "QL_QueueGlobForLoad(%s,%d):QUEUE FULL", TypeName(store, type), number);
    return;
  }
  int64_t offset = table.DiskOffset[static_cast<size_t>(number)];
  int64_t size = table.GlobSize[static_cast<size_t>(number)];
  // A sound's glob is its outer block's first child, whose length only the file knows.
  if (size == -1 || type == kTypeSound) {
    size = ReadGlobSize(engine, type, number);
    if (size < 0) return;
    if (type == kTypeSound) offset += common::kBlockHeaderSize;
  }
  const uint8_t key = engine.settings.RoomFilesPath ? 0 : store.index.data_key;
  AllocateGlob(engine, type, number, size);
  QueueEntry& entry = *free_entry;
  entry = QueueEntry{true, priority, type, number, room, 0, key, 0, offset, 0, size, size};
}

void QL_FinishGlobRead(Engine& engine, int32_t type, int32_t number) {
  StoreState& store = engine.store;
  const int32_t index = FindEntry(store, type, number);
  const char* name = OnDiskType(store, type) ? TypeName(store, type) : "";
  if (index < 0) {
    ReportProblem(engine, "QL_FinishGlobRead(%s,%d):Not in queue?", name, number);
    return;
  }
  if (index == store.loader.current) {
    FeedMixer(engine);
    if (engine.settings.ShowGlobLoads != 0) SetTitleText(engine, "Prematurely Loading %s %d", name, number);
    const QueueEntry& entry = store.loader.queue[static_cast<size_t>(index)];
    FileSeek(store, store.loader.handle, entry.base + entry.offset + entry.read, 0);
    ReadQueuedBytes(engine, index, entry.remaining);
    if (engine.settings.ShowGlobLoads != 0) SetTitleText(engine, "Loaded %s %d prematurely", name, number);
    if (engine.settings.StopOnGlobLoads != 0) PM_MessagePrintf(engine, "Loaded %s %d prematurely", name, number);
    return;
  }
  ContextScope context(engine.errors, 5);
  QL_KillGlobInQueue(store, type, number);
  ReadGlob(engine, type, number);
}

void QL_KillGlobInQueue(StoreState& store, int32_t type, int32_t number) {
  const int32_t index = FindEntry(store, type, number);
  if (index < 0) return;
  store.loader.queue[static_cast<size_t>(index)] = QueueEntry{};
  if (store.loader.current == index) store.loader.current = -1;
}

bool QL_IsQueued(const StoreState& store, int32_t type, int32_t number) { return FindEntry(store, type, number) >= 0; }

void QL_EmptyQueue(StoreState& store) {
  store.loader.queue.fill(QueueEntry{});
  store.loader.current = -1;
}

int32_t QL_LoadPercentage(Engine& engine, int32_t type, int32_t number) {
  const StoreState& store = engine.store;
  if (type < 1 || type >= kResourceTypeCount || number < 1 || number >= store.types[static_cast<size_t>(type)].count) return -1;
  const int32_t index = FindEntry(store, type, number);
  if (index >= 0) {
    const QueueEntry& entry = store.loader.queue[static_cast<size_t>(index)];
    return entry.size <= 0 ? 100 : static_cast<int32_t>((entry.size - entry.remaining) * 100 / entry.size);
  }
  return store.types[static_cast<size_t>(type)].AddrTable[static_cast<size_t>(number)] != nullptr ? 100 : -1;
}

void QL_ReadAheadStep(Engine& engine, int64_t budget_ms) {
  StoreState& store = engine.store;
  LoaderState& loader = store.loader;
  if (budget_ms <= 0) return;
  if (loader.current < 0) {
    loader.current = ChooseNextEntry(store);
    if (loader.current < 0) return;
    QueueEntry& entry = loader.queue[static_cast<size_t>(loader.current)];
    entry.base = OpenForQueue(engine, entry.room);
    FileProbe(store, loader.handle, entry.base + entry.offset + entry.read);
  }
  if (FileWasLastUsed(store, loader.handle)) {
    const auto allowed = static_cast<int64_t>(static_cast<double>(budget_ms) * loader.rate_bytes_per_ms);
    ReadQueuedBytes(engine, loader.current, std::max<int64_t>(allowed, 1));
  } else {
    // Another file was read in between and the drive's head moved: this step only puts it back.
    FileProbe(store, loader.handle, FileTell(store, loader.handle));
  }
}

void QL_SetUpReadAhead(Engine& engine) {
  StoreState& store = engine.store;
  LoaderState& loader = store.loader;
  loader.enabled = ReadGameSettingInt(engine.settings, "NoCDBuffering", 0) == 0;
  engine.shell.IdleMargin = 20;
  const std::string key = DriveResultKey(engine);
  int32_t result = ReadSettingInt(engine.settings, kMyComputer, key, 0);
  // A headless run's clock is virtual and cannot time a drive: it reads as a fast one.
  if (result <= 0) result = engine.config.headless ? kFastDriveResult : TestDriveSpeed(engine);
  loader.drive_speed = result;
  const int32_t speed = ReadGameSettingInt(engine.settings, "CDROMBufferingSpeed", result);
  loader.rate_bytes_per_ms = static_cast<double>(int64_t{speed} * 1024 / 1000);
  QL_EmptyQueue(store);
  if (loader.handle != kNoFile) OpenRoomFile(engine, -1, loader.handle);
}

// Reads 2 MB from the start of the speech file in each block size from 64 bytes to 128 KB and
// averages the rates; the result is kept per drive in the settings.
int32_t TestDriveSpeed(Engine& engine) {
  StoreState& store = engine.store;
  uint8_t* buffer = PM_alloc(engine, kTestBufferBytes, "TestDriveSpeed");
  if (buffer == nullptr) return kSlowDriveResult;
  const std::string& path = engine.settings.FileName(DataFile::Speech);
  const int32_t file = OpenWindowsFile(engine, path, "rb");
  if (file == kNoFile) {
    PM_free(engine, buffer);
    ReportError("Unable to open \"%s\" file", path.c_str());
  }
  double rate_sum = 0;
  int32_t measured = 0;
  int32_t step = 0;
  for (size_t block = 64; block <= kTestBufferBytes; block *= 2) {
    FileSeek(store, file, 0, 0);
    uint64_t total_ms = 0;
    const size_t reads = kTestBytes / block;
    for (size_t i = 0; i < reads; ++i) {
      const uint64_t start = engine.platform.ClockMs();
      FileRead(store, file, buffer, block);
      total_ms += engine.platform.ClockMs() - start;
      if ((i + 1) % (reads / 8) == 0) SetTitleText(engine, "Testing drive speed %d%%", ++step * 100 / 96);
    }
    if (total_ms > 0) {
      rate_sum += static_cast<double>(kTestBytes) / static_cast<double>(total_ms);
      ++measured;
    }
  }
  FileClose(store, file);
  PM_free(engine, buffer);
  // A drive too fast for the clock to measure counts as a fast drive, not as a stopped one.
  int32_t result = measured == 0 ? kFastDriveResult : static_cast<int32_t>(rate_sum / 12 * 80 / 100);
  if (result > 500) result = kFastDriveResult;
  WriteSettingInt(engine.settings, kMyComputer, DriveResultKey(engine), result);
  return result;
}

}  // namespace zorbo
