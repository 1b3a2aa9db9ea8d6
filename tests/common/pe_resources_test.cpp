// Tests of the PE resource reader: on the cursor library our build makes, on PE files that Debian
// ships, on small PE files assembled here byte by byte, and on damaged copies of all of them.
#include "common/pe_resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "common/byte_writer.h"
#include "tests/support/temp_dir.h"

namespace common {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads the whole file into memory. A file that cannot be opened gives an empty vector, which the
// library fixture checks for.
Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// ---- Assembling PE files by hand ---------------------------------------------------------------

struct Key {
  bool is_string = false;
  uint32_t id = 0;
  std::string text;
  bool operator<(const Key& other) const {
    return std::tie(is_string, id, text) < std::tie(other.is_string, other.id, other.text);
  }
};
Key Id(uint32_t id) { return Key{false, id, {}}; }
Key Named(std::string text) { return Key{true, 0, std::move(text)}; }

struct FixtureResource {
  Key type;
  Key name;
  // The default language, which every entry of the built library is expected to carry.
  uint32_t language = 1033;
  Bytes data;
};

struct Fixture {
  Bytes bytes;
  size_t optional_offset = 0;        // the optional header in the file
  size_t tree_offset = 0;            // the resource tree in the file
  std::vector<size_t> data_entries;  // the data entries in the file, in resource order
};

// The one section's memory address (RVA) and its file offset. A byte at offset k of the tree has
// RVA 0x1000 + k and file offset 0x200 + k, as data_at in the damage test computes.
constexpr uint32_t kSectionAddress = 0x1000;
constexpr size_t kHeadersSize = 0x200;

// The resource tree as a linker lays it out: directories breadth first, then data entries, then
// name strings, then the data.
Bytes BuildTree(const std::vector<FixtureResource>& resources, std::vector<size_t>& data_entries) {
  // Maps type, then name, then language to the resource's index in the caller's list. The nested
  // maps sort the entries at each level and group the resources that share a type or name under
  // one directory.
  std::map<Key, std::map<Key, std::map<uint32_t, size_t>>> tree;
  for (size_t i = 0; i < resources.size(); ++i) {
    tree[resources[i].type][resources[i].name][resources[i].language] = i;
  }
  ByteWriter w;
  // Positions of entries whose name field must later point at a string, and of language entries
  // whose target must later point at a data entry. Both are filled in once those parts are placed.
  std::vector<std::pair<size_t, std::string>> name_patches;
  std::vector<std::pair<size_t, size_t>> data_patches;  // entry position, resource index
  // A 16-byte directory header: 12 zero bytes for characteristics, time stamp and version, then
  // the counts of named and of numbered entries that follow.
  auto directory = [&w](size_t named, size_t ids) {
    w.Zeros(12);
    w.U16LE(static_cast<uint16_t>(named));
    w.U16LE(static_cast<uint16_t>(ids));
  };
  auto count_named = [](const auto& map) {
    size_t named = 0;
    for (const auto& [key, value] : map) named += key.is_string ? 1 : 0;
    return named;
  };
  // An 8-byte entry: the id, or 0 until a string entry is patched, and the target, written as 0
  // and patched once the target's place is known.
  auto entry = [&](const Key& key, uint32_t target) {
    if (key.is_string) name_patches.emplace_back(w.size(), key.text);
    w.U32LE(key.is_string ? 0 : key.id);
    w.U32LE(target);
  };
  // Directories are written level by level; each entry's target is patched when it is known.
  directory(count_named(tree), tree.size() - count_named(tree));
  // The root was written just above. Type entries are remembered in map order, so the next loop,
  // which walks the map the same way, can patch entry t with the directory it writes for that
  // type.
  std::vector<size_t> type_entries;
  for (const auto& [type, names] : tree) {
    type_entries.push_back(w.size());
    entry(type, 0);
  }
  size_t t = 0;
  std::vector<std::pair<size_t, const std::map<uint32_t, size_t>*>> name_entries;
  for (const auto& [type, names] : tree) {
    // The high bit marks the target as a subdirectory; the rest is the target's offset from the
    // tree's start.
    w.PatchU32LE(type_entries[t++] + 4, 0x80000000u | static_cast<uint32_t>(w.size()));
    directory(count_named(names), names.size() - count_named(names));
    for (const auto& [name, languages] : names) {
      name_entries.emplace_back(w.size(), &languages);
      entry(name, 0);
    }
  }
  // The third level has one language directory per name. Its entries point, without the high bit,
  // at the data entries written next.
  for (const auto& [position, languages] : name_entries) {
    w.PatchU32LE(position + 4, 0x80000000u | static_cast<uint32_t>(w.size()));
    directory(0, languages->size());
    for (const auto& [language, index] : *languages) {
      data_patches.emplace_back(w.size(), index);
      entry(Id(language), 0);
    }
  }
  std::vector<size_t> entry_of_resource(resources.size());
  // Each data entry is 16 bytes (data RVA, size, code page, reserved), zeroed now and filled once
  // the data is placed. entry_of_resource records where each entry lands by resource index, so
  // Fixture::data_entries follows the caller's order rather than the tree's.
  for (const auto& [position, index] : data_patches) {
    w.PatchU32LE(position + 4, static_cast<uint32_t>(w.size()));
    entry_of_resource[index] = w.size();
    w.Zeros(16);
  }
  // A name string is a 16-bit length in units, then one 16-bit unit per byte of text. The name
  // field gets the high bit, marking it as a string offset.
  for (const auto& [position, text] : name_patches) {
    w.PatchU32LE(position, 0x80000000u | static_cast<uint32_t>(w.size()));
    w.U16LE(static_cast<uint16_t>(text.size()));
    for (char c : text) w.U16LE(static_cast<uint8_t>(c));
  }
  // Data is aligned to 4 bytes and addressed by RVA rather than tree offset: data at tree offset
  // 0x90 gets RVA 0x1090.
  for (size_t i = 0; i < resources.size(); ++i) {
    while (w.size() % 4 != 0) w.U8(0);
    w.PatchU32LE(entry_of_resource[i], kSectionAddress + static_cast<uint32_t>(w.size()));
    w.PatchU32LE(entry_of_resource[i] + 4, static_cast<uint32_t>(resources[i].data.size()));
    w.Bytes(resources[i].data);
  }
  data_entries = entry_of_resource;
  return w.bytes();
}

// A PE file with one section, ".rsrc", that holds the resource tree.
Fixture BuildPe(const std::vector<FixtureResource>& resources, bool pe32_plus = false) {
  Fixture fixture;
  const Bytes tree = BuildTree(resources, fixture.data_entries);
  // The raw data size is rounded up to 0x200, so a tree of 0x230 bytes takes 0x400.
  const uint32_t raw_size = static_cast<uint32_t>((tree.size() + 0x1FF) / 0x200 * 0x200);
  // Each size is the fixed fields plus 16 data directories of 8 bytes: 96 + 128 = 224 for PE32,
  // and 112 + 128 = 240 for PE32+. The magic, the zeros and the directory count written below add
  // up to 96 or 112.
  const uint16_t optional_size = pe32_plus ? 240 : 224;
  ByteWriter w;
  w.Text("MZ");
  // "MZ" plus 0x3A zeros brings the writer to 0x3C, where the PE header's 32-bit offset goes. That
  // header starts right after, at 0x40.
  w.Zeros(0x3A);
  w.U32LE(0x40);
  w.Text(std::string_view("PE\0\0", 4));
  // The machine field is 0x14C (x86) for PE32 and 0x8664 (x86-64) for PE32+.
  w.U16LE(pe32_plus ? 0x8664 : 0x14C);
  w.U16LE(1);  // sections
  // Time stamp, symbol table offset and symbol count, all zero.
  w.Zeros(12);
  w.U16LE(optional_size);
  w.U16LE(0x2102);  // executable, 32-bit words, DLL
  fixture.optional_offset = w.size();
  w.U16LE(pe32_plus ? 0x20B : 0x10B);
  w.Zeros(pe32_plus ? 106 : 90);
  w.U32LE(16);  // data directories
  for (int i = 0; i < 16; ++i) {
    // Data directory 2 is the resource directory; it gives the tree's start and size.
    w.U32LE(i == 2 ? kSectionAddress : 0);
    w.U32LE(i == 2 ? static_cast<uint32_t>(tree.size()) : 0);
  }
  // The 40-byte section header: name, virtual size, address, raw size and raw offset. Then come 12
  // zero bytes for relocations and line numbers, then the flags.
  w.Text(std::string_view(".rsrc\0\0\0", 8));
  w.U32LE(static_cast<uint32_t>(tree.size()));
  w.U32LE(kSectionAddress);
  w.U32LE(raw_size);
  w.U32LE(kHeadersSize);
  w.Zeros(12);
  w.U32LE(0x40000040);  // initialised data, readable
  w.Zeros(kHeadersSize - w.size());
  fixture.tree_offset = w.size();
  w.Bytes(tree);
  w.Zeros(kHeadersSize + raw_size - w.size());
  // Data entry positions become file offsets, which the damage tests write into directly.
  for (size_t& offset : fixture.data_entries) offset += fixture.tree_offset;
  fixture.bytes = w.bytes();
  return fixture;
}

// An image resource: hot spot words for cursors, a bitmap header, palette, XOR and AND bitmaps.
// value(x, y) is the pixel's XOR value (bit, palette index or colour), and_bit(x, y) its AND bit;
// rows are given from the top and stored from the bottom, as bitmaps do.
struct ImageLayout {
  int width = 32;
  int height = 32;
  int bits_per_pixel = 1;
  std::optional<std::pair<int, int>> hotspot;
  std::vector<uint32_t> palette;
  // By default every XOR value is 0 and every AND bit is set, so an image is fully transparent
  // unless value and and_bit are given.
  std::function<uint32_t(int, int)> value = [](int, int) { return 0u; };
  std::function<bool(int, int)> and_bit = [](int, int) { return true; };
};

void PutRows(ByteWriter& w, int width, int height, int bits,
             const std::function<uint32_t(int, int)>& value) {
  // Rows are padded to whole 4-byte words. 4 pixels of 1 bit take 4 bytes; 3 pixels of 24 bits
  // take (72 + 31) / 32 * 4 = 12.
  const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  // The bottom row is written first, as the bitmap stores it.
  for (int y = height - 1; y >= 0; --y) {
    Bytes row(stride, 0);
    for (int x = 0; x < width; ++x) {
      const uint32_t v = value(x, y);
      const size_t bit = static_cast<size_t>(x) * bits;
      // Depths under 8 pack pixels from each byte's high bit. At 4 bits, pixel 1 sits at bit 4 and
      // is shifted by 8 - 4 - 4 = 0, into the low nibble.
      if (bits < 8) {
        row[bit / 8] |= static_cast<uint8_t>(v << (8 - bits - bit % 8));
      } else {
        // Wider depths store the value's low bytes first. 24 bits keep three bytes; 32 bits also
        // keep the top byte as alpha.
        for (int b = 0; b < bits / 8; ++b) row[bit / 8 + b] = static_cast<uint8_t>(v >> (8 * b));
      }
    }
    w.Bytes(row);
  }
}

Bytes ImageBytes(const ImageLayout& layout) {
  ByteWriter w;
  // Cursor images start with the hot spot's x and y words; icon images have no such prefix.
  if (layout.hotspot) {
    w.U16LE(static_cast<uint16_t>(layout.hotspot->first));
    w.U16LE(static_cast<uint16_t>(layout.hotspot->second));
  }
  // The 40-byte bitmap header. Its height counts both the XOR and the AND bitmap, so a 6-row image
  // stores 12.
  w.U32LE(40);
  w.U32LE(static_cast<uint32_t>(layout.width));
  w.U32LE(static_cast<uint32_t>(2 * layout.height));
  w.U16LE(1);
  w.U16LE(static_cast<uint16_t>(layout.bits_per_pixel));
  // Compression, image size and the two resolutions, all zero; then the palette's colour count and
  // an important-colour count of 0.
  w.Zeros(16);
  w.U32LE(static_cast<uint32_t>(layout.palette.size()));
  w.U32LE(0);
  for (uint32_t colour : layout.palette) w.U32LE(colour);
  PutRows(w, layout.width, layout.height, layout.bits_per_pixel, layout.value);
  // The AND mask is always 1 bit per pixel and follows the XOR bitmap.
  PutRows(w, layout.width, layout.height, 1,
          [&](int x, int y) { return layout.and_bit(x, y) ? 1u : 0u; });
  return w.bytes();
}

// A monochrome cursor image from art rows ('.' transparent, '#' black, 'o' white).
Bytes ArtCursor(const std::vector<std::string>& rows, int hot_x, int hot_y) {
  // '.' gives AND 1 and XOR 0. '#' gives AND 0 and palette index 0 (black); 'o' gives AND 0 and
  // index 1 (white). The lambdas hold rows by reference, so ImageBytes must run before rows goes
  // away, as it does here.
  ImageLayout layout;
  layout.width = static_cast<int>(rows.front().size());
  layout.height = static_cast<int>(rows.size());
  layout.hotspot = {hot_x, hot_y};
  layout.palette = {0x000000, 0xFFFFFF};
  layout.value = [&rows](int x, int y) { return rows[y][x] == 'o' ? 1u : 0u; };
  layout.and_bit = [&rows](int x, int y) { return rows[y][x] == '.'; };
  return ImageBytes(layout);
}

// One member of a group directory: its size, its bit depth and the id of the image resource it
// names.
struct Member {
  int width;
  int height;
  int bits;
  uint16_t id;
};

// A reserved word, the type (2 for cursors, 1 for icons) and the member count, then 14 bytes per
// member. Cursor groups give width and height as 16-bit words. Icon groups give them as bytes,
// followed by a colour count and a reserved byte. Then come planes, bit depth, a byte count left
// 0, and the image id at member offset 12.
Bytes GroupBytes(bool cursor, const std::vector<Member>& members) {
  ByteWriter w;
  w.U16LE(0);
  w.U16LE(cursor ? 2 : 1);
  w.U16LE(static_cast<uint16_t>(members.size()));
  for (const Member& m : members) {
    if (cursor) {
      w.U16LE(static_cast<uint16_t>(m.width));
      w.U16LE(static_cast<uint16_t>(m.height));
    } else {
      w.U8(static_cast<uint8_t>(m.width));
      w.U8(static_cast<uint8_t>(m.height));
      w.U16LE(0);
    }
    w.U16LE(1);
    w.U16LE(static_cast<uint16_t>(m.bits));
    w.U32LE(0);
    w.U16LE(m.id);
  }
  return w.bytes();
}

const std::vector<std::string> kArrowArt = {
    "#...", "##..", "#o#.", "#oo#", "#o##", "##..",
};

// One cursor group 101 with image 1, the arrow above with its hot spot at (0,0).
std::vector<FixtureResource> ArrowCursor(int group_height = 12) {
  // The group's height defaults to 12, the image's 6 rows counted twice, as its header counts
  // them.
  return {{Id(kResourceCursor), Id(1), 1033, ArtCursor(kArrowArt, 0, 0)},
          {Id(kResourceGroupCursor), Id(101), 1033, GroupBytes(true, {{4, group_height, 1, 1}})}};
}

// ---- The cursor library of our build -----------------------------------------------------------

std::filesystem::path GlintDll() {
  // If QM_BIN_DIR is set, the built programs' folder comes from the test support code; otherwise
  // it is found from this test program's own path.
  if (std::getenv("QM_BIN_DIR") != nullptr) return test_support::BinDir() / "glint.dll";
  // Test programs live in <build>/tests and the built programs in <build>/bin.
  return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "bin" /
         "glint.dll";
}

// A cursor's art file: its hot spot and 32 rows drawn in the same characters the library test
// draws with.
struct ArtFile {
  int hot_x = 0;
  int hot_y = 0;
  std::vector<std::string> rows;
};

// The file's first line is a name and the second a label followed by the hot spot's x and y. Every
// later line is a row.
ArtFile ReadArt(int id) {
  std::ifstream in(test_support::SourceDir() / "glint" / "art" / (std::to_string(id) + ".txt"));
  ArtFile art;
  std::string line;
  std::getline(in, line);  // name
  std::string label;
  in >> label >> art.hot_x >> art.hot_y;
  // Finishes the hot spot line, so the next read starts at the first row.
  std::getline(in, line);
  while (std::getline(in, line)) art.rows.push_back(line);
  return art;
}

// Parses the built library once per test. bytes_ is declared before resources_ and so outlives it.
// The entries' data points into bytes_, as the flipped-byte test shows by subtracting
// bytes_.data().
class GlintLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes_ = ReadFile(GlintDll());
    ASSERT_FALSE(bytes_.empty()) << "the build makes bin/glint.dll";
    std::string error;
    auto parsed = PeResources::Parse(bytes_, &error);
    ASSERT_TRUE(parsed) << error;
    resources_ = std::move(*parsed);
  }
  Bytes bytes_;
  PeResources resources_;
};

TEST_F(GlintLibrary, EveryCursorReadsBackAsDrawnWithItsHotSpot) {
  // 128 entries: 64 cursor images and their 64 groups, 101 to 164, all in language 1033.
  EXPECT_EQ(resources_.entries().size(), 128u);
  for (const ResourceEntry& entry : resources_.entries()) EXPECT_EQ(entry.language, 1033u);
  for (int id = 101; id <= 164; ++id) {
    SCOPED_TRACE(id);
    const ArtFile art = ReadArt(id);
    ASSERT_EQ(art.rows.size(), 32u);
    std::string error;
    const auto image = resources_.GroupCursor(static_cast<uint32_t>(id), &error, 1033);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width, 32);
    EXPECT_EQ(image->height, 32);
    EXPECT_EQ(image->bits_per_pixel, 1);
    EXPECT_EQ(image->hotspot_x, art.hot_x);
    EXPECT_EQ(image->hotspot_y, art.hot_y);
    std::vector<std::string> drawn;
    for (int y = 0; y < 32; ++y) {
      std::string row;
      for (int x = 0; x < 32; ++x) {
        const bool and_bit = image->AndBit(x, y);
        const bool xor_bit = image->XorBit(x, y);
        // The characters encode both bits: '.' is AND only, '#' neither, 'o' XOR only, '!' both.
        row.push_back(and_bit ? (xor_bit ? '!' : '.') : (xor_bit ? 'o' : '#'));
      }
      drawn.push_back(row);
    }
    EXPECT_EQ(drawn, art.rows);
    // Group n uses image n - 100. 308 bytes is 4 for the hot spot, 40 for the header and 8 for the
    // palette, then 32 rows of 4 bytes for each bitmap: 4 + 40 + 8 + 128 + 128.
    const ResourceEntry* cursor = resources_.Find(kResourceCursor, static_cast<uint32_t>(id - 100));
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->data.size(), 308u);
  }
}

TEST_F(GlintLibrary, OnlyTheIdsOfTheSetNameCursors) {
  // 0 and 100 lie below the set and 165 above it. 1 is a cursor image's id, not a group's, so it
  // fails as well.
  for (uint32_t id : {0u, 100u, 165u, 1u}) {
    std::string error;
    EXPECT_FALSE(resources_.GroupCursor(id, &error)) << id;
    EXPECT_EQ(error, "no cursor group " + std::to_string(id));
  }
}

// Cuts the file every 61 bytes. A cut copy may be rejected, but one that parses must still decode
// cursor 164 with the whole file's AND mask.
TEST_F(GlintLibrary, TruncatedCopiesFailOrStillReadTheSameCursors) {
  const auto whole = resources_.GroupCursor(164, nullptr);
  ASSERT_TRUE(whole);
  for (size_t length = 0; length < bytes_.size(); length += 61) {
    const std::span<const uint8_t> cut(bytes_.data(), length);
    const auto parsed = PeResources::Parse(cut, nullptr);
    if (!parsed) continue;
    const auto image = parsed->GroupCursor(164, nullptr);
    ASSERT_TRUE(image) << "a copy cut at " << length << " parses but loses cursor 164";
    EXPECT_EQ(image->and_mask, whole->and_mask);
  }
}

TEST_F(GlintLibrary, FlippedBytesNeverLeadOutsideTheFile) {
  // Every byte of the headers and of the resource tree's directories, inverted in turn; the
  // sanitizer build turns any read outside the copy into a failure.
  const ResourceEntry* first_data = resources_.Find(kResourceCursor, 1);
  ASSERT_NE(first_data, nullptr);
  // tree_end is the offset of the first cursor image's data, so every flipped byte lies before it,
  // in the headers or the tree.
  const size_t tree_end = static_cast<size_t>(first_data->data.data() - bytes_.data());
  size_t rejected = 0;
  for (size_t at = 0; at < tree_end; ++at) {
    Bytes copy = bytes_;
    copy[at] ^= 0xFF;
    const auto parsed = PeResources::Parse(copy, nullptr);
    if (!parsed) {
      ++rejected;
      continue;
    }
    for (uint32_t id : {101u, 135u, 164u}) {
      const auto image = parsed->GroupCursor(id, nullptr);
      if (image) {
        // Whatever the damaged tree now points at, an image that still decodes stays within 256 x
        // 256 pixels.
        EXPECT_LE(image->width * image->height, 256 * 256);
      }
    }
  }
  // At least one flip must be caught, or a reader that checks nothing would also pass.
  EXPECT_GT(rejected, 0u);
}

// ---- PE files that no one here wrote -----------------------------------------------------------

// Debian's nsis-common (installed by scripts/deps) ships Windows programs and DLLs, 32 and 64 bit,
// some with icons and dialogs, some without resources.
TEST(PeResourcesRealFiles, ReadsThePeFilesDebianShips) {
  const std::filesystem::path folder = "/usr/share/nsis";
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << "scripts/deps installs nsis-common";
  size_t files = 0;
  size_t with_resources = 0;
  size_t icons = 0;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    const Bytes bytes = ReadFile(item.path());
    // Only files starting with "MZ" are tried, and every one must parse, whether or not it has
    // resources.
    if (bytes.size() < 2 || bytes[0] != 'M' || bytes[1] != 'Z') continue;
    SCOPED_TRACE(item.path().string());
    std::string error;
    const auto parsed = PeResources::Parse(bytes, &error);
    ASSERT_TRUE(parsed) << error;
    ++files;
    with_resources += parsed->entries().empty() ? 0 : 1;
    for (const ResourceEntry& entry : parsed->entries()) {
      // Only icon groups with numeric type and name are decoded.
      if (entry.type.is_string || entry.type.id != kResourceGroupIcon || entry.name.is_string)
        continue;
      const auto icon = parsed->GroupIcon(entry.name.id, &error);
      ASSERT_TRUE(icon) << error;
      ++icons;
      // Icons carry no hot spot, so it reads as 0.
      EXPECT_EQ(icon->hotspot_x, 0);
      ASSERT_EQ(icon->colour.size(), static_cast<size_t>(icon->width * icon->height));
      size_t opaque = 0;
      for (int y = 0; y < icon->height; ++y) {
        for (int x = 0; x < icon->width; ++x) {
          const uint32_t pixel = icon->colour[static_cast<size_t>(y) * icon->width + x];
          // Below 32 bits, alpha comes only from the AND mask: a set bit gives 0 and a clear one
          // 0xFF.
          if (icon->bits_per_pixel < 32) {
            EXPECT_EQ(pixel >> 24, icon->AndBit(x, y) ? 0u : 0xFFu);
          }
          opaque += (pixel >> 24) != 0;
        }
      }
      // Each icon must have both opaque and transparent pixels.
      EXPECT_GT(opaque, 0u);
      EXPECT_LT(opaque, static_cast<size_t>(icon->width * icon->height));
    }
  }
  // The lower bounds keep the test from passing on a folder with almost nothing in it.
  EXPECT_GE(files, 20u);
  EXPECT_GE(with_resources, 5u);
  EXPECT_GE(icons, 5u);
}

// The fuzzer's seeds: our library and a small one made with the same tools, holding cursors and
// colour icons, whose sections follow each other without gaps.
TEST(PeResourcesRealFiles, ReadsTheFuzzSeeds) {
  size_t groups = 0;
  for (const auto& item : std::filesystem::directory_iterator(test_support::SourceDir() / "fuzz" /
                                                              "corpus" / "pe_resources")) {
    SCOPED_TRACE(item.path().string());
    const Bytes bytes = ReadFile(item.path());
    std::string error;
    const auto parsed = PeResources::Parse(bytes, &error);
    ASSERT_TRUE(parsed) << error;
    for (const ResourceEntry& entry : parsed->entries()) {
      // Every cursor or icon group in the seeds must decode; other types are skipped.
      if (entry.type.id != kResourceGroupCursor && entry.type.id != kResourceGroupIcon) continue;
      const auto image = entry.type.id == kResourceGroupCursor
                             ? parsed->GroupCursor(entry.name.id, &error)
                             : parsed->GroupIcon(entry.name.id, &error);
      EXPECT_TRUE(image) << entry.name.id << ": " << error;
      ++groups;
    }
  }
  // The seeds must hold at least 67 groups; the built library alone holds 64.
  EXPECT_GE(groups, 67u);
}

// ---- Small files assembled here ----------------------------------------------------------------

TEST(PeResourcesFixture, GroupHeightMayBeTheImagesOrBothMasks) {
  // The arrow is 6 rows high. A group may give 6, or 12 for both masks; 0, 7 and 24 fail, with an
  // error naming both sizes.
  for (const auto& [group_height, accepted] : std::vector<std::pair<int, bool>>{
           {6, true}, {12, true}, {0, false}, {7, false}, {24, false}}) {
    SCOPED_TRACE(group_height);
    const Fixture pe = BuildPe(ArrowCursor(group_height));
    const auto parsed = PeResources::Parse(pe.bytes, nullptr);
    ASSERT_TRUE(parsed);
    std::string error;
    const auto image = parsed->GroupCursor(101, &error);
    EXPECT_EQ(image.has_value(), accepted) << error;
    if (!accepted) {
      EXPECT_EQ(error, "cursor group 101 says 4 x " + std::to_string(group_height) +
                           " but its image is 4 x 6");
    }
  }
}

TEST(PeResourcesFixture, SmallCursorReadsPixelExactInBothFileKinds) {
  for (bool pe32_plus : {false, true}) {
    // The same cursor is read from both a PE32 and a PE32+ file.
    const Fixture pe = BuildPe(ArrowCursor(), pe32_plus);
    std::string error;
    const auto parsed = PeResources::Parse(pe.bytes, &error);
    ASSERT_TRUE(parsed) << error;
    const auto image = parsed->GroupCursor(101, &error);
    ASSERT_TRUE(image) << error;
    // For 4 pixels the reader's masks use one byte per row, not the bitmap's 4-byte rows.
    EXPECT_EQ(image->MaskStride(), 1);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 4; ++x) {
        const char c = kArrowArt[y][x];
        EXPECT_EQ(image->AndBit(x, y), c == '.') << x << "," << y;
        EXPECT_EQ(image->XorBit(x, y), c == 'o') << x << "," << y;
      }
    }
    // The padding bits of the bitmap rows do not leak into the masks.
    for (uint8_t byte : image->and_mask) EXPECT_EQ(byte & 0x0F, 0);
  }
}

TEST(PeResourcesFixture, LanguagesFallBackToNeutralThenToTheFirstListed) {
  // Resource 1 has German, English and neutral (0) copies; resource 2 has only French and Italian.
  std::vector<FixtureResource> resources = {{Id(6), Id(1), 1031, {'d', 'e'}},
                                            {Id(6), Id(1), 1033, {'e', 'n'}},
                                            {Id(6), Id(1), 0, {'n'}},
                                            {Id(6), Id(2), 1036, {'f', 'r'}},
                                            {Id(6), Id(2), 1040, {'i', 't'}}};
  const Fixture pe = BuildPe(resources);
  const auto parsed = PeResources::Parse(pe.bytes, nullptr);
  ASSERT_TRUE(parsed);
  auto text = [&](uint32_t id, uint32_t language) {
    const ResourceEntry* entry = parsed->Find(6, id, language);
    return entry == nullptr ? std::string("-")
                            : std::string(entry->data.begin(), entry->data.end());
  };
  // An exact language wins. Resource 1 has no 2057 copy, so the neutral one is taken. Resource 2
  // has no neutral copy, so the first in the tree is taken: French, since 1036 sorts before 1040.
  EXPECT_EQ(text(1, 1033), "en");
  EXPECT_EQ(text(1, 1031), "de");
  EXPECT_EQ(text(1, 2057), "n");
  EXPECT_EQ(text(2, 1040), "it");
  EXPECT_EQ(text(2, 2057), "fr");
  // There is no resource 3, so Find gives nullptr.
  EXPECT_EQ(text(3, 1033), "-");
}

TEST(PeResourcesFixture, NamedTypesAndNamesAreListed) {
  const Fixture pe =
      BuildPe({{Named("TUNE"), Named("INTRO"), 1033, {1, 2, 3}}, {Id(10), Named("HELLO"), 0, {4}}});
  std::string error;
  const auto parsed = PeResources::Parse(pe.bytes, &error);
  ASSERT_TRUE(parsed) << error;
  ASSERT_EQ(parsed->entries().size(), 2u);
  // The entries' order is not relied on; the string-typed one is picked by its flag.
  const ResourceEntry& tune =
      parsed->entries()[0].type.is_string ? parsed->entries()[0] : parsed->entries()[1];
  EXPECT_EQ(tune.type.text, "TUNE");
  EXPECT_EQ(tune.name.text, "INTRO");
  EXPECT_EQ(tune.data.size(), 3u);
}

TEST(PeResourcesFixture, GroupTakesTheClosestWidthThenTheDeepestImage) {
  auto mono = [](int size) {
    ImageLayout layout;
    layout.width = layout.height = size;
    layout.hotspot = {0, 0};
    layout.palette = {0, 0xFFFFFF};
    return ImageBytes(layout);
  };
  ImageLayout deep;
  deep.hotspot = {1, 2};
  deep.bits_per_pixel = 8;
  deep.palette.assign(256, 0x123456);
  // Group 7 lists widths 16, 32, 32 and 48, the two 32s at 1 and 8 bits. Heights are doubled as in
  // the image headers.
  const Fixture pe = BuildPe(
      {{Id(kResourceCursor), Id(1), 1033, mono(16)},
       {Id(kResourceCursor), Id(2), 1033, mono(32)},
       {Id(kResourceCursor), Id(3), 1033, ImageBytes(deep)},
       {Id(kResourceCursor), Id(4), 1033, mono(48)},
       {Id(kResourceGroupCursor), Id(7), 1033,
        GroupBytes(true, {{16, 32, 1, 1}, {32, 64, 1, 2}, {32, 64, 8, 3}, {48, 96, 1, 4}})}});
  const auto parsed = PeResources::Parse(pe.bytes, nullptr);
  ASSERT_TRUE(parsed);
  // Preferred 32 takes the 8-bit 32 and 16 is exact. 20 is 4 from 16 and 12 from 32, so it takes
  // 16. 64 takes the widest, 48.
  for (const auto& [preferred, width, bits] :
       std::vector<std::tuple<int, int, int>>{{32, 32, 8}, {16, 16, 1}, {20, 16, 1}, {64, 48, 1}}) {
    std::string error;
    const auto image = parsed->GroupCursor(7, &error, 0, preferred);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width, width) << preferred;
    EXPECT_EQ(image->bits_per_pixel, bits) << preferred;
  }
}

TEST(PeResourcesFixture, ColourImagesOfEveryDepth) {
  // A 3 x 2 icon: the top-left pixel transparent, the others opaque in three colours.
  const std::vector<uint32_t> colours = {0x00000000, 0x00FF0000, 0x0000FF00,
                                         0x000000FF, 0x00808080, 0x00FFFFFF};
  struct Case {
    int bits;
    bool use_alpha;
  };
  for (const Case& c :
       {Case{4, false}, Case{8, false}, Case{24, false}, Case{32, false}, Case{32, true}}) {
    SCOPED_TRACE(c.bits);
    ImageLayout layout;
    layout.width = 3;
    layout.height = 2;
    layout.bits_per_pixel = c.bits;
    if (c.bits <= 8) layout.palette = colours;
    // Depths 4 and 8 store palette indices y * 3 + x. Depths 24 and 32 store colours directly, and
    // the alpha case also puts 0x80 in the top byte of opaque pixels.
    layout.value = [&](int x, int y) {
      const uint32_t index = static_cast<uint32_t>(y * 3 + x);
      if (c.bits <= 8) return index;
      return colours[index] | (c.use_alpha && index != 0 ? 0x80000000u : 0u);
    };
    layout.and_bit = [](int x, int y) { return x == 0 && y == 0; };
    const Fixture pe =
        BuildPe({{Id(kResourceIcon), Id(5), 1033, ImageBytes(layout)},
                 {Id(kResourceGroupIcon), Id(9), 1033, GroupBytes(false, {{3, 2, c.bits, 5}})}});
    const auto parsed = PeResources::Parse(pe.bytes, nullptr);
    ASSERT_TRUE(parsed);
    std::string error;
    const auto icon = parsed->GroupIcon(9, &error);
    ASSERT_TRUE(icon) << error;
    ASSERT_EQ(icon->colour.size(), 6u);
    // Opaque pixels keep the image's own alpha only when a 32-bit image carries one; otherwise
    // they get 0xFF. The AND-masked top-left pixel gets alpha 0.
    const uint32_t alpha = c.use_alpha ? 0x80000000u : 0xFF000000u;
    EXPECT_EQ(icon->colour[0] >> 24, 0u);
    for (size_t i = 1; i < 6; ++i) EXPECT_EQ(icon->colour[i], alpha | colours[i]) << i;
    // A colour icon fills only its colour buffer; xor_mask stays empty.
    EXPECT_TRUE(icon->xor_mask.empty());
  }
}

// Damage at known places of a small library, and the reason each copy is rejected with.
TEST(PeResourcesFixture, DamagedFilesAreRejectedWithTheirReason) {
  const Fixture good = BuildPe(ArrowCursor());
  // Offsets of fields to damage. pe is the PE header, the one 0x3C points at. sections is the
  // section table after a 224-byte PE32 optional header. group_data is the group's data entry.
  const size_t pe = 0x40;
  const size_t sections = good.optional_offset + 224;
  const size_t group_data = good.data_entries[1];  // the group's data entry
  auto put32 = [](Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto put16 = [](Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  // Maps a data entry's RVA back to a file offset, undoing BuildTree's addition of
  // kSectionAddress.
  auto data_at = [&](const Bytes& b, size_t entry) {
    const uint32_t rva =
        b[entry] | b[entry + 1] << 8 | b[entry + 2] << 16 | uint32_t{b[entry + 3]} << 24;
    return static_cast<size_t>(rva - kSectionAddress + good.tree_offset);
  };
  const size_t cursor_image = data_at(good.bytes, good.data_entries[0]);
  const size_t group = data_at(good.bytes, group_data);
  const size_t root = good.tree_offset;
  struct Damage {
    const char* what;
    std::function<void(Bytes&)> apply;
    const char* parse_error;  // empty: parses, and the cursor gives cursor_error
    const char* cursor_error;
  };
  // Offsets used below. pe + 6 is the section count and pe + 20 the optional header size; optional
  // header + 96 + 16 is the resource directory's address. Section + 16 is the raw size and + 20
  // the raw offset. root + 12 and + 14 are the entry counts, + 16 the first entry's id or name, +
  // 20 its target. Image + 4 starts the bitmap header: + 4 width, + 8 height, + 14 depth, + 16
  // compression, + 32 palette count. Group + 2 is the type, + 4 the count, + 18 the first member's
  // image id.
  const std::vector<Damage> damages = {
      {"no MZ", [](Bytes& b) { b[0] = 'X'; }, "not a PE file: no MZ header", ""},
      {"PE header past the end", [&](Bytes& b) { put32(b, 0x3C, 0xFFFFFFF0); },
       "not a PE file: no PE header", ""},
      {"empty file", [](Bytes& b) { b.clear(); }, "not a PE file: no MZ header", ""},
      {"optional header huge", [&](Bytes& b) { put16(b, pe + 20, 0xFFFF); }, "PE header truncated",
       ""},
      {"unknown optional header", [&](Bytes& b) { put16(b, good.optional_offset, 0x107); },
       "PE optional header of unknown kind", ""},
      {"optional header too short", [&](Bytes& b) { put16(b, pe + 20, 40); },
       "PE optional header too short", ""},
      {"sections past the end", [&](Bytes& b) { put16(b, pe + 6, 96); },
       "PE section table truncated", ""},
      {"countless sections", [&](Bytes& b) { put16(b, pe + 6, 0xFFFF); },
       "PE file has more than 96 sections", ""},
      {"resource address in no section",
       [&](Bytes& b) { put32(b, good.optional_offset + 96 + 16, 0x90000); },
       "resource directory lies outside the file", ""},
      {"section raw data past the end", [&](Bytes& b) { put32(b, sections + 20, 0x7FFFFF00); },
       "resource directory lies outside the file", ""},
      {"section cut short", [&](Bytes& b) { put32(b, sections + 16, 0x40); },
       "resource directory outside its section", ""},
      {"root lists 65535 x 2 entries",
       [&](Bytes& b) {
         // 65535 named and 65535 numbered entries, far more than the section could hold.
         put16(b, root + 12, 0xFFFF);
         put16(b, root + 14, 0xFFFF);
       },
       "resource tree has more entries than its section holds", ""},
      {"type directory points back to the root",
       [&](Bytes& b) { put32(b, root + 20, 0x80000000u); }, "resource tree revisits a directory",
       ""},
      {"type directory past the end", [&](Bytes& b) { put32(b, root + 20, 0x8FFFFFF0u); },
       "resource directory outside its section", ""},
      {"data at the type level", [&](Bytes& b) { put32(b, root + 20, 0x10); },
       "resource tree is not three levels deep", ""},
      {"name string past the end", [&](Bytes& b) { put32(b, root + 16, 0xFFFFFF00u); },
       "resource name outside its section", ""},
      {"data entry outside the section", [&](Bytes& b) { put32(b, group_data, 0x7FFF0000); },
       "resource data lies outside the file", ""},
      {"data size huge", [&](Bytes& b) { put32(b, group_data + 4, 0xFFFFFFF0); },
       "resource data lies outside the file", ""},
      {"group of no image", [&](Bytes& b) { put16(b, group + 4, 0); }, "",
       "group directory lists no image"},
      {"group of many images", [&](Bytes& b) { put16(b, group + 4, 500); }, "",
       "group directory truncated"},
      {"icon kind in a cursor group", [&](Bytes& b) { put16(b, group + 2, 1); }, "",
       "group directory has a wrong header"},
      {"group names a missing image", [&](Bytes& b) { put16(b, group + 6 + 12, 2); }, "",
       "cursor group 101 names a missing image 2"},
      {"image of 16 bits", [&](Bytes& b) { put16(b, cursor_image + 4 + 14, 16); }, "",
       "images of 16 bits per pixel are not supported"},
      {"image compressed", [&](Bytes& b) { put32(b, cursor_image + 4 + 16, 1); }, "",
       "image header is not that of a cursor or icon"},
      {"image of odd height", [&](Bytes& b) { put32(b, cursor_image + 4 + 8, 11); }, "",
       "image header is not that of a cursor or icon"},
      {"image too wide", [&](Bytes& b) { put32(b, cursor_image + 4 + 4, 100000); }, "",
       "image header is not that of a cursor or icon"},
      {"image of negative height", [&](Bytes& b) { put32(b, cursor_image + 4 + 8, 0xFFFFFFF4); },
       "", "image header is not that of a cursor or icon"},
      {"image header says huge", [&](Bytes& b) { put32(b, cursor_image + 4, 0x7FFFFFFF); }, "",
       "image data truncated"},
      {"palette too large", [&](Bytes& b) { put32(b, cursor_image + 4 + 32, 3); }, "",
       "image palette too large"},
      {"hot spot outside", [&](Bytes& b) { put16(b, cursor_image, 4); }, "",
       "hot spot lies outside the image"},
      {"image cut short", [&](Bytes& b) { put32(b, good.data_entries[0] + 4, 50); }, "",
       "image data truncated"},
      {"PNG image",
       [&](Bytes& b) {
         // The first bytes of the bitmap header, just after the hot spot, are replaced with the
         // start of a PNG signature.
         b[cursor_image + 4] = 0x89;
         b[cursor_image + 5] = 'P';
         b[cursor_image + 6] = 'N';
         b[cursor_image + 7] = 'G';
       },
       "", "PNG-compressed images are not supported"},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    Bytes copy = good.bytes;
    damage.apply(copy);
    std::string error;
    const auto parsed = PeResources::Parse(copy, &error);
    // An empty parse_error means the damage must get past Parse and be caught by GroupCursor
    // instead.
    if (*damage.parse_error != '\0') {
      EXPECT_FALSE(parsed);
      EXPECT_EQ(error, damage.parse_error);
      continue;
    }
    ASSERT_TRUE(parsed) << error;
    EXPECT_FALSE(parsed->GroupCursor(101, &error));
    EXPECT_EQ(error, damage.cursor_error);
  }
}

// Sixty names that all point at one long string would make the walk read far more than the
// file holds; the reader stops once the names outgrow the tree.
TEST(PeResourcesFixture, NamesSharingOneLongStringAreRejected) {
  std::vector<FixtureResource> resources;
  for (int i = 0; i < 60; ++i)
    resources.push_back({Id(10),
                         Named(std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i)),
                         0,
                         {1}});
  Fixture pe = BuildPe(resources);
  ASSERT_TRUE(PeResources::Parse(pe.bytes, nullptr));
  // The root's 16-byte header and its single type entry (every resource is type 10) come first, so
  // the type directory follows them. Its named entries start after its own 16-byte header.
  const size_t type_directory = pe.tree_offset + 16 + 8;
  const size_t first_name_field = type_directory + 16;
  const uint32_t name_field = pe.bytes[first_name_field] | pe.bytes[first_name_field + 1] << 8 |
                              pe.bytes[first_name_field + 2] << 16 |
                              uint32_t{pe.bytes[first_name_field + 3]} << 24;
  // Each of the 60 name fields now points at the first name's string.
  for (int i = 1; i < 60; ++i) {
    for (int b = 0; b < 4; ++b)
      pe.bytes[first_name_field + 8 * i + b] = static_cast<uint8_t>(name_field >> (8 * b));
  }
  // The string now claims 100 units, 202 bytes with its length word, so the 60 names together
  // claim 12120 bytes.
  pe.bytes[pe.tree_offset + (name_field & 0x7FFFFFFF)] = 100;  // the shared string's length
  std::string error;
  EXPECT_FALSE(PeResources::Parse(pe.bytes, &error));
  EXPECT_EQ(error, "resource names take more bytes than their section holds");
}

TEST(PeResourcesFixture, FileWithoutResourcesHasNone) {
  // BuildPe still writes a root directory. Zeroing the resource data directory's address and size
  // makes the file declare no resources, and it must then parse to an empty list rather than fail.
  Fixture pe = BuildPe({});
  for (int i = 0; i < 8; ++i) pe.bytes[pe.optional_offset + 96 + 16 + i] = 0;
  std::string error;
  const auto parsed = PeResources::Parse(pe.bytes, &error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_TRUE(parsed->entries().empty());
  // With no resources, GroupCursor finds no group.
  EXPECT_FALSE(parsed->GroupCursor(101, &error));
}

}  // namespace
}  // namespace common
