// The wiz image writer: the smallest row codes by dynamic programming over each stretch of drawn
// pixels, and the AWIZ block around them.
#include "tools/wiz_writer.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "common/byte_writer.h"

namespace rktool {
namespace {

constexpr size_t kMostSkipped = 127;  // pixels of one skip code
constexpr size_t kMostPerCode = 64;   // pixels of one run or literal code
constexpr uint8_t kSkipBit = 1;
constexpr uint8_t kRunBit = 2;
constexpr size_t kPaletteColours = 256;

// The cheapest codes for a stretch of pixels that are all drawn. cost[i] is the fewest bytes for
// pixels i.. of the stretch; each step takes a run (2 bytes for 2 to 64 equal pixels; a run of one
// costs what a literal of one does) or a literal (1 byte and the pixels, up to 64). Of steps that
// cost the same, the longest is taken, and a run before a literal.
void EncodeDrawn(std::span<const uint8_t> pixels, Bytes& out) {
  const size_t count = pixels.size();
  std::vector<size_t> equal(count + 1, 0);  // equal pixels from i on
  for (size_t i = count; i-- > 0;) equal[i] = (i + 1 < count && pixels[i + 1] == pixels[i]) ? equal[i + 1] + 1 : 1;
  std::vector<size_t> cost(count + 1, 0);
  std::vector<size_t> step(count + 1, 0);
  std::vector<bool> run(count + 1, false);
  for (size_t i = count; i-- > 0;) {
    cost[i] = std::numeric_limits<size_t>::max();
    for (size_t k = std::min(kMostPerCode, equal[i]); k >= 2; --k) {
      if (2 + cost[i + k] < cost[i]) {
        cost[i] = 2 + cost[i + k];
        step[i] = k;
        run[i] = true;
      }
    }
    for (size_t k = std::min(kMostPerCode, count - i); k >= 1; --k) {
      if (1 + k + cost[i + k] < cost[i]) {
        cost[i] = 1 + k + cost[i + k];
        step[i] = k;
        run[i] = false;
      }
    }
  }
  for (size_t i = 0; i < count; i += step[i]) {
    const auto code = static_cast<uint8_t>((step[i] - 1) << 2);
    if (run[i]) {
      out.push_back(code | kRunBit);
      out.push_back(pixels[i]);
    } else {
      out.push_back(code);
      out.insert(out.end(), pixels.begin() + static_cast<std::ptrdiff_t>(i),
                 pixels.begin() + static_cast<std::ptrdiff_t>(i + step[i]));
    }
  }
}

}  // namespace

Bytes EncodeWizRow(std::span<const uint8_t> row, std::optional<uint8_t> transparent) {
  Bytes out;
  const auto skipped = [&](size_t i) { return transparent && row[i] == *transparent; };
  size_t end = row.size();
  while (end > 0 && skipped(end - 1)) --end;
  size_t at = 0;
  while (at < end) {
    size_t next = at;
    if (skipped(at)) {
      while (next < end && skipped(next)) ++next;
      for (size_t left = next - at; left > 0; left -= std::min(left, kMostSkipped)) {
        out.push_back(static_cast<uint8_t>((std::min(left, kMostSkipped) << 1) | kSkipBit));
      }
    } else {
      while (next < end && !skipped(next)) ++next;
      EncodeDrawn(row.subspan(at, next - at), out);
    }
    at = next;
  }
  return out;
}

Bytes EncodeWizRows(const IndexedPicture& picture, std::optional<uint8_t> transparent) {
  common::ByteWriter out;
  const auto width = static_cast<size_t>(picture.width);
  for (int32_t y = 0; y < picture.height; ++y) {
    const Bytes codes = EncodeWizRow(std::span<const uint8_t>(picture.pixels).subspan(static_cast<size_t>(y) * width, width),
                                     transparent);
    if (codes.size() > 0xFFFF) throw std::invalid_argument("row " + std::to_string(y) + " needs more than 65535 bytes");
    out.U16LE(static_cast<uint16_t>(codes.size()));
    out.Bytes(codes);
  }
  return std::move(out.bytes());
}

Bytes BuildWizImage(const WizImageSpec& spec) {
  const IndexedPicture& picture = spec.picture;
  if (picture.width < 1 || picture.width > kWizLargestSide || picture.height < 1 || picture.height > kWizLargestSide) {
    throw std::invalid_argument("a wiz image is 1 to " + std::to_string(kWizLargestSide) + " pixels wide and high, not " +
                                std::to_string(picture.width) + " x " + std::to_string(picture.height));
  }
  if (picture.pixels.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height)) {
    throw std::invalid_argument("the picture's pixels do not match its size");
  }
  if (spec.palette.size() > kPaletteColours) throw std::invalid_argument("a wiz palette has at most 256 colours");
  common::ByteWriter header;
  header.U32LE(1);
  header.U32LE(static_cast<uint32_t>(picture.width));
  header.U32LE(static_cast<uint32_t>(picture.height));
  std::vector<Bytes> children = {MakeBlock("WIZH", header.bytes())};
  if (!spec.palette.empty()) {
    Bytes colours(kPaletteColours * 3, 0);
    for (size_t i = 0; i < spec.palette.size(); ++i) std::copy(spec.palette[i].begin(), spec.palette[i].end(), colours.begin() + static_cast<std::ptrdiff_t>(3 * i));
    children.push_back(MakeBlock("RGBS", colours));
  }
  if (spec.remap) {
    Bytes table(4, 0);
    for (size_t i = 0; i < kPaletteColours; ++i) table.push_back(static_cast<uint8_t>(i));
    children.push_back(MakeBlock("RMAP", table));
  }
  children.push_back(MakeBlock("WIZD", EncodeWizRows(picture, spec.transparent)));
  return MakeContainer("AWIZ", children);
}

std::vector<ConverterEntry> WizConverters() {
  return {ConverterEntry{".png", [](const std::filesystem::path& source, Directory directory) {
    if (directory != Directory::Images) throw std::runtime_error("a PNG is packed only as a wiz image");
    IndexedImage image = ReadIndexedImage(source);
    WizImageSpec spec;
    spec.picture = std::move(image.picture);
    spec.transparent = image.transparent;
    spec.palette = std::move(image.palette);
    spec.remap = true;
    return BuildWizImage(spec);
  }}};
}

}  // namespace rktool
