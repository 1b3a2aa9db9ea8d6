// Reading resources out of a Windows PE file (.EXE, .DLL; 32 or 64 bit) held in memory: the
// resource tree, and the cursors and icons it holds. Everything comes from outside: no offset,
// size or count of the file is used before it has been checked against the bytes that exist.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace common {

// Resource types as the file numbers them.
inline constexpr uint32_t kResourceCursor = 1;
inline constexpr uint32_t kResourceIcon = 3;
inline constexpr uint32_t kResourceGroupCursor = 12;
inline constexpr uint32_t kResourceGroupIcon = 14;

// A resource type or name: a number, or a string (kept as ASCII, other characters as '?').
struct ResourceName {
  bool is_string = false;
  uint32_t id = 0;
  std::string text;
  bool operator==(const ResourceName&) const = default;
};

struct ResourceEntry {
  ResourceName type;
  ResourceName name;
  uint32_t language = 0;
  std::span<const uint8_t> data;  // inside the file's bytes
};

// A cursor or icon image in the order people read it: rows from top to bottom, each mask row
// (width + 7) / 8 bytes with the leftmost pixel in the highest bit. A pixel is transparent when
// its AND bit is 1 and its XOR bit 0; black (AND 0, XOR 0); white (AND 0, XOR 1); AND 1 with
// XOR 1 inverts the screen. A 1-bit image is drawn through its masks alone, whatever its palette
// says, as monochrome cursors are. Images of 1, 4 and 8 bits (with a palette) and of 24 and 32
// bits are read; other depths, compressed bitmaps and PNG images are refused.
struct CursorImage {
  int width = 0;
  int height = 0;
  int hotspot_x = 0;  // 0 for icons
  int hotspot_y = 0;
  int bits_per_pixel = 0;  // 1, 4, 8, 24 or 32
  std::vector<uint8_t> and_mask;
  std::vector<uint8_t> xor_mask;  // 1-bit images only
  // Images of 4 bits and more: 0xAARRGGBB per pixel, row by row from the top. Pixels whose AND
  // bit is set are transparent (alpha 0); a 32-bit image with any alpha uses its own alpha.
  std::vector<uint32_t> colour;

  bool AndBit(int x, int y) const { return MaskBit(and_mask, x, y); }
  bool XorBit(int x, int y) const { return MaskBit(xor_mask, x, y); }
  int MaskStride() const { return (width + 7) / 8; }

 private:
  bool MaskBit(const std::vector<uint8_t>& mask, int x, int y) const;
};

class PeResources {
 public:
  // Reads the headers and the whole resource tree. A file without a resource directory has no
  // resources; a file whose headers or tree are damaged gives nullopt and the reason in error.
  // The entries point into the given bytes, which must outlive the result.
  static std::optional<PeResources> Parse(std::span<const uint8_t> file, std::string* error);

  const std::vector<ResourceEntry>& entries() const { return entries_; }

  // The resource of a numbered type and id in the given language, else in the neutral language
  // (0), else in the first language the file lists; nullptr when there is none.
  const ResourceEntry* Find(uint32_t type, uint32_t id, uint32_t language = 0) const;

  // The image of a cursor group (kResourceGroupCursor) or an icon group (kResourceGroupIcon). A
  // group may hold several images: the one whose width is closest to preferred_width is taken,
  // the one with more bits per pixel among equals. The group entry's height may be the image's
  // height or twice it (both occur). nullopt and a reason in error when the group or its image
  // is missing or damaged.
  std::optional<CursorImage> GroupCursor(uint32_t group_id, std::string* error,
                                         uint32_t language = 0, int preferred_width = 32) const;
  std::optional<CursorImage> GroupIcon(uint32_t group_id, std::string* error, uint32_t language = 0,
                                       int preferred_width = 32) const;

 private:
  std::optional<CursorImage> Group(uint32_t group_type, uint32_t group_id, std::string* error,
                                   uint32_t language, int preferred_width) const;

  std::vector<ResourceEntry> entries_;
};

// Decodes one image resource: a cursor image (hot spot words, then a bitmap header, palette,
// XOR and AND bitmaps) when with_hotspot, else an icon image (the same without the hot spot).
std::optional<CursorImage> DecodeCursorImage(std::span<const uint8_t> data, bool with_hotspot,
                                             std::string* error);

}  // namespace common
