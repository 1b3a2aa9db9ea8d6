// Reading, listing and drawing walk boxes for `rktool dump`.
#include "tools/walk_box_dump.h"

#include <algorithm>
#include <sstream>

#include "common/byte_reader.h"
#include "zorbo/actors/box_geometry.h"

namespace rktool {
namespace {

// Each record is four corners of two signed 16-bit coordinates (16 bytes), then the z-plane, flags
// and 16-bit scale.
constexpr size_t kBoxSize = 20;
constexpr uint8_t kListEnd = 255;

// Digits 0 to 9 in a 3 x 5 font, one row of three bits per entry (bit 2 the left column).
constexpr std::array<std::array<uint8_t, 5>, 10> kDigits{{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
}};
// Each font cell becomes a 2 x 2 square, so a digit is 6 x 10 pixels with an 8-pixel advance.
constexpr int kDigitScale = 2;

constexpr PaletteEntry kOutline{255, 0, 255};
constexpr PaletteEntry kNumber{255, 255, 255};
constexpr PaletteEntry kShadow{0, 0, 0};

zorbo::BoxQuad QuadOf(const DumpedBox& box) {
  zorbo::BoxQuad quad;
  for (size_t i = 0; i < 4; ++i) quad.corners[i] = {box.corners[i][0], box.corners[i][1]};
  return quad;
}

// Squared RGB distance; the components are widened to int before subtracting.
int ColourDistance(const PaletteEntry& a, const PaletteEntry& b) {
  int sum = 0;
  for (size_t i = 0; i < 3; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
  return sum;
}

// The entry of the colour: added to the palette while it has room, else the nearest one.
uint8_t EntryFor(std::vector<PaletteEntry>& palette, const PaletteEntry& colour) {
  const auto found = std::find(palette.begin(), palette.end(), colour);
  if (found != palette.end()) return static_cast<uint8_t>(found - palette.begin());
  if (palette.size() < 256) {
    palette.push_back(colour);
    return static_cast<uint8_t>(palette.size() - 1);
  }
  size_t best = 0;
  for (size_t i = 1; i < palette.size(); ++i) {
    if (ColourDistance(palette[i], colour) < ColourDistance(palette[best], colour)) best = i;
  }
  return static_cast<uint8_t>(best);
}

class Canvas {
 public:
  explicit Canvas(IndexedImage& image) : image_(image) {}

  void Plot(int64_t x, int64_t y, uint8_t colour) {
    const IndexedPicture& picture = image_.picture;
    // Points off the picture are dropped, so lines and labels may run past the edges.
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height) return;
    image_.picture.pixels[static_cast<size_t>(y * picture.width + x)] = colour;
  }

  // Integer line stepping for every direction, with both ends plotted. From (0,0) to (3,1) the
  // error starts at 3 - 1 = 2 and plots (0,0), (1,0), (2,1), (3,1).
  void Line(std::array<int32_t, 2> from, std::array<int32_t, 2> to, uint8_t colour) {
    int64_t x = from[0];
    int64_t y = from[1];
    const int64_t dx = std::llabs(int64_t{to[0]} - x);
    const int64_t dy = -std::llabs(int64_t{to[1]} - y);
    const int64_t step_x = x < to[0] ? 1 : -1;
    const int64_t step_y = y < to[1] ? 1 : -1;
    int64_t error = dx + dy;
    for (;;) {
      Plot(x, y, colour);
      if (x == to[0] && y == to[1]) return;
      const int64_t twice = 2 * error;
      if (twice >= dy) {
        error += dy;
        x += step_x;
      }
      if (twice <= dx) {
        error += dx;
        y += step_y;
      }
    }
  }

  void Number(int32_t number, int64_t centre_x, int64_t centre_y, uint8_t colour, uint8_t shadow) {
    const std::string digits = std::to_string(number);
    // The digits are 4 scaled cells apart, minus the trailing gap: "12" is 2 * 8 - 2 = 14 wide. So
    // left is centre - 7, and top is centre - 5.
    const int64_t width = static_cast<int64_t>(digits.size()) * 4 * kDigitScale - kDigitScale;
    const int64_t left = centre_x - width / 2;
    const int64_t top = centre_y - 5 * kDigitScale / 2;
    // The shadow is drawn first, one pixel down and right, and the digits are then drawn over it.
    for (const int64_t offset : {int64_t{1}, int64_t{0}}) {
      for (size_t d = 0; d < digits.size(); ++d) {
        const auto& glyph = kDigits[static_cast<size_t>(digits[d] - '0')];
        for (int64_t row = 0; row < 5 * kDigitScale; ++row) {
          for (int64_t column = 0; column < 3 * kDigitScale; ++column) {
            // Column cell 0 reads bit 2, so the left column is the highest of the three bits.
            if ((glyph[static_cast<size_t>(row / kDigitScale)] >> (2 - column / kDigitScale) & 1) == 0) continue;
            Plot(left + static_cast<int64_t>(d) * 4 * kDigitScale + column + offset, top + row + offset,
                 offset != 0 ? shadow : colour);
          }
        }
      }
    }
  }

 private:
  IndexedImage& image_;
};

std::string FlagsText(int32_t flags) {
  std::string text;
  const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
  if ((flags & 7) != 0) add("rule " + std::to_string(flags & 7));
  if ((flags & 8) != 0) add("reverse-lr");
  if ((flags & 16) != 0) add("reverse-fb");
  if ((flags & 128) != 0) add((flags & 32) != 0 ? "closed to class 31" : "closed");
  // The raw value is added for unknown bits, or for bit 32 without bit 128, which has no meaning
  // of its own.
  if ((flags & ~(7 | 8 | 16 | 32 | 128)) != 0 || ((flags & 32) != 0 && (flags & 128) == 0)) {
    std::ostringstream raw;
    raw << "flags 0x" << std::hex << flags;
    add(raw.str());
  }
  return text;
}

}  // namespace

DumpedBoxes ReadDumpedBoxes(std::span<const uint8_t> payload) {
  DumpedBoxes result;
  common::ByteReader reader(payload);
  // The second byte is read and ignored.
  const int32_t count = reader.U8();
  reader.U8();
  if (reader.failed()) {
    result.damage = "the block has no box count";
    return result;
  }
  reader.Skip(kBoxSize);  // box 0, "no box"
  // Boxes are read as 1 to count - 1: a count of 3 yields boxes 1 and 2, and a count of 0 or 1
  // yields none.
  for (int32_t number = 1; number < count; ++number) {
    DumpedBox box;
    box.number = number;
    for (auto& corner : box.corners) {
      corner[0] = reader.S16LE();
      corner[1] = reader.S16LE();
    }
    box.zplane = reader.U8();
    box.flags = reader.U8();
    box.scale = reader.U16LE();
    if (reader.failed()) {
      // Reports the boxes promised against those read whole. The box that failed is dropped.
      result.damage = "the count claims " + std::to_string(count - 1) + " boxes; the block holds " + std::to_string(number - 1);
      return result;
    }
    result.boxes.push_back(box);
  }
  return result;
}

BoxMatrix ReadDumpedMatrix(std::span<const uint8_t> payload) {
  BoxMatrix matrix;
  // A leading 255 is skipped. After that, list k belongs to box k, starting at box 0.
  size_t at = !payload.empty() && payload[0] == kListEnd ? 1 : 0;
  while (at < payload.size()) {
    std::vector<BoxRoute>& list = matrix.emplace_back();
    while (at < payload.size() && payload[at] != kListEnd) {
      // Fewer than 3 bytes left before a terminator ends the whole reading with the lists read so
      // far.
      if (payload.size() - at < 3) return matrix;
      list.push_back({payload[at], payload[at + 1], payload[at + 2]});
      at += 3;
    }
    // Steps past the 255 that ends the list, or past the payload's end when the last list has
    // none.
    ++at;
  }
  return matrix;
}

std::string DescribeBox(const DumpedBox& box) {
  std::ostringstream out;
  out << "box " << box.number << " ";
  for (const auto& corner : box.corners) out << " (" << corner[0] << "," << corner[1] << ")";
  out << "  z-plane " << box.zplane << "  scale ";
  if ((box.scale & 0x8000) != 0) {
    // The slot number is stored zero-based and shown one-based: 0x8001 prints as "slot 2".
    out << "slot " << (box.scale & 0x7FFF) + 1;
  } else {
    out << box.scale;
  }
  const std::string flags = FlagsText(box.flags);
  if (!flags.empty()) out << "  " << flags;
  return out.str();
}

void PrintMatrix(const BoxMatrix& matrix, const std::string& indent, std::ostream& out) {
  for (size_t from = 0; from < matrix.size(); ++from) {
    if (matrix[from].empty()) continue;
    out << indent << from << ":";
    const char* separator = " ";
    for (const BoxRoute& route : matrix[from]) {
      // int{} prints the entries as numbers. A range whose low and high match prints as one
      // number.
      out << separator << int{route.low};
      if (route.high != route.low) out << "-" << int{route.high};
      out << " via " << int{route.next};
      separator = ", ";
    }
    out << "\n";
  }
}

IndexedImage DrawBoxes(const IndexedImage& room, const std::vector<DumpedBox>& boxes) {
  IndexedImage image = room;
  const uint8_t outline = EntryFor(image.palette, kOutline);
  const uint8_t number = EntryFor(image.palette, kNumber);
  const uint8_t shadow = EntryFor(image.palette, kShadow);
  // Inside a box every colour turns a third of the way towards the outline's.
  std::array<uint8_t, 256> tinted{};
  // The palette is copied after the three label colours are added, so they get tints too. Pixel
  // indices past this copy have no tint and are left alone.
  std::vector<PaletteEntry> originals = image.palette;
  for (size_t i = 0; i < originals.size(); ++i) {
    PaletteEntry mixed{};
    // Each channel becomes (2 * original + outline) / 3: black turns into (85, 0, 85).
    for (size_t c = 0; c < 3; ++c) mixed[c] = static_cast<uint8_t>((2 * originals[i][c] + kOutline[c]) / 3);
    tinted[i] = EntryFor(image.palette, mixed);
  }
  IndexedPicture& picture = image.picture;
  for (const DumpedBox& box : boxes) {
    const zorbo::BoxQuad quad = QuadOf(box);
    const zorbo::BoxBounds bounds = zorbo::BoundsOf(quad);
    // The box's bounds are clipped to the picture, and each pixel in them is then tested against
    // the quad.
    for (int32_t y = std::max(bounds.top, 0); y <= std::min(bounds.bottom, picture.height - 1); ++y) {
      for (int32_t x = std::max(bounds.left, 0); x <= std::min(bounds.right, picture.width - 1); ++x) {
        uint8_t& pixel = picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)];
        if (pixel < originals.size() && zorbo::PointInQuad(quad, {x, y})) pixel = tinted[pixel];
      }
    }
  }
  Canvas canvas(image);
  // Outlines are drawn after every tint and before any number, so numbers stay on top.
  for (const DumpedBox& box : boxes) {
    for (size_t i = 0; i < 4; ++i) canvas.Line(box.corners[i], box.corners[(i + 1) % 4], outline);
  }
  for (const DumpedBox& box : boxes) {
    int64_t x = 0;
    int64_t y = 0;
    for (const auto& corner : box.corners) {
      x += corner[0];
      y += corner[1];
    }
    // The label is centred on the corners' average, truncated: x corners 0, 639, 639, 0 give 319.
    canvas.Number(box.number, x / 4, y / 4, number, shadow);
  }
  return image;
}

}  // namespace rktool
