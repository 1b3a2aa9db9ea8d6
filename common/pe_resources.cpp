// Reading the resource tree of a PE file and decoding the cursor and icon images in it.
//
// The walk: the DOS header names the PE header; the PE header gives the optional header (32 or
// 64 bit), whose data directory 2 is the resource directory's address, and the section table,
// which maps addresses to file offsets. The resource tree has three levels (type, name,
// language) of directories whose entries point, by offsets from the tree's start, to further
// directories and at the last level to data entries, which give each resource's address and
// size. Every directory may be visited once (so no loop and no shared sub-tree can multiply the
// work), and the entries of all directories together must fit in the tree's bytes, as they do in
// any file a linker writes.
#include "common/pe_resources.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <unordered_set>
#include <utility>

#include "common/byte_reader.h"

namespace common {
namespace {

constexpr uint16_t kDosSignature = 0x5A4D;     // "MZ"
constexpr uint32_t kPeSignature = 0x00004550;  // "PE\0\0"
constexpr uint16_t kOptionalMagic32 = 0x10B;
constexpr uint16_t kOptionalMagic64 = 0x20B;
constexpr uint32_t kResourceDirectoryIndex = 2;
constexpr size_t kDirectoryHeaderSize = 16;
constexpr size_t kDirectoryEntrySize = 8;
constexpr size_t kDataEntrySize = 16;
constexpr uint32_t kHighBit = 0x80000000u;
constexpr int kTreeLevels = 3;  // type, name, language
constexpr int kMaxImageSide = 256;
// The Windows loader refuses files with more sections; the bound keeps address mapping linear.
constexpr uint16_t kMaxSections = 96;

bool Fail(std::string* error, std::string reason) {
  if (error != nullptr) *error = std::move(reason);
  return false;
}

struct Section {
  uint32_t virtual_address = 0;
  uint32_t raw_size = 0;
  uint32_t raw_offset = 0;
};

struct Headers {
  std::vector<Section> sections;
  uint32_t resource_rva = 0;
  uint32_t resource_size = 0;
};

// The bytes of the file from an address on: up to size bytes, or to the end of the file-backed
// part of the section holding it when to_section_end. Empty when the address lies in no section
// or the range leaves the section's bytes in the file.
std::span<const uint8_t> MapAddress(std::span<const uint8_t> file, const Headers& headers,
                                    uint32_t rva, uint32_t size, bool to_section_end) {
  for (const Section& section : headers.sections) {
    if (rva < section.virtual_address || section.raw_offset > file.size()) continue;
    const uint64_t delta = uint64_t{rva} - section.virtual_address;
    const uint64_t backed = std::min<uint64_t>(section.raw_size, file.size() - section.raw_offset);
    // A range may end where the section's bytes end; the start of the rest must lie inside them,
    // since the next section may begin at this one's end.
    if (to_section_end ? delta >= backed : delta + size > backed) continue;
    const uint64_t length = to_section_end ? backed - delta : size;
    return file.subspan(static_cast<size_t>(section.raw_offset + delta),
                        static_cast<size_t>(length));
  }
  return {};
}

bool ReadHeaders(std::span<const uint8_t> file, Headers& headers, std::string* error) {
  ByteReader reader(file);
  if (reader.U16LE() != kDosSignature) return Fail(error, "not a PE file: no MZ header");
  reader.Seek(0x3C);
  const uint32_t pe_offset = reader.U32LE();
  if (reader.failed() || !reader.Seek(pe_offset) || reader.U32LE() != kPeSignature) {
    return Fail(error, "not a PE file: no PE header");
  }
  reader.Skip(2);  // machine
  const uint16_t section_count = reader.U16LE();
  reader.Skip(12);  // time stamp, symbol table, symbol count
  const uint16_t optional_size = reader.U16LE();
  reader.Skip(2);  // characteristics
  const size_t optional_start = reader.position();
  const std::span<const uint8_t> optional = reader.Bytes(optional_size);
  if (reader.failed()) return Fail(error, "PE header truncated");

  ByteReader opt(optional);
  const uint16_t magic = opt.U16LE();
  size_t count_offset = 0;
  if (magic == kOptionalMagic32) {
    count_offset = 92;
  } else if (magic == kOptionalMagic64) {
    count_offset = 108;
  } else {
    return Fail(error, "PE optional header of unknown kind");
  }
  opt.Seek(count_offset);
  const uint32_t directory_count = opt.U32LE();
  if (opt.failed()) return Fail(error, "PE optional header too short");
  if (directory_count > kResourceDirectoryIndex &&
      opt.Seek(count_offset + 4 + 8 * kResourceDirectoryIndex)) {
    headers.resource_rva = opt.U32LE();
    headers.resource_size = opt.U32LE();
    if (opt.failed()) headers.resource_rva = headers.resource_size = 0;
  }

  if (section_count > kMaxSections) return Fail(error, "PE file has more than 96 sections");
  reader.Seek(optional_start + optional_size);
  for (uint16_t i = 0; i < section_count; ++i) {
    Section section;
    reader.Skip(8);  // name
    reader.Skip(4);  // virtual size: the bytes that matter are the ones in the file
    section.virtual_address = reader.U32LE();
    section.raw_size = reader.U32LE();
    section.raw_offset = reader.U32LE();
    reader.Skip(16);  // relocations, line numbers, their counts, characteristics
    if (reader.failed()) return Fail(error, "PE section table truncated");
    headers.sections.push_back(section);
  }
  return true;
}

// Windows keeps resource names in UTF-16; only their ASCII part matters to us.
std::string AsciiName(ByteReader& reader) {
  const uint16_t length = reader.U16LE();
  std::string text;
  for (uint16_t i = 0; i < length && !reader.failed(); ++i) {
    const uint16_t unit = reader.U16LE();
    text.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  }
  return text;
}

class TreeWalker {
 public:
  TreeWalker(std::span<const uint8_t> file, const Headers& headers, std::span<const uint8_t> tree,
             std::vector<ResourceEntry>& out)
      : file_(file),
        headers_(headers),
        tree_(tree),
        out_(out),
        entry_budget_(tree.size() / kDirectoryEntrySize),
        name_budget_(tree.size()) {}

  bool Walk(std::string* error) {
    ResourceEntry path;
    return ReadDirectory(0, 0, path, error);
  }

 private:
  bool ReadDirectory(uint32_t offset, int level, ResourceEntry& path, std::string* error) {
    if (!visited_.insert(offset).second) return Fail(error, "resource tree revisits a directory");
    ByteReader reader(tree_);
    if (!reader.Seek(offset) || !reader.Skip(12))
      return Fail(error, "resource directory outside its section");
    const size_t count = size_t{reader.U16LE()} + reader.U16LE();
    if (reader.failed()) return Fail(error, "resource directory outside its section");
    if (count > entry_budget_)
      return Fail(error, "resource tree has more entries than its section holds");
    entry_budget_ -= count;
    for (size_t i = 0; i < count; ++i) {
      const uint32_t name_field = reader.U32LE();
      const uint32_t target = reader.U32LE();
      if (reader.failed()) return Fail(error, "resource directory entries truncated");
      ResourceName name;
      if (!ReadName(name_field, name, error)) return false;
      if (level == 0) path.type = name;
      if (level == 1) path.name = name;
      if (level == 2) path.language = name.id;
      const bool is_directory = (target & kHighBit) != 0;
      const uint32_t child = target & ~kHighBit;
      if (is_directory != (level < kTreeLevels - 1)) {
        return Fail(error, "resource tree is not three levels deep");
      }
      const bool ok = is_directory ? ReadDirectory(child, level + 1, path, error)
                                   : ReadDataEntry(child, path, error);
      if (!ok) return false;
    }
    return true;
  }

  bool ReadName(uint32_t field, ResourceName& name, std::string* error) {
    if ((field & kHighBit) == 0) {
      name.id = field;
      return true;
    }
    ByteReader reader(tree_);
    reader.Seek(field & ~kHighBit);
    const size_t start = reader.position();
    name.is_string = true;
    name.text = AsciiName(reader);
    if (reader.failed()) return Fail(error, "resource name outside its section");
    // Like the entries, all names together fit in the tree's bytes; many entries naming one long
    // string would otherwise make the walk quadratic.
    const size_t length = reader.position() - start;
    if (length > name_budget_)
      return Fail(error, "resource names take more bytes than their section holds");
    name_budget_ -= length;
    return true;
  }

  bool ReadDataEntry(uint32_t offset, const ResourceEntry& path, std::string* error) {
    ByteReader reader(tree_);
    if (!reader.Seek(offset) || reader.remaining() < kDataEntrySize) {
      return Fail(error, "resource data entry outside its section");
    }
    const uint32_t rva = reader.U32LE();
    const uint32_t size = reader.U32LE();
    ResourceEntry entry = path;
    entry.data = MapAddress(file_, headers_, rva, size, false);
    if (entry.data.size() != size) {
      return Fail(error, "resource data lies outside the file");
    }
    out_.push_back(std::move(entry));
    return true;
  }

  std::span<const uint8_t> file_;
  const Headers& headers_;
  std::span<const uint8_t> tree_;
  std::vector<ResourceEntry>& out_;
  size_t entry_budget_;
  size_t name_budget_;
  std::unordered_set<uint32_t> visited_;
};

// One image as a group directory lists it.
struct GroupMember {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 0;
  uint32_t image_id = 0;
};

bool ReadGroup(std::span<const uint8_t> data, bool cursor, std::vector<GroupMember>& members,
               std::string* error) {
  ByteReader reader(data);
  const uint16_t reserved = reader.U16LE();
  const uint16_t kind = reader.U16LE();
  const uint16_t count = reader.U16LE();
  if (reader.failed() || reserved != 0 || kind != (cursor ? 2 : 1)) {
    return Fail(error, "group directory has a wrong header");
  }
  if (count == 0) return Fail(error, "group directory lists no image");
  for (uint16_t i = 0; i < count; ++i) {
    GroupMember member;
    if (cursor) {
      member.width = reader.U16LE();
      member.height = reader.U16LE();
    } else {
      // Icon groups give width and height in one byte each, 0 meaning 256.
      member.width = reader.U8();
      member.height = reader.U8();
      if (member.width == 0) member.width = 256;
      if (member.height == 0) member.height = 256;
      reader.Skip(2);  // colour count, reserved
    }
    reader.Skip(2);  // planes
    member.bits_per_pixel = reader.U16LE();
    reader.Skip(4);  // bytes in the image: the data entry's size is the one that counts
    member.image_id = reader.U16LE();
    if (reader.failed()) return Fail(error, "group directory truncated");
    members.push_back(member);
  }
  return true;
}

GroupMember BestMember(const std::vector<GroupMember>& members, int preferred_width) {
  std::optional<GroupMember> best;
  for (const GroupMember& member : members) {
    if (!best) {
      best = member;
      continue;
    }
    const int distance = std::abs(member.width - preferred_width);
    const int best_distance = std::abs(best->width - preferred_width);
    if (distance < best_distance ||
        (distance == best_distance && member.bits_per_pixel > best->bits_per_pixel)) {
      best = member;
    }
  }
  return best.value_or(GroupMember{});
}

bool LanguageIsBetter(uint32_t candidate, uint32_t current, uint32_t wanted) {
  auto rank = [wanted](uint32_t language) {
    return language == wanted ? 0 : language == 0 ? 1 : 2;
  };
  return rank(candidate) < rank(current);
}

// Rows of a bottom-up bitmap, stride bytes each, turned into top-down mask rows of the image's
// own stride (the bitmap pads rows to 4 bytes).
std::vector<uint8_t> TopDownMask(std::span<const uint8_t> rows, size_t stride, int width,
                                 int height) {
  const size_t out_stride = (static_cast<size_t>(width) + 7) / 8;
  std::vector<uint8_t> mask(out_stride * height);
  for (int y = 0; y < height; ++y) {
    const auto source = rows.subspan(static_cast<size_t>(height - 1 - y) * stride, out_stride);
    std::copy(source.begin(), source.end(), mask.begin() + static_cast<ptrdiff_t>(y * out_stride));
  }
  // Bits past the width in the last byte of a row are not part of the image.
  if (width % 8 != 0) {
    const uint8_t keep = static_cast<uint8_t>(0xFF << (8 - width % 8));
    for (int y = 0; y < height; ++y) mask[y * out_stride + out_stride - 1] &= keep;
  }
  return mask;
}

uint32_t PixelValue(std::span<const uint8_t> row, int x, int bits_per_pixel) {
  switch (bits_per_pixel) {
    case 4:
      return (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F;
    case 8:
      return row[x];
    case 24:
      return uint32_t{row[3 * x]} | uint32_t{row[3 * x + 1]} << 8 | uint32_t{row[3 * x + 2]} << 16;
    default: {
      const size_t at = 4 * static_cast<size_t>(x);
      return uint32_t{row[at]} | uint32_t{row[at + 1]} << 8 | uint32_t{row[at + 2]} << 16 |
             uint32_t{row[at + 3]} << 24;
    }
  }
}

// The colour picture of an image of 4 bits or more, as 0xAARRGGBB from the top row down.
std::vector<uint32_t> ColourPixels(std::span<const uint8_t> rows, size_t stride,
                                   const std::vector<uint32_t>& palette, const CursorImage& image) {
  const int width = image.width;
  const int height = image.height;
  const bool palettised = image.bits_per_pixel <= 8;
  bool has_alpha = false;
  if (image.bits_per_pixel == 32) {
    for (size_t i = 3; i < stride * height; i += 4) has_alpha = has_alpha || rows[i] != 0;
  }
  std::vector<uint32_t> colour(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const auto row = rows.subspan(static_cast<size_t>(height - 1 - y) * stride, stride);
    for (int x = 0; x < width; ++x) {
      const uint32_t value = PixelValue(row, x, image.bits_per_pixel);
      // A palette index past the palette's end shows black, as the bitmap rules say.
      uint32_t rgb = palettised ? (value < palette.size() ? palette[value] : 0) : value & 0xFFFFFF;
      uint32_t alpha = image.AndBit(x, y) ? 0 : 0xFF;
      if (has_alpha) alpha = value >> 24;
      colour[static_cast<size_t>(y) * width + x] = alpha << 24 | (rgb & 0xFFFFFF);
    }
  }
  return colour;
}

bool SupportedDepth(int bits_per_pixel) {
  return bits_per_pixel == 1 || bits_per_pixel == 4 || bits_per_pixel == 8 ||
         bits_per_pixel == 24 || bits_per_pixel == 32;
}

}  // namespace

bool CursorImage::MaskBit(const std::vector<uint8_t>& mask, int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  const size_t index = static_cast<size_t>(y) * MaskStride() + x / 8;
  return index < mask.size() && ((mask[index] >> (7 - x % 8)) & 1) != 0;
}

std::optional<PeResources> PeResources::Parse(std::span<const uint8_t> file, std::string* error) {
  Headers headers;
  if (!ReadHeaders(file, headers, error)) return std::nullopt;
  PeResources resources;
  if (headers.resource_rva == 0 && headers.resource_size == 0) return resources;
  const std::span<const uint8_t> tree = MapAddress(file, headers, headers.resource_rva, 0, true);
  if (tree.size() < kDirectoryHeaderSize) {
    Fail(error, "resource directory lies outside the file");
    return std::nullopt;
  }
  TreeWalker walker(file, headers, tree, resources.entries_);
  if (!walker.Walk(error)) return std::nullopt;
  return resources;
}

const ResourceEntry* PeResources::Find(uint32_t type, uint32_t id, uint32_t language) const {
  const ResourceEntry* found = nullptr;
  for (const ResourceEntry& entry : entries_) {
    if (entry.type.is_string || entry.name.is_string) continue;
    if (entry.type.id != type || entry.name.id != id) continue;
    if (found == nullptr || LanguageIsBetter(entry.language, found->language, language)) {
      found = &entry;
    }
  }
  return found;
}

std::optional<CursorImage> PeResources::GroupCursor(uint32_t group_id, std::string* error,
                                                    uint32_t language, int preferred_width) const {
  return Group(kResourceGroupCursor, group_id, error, language, preferred_width);
}

std::optional<CursorImage> PeResources::GroupIcon(uint32_t group_id, std::string* error,
                                                  uint32_t language, int preferred_width) const {
  return Group(kResourceGroupIcon, group_id, error, language, preferred_width);
}

std::optional<CursorImage> PeResources::Group(uint32_t group_type, uint32_t group_id,
                                              std::string* error, uint32_t language,
                                              int preferred_width) const {
  const bool cursor = group_type == kResourceGroupCursor;
  const char* what = cursor ? "cursor" : "icon";
  const ResourceEntry* group = Find(group_type, group_id, language);
  if (group == nullptr) {
    Fail(error, std::string("no ") + what + " group " + std::to_string(group_id));
    return std::nullopt;
  }
  std::vector<GroupMember> members;
  if (!ReadGroup(group->data, cursor, members, error)) return std::nullopt;
  const GroupMember member = BestMember(members, preferred_width);
  const ResourceEntry* image =
      Find(cursor ? kResourceCursor : kResourceIcon, member.image_id, group->language);
  if (image == nullptr) {
    Fail(error, std::string(what) + " group " + std::to_string(group_id) +
                    " names a missing image " + std::to_string(member.image_id));
    return std::nullopt;
  }
  std::optional<CursorImage> decoded = DecodeCursorImage(image->data, cursor, error);
  if (!decoded) return std::nullopt;
  // Group entries give the height of the image or, as the bitmap header does, of both masks.
  const bool height_fits = member.height == decoded->height || member.height == 2 * decoded->height;
  if (member.width != decoded->width || !height_fits) {
    Fail(error, std::string(what) + " group " + std::to_string(group_id) + " says " +
                    std::to_string(member.width) + " x " + std::to_string(member.height) +
                    " but its image is " + std::to_string(decoded->width) + " x " +
                    std::to_string(decoded->height));
    return std::nullopt;
  }
  return decoded;
}

std::optional<CursorImage> DecodeCursorImage(std::span<const uint8_t> data, bool with_hotspot,
                                             std::string* error) {
  static constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G'};
  const size_t image_start = with_hotspot ? 4 : 0;
  if (data.size() >= image_start + 4 &&
      std::equal(std::begin(kPngSignature), std::end(kPngSignature), data.begin() + image_start)) {
    Fail(error, "PNG-compressed images are not supported");
    return std::nullopt;
  }
  ByteReader reader(data);
  CursorImage image;
  if (with_hotspot) {
    image.hotspot_x = reader.U16LE();
    image.hotspot_y = reader.U16LE();
  }
  const uint32_t header_size = reader.U32LE();
  const int32_t width = reader.S32LE();
  const int32_t bitmap_height = reader.S32LE();
  const uint16_t planes = reader.U16LE();
  const uint16_t bits_per_pixel = reader.U16LE();
  const uint32_t compression = reader.U32LE();
  reader.Skip(12);  // image size, resolution
  const uint32_t colours_used = reader.U32LE();
  if (reader.failed()) {
    Fail(error, "image header truncated");
    return std::nullopt;
  }
  // The bitmap holds the XOR picture above the AND mask, so its height is twice the image's.
  if (header_size < 40 || width < 1 || width > kMaxImageSide || bitmap_height < 2 ||
      bitmap_height % 2 != 0 || bitmap_height / 2 > kMaxImageSide || planes != 1 ||
      compression != 0) {
    Fail(error, "image header is not that of a cursor or icon");
    return std::nullopt;
  }
  if (!SupportedDepth(bits_per_pixel)) {
    Fail(error,
         "images of " + std::to_string(bits_per_pixel) + " bits per pixel are not supported");
    return std::nullopt;
  }
  image.width = width;
  image.height = bitmap_height / 2;
  image.bits_per_pixel = bits_per_pixel;
  if (image.hotspot_x >= image.width || image.hotspot_y >= image.height) {
    Fail(error, "hot spot lies outside the image");
    return std::nullopt;
  }

  const uint32_t palette_limit = bits_per_pixel <= 8 ? 1u << bits_per_pixel : 256;
  if (colours_used > palette_limit) {
    Fail(error, "image palette too large");
    return std::nullopt;
  }
  const uint32_t palette_size =
      colours_used == 0 && bits_per_pixel <= 8 ? palette_limit : colours_used;
  reader.Seek(image_start + header_size);
  std::vector<uint32_t> palette;
  for (uint32_t i = 0; i < palette_size; ++i) palette.push_back(reader.U32LE() & 0xFFFFFF);

  const size_t xor_stride = (static_cast<size_t>(width) * bits_per_pixel + 31) / 32 * 4;
  const size_t and_stride = (static_cast<size_t>(width) + 31) / 32 * 4;
  const auto xor_rows = reader.Bytes(xor_stride * image.height);
  const auto and_rows = reader.Bytes(and_stride * image.height);
  if (reader.failed()) {
    Fail(error, "image data truncated");
    return std::nullopt;
  }
  image.and_mask = TopDownMask(and_rows, and_stride, image.width, image.height);
  if (bits_per_pixel == 1) {
    image.xor_mask = TopDownMask(xor_rows, xor_stride, image.width, image.height);
  } else {
    image.colour = ColourPixels(xor_rows, xor_stride, palette, image);
  }
  return image;
}

}  // namespace common
