// Numbered files and the keyed byte stream.
#include "zorbo/store/file_services.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include <unistd.h>

#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace {

// When this glob is absent, MemoryBuffer is empty. Memory-mode reads and writes then move nothing
// and flag errors as the callers decide.
constexpr int32_t kMemoryStreamGlob = 3;  // temp glob 3 is the buffer of the memory modes

// The open file behind a number; -1 gives null, anything else not open is fatal.
std::FILE* Use(StoreState& store, int32_t file) {
  // Handle numbers run from 1 to kFileSlotCount - 1, and slot 0 is never handed out. Every
  // successful use becomes last_used, which StreamReadBytes consults before feeding the mixer.
  if (file == kNoFile) return nullptr;
  if (file < 1 || file >= kFileSlotCount || !store.files.slots[static_cast<size_t>(file)].in_use) {
    ReportError("Invalid file handle %d", file);
  }
  store.files.last_used = file;
  return store.files.slots[static_cast<size_t>(file)].file;
}

void FeedMixer(Engine& engine) {
  // With no feed_mixer hook set, reads simply go ahead without feeding.
  if (engine.store.hooks.feed_mixer) engine.store.hooks.feed_mixer();
}

// The memory and count-only modes take the other branches, and the file number is then ignored.
bool FileMode(StreamMode mode) { return mode == StreamMode::ReadFile || mode == StreamMode::WriteFile; }

// Temp glob 3 as a span, looked up with the guard flag on: finding it must never load anything.
std::span<uint8_t> MemoryBuffer(Engine& engine) {
  engine.store.guard = true;
  uint8_t* address = GetGlobAddr(engine, kTypeTemp, kMemoryStreamGlob);
  const int64_t size = GetGlobHeapSize(engine, kTypeTemp, kMemoryStreamGlob);
  engine.store.guard = false;
  // A missing glob or negative size gives an empty span, never a null pointer with a length.
  if (address == nullptr || size < 0) return {};
  return {address, static_cast<size_t>(size)};
}

// The part of the memory buffer from the stream position on, at most count bytes.
std::span<uint8_t> MemoryWindow(Engine& engine, size_t count) {
  const std::span<uint8_t> buffer = MemoryBuffer(engine);
  const int64_t position = engine.store.stream.memory_position;
  // A position at or past the end gives nothing. For example, a buffer of 100, position 96 and
  // count 8 yield 4 bytes.
  if (position < 0 || static_cast<uint64_t>(position) >= buffer.size()) return {};
  return buffer.subspan(static_cast<size_t>(position), std::min(count, buffer.size() - static_cast<size_t>(position)));
}

}  // namespace

FileTable::~FileTable() {
  for (FileSlot& slot : slots) {
    if (slot.in_use && slot.file != nullptr) std::fclose(slot.file);
  }
}

void FileServicesInit(StoreState& store) { FileCloseAll(store); }

// Only "rb" and "wb" are accepted. The first free slot is used, and with every slot taken the
// result is kNoFile without opening anything.
int32_t FileOpen(StoreState& store, const std::filesystem::path& host_path, std::string_view mode) {
  if (mode != "rb" && mode != "wb") return kNoFile;
  for (int32_t file = 1; file < kFileSlotCount; ++file) {
    FileSlot& slot = store.files.slots[static_cast<size_t>(file)];
    if (slot.in_use) continue;
    std::FILE* opened = std::fopen(host_path.c_str(), mode == "rb" ? "rb" : "wb");
    if (opened == nullptr) return kNoFile;
    // A directory can open for reading, so any read target that is not a regular file is closed
    // again and refused.
    if (mode == "rb" && !std::filesystem::is_regular_file(host_path)) {
      std::fclose(opened);
      return kNoFile;
    }
    slot = FileSlot{true, opened};
    store.files.last_used = file;
    return file;
  }
  return kNoFile;
}

int32_t OpenWindowsFile(Engine& engine, std::string_view windows_path, std::string_view mode) {
  // The Windows-style path is mapped to a host path first. An unresolvable one fails before the
  // file table is touched.
  const common::ResolvedPath resolved = engine.machine.Resolve(windows_path);
  if (!resolved.ok()) return kNoFile;
  return FileOpen(engine.store, resolved.host, mode);
}

bool FileClose(StoreState& store, int32_t file) {
  std::FILE* handle = Use(store, file);
  // Closing kNoFile counts as success, while an unknown number is fatal inside Use. The slot is
  // freed even when fclose reports failure.
  if (handle == nullptr) return true;
  const bool closed = std::fclose(handle) == 0;
  store.files.slots[static_cast<size_t>(file)] = FileSlot{};
  // A later file given the same number has not been used yet.
  store.files.last_used = kNoFile;
  return closed;
}

bool FileSync(StoreState& store, int32_t file) {
  std::FILE* handle = Use(store, file);
  if (handle == nullptr) return false;
  // Flushes the stdio buffer, then asks the system to commit the file to storage. Both must
  // succeed.
  return std::fflush(handle) == 0 && fsync(fileno(handle)) == 0;
}

void FileCloseAll(StoreState& store) {
  for (int32_t file = 1; file < kFileSlotCount; ++file) {
    if (store.files.slots[static_cast<size_t>(file)].in_use) FileClose(store, file);
  }
  store.files.last_used = kNoFile;
}

// Origins 0, 1 and 2 map to SEEK_SET, SEEK_CUR and SEEK_END. The new position comes back on
// success, -1 on failure, and 0 for kNoFile.
int64_t FileSeek(StoreState& store, int32_t file, int64_t offset, int origin) {
  std::FILE* handle = Use(store, file);
  if (handle == nullptr) return 0;
  const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  if (fseeko(handle, static_cast<off_t>(offset), whence) != 0) return -1;
  return ftello(handle);
}

int64_t FileTell(StoreState& store, int32_t file) {
  std::FILE* handle = Use(store, file);
  return handle == nullptr ? 0 : ftello(handle);
}

int64_t FileSize(StoreState& store, int32_t file) {
  std::FILE* handle = Use(store, file);
  if (handle == nullptr) return 0;
  // Seeks to the end and back, so the read position is kept, but the file still becomes last_used.
  const off_t here = ftello(handle);
  fseeko(handle, 0, SEEK_END);
  const off_t size = ftello(handle);
  fseeko(handle, here, SEEK_SET);
  return size;
}

bool FileAtEnd(StoreState& store, int32_t file) {
  if (file == kNoFile) return true;
  return FileTell(store, file) >= FileSize(store, file);
}

// A short count covers both end of file and a read error. The two are not told apart here.
size_t FileRead(StoreState& store, int32_t file, void* buffer, size_t count) {
  std::FILE* handle = Use(store, file);
  if (handle == nullptr || count == 0) return 0;
  return std::fread(buffer, 1, count, handle);
}

size_t FileWrite(StoreState& store, int32_t file, const void* buffer, size_t count) {
  std::FILE* handle = Use(store, file);
  if (handle == nullptr || count == 0) return 0;
  return std::fwrite(buffer, 1, count, handle);
}

bool FileWasLastUsed(const StoreState& store, int32_t file) { return file != kNoFile && store.files.last_used == file; }

// True once the seek lands exactly on position, whatever the one-byte read returns. The second
// seek leaves the file positioned there again.
bool FileProbe(StoreState& store, int32_t file, int64_t position) {
  if (file == kNoFile) return false;
  if (FileSeek(store, file, position, 0) != position) return false;
  uint8_t byte;
  FileRead(store, file, &byte, 1);
  FileSeek(store, file, position, 0);
  return true;
}

int32_t StreamOpen(Engine& engine, std::string_view windows_path, StreamMode mode) {
  StreamState& stream = engine.store.stream;
  // Each open resets the memory position and the sticky error, but not the key. Memory and
  // count-only modes return kNoFile and work on temp glob 3.
  stream.mode = mode;
  stream.memory_position = 0;
  stream.error = false;
  if (mode == StreamMode::ReadFile) return OpenWindowsFile(engine, windows_path, "rb");
  if (mode == StreamMode::WriteFile) return OpenWindowsFile(engine, windows_path, "wb");
  return kNoFile;
}

int32_t StreamClose(Engine& engine, int32_t file) {
  if (FileMode(engine.store.stream.mode)) FileClose(engine.store, file);
  // Always returns kNoFile, so a caller can clear its handle with the result. In memory modes the
  // file number is ignored.
  return kNoFile;
}

bool StreamTakeError(StoreState& store) {
  const bool error = store.stream.error;
  store.stream.error = false;
  return error;
}

void StreamSeek(Engine& engine, int32_t file, int64_t offset, int origin) {
  if (FileMode(engine.store.stream.mode)) {
    FileSeek(engine.store, file, offset, origin);
  } else {
    // In memory modes the origin is ignored, and offset is an absolute position in the buffer.
    engine.store.stream.memory_position = offset;
  }
}

int64_t StreamTell(Engine& engine, int32_t file) {
  return FileMode(engine.store.stream.mode) ? FileTell(engine.store, file) : engine.store.stream.memory_position;
}

size_t StreamReadBytes(Engine& engine, int32_t file, void* buffer, size_t count) {
  StoreState& store = engine.store;
  auto* bytes = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  if (FileMode(store.stream.mode)) {
    // The mixer is fed before switching to a different file and before every full piece. A read of
    // 2.5 pieces thus feeds before each of its two full pieces but not before the tail.
    if (!FileWasLastUsed(store, file)) FeedMixer(engine);
    while (done < count) {
      const size_t piece = std::min(count - done, kStreamPieceSize);
      if (piece == kStreamPieceSize) FeedMixer(engine);
      const size_t got = FileRead(store, file, bytes + done, piece);
      done += got;
      if (got < piece) break;
    }
  } else if (store.stream.mode == StreamMode::ReadMemory) {
    const std::span<uint8_t> window = MemoryWindow(engine, count);
    if (!window.empty()) std::memcpy(bytes, window.data(), window.size());
    done = window.size();
    store.stream.memory_position += static_cast<int64_t>(done);
  }
  // The key is applied only to the bytes actually read, from a file or from memory.
  if (store.stream.key != 0) {
    for (size_t i = 0; i < done; ++i) bytes[i] ^= store.stream.key;
  }
  return done;
}

size_t StreamWriteBytes(Engine& engine, int32_t file, const void* buffer, size_t count) {
  StoreState& store = engine.store;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  switch (store.stream.mode) {
    case StreamMode::WriteFile: {
      // Once an error is set, nothing more is written until StreamTakeError clears it.
      if (store.stream.error) return 0;
      size_t done = 0;
      while (done < count) {
        const size_t piece = std::min(count - done, kStreamPieceSize);
        const size_t put = FileWrite(store, file, bytes + done, piece);
        done += put;
        if (put < piece) break;
      }
      if (done < count) store.stream.error = true;
      return done;
    }
    case StreamMode::WriteMemory: {
      // A write reaching past the buffer end is cut at the end, and the error is set. The position
      // advances only by what was written.
      const std::span<uint8_t> window = MemoryWindow(engine, count);
      if (!window.empty()) std::memcpy(window.data(), bytes, window.size());
      store.stream.memory_position += static_cast<int64_t>(window.size());
      if (window.size() < count) store.stream.error = true;
      return window.size();
    }
    case StreamMode::CountOnly:
      // Nothing is stored; only the position grows, so it ends at the number of bytes a real write
      // would produce.
      store.stream.memory_position += static_cast<int64_t>(count);
      return count;
    default:
      // The read modes write nothing and return 0.
      return 0;
  }
}

void StreamWriteByte(Engine& engine, int32_t file, uint8_t value) {
  StoreState& store = engine.store;
  const uint8_t keyed = value ^ store.stream.key;
  switch (store.stream.mode) {
    case StreamMode::WriteFile:
      // A failed write is remembered until the error is taken: nothing after it is written, so
      // that a file with a hole in it is never reported as written.
      if (store.stream.error) return;
      if (FileWrite(store, file, &keyed, 1) != 1) store.stream.error = true;
      return;
    case StreamMode::WriteMemory: {
      const std::span<uint8_t> window = MemoryWindow(engine, 1);
      if (window.empty()) {
        store.stream.error = true;
      } else {
        window[0] = keyed;
      }
      // The position advances even when the byte did not fit, so the final position still counts
      // every byte requested.
      ++store.stream.memory_position;
      return;
    }
    case StreamMode::CountOnly:
      ++store.stream.memory_position;
      return;
    default:
      return;
  }
}

void StreamWrite16(Engine& engine, int32_t file, uint16_t value) {
  // Little-endian: the low byte goes first. StreamWrite32 builds on this for four bytes.
  StreamWriteByte(engine, file, static_cast<uint8_t>(value));
  StreamWriteByte(engine, file, static_cast<uint8_t>(value >> 8));
}

void StreamWrite32(Engine& engine, int32_t file, uint32_t value) {
  StreamWrite16(engine, file, static_cast<uint16_t>(value));
  StreamWrite16(engine, file, static_cast<uint16_t>(value >> 16));
}

uint8_t StreamReadByte(Engine& engine, int32_t file) {
  StoreState& store = engine.store;
  uint8_t byte = 0;
  if (FileMode(store.stream.mode)) {
    std::FILE* handle = Use(store, file);
    if (handle == nullptr) return 0;
    if (std::fread(&byte, 1, 1, handle) != 1) {
      // The end of the file is not a failure; only a real read error is.
      if (std::ferror(handle) != 0) store.stream.error = true;
      std::clearerr(handle);
      return 0;
    }
  } else if (store.stream.mode == StreamMode::ReadMemory) {
    const std::span<uint8_t> window = MemoryWindow(engine, 1);
    // The position advances even past the end, matching the write side.
    ++store.stream.memory_position;
    if (window.empty()) {
      store.stream.error = true;
      return 0;
    }
    byte = window[0];
  } else {
    // Write and count-only modes read 0 without setting the error.
    return 0;
  }
  return byte ^ store.stream.key;
}

uint16_t StreamRead16LE(Engine& engine, int32_t file) {
  // The low byte is read in its own statement because the order of operand evaluation within one
  // expression is unspecified. Combining both reads in one expression could swap the bytes.
  const uint16_t low = StreamReadByte(engine, file);
  return static_cast<uint16_t>(low | (StreamReadByte(engine, file) << 8));
}

uint32_t StreamRead32LE(Engine& engine, int32_t file) {
  const uint32_t low = StreamRead16LE(engine, file);
  return low | (uint32_t{StreamRead16LE(engine, file)} << 16);
}

uint16_t StreamRead16BE(Engine& engine, int32_t file) {
  // The high byte is read first in a separate statement, for the same ordering reason as
  // StreamRead16LE.
  const uint16_t high = StreamReadByte(engine, file);
  return static_cast<uint16_t>((high << 8) | StreamReadByte(engine, file));
}

uint32_t StreamRead32BE(Engine& engine, int32_t file) {
  const uint32_t high = StreamRead16BE(engine, file);
  return (high << 16) | StreamRead16BE(engine, file);
}

void StreamTransfer(Engine& engine, int32_t file, void* buffer, size_t count) {
  const StreamMode mode = engine.store.stream.mode;
  // One routine serves both directions of a save format: the two read modes read, and every other
  // mode writes, including CountOnly.
  if (mode == StreamMode::ReadFile || mode == StreamMode::ReadMemory) {
    StreamReadBytes(engine, file, buffer, count);
  } else {
    StreamWriteBytes(engine, file, buffer, count);
  }
}

// Returns -1 at end or on error. No key and no mixer feeding apply here.
int32_t RawReadByte(StoreState& store, int32_t file) {
  uint8_t byte;
  return FileRead(store, file, &byte, 1) == 1 ? byte : -1;
}

bool RawWriteByte(StoreState& store, int32_t file, uint8_t value) { return FileWrite(store, file, &value, 1) == 1; }

// A line ends at a carriage return (13), and the byte after it is dropped unread. So "ab\r\ncd"
// gives "ab", then "cd". A lone line feed stays in the text, and bytes beyond max_length are
// consumed but discarded.
bool ReadLine(StoreState& store, int32_t file, std::string& line, size_t max_length) {
  line.clear();
  int32_t byte = RawReadByte(store, file);
  if (byte < 0) return false;
  while (byte >= 0 && byte != 13) {
    if (line.size() < max_length) line.push_back(static_cast<char>(byte));
    byte = RawReadByte(store, file);
  }
  if (byte == 13) RawReadByte(store, file);
  return true;
}

bool IsPlainFileName(std::string_view name) {
  // Checks a single name component. It rejects an empty name, "." and "..", names over 255 bytes,
  // control characters, and every separator or wildcard character Windows forbids.
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) return false;
  }
  return true;
}

}  // namespace zorbo
