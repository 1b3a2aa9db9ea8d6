// The FileVersion string of a version resource. The resource is a tree of blocks, each: its
// length, the length of its value, its type (1: text), a NUL-terminated UTF-16 key, padding to 4
// bytes, the value, padding, and child blocks up to its length.
#include "setup/version_info.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "common/byte_reader.h"
#include "common/pe_resources.h"

namespace setup {

namespace {

// Resources of this numeric type hold version information; FileVersionString skips every other
// type and any type given by name.
constexpr uint32_t kResourceVersion = 16;
// Files larger than this give nullopt before a single byte is read.
constexpr uint64_t kMaxLibrarySize = uint64_t{64} << 20;

// One parsed block. value and children are views into the caller's bytes, so they are only valid
// while those bytes live.
struct Block {
  std::string key;
  std::span<const uint8_t> value;
  bool is_text = false;
  std::span<const uint8_t> children;
};

// Rounds up to a multiple of 4: 7 becomes 8, 8 stays 8.
size_t Align4(size_t at) { return (at + 3) & ~size_t{3}; }

// Reads the UTF-16 text at the start of bytes up to its NUL; characters above 127 become '?'.
std::string Utf16Text(std::span<const uint8_t> bytes, size_t& consumed) {
  // consumed counts the terminating NUL's two bytes. Without a NUL, it counts every pair read, and
  // an odd last byte is left over.
  std::string out;
  common::ByteReader reader(bytes);
  while (reader.remaining() >= 2) {
    uint16_t c = reader.U16LE();
    if (c == 0) break;
    out.push_back(c < 128 ? static_cast<char>(c) : '?');
  }
  consumed = reader.position();
  return out;
}

// The blocks that follow each other in bytes.
std::vector<Block> Blocks(std::span<const uint8_t> bytes) {
  std::vector<Block> out;
  size_t at = 0;
  while (at + 6 <= bytes.size()) {
    common::ByteReader header(bytes.subspan(at));
    uint16_t length = header.U16LE();
    uint16_t value_length = header.U16LE();
    uint16_t type = header.U16LE();
    // A length under the 6 header bytes would not move at forward. A block running past the end
    // also ends the list.
    if (length < 6 || at + length > bytes.size()) break;
    std::span<const uint8_t> block = bytes.subspan(at, length);
    Block parsed;
    parsed.is_text = type == 1;
    size_t key_size = 0;
    parsed.key = Utf16Text(block.subspan(6), key_size);
    size_t value_at = Align4(6 + key_size);
    // For text, the value length counts UTF-16 characters, so it is doubled to get bytes.
    size_t value_size = parsed.is_text ? size_t{value_length} * 2 : value_length;
    if (value_at > block.size()) break;
    value_size = std::min(value_size, block.size() - value_at);
    parsed.value = block.subspan(value_at, value_size);
    size_t children_at = std::min(Align4(value_at + value_size), block.size());
    parsed.children = block.subspan(children_at);
    out.push_back(parsed);
    // Sibling blocks start on 4-byte boundaries; since length is at least 6, at always grows.
    at = Align4(at + length);
  }
  return out;
}

std::optional<std::string> FindFileVersion(std::span<const uint8_t> resource) {
  auto roots = Blocks(resource);
  if (roots.empty() || roots[0].key != "VS_VERSION_INFO") return std::nullopt;
  // Every StringFileInfo is searched for the first table key before the second key is tried.
  for (std::string_view table_key : {"040904E4", "040904B0"}) {
    for (const Block& info : Blocks(roots[0].children)) {
      if (info.key != "StringFileInfo") continue;
      for (const Block& table : Blocks(info.children)) {
        if (table.key.size() != 8 || !std::equal(table.key.begin(), table.key.end(), table_key.begin(), table_key.end(),
                                                 [](char a, char b) { return std::toupper(a) == std::toupper(b); })) {
          continue;
        }
        for (const Block& entry : Blocks(table.children)) {
          if (entry.key != "FileVersion") continue;
          size_t ignored = 0;
          // The first FileVersion entry in a matching table is returned even when its text is
          // empty, so later tables are never looked at.
          return Utf16Text(entry.value, ignored);
        }
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FileVersionString(std::span<const uint8_t> pe_file) {
  auto resources = common::PeResources::Parse(pe_file, nullptr);
  if (!resources) return std::nullopt;
  for (const common::ResourceEntry& entry : resources->entries()) {
    if (entry.type.is_string || entry.type.id != kResourceVersion) continue;
    // Version resources are tried in the order the parser lists them; the first that yields a
    // FileVersion wins.
    if (auto version = FindFileVersion(entry.data)) return version;
  }
  return std::nullopt;
}

std::optional<std::string> FileVersionOf(const SourceFile& file) {
  if (file.size > kMaxLibrarySize) return std::nullopt;
  std::vector<uint8_t> bytes(file.size);
  SourceReader reader(file);
  size_t done = 0;
  while (done < bytes.size()) {
    auto n = reader.Read(std::span<uint8_t>(bytes.data() + done, bytes.size() - done));
    // A failed read or a zero-length read before the buffer is full gives nullopt rather than
    // parsing a truncated file.
    if (!n || *n == 0) return std::nullopt;
    done += *n;
  }
  return FileVersionString(bytes);
}

}  // namespace setup
