// The files stored at the end of the setup program's own file.
#include "setup/attached_store.h"

#include <array>
#include <memory>
#include <set>
#include <system_error>

#include "common/byte_reader.h"
#include "setup/variables.h"

namespace setup {

namespace fs = std::filesystem;

namespace {

// The trailer holds the marker bytes and then the little-endian 32-bit offset of the first entry;
// its last four bytes are not read here.
constexpr size_t kTrailerSize = 16;
// Five 32-bit fields (next offset, attributes, time, date, size) followed by a 256-byte name
// field: 20 + 256 = 276.
constexpr size_t kEntryHeaderSize = 276;
constexpr std::string_view kMarker = "[Oxtail]";
// Together with the set of visited offsets, this bounds the walk, so a looping or endless chain
// still ends.
constexpr size_t kMaxEntries = 100000;

// Loops because a read may return fewer bytes than asked. A failed read or a zero-byte read stops
// with false, so the array is either filled whole or the call fails.
template <size_t N>
bool ReadAt(SourceReader& reader, std::array<uint8_t, N>& out) {
  size_t done = 0;
  while (done < N) {
    auto n = reader.Read(std::span<uint8_t>(out.data() + done, N - done));
    if (!n || *n == 0) return false;
    done += *n;
  }
  return true;
}

// Opens a window of exactly out.size() bytes at the offset in the file and fills the array from
// it.
bool ReadBytes(const fs::path& file, uint64_t offset, auto& out) {
  SourceFile window;
  window.host = file;
  window.offset = offset;
  window.size = out.size();
  SourceReader reader(window);
  return reader.ok() && ReadAt(reader, out);
}

}  // namespace

std::vector<StoreEntry> ReadStoreEntries(const fs::path& file) {
  std::vector<StoreEntry> entries;
  std::error_code ec;
  uint64_t file_size = fs::file_size(file, ec);
  // A file whose size cannot be read, or that is shorter than the trailer, has no store and gives
  // an empty list.
  if (ec || file_size < kTrailerSize) return entries;
  // Every entry header and every file's bytes must end at or before this point, where the trailer
  // begins.
  const uint64_t data_end = file_size - kTrailerSize;
  std::array<uint8_t, kTrailerSize> trailer{};
  if (!ReadBytes(file, data_end, trailer)) return entries;
  common::ByteReader tail(trailer);
  auto marker = tail.Bytes(kMarker.size());
  if (std::string_view(reinterpret_cast<const char*>(marker.data()), marker.size()) != kMarker) return entries;
  uint64_t offset = tail.U32LE();
  std::set<uint64_t> seen;
  // A zero offset ends the chain. insert() reports an offset already visited, so a chain that
  // points back on itself stops instead of repeating entries.
  while (offset != 0 && entries.size() < kMaxEntries && seen.insert(offset).second) {
    // For example, with data_end 10000 and offset 9800, 9800 + 276 = 10076 is past the end, so the
    // walk stops. Offsets come from 32-bit fields, so the sum cannot overflow.
    if (offset + kEntryHeaderSize > data_end) break;
    std::array<uint8_t, kEntryHeaderSize> header{};
    if (!ReadBytes(file, offset, header)) break;
    common::ByteReader reader(header);
    StoreEntry entry;
    uint64_t next = reader.U32LE();
    entry.attributes = reader.U32LE();
    // Time and date occupy 32-bit fields, but only the low 16 bits of each are kept.
    entry.dos_time = static_cast<uint16_t>(reader.U32LE());
    entry.dos_date = static_cast<uint16_t>(reader.U32LE());
    entry.size = reader.U32LE();
    entry.name = common::ByteReader(reader.Bytes(256)).CString();
    entry.offset = offset + kEntryHeaderSize;
    // A file whose bytes would run into the trailer ends the list; the entries read before it are
    // kept.
    if (entry.offset + entry.size > data_end) break;
    entries.push_back(std::move(entry));
    offset = next;
  }
  return entries;
}

// The state sits behind a shared_ptr, so every copy of the returned lambda shares one read. The
// flag is set even when the list comes back empty, so a file without a store is not read again.
StoreLookup AttachedStoreLookup(const fs::path& program) {
  struct Store {
    fs::path file;
    bool read = false;
    std::vector<StoreEntry> entries;
  };
  auto store = std::make_shared<Store>();
  store->file = program;
  return [store](std::string_view name) -> std::optional<SourceFile> {
    if (!store->read) {
      store->entries = ReadStoreEntries(store->file);
      store->read = true;
    }
    for (const StoreEntry& entry : store->entries) {
      if (!EqualNoCase(entry.name, name)) continue;
      SourceFile file;
      file.host = store->file;
      file.offset = entry.offset;
      file.size = entry.size;
      file.time = DosTime{entry.dos_date, entry.dos_time};
      file.attributes = entry.attributes;
      file.from_store = true;
      return file;
    }
    return std::nullopt;
  };
}

}  // namespace setup
