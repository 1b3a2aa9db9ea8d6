// The file layer (a small numbered table of open files) and the byte stream on top of it, which
// applies the data key to what it reads and remembers read and write errors until asked. A write
// error is sticky: nothing is written after it until the error is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "zorbo/store/store_state.h"

namespace zorbo {

struct Engine;

// A name that stays inside the folder it is looked up in: no folder, drive or separator, no "."
// or "..", no control or wildcard characters, at most 255 characters.
bool IsPlainFileName(std::string_view name);

// ---- File layer. Numbers 1 to 15; -1 makes every operation do nothing and return 0; any other
// number that is not open is the fatal error "Invalid file handle %d". ----
void FileServicesInit(StoreState& store);  // closes everything and clears the table
// mode "rb" opens an existing file, "wb" creates or truncates one; -1 on any failure.
int32_t FileOpen(StoreState& store, const std::filesystem::path& host_path, std::string_view mode);
// The same for a Windows path, resolved through the machine; a path that does not resolve gives -1.
int32_t OpenWindowsFile(Engine& engine, std::string_view windows_path, std::string_view mode);
// False when closing reported an error (a write that failed late).
bool FileClose(StoreState& store, int32_t file);
// Hands what was written to the disk (flushes and syncs); false when that failed.
bool FileSync(StoreState& store, int32_t file);
void FileCloseAll(StoreState& store);
int64_t FileSeek(StoreState& store, int32_t file, int64_t offset, int origin);
int64_t FileTell(StoreState& store, int32_t file);
int64_t FileSize(StoreState& store, int32_t file);
bool FileAtEnd(StoreState& store, int32_t file);
size_t FileRead(StoreState& store, int32_t file, void* buffer, size_t count);
size_t FileWrite(StoreState& store, int32_t file, const void* buffer, size_t count);
bool FileWasLastUsed(const StoreState& store, int32_t file);
// Seeks to position and, when that worked, reads one byte and seeks back: moves a drive's head.
bool FileProbe(StoreState& store, int32_t file, int64_t position);

// ---- Stream layer ----
inline constexpr size_t kStreamPieceSize = 393216;

int32_t StreamOpen(Engine& engine, std::string_view windows_path, StreamMode mode);
int32_t StreamClose(Engine& engine, int32_t file);
bool StreamTakeError(StoreState& store);
void StreamSeek(Engine& engine, int32_t file, int64_t offset, int origin);
int64_t StreamTell(Engine& engine, int32_t file);
// Returns the bytes read; the data key is removed from each. Does not touch the error flag.
size_t StreamReadBytes(Engine& engine, int32_t file, void* buffer, size_t count);
size_t StreamWriteBytes(Engine& engine, int32_t file, const void* buffer, size_t count);
void StreamWriteByte(Engine& engine, int32_t file, uint8_t value);
void StreamWrite16(Engine& engine, int32_t file, uint16_t value);
void StreamWrite32(Engine& engine, int32_t file, uint32_t value);
uint8_t StreamReadByte(Engine& engine, int32_t file);
uint16_t StreamRead16LE(Engine& engine, int32_t file);
uint32_t StreamRead32LE(Engine& engine, int32_t file);
uint16_t StreamRead16BE(Engine& engine, int32_t file);
uint32_t StreamRead32BE(Engine& engine, int32_t file);
// Reads in the read modes and writes in the write modes (the saved-game state image).
void StreamTransfer(Engine& engine, int32_t file, void* buffer, size_t count);

// Without key or error flag: a byte or -1 at the end; true when the byte was written.
int32_t RawReadByte(StoreState& store, int32_t file);
bool RawWriteByte(StoreState& store, int32_t file, uint8_t value);
// Bytes up to a carriage return, which is dropped with the byte after it; at most max_length
// bytes are kept. False when the file was already at its end.
bool ReadLine(StoreState& store, int32_t file, std::string& line, size_t max_length = 1024);

}  // namespace zorbo
