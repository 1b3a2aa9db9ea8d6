// Wiz images: drawing with the flags, the draw requests queued behind a pending room redraw,
// printing, and capturing the screen into a new image.
//
// Choices where the behaviour is open:
// - WIZH's three fields are signed 32-bit numbers; a width or height outside 1 to 4096 is refused,
//   so that no size from a file can ask for an absurd buffer.
// - Flags 8 and 16 together draw into the front buffer and only mark the area changed: the front
//   buffer is chosen by flag 16 whatever flag 8 says.
// - A print decodes the image at (0, 0) of its buffer, whatever position the request gives, so
//   the whole image reaches the page. The buffer starts out as colour 0.
// - The remap stamp is stored little-endian, as every number in a block payload, and compared with
//   the palette's change counter (display_state.h): the table is rebuilt whenever the palette
//   changed since it was last built, and the kit writes stamp 0, which the counter never holds.
// - A capture box with its corners in either order is the same box. Each row is encoded as
//   EncodeCaptureRow says; the image's width and height are those of the box clipped to the
//   screen. A captured image is marked as made by the program, so that no purge takes it away
//   (drawing it again would then read the data file's image, or find none).
#include "zorbo/display/wiz_images.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "common/data_format.h"
#include "zorbo/display/palette.h"
#include "zorbo/display/printing.h"
#include "zorbo/display/room_strips.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/display/wiz_codec.h"
#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/store/memory_services.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace {

using common::BlockId;
using common::kBlockHeaderSize;
using common::MakeBlockId;

constexpr BlockId kIdHeader = MakeBlockId("WIZH");
constexpr BlockId kIdPalette = MakeBlockId("RGBS");
constexpr BlockId kIdRemap = MakeBlockId("RMAP");
constexpr BlockId kIdData = MakeBlockId("WIZD");
constexpr int32_t kCompressionRows = 1;
constexpr size_t kPaletteBytes = 256 * 3;
constexpr size_t kStampBytes = 4;
constexpr size_t kRemapBytes = kStampBytes + 256;
// Remapping matches the colours between these indexes; the others keep their stored entries.
constexpr int32_t kFirstMatched = 10;
constexpr int32_t kLastMatched = 245;
constexpr size_t kCaptureDataAt = 28;  // WIZD follows the AWIZ header and WIZH with its 12 bytes

// The parts of an image glob. The payloads point into the glob, which stays put until the next
// allocation.
struct WizParts {
  std::string name;  // "images 7", for messages
  int32_t width = 0;
  int32_t height = 0;
  std::span<const uint8_t> data;
  std::span<uint8_t> palette;  // RGBS payload; empty when absent
  std::span<uint8_t> remap;    // RMAP payload; empty when absent
  bool has_palette = false;
  bool has_remap = false;
};

std::span<uint8_t> Writable(std::span<const uint8_t> block) {
  return {const_cast<uint8_t*>(block.data()) + kBlockHeaderSize, block.size() - kBlockHeaderSize};
}

WizParts FindWizParts(Engine& engine, int32_t type, int32_t number) {
  WizParts parts;
  uint8_t* glob = GetGlobAddr(engine, type, number);
  const std::string type_name(engine.store.types[static_cast<size_t>(type)].name);
  parts.name = type_name + " " + std::to_string(number);
  if (glob == nullptr) ReportError("%s missing", parts.name.c_str());
  // The children are looked for within the glob's own block, cut to the memory it has.
  const int64_t size = GetGlobHeapSize(engine, type, number);
  std::span<const uint8_t> payload;
  if (size >= int64_t{kBlockHeaderSize}) {
    const int64_t length = std::min<int64_t>(common::ReadBlockLength(glob), size);
    if (length >= int64_t{kBlockHeaderSize}) payload = {glob + kBlockHeaderSize, static_cast<size_t>(length) - kBlockHeaderSize};
  }
  const auto header = FindChildBlock(payload, kIdHeader);
  if (!header) ReportError("%s missing header", parts.name.c_str());
  common::ByteReader fields(header->subspan(kBlockHeaderSize));
  const int32_t compression = fields.S32LE();
  parts.width = fields.S32LE();
  parts.height = fields.S32LE();
  if (fields.failed()) ReportError("%s missing header", parts.name.c_str());
  if (compression != kCompressionRows) {
    ReportError("%s has invalid compression type %d", parts.name.c_str(), compression);
  }
  if (parts.width < 1 || parts.width > kWizLargestSide || parts.height < 1 || parts.height > kWizLargestSide) {
    ReportError("%s has invalid size %d x %d", parts.name.c_str(), parts.width, parts.height);
  }
  const auto data = FindChildBlock(payload, kIdData);
  if (!data) ReportError("%s missing data block", parts.name.c_str());
  parts.data = data->subspan(kBlockHeaderSize);
  if (const auto palette = FindChildBlock(payload, kIdPalette)) {
    parts.has_palette = true;
    parts.palette = Writable(*palette);
  }
  if (const auto remap = FindChildBlock(payload, kIdRemap)) {
    parts.has_remap = true;
    parts.remap = Writable(*remap);
  }
  return parts;
}

std::span<const uint8_t> ImagePalette(const WizParts& parts) {
  if (!parts.has_palette) ReportError("%s missing palette block", parts.name.c_str());
  if (parts.palette.size() < kPaletteBytes) ReportError("%s has a short palette block", parts.name.c_str());
  return parts.palette.first(kPaletteBytes);
}

uint32_t ReadStamp(std::span<const uint8_t> remap) {
  return remap[0] | (uint32_t{remap[1]} << 8) | (uint32_t{remap[2]} << 16) | (uint32_t{remap[3]} << 24);
}

void WriteStamp(std::span<uint8_t> remap, uint32_t stamp) {
  for (size_t i = 0; i < kStampBytes; ++i) remap[i] = static_cast<uint8_t>(stamp >> (8 * i));
}

// For each image colour, the current palette's nearest colour by squared distance; a later index
// wins a tie.
void BuildRemapTable(const PaletteColors& current, std::span<const uint8_t> colours, uint8_t* table) {
  for (int32_t i = kFirstMatched; i <= kLastMatched; ++i) {
    const uint8_t* wanted = colours.data() + 3 * static_cast<size_t>(i);
    int64_t best_distance = INT64_MAX;
    int32_t best = kFirstMatched;
    for (int32_t j = kFirstMatched; j <= kLastMatched; ++j) {
      const Rgb& have = current[static_cast<size_t>(j)];
      const int64_t dr = int64_t{have.r} - wanted[0];
      const int64_t dg = int64_t{have.g} - wanted[1];
      const int64_t db = int64_t{have.b} - wanted[2];
      const int64_t distance = dr * dr + dg * dg + db * db;
      if (distance <= best_distance) {
        best_distance = distance;
        best = j;
      }
    }
    table[i] = static_cast<uint8_t>(best);
  }
}

// The image's remap table, rebuilt first when the palette changed since it was built.
const uint8_t* RemapTable(Engine& engine, const WizParts& parts) {
  if (!parts.has_remap) ReportError("%s is missing a remap palette block", parts.name.c_str());
  if (parts.remap.size() < kRemapBytes) ReportError("%s has a short remap palette block", parts.name.c_str());
  uint8_t* table = parts.remap.data() + kStampBytes;
  const uint32_t counter = engine.palette.change_count;
  if (ReadStamp(parts.remap) != counter) {
    BuildRemapTable(engine.palette.current, ImagePalette(parts), table);
    WriteStamp(parts.remap, counter);
  }
  return table;
}

void Decode(const WizParts& parts, const WizTarget& target, int32_t x, int32_t y, const uint8_t* remap) {
  switch (DecodeWizRows(parts.data, parts.width, parts.height, target, x, y, remap)) {
    case WizDecodeResult::Ok: return;
    case WizDecodeResult::DataEnds: ReportError("%s has damaged data", parts.name.c_str());
    case WizDecodeResult::OutsideTarget: ReportError("%s does not fit its target", parts.name.c_str());
  }
}

void PrintImage(Engine& engine, const WizParts& parts, const uint8_t* remap) {
  const auto bytes = static_cast<size_t>(parts.width) * static_cast<size_t>(parts.height);
  uint8_t* buffer = PM_calloc(engine, bytes, 1, "Wiz print buffer");
  if (buffer == nullptr) {
    ReportProblem(engine, "Not enough memory to print");
    return;
  }
  const std::span<uint8_t> pixels(buffer, bytes);
  WizTarget target{pixels, 0, parts.width, 0, 0, parts.width - 1, parts.height - 1};
  try {
    Decode(parts, target, 0, 0, remap);
    PrintPicture(engine, pixels, engine.palette.current, parts.width, parts.height);
  } catch (...) {
    PM_free(engine, buffer);
    throw;
  }
  PM_free(engine, buffer);
}

void DrawOnScreen(Engine& engine, const WizParts& parts, int32_t x, int32_t y, int32_t flags, const uint8_t* remap) {
  ScreenState& screens = engine.screens;
  VirtualScreen& screen = screens.screens[kMainScreen];
  if (screen.height <= 0) return;
  std::vector<uint8_t>& buffer = (flags & kWizFrontOnly) != 0 ? screen.front : screen.back;
  const WizTarget target{buffer, static_cast<size_t>(std::max(screen.x_start, 0)), kScreenWidth, 0, 0, kScreenWidth - 1,
                         screen.height - 1};
  Decode(parts, target, x, y, remap);
  const int64_t left = std::max<int64_t>(x, 0);
  const int64_t right = std::min<int64_t>(int64_t{x} + parts.width - 1, kScreenWidth - 1);
  const int64_t top = std::max<int64_t>(y, 0);
  const int64_t bottom = std::min<int64_t>(int64_t{y} + parts.height - 1, screen.height - 1);
  if (left > right || top > bottom) return;
  const auto l = static_cast<int32_t>(left);
  const auto r = static_cast<int32_t>(right);
  const auto t = static_cast<int32_t>(top);
  const auto b = static_cast<int32_t>(bottom);
  if ((flags & (kWizBackOnly | kWizFrontOnly)) != 0) {
    MarkDirtyBox(screens, kMainScreen, l, r, t, b + 1, 0);
  } else {
    RestoreBackgroundBox(screens, l, t, r, b);
  }
}

int32_t QueuedWizImages(const ObjectState& state) {
  return static_cast<int32_t>(std::count_if(state.draw_queue.begin(), state.draw_queue.end(),
                                            [](const DrawItem& item) { return item.kind == DrawItemKind::Wiz; }));
}

}  // namespace

void DrawWizImage(Engine& engine, int32_t type, int32_t number, int32_t x, int32_t y, int32_t flags) {
  const WizParts parts = FindWizParts(engine, type, number);
  if ((flags & kWizLoadPalette) != 0) LoadPaletteColours(engine, ImagePalette(parts));
  const uint8_t* remap = (flags & kWizRemap) != 0 ? RemapTable(engine, parts) : nullptr;
  if ((flags & kWizPrint) != 0) {
    PrintImage(engine, parts, remap);
  } else {
    DrawOnScreen(engine, parts, x, y, flags, remap);
  }
}

void DrawOrQueueWizImage(Engine& engine, int32_t number, int32_t x, int32_t y, int32_t flags) {
  if (!engine.screens.full_redraw) {
    DrawWizImage(engine, kTypeImages, number, x, y, flags);
    return;
  }
  ObjectState& objects = engine.objects;
  if (QueuedWizImages(objects) >= kWizQueueLimit) {
    ReportError("Wiz buffer overflow max %d draw-images", kWizQueueLimit);
  }
  objects.draw_queue.push_back(DrawItem{DrawItemKind::Wiz, number, x, y, flags});
}

void PrintWizImage(Engine& engine, int32_t number) { DrawWizImage(engine, kTypeImages, number, 0, 0, kWizPrint); }

void CaptureWizImage(Engine& engine, int32_t number, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const VirtualScreen& screen = engine.screens.screens[kMainScreen];
  const int32_t x1 = std::max(std::min(left, right), 0);
  const int32_t x2 = std::min(std::max(left, right), kScreenWidth - 1);
  const int32_t y1 = std::max(std::min(top, bottom), 0);
  const int32_t y2 = std::min(std::max(top, bottom), screen.height - 1);
  if (x1 > x2 || y1 > y2 || screen.front.empty()) {
    ReportError("Build wiz incorrect size (%d,%d,%d,%d)", left, top, right, bottom);
  }
  const int32_t width = x2 - x1 + 1;
  const int32_t height = y2 - y1 + 1;
  const uint64_t end = uint64_t(std::max(screen.x_start, 0)) + uint64_t(y2) * kScreenWidth + uint64_t(x2);
  if (end >= screen.front.size()) ReportError("Screen window start %d lies outside its buffer", screen.x_start);
  common::ByteWriter image;
  image.Text("AWIZ");
  image.U32BE(0);
  image.Text("WIZH");
  image.U32BE(kBlockHeaderSize + 12);
  image.U32LE(kCompressionRows);
  image.U32LE(static_cast<uint32_t>(width));
  image.U32LE(static_cast<uint32_t>(height));
  image.Text("WIZD");
  image.U32BE(0);
  std::vector<uint8_t> codes;
  for (int32_t y = y1; y <= y2; ++y) {
    const size_t at = static_cast<size_t>(std::max(screen.x_start, 0)) + static_cast<size_t>(y) * kScreenWidth +
                      static_cast<size_t>(x1);
    codes.clear();
    EncodeCaptureRow(std::span<const uint8_t>(screen.front).subspan(at, static_cast<size_t>(width)), kCaptureTransparent,
                     codes);
    image.U16LE(static_cast<uint16_t>(codes.size()));
    image.Bytes(codes);
  }
  const auto total = static_cast<uint32_t>(image.size());
  image.PatchU32BE(4, total);
  image.PatchU32BE(kCaptureDataAt + 4, total - kCaptureDataAt);
  uint8_t* glob = AllocateGlob(engine, kTypeImages, number, total);
  std::memcpy(glob, image.bytes().data(), total);
  MarkGlobProgramMade(engine.store, kTypeImages, number);
}

bool IsCapturedImage(std::span<const uint8_t> glob) {
  common::ByteReader in(glob);
  if (in.U32BE() != MakeBlockId("AWIZ") || in.U32BE() != glob.size()) return false;
  if (in.U32BE() != kIdHeader || in.U32BE() != kBlockHeaderSize + 12 || in.S32LE() != kCompressionRows) return false;
  const int32_t width = in.S32LE();
  const int32_t height = in.S32LE();
  if (width < 1 || width > kScreenWidth || height < 1 || height > kPictureHeight) return false;
  if (in.U32BE() != kIdData || in.U32BE() != glob.size() - kCaptureDataAt || in.failed()) return false;
  for (int32_t row = 0; row < height; ++row) {
    const uint16_t count = in.U16LE();
    in.Bytes(count);
    if (in.failed()) return false;
  }
  return in.at_end();
}

}  // namespace zorbo
