// Room picture extraction: walks the index's room offsets and each room's region in the data file,
// then decodes the room image's strips and z-planes with the interpreter's own decoders.
#include "tools/room_pictures.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>

#include "common/byte_reader.h"
#include "common/data_format.h"
#include "tools/wiz_writer.h"
#include "zorbo/actors/cel_codecs.h"
#include "zorbo/actors/costume.h"
#include "zorbo/display/row_codec.h"
#include "zorbo/display/strip_codecs.h"
#include "zorbo/display/zplane_codecs.h"
#include "zorbo/text/charset_format.h"
#include "zorbo/text/glyph_draw.h"

namespace rktool {
namespace {

using Span = std::span<const uint8_t>;

// Every room and object image is cut into columns of this many pixels; widths must be a multiple
// of it, and the z-plane decoder packs one such column of one row into a byte, most significant
// bit leftmost.
constexpr int32_t kStripWidth = 8;
// RMIH may name up to this many z-planes; each one is then looked up as ZP01, ZP02 or ZP03 in
// IM00.
constexpr uint16_t kMostZPlanes = 3;

// Every rejection in this file goes through here, so callers only ever see RoomPictureError,
// carrying the text built from the "where" prefix.
[[noreturn]] void Fail(const std::string& message) { throw RoomPictureError(message); }

// The bytes with their data key removed: the key under which they begin with the expected ID.
std::vector<uint8_t> Plain(Span file, std::string_view first_id) {
  // The key is whichever one makes the file begin with first_id; the same key is then XORed over
  // every byte, so one match at the start decides the whole file.
  const std::optional<uint8_t> key = common::KeyThatReads(file, first_id);
  if (!key) Fail("the file does not begin with a " + std::string(first_id) + " block");
  std::vector<uint8_t> bytes(file.begin(), file.end());
  for (uint8_t& byte : bytes) byte ^= *key;
  return bytes;
}

// A block seen in place: whole and payload are views into the walked bytes, so a Block is valid
// only while those bytes live.
struct Block {
  std::string id;
  // Relative to the span handed to Children; ExtractRoomPictures walks the whole data file, so
  // there it is also the file offset.
  size_t offset = 0;  // of the header, within the walked bytes
  Span whole;         // header included
  Span payload() const { return whole.subspan(common::kBlockHeaderSize); }
};

// The blocks lying back to back in bytes; a block that does not fit is damage.
std::vector<Block> Children(Span bytes, const std::string& where) {
  // Blocks are taken strictly back to back: the next header starts exactly length bytes after the
  // current one, with nothing between.
  std::vector<Block> blocks;
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < common::kBlockHeaderSize) Fail(where + ": stray bytes at the end");
    const uint32_t length = common::ReadBlockLength(bytes.data() + at);
    // Rejecting a length below the header size keeps the walk moving; a zero length would leave at
    // unchanged and loop forever. For 20 bytes holding lengths 12 and 8, blocks come out at
    // offsets 0 and 12 and the walk ends at 20.
    if (length < common::kBlockHeaderSize || length > bytes.size() - at) {
      Fail(where + ": a block at offset " + std::to_string(at) + " claims length " + std::to_string(length));
    }
    // The ID is the header's first four bytes, kept as text so callers compare it with string
    // literals.
    blocks.push_back({std::string(bytes.begin() + static_cast<ptrdiff_t>(at), bytes.begin() + static_cast<ptrdiff_t>(at) + 4), at,
                      bytes.subspan(at, length)});
    at += length;
  }
  return blocks;
}

// The whole level is walked and checked before searching, so damage after the wanted block still
// fails; with duplicate IDs the first one wins.
std::optional<Block> Find(Span bytes, std::string_view id, const std::string& where) {
  for (const Block& block : Children(bytes, where)) {
    if (block.id == id) return block;
  }
  return std::nullopt;
}

Block Require(Span bytes, std::string_view id, const std::string& where) {
  auto block = Find(bytes, id, where);
  if (!block) Fail(where + ": no " + std::string(id) + " block");
  return *block;
}

// Room number by the data file offset of its region (DLFL).
std::map<size_t, int32_t> RoomsByOffset(Span index) {
  // DLFL's payload is a 16-bit count, skipped unchecked, then 32-bit offsets; the room number is
  // simply the entry's position, counting from 0.
  const Block dlfl = Require(index, "DLFL", "index");
  common::ByteReader reader(dlfl.payload());
  reader.U16LE();
  std::map<size_t, int32_t> rooms;
  // Stops at the first tail shorter than an entry, so trailing odd bytes are ignored rather than
  // refused.
  for (int32_t room = 0; reader.remaining() >= 4; ++room) {
    const uint32_t offset = reader.U32LE();
    // A zero offset means the room has no region. When two rooms share an offset, the later room
    // replaces the earlier in the map.
    if (offset != 0) rooms[offset] = room;
  }
  return rooms;
}

// What the decoders need from RMDA: the size checked against strip rules, palette 0, and the
// colour index that stands for transparent.
struct RoomData {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<PaletteEntry> palette;
  // 255 unless a non-empty TRNS block gives its first byte instead.
  uint8_t transparent = 255;
};

// Follows PALS → WRAP → OFFS, takes only the first 32-bit entry of the offset table, and reads the
// block that entry points at as raw RGB triples.
std::vector<PaletteEntry> FirstPalette(const Block& pals, const std::string& where) {
  const Block wrap = Require(pals.payload(), "WRAP", where + " PALS");
  const Block offs = Require(wrap.payload(), "OFFS", where + " WRAP");
  common::ByteReader entries(offs.payload());
  const uint32_t offset = entries.U32LE();
  if (entries.failed()) Fail(where + ": the palette table is empty");
  // The offset counts from the OFFS block's first byte, which lies offs.offset into WRAP's payload.
  const Span group = wrap.payload();
  // Both tests subtract from sizes that are known to be large enough, so neither can wrap around:
  // OFFS lies inside WRAP's payload, and the first test ensures the second subtraction stays
  // non-negative.
  if (offset > group.size() - offs.offset || group.size() - offs.offset - offset < common::kBlockHeaderSize) {
    Fail(where + ": palette 0 lies outside its group");
  }
  const Span at = group.subspan(offs.offset + offset);
  const uint32_t length = common::ReadBlockLength(at.data());
  if (length < common::kBlockHeaderSize || length > at.size()) Fail(where + ": palette 0 claims length " + std::to_string(length));
  // Bytes beyond the last whole triple are ignored; for example a payload of 768 bytes gives 256
  // colours, and one of 770 bytes also gives 256.
  const size_t count = (length - common::kBlockHeaderSize) / 3;
  if (count < 1 || count > 256) Fail(where + ": palette 0 has " + std::to_string(count) + " colours");
  std::vector<PaletteEntry> palette(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t byte = common::kBlockHeaderSize + i * 3;
    palette[i] = {at[byte], at[byte + 1], at[byte + 2]};
  }
  return palette;
}

RoomData ReadRoomData(const Block& rmda, const std::string& where) {
  RoomData data;
  // RMHD starts with the width then the height, both little-endian 16-bit.
  common::ByteReader header(Require(rmda.payload(), "RMHD", where).payload());
  data.width = header.U16LE();
  data.height = header.U16LE();
  if (header.failed()) Fail(where + ": RMHD is too short");
  // The width must split into whole 8-pixel strips, because DecodeStrips and DecodePlane derive
  // the strip count as width / 8.
  if (data.width < kStripWidth || data.width > kLargestImageWidth || data.width % kStripWidth != 0) {
    Fail(where + ": the room width " + std::to_string(data.width) + " is not a multiple of 8 from 8 to 2560");
  }
  if (data.height < 1 || data.height > kLargestImageHeight) {
    Fail(where + ": the room height " + std::to_string(data.height) + " is outside 1 to " + std::to_string(kLargestImageHeight));
  }
  data.palette = FirstPalette(Require(rmda.payload(), "PALS", where), where);
  if (const auto trns = Find(rmda.payload(), "TRNS", where); trns && !trns->payload().empty()) data.transparent = trns->payload()[0];
  return data;
}

// The strip data that the table entry for strip s points at (offsets count from the block's start).
Span StripSource(const Block& block, int32_t strip, size_t entry_size, const std::string& where) {
  common::ByteReader table(block.payload());
  table.Skip(static_cast<size_t>(strip) * entry_size);
  const uint32_t offset = entry_size == 4 ? table.U32LE() : table.U16LE();
  // The offset counts from the block's first header byte, so values landing inside the header or
  // at or past the end are refused; a table too short for this strip sets failed() and is refused
  // the same way.
  if (table.failed() || offset < common::kBlockHeaderSize || offset >= block.whole.size()) {
    Fail(where + ": " + block.id + " strip " + std::to_string(strip) + " lies outside the block");
  }
  // Hands the decoder everything from the strip's start to the block's end; the decoder reads only
  // what it needs, and overrunning the block shows up as a non-Ok result.
  return block.whole.subspan(offset);
}

void DecodeStrips(const Block& smap, const RoomData& room, IndexedPicture& picture, const std::string& where) {
  for (int32_t strip = 0; strip < room.width / kStripWidth; ++strip) {
    // Each strip writes an 8-wide column starting at x = strip * 8 in a picture whose row pitch is
    // the room width; e.g. strip 3 covers x 24 to 31 of every row.
    const zorbo::PixelArea area{picture.pixels, static_cast<size_t>(strip * kStripWidth), kStripWidth, room.height, room.width};
    if (zorbo::DecodeStrip(StripSource(smap, strip, 4, where), area, room.transparent) != zorbo::DecodeResult::Ok) {
      Fail(where + ": strip " + std::to_string(strip) + " is damaged");
    }
  }
}

IndexedPicture DecodePlane(const Block& zplane, const RoomData& room, const std::string& where) {
  const int32_t strips = room.width / kStripWidth;
  // One byte per strip per row: a 640-wide, 10-high room gives 80 * 10 = 800 bytes, which expand
  // to 6400 mask pixels.
  std::vector<uint8_t> bits(static_cast<size_t>(strips) * static_cast<size_t>(room.height));
  for (int32_t strip = 0; strip < strips; ++strip) {
    const zorbo::PlaneColumn column{bits, static_cast<size_t>(strip), room.height, strips};
    if (zorbo::DecodeZPlaneStrip(StripSource(zplane, strip, 2, where), column, zorbo::ZPlaneMode::Store) !=
        zorbo::DecodeResult::Ok) {
      Fail(where + ": " + zplane.id + " strip " + std::to_string(strip) + " is damaged");
    }
  }
  IndexedPicture mask{room.width, room.height, std::vector<uint8_t>(bits.size() * kStripWidth)};
  // Because the width is strips * 8, pixel i = y * width + x falls in byte y * strips + x / 8 with
  // bit 7 - x % 8. For a 16-wide plane, pixel (9, 1) is i = 25: byte 3 (row 1, strip 1), bit 6.
  for (size_t i = 0; i < mask.pixels.size(); ++i) mask.pixels[i] = (bits[i / kStripWidth] >> (7 - i % kStripWidth)) & 1;
  return mask;
}

// Copies the palette and pads it with black until every index the picture uses has an entry; e.g.
// 16 colours and a highest pixel of 20 give 21 entries.
std::vector<PaletteEntry> PaletteFor(const std::vector<PaletteEntry>& palette, const IndexedPicture& picture) {
  std::vector<PaletteEntry> result = palette;
  const uint8_t highest = picture.pixels.empty() ? 0 : *std::max_element(picture.pixels.begin(), picture.pixels.end());
  if (highest >= result.size()) result.resize(size_t{highest} + 1, PaletteEntry{0, 0, 0});
  return result;
}

// A state's image block: "IM0" and one hexadecimal digit.
std::optional<int32_t> StateOfImage(const std::string& id) {
  // Only IDs of the form IM0x are object state images, e.g. "IM0A" gives state 10; anything else,
  // including IM0 followed by a lowercase letter, is skipped by the caller.
  if (id.size() != 4 || id.compare(0, 3, "IM0") != 0) return std::nullopt;
  const char digit = id[3];
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  return std::nullopt;
}

// Decodes every state image found in one OBIM, each against the room's transparent index and
// palette 0.
ObjectPictures DecodeObject(const Block& obim, const RoomData& room, const std::string& room_where) {
  common::ByteReader header(Require(obim.payload(), "IMHD", room_where + " OBIM").payload());
  ObjectPictures result;
  // IMHD starts with the object number; the width and height follow the 10 skipped bytes, at bytes
  // 12 and 14 of the payload.
  result.number = header.U16LE();
  header.Skip(10);
  const int32_t width = header.U16LE();
  const int32_t height = header.U16LE();
  const std::string where = room_where + " object " + std::to_string(result.number);
  if (header.failed()) Fail(where + ": IMHD is too short");
  // A zero width or height passes and gives an empty picture with no strips to decode.
  if (width < 0 || width > kLargestImageWidth || width % kStripWidth != 0 || height > kLargestImageHeight) {
    Fail(where + ": the image size " + std::to_string(width) + " x " + std::to_string(height) + " is not a picture's");
  }
  for (const Block& child : Children(obim.payload(), where)) {
    const std::optional<int32_t> state = StateOfImage(child.id);
    if (!state) continue;
    // Filled with the room's transparent index first, so any pixel the decoder does not write
    // stays transparent.
    IndexedPicture picture{width, height,
                           std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height), room.transparent)};
    const std::string state_where = where + " state " + std::to_string(*state);
    // SMAP is preferred when both are present; the strip loop mirrors DecodeStrips but uses the
    // object's own width as the pitch.
    if (const auto smap = Find(child.payload(), "SMAP", state_where)) {
      for (int32_t strip = 0; strip < width / kStripWidth; ++strip) {
        const zorbo::PixelArea area{picture.pixels, static_cast<size_t>(strip * kStripWidth), kStripWidth, height, width};
        if (zorbo::DecodeStrip(StripSource(*smap, strip, 4, state_where), area, room.transparent) != zorbo::DecodeResult::Ok) {
          Fail(state_where + ": strip " + std::to_string(strip) + " is damaged");
        }
      }
    } else if (const auto bmap = Find(child.payload(), "BMAP", state_where)) {
      const zorbo::PixelArea area{picture.pixels, 0, width, height, width};
      if (zorbo::DecodeBmap(bmap->payload(), area) != zorbo::DecodeResult::Ok) Fail(state_where + ": the BMAP picture is damaged");
    } else {
      Fail(state_where + ": the image has neither SMAP nor BMAP");
    }
    std::vector<PaletteEntry> palette = PaletteFor(room.palette, picture);
    // States are kept in the order their image blocks appear, not sorted by state number.
    result.states.emplace_back(*state, IndexedImage{std::move(picture), std::move(palette), {}});
  }
  return result;
}

// Decoding order: room data first (size, palette, transparent index), then the background,
// z-planes, object images and walk boxes; later steps all depend on the RoomData read here.
RoomPictures DecodeRoom(int32_t number, const Block& rmim, const Block& rmda) {
  const std::string where = "room " + std::to_string(number);
  const RoomData room = ReadRoomData(rmda, where);
  RoomPictures result;
  result.room = number;
  IndexedPicture& picture = result.picture.picture;
  // The background starts as the transparent index so pixels the decoders leave untouched keep
  // that value.
  picture = {room.width, room.height, std::vector<uint8_t>(static_cast<size_t>(room.width) * static_cast<size_t>(room.height), room.transparent)};
  common::ByteReader rmih(Require(rmim.payload(), "RMIH", where).payload());
  const uint16_t planes = rmih.U16LE();
  // Only the plane count is read from RMIH; a value above 3 is treated as damage rather than
  // clipped.
  if (rmih.failed() || planes > kMostZPlanes) Fail(where + ": RMIH is damaged");
  const Block im00 = Require(rmim.payload(), "IM00", where);
  if (const auto smap = Find(im00.payload(), "SMAP", where)) {
    DecodeStrips(*smap, room, picture, where);
  } else if (const auto bmap = Find(im00.payload(), "BMAP", where)) {
    const zorbo::PixelArea area{picture.pixels, 0, room.width, room.height, room.width};
    if (zorbo::DecodeBmap(bmap->payload(), area) != zorbo::DecodeResult::Ok) Fail(where + ": the BMAP picture is damaged");
  } else {
    Fail(where + ": IM00 has neither SMAP nor BMAP");
  }
  // Planes are numbered from 1; plane n is required as block ZP0n inside IM00, and a missing one
  // fails the room.
  for (uint16_t plane = 1; plane <= planes; ++plane) {
    result.zplanes.push_back(DecodePlane(Require(im00.payload(), "ZP0" + std::to_string(plane), where), room, where));
  }
  // Computed after decoding so the padding covers whatever indexes the background actually uses.
  result.picture.palette = PaletteFor(room.palette, picture);
  for (const Block& block : Children(rmda.payload(), where)) {
    if (block.id == "OBIM") result.objects.push_back(DecodeObject(block, room, where));
  }
  // Walk boxes are optional; when present, any damage ReadDumpedBoxes reports fails the whole
  // room.
  if (const auto boxd = Find(rmda.payload(), "BOXD", where)) {
    DumpedBoxes boxes = ReadDumpedBoxes(boxd->payload());
    if (!boxes.damage.empty()) Fail(where + ": BOXD is damaged: " + boxes.damage);
    result.boxes = std::move(boxes.boxes);
  }
  return result;
}

constexpr int32_t kSheetColumns = 16;
// With 16 columns and 8-pixel cells, a sheet is 2 + 16 * 8 = 130 pixels wide.
constexpr int32_t kSheetGap = 2;  // pixels between cells and around the sheet

// A resource of a directory: the room whose region holds it, and its block's offset in the data
// file.
struct Placed {
  int32_t room = 0;
  size_t offset = 0;
};

// The resources of the index's directory (DIRF, DIRM, ...) by number.
std::map<int32_t, Placed> DirectoryOffsets(Span index, std::string_view directory) {
  std::map<int32_t, size_t> region_of_room;
  // Inverts the region map; if a room appears at several offsets, the highest one wins because the
  // map is walked in ascending offset order.
  for (const auto& [offset, room] : RoomsByOffset(index)) region_of_room[room] = offset;
  common::ByteReader reader(Require(index, directory, "index").payload());
  const uint16_t count = reader.U16LE();
  const auto rooms = reader.Bytes(count);
  common::ByteReader offsets(reader.Bytes(size_t{count} * 4));
  // One failed() check covers both reads: the room bytes and the offset table must both fit after
  // the count.
  if (reader.failed()) Fail("index: the directory " + std::string(directory) + " is too short for its count");
  std::map<int32_t, Placed> placed;
  for (int32_t number = 0; number < count; ++number) {
    const int32_t offset = offsets.S32LE();
    const int32_t room = rooms[static_cast<size_t>(number)];
    const auto region = region_of_room.find(room);
    // Resources with a negative offset or whose room has no region are left out silently, so gaps
    // can appear in the numbering.
    if (offset < 0 || region == region_of_room.end()) continue;
    placed[number] = {room, region->second + static_cast<size_t>(offset)};
  }
  return placed;
}

// The whole block of the given ID at the offset of the data file.
Span BlockAt(Span data, size_t offset, std::string_view id, const std::string& where) {
  // The first test makes the subtraction in the second one safe.
  if (offset > data.size() || data.size() - offset < common::kBlockHeaderSize) Fail(where + " lies outside the data file");
  const uint32_t length = common::ReadBlockLength(data.data() + offset);
  // The block must carry the expected ID and fit entirely in the file; both failures are reported
  // with the same message.
  if (common::ReadBlockId(data.data() + offset) != common::MakeBlockId(id) || length < common::kBlockHeaderSize ||
      length > data.size() - offset) {
    Fail(where + ": no whole " + std::string(id) + " block at its offset");
  }
  return data.subspan(offset, length);
}

// 256 entries: 16 distinct colours for the low indexes, then index i maps to grey level i for i
// from 16 to 255.
std::vector<PaletteEntry> SheetPalette() {
  std::vector<PaletteEntry> palette = {{40, 40, 48},    {255, 255, 255}, {255, 140, 0},  {120, 200, 255},
                                       {255, 80, 80},   {80, 220, 80},   {240, 220, 60}, {200, 100, 255},
                                       {255, 160, 200}, {0, 160, 160},   {160, 120, 60}, {140, 140, 255},
                                       {200, 255, 140}, {255, 200, 120}, {100, 100, 100}, {180, 180, 180}};
  for (int32_t i = 16; i < 256; ++i) {
    const auto grey = static_cast<uint8_t>(i);
    palette.push_back({grey, grey, grey});
  }
  return palette;
}

// Two passes over the glyphs: the first measures the largest extents of every present glyph to
// size one common cell, the second draws each glyph into its cell.
CharsetSheet DrawSheet(int32_t number, const zorbo::CharsetView& charset) {
  const std::string where = "charset " + std::to_string(number);
  // A cell holds every glyph at its offsets from the pen: the reach left of the pen and right of
  // it, above the pen and below it (at least the line height).
  int32_t left_room = 0;
  int32_t reach = 1;
  int32_t above = 0;
  // Starting below at the line height keeps every cell at least one line tall, even when all
  // glyphs are shorter.
  int32_t below = zorbo::CharsetLineHeight(charset);
  CharsetSheet result;
  result.charset = number;
  result.bits = charset.bits;
  for (int32_t code = 0; code < charset.glyph_count; ++code) {
    const zorbo::GlyphLookup lookup = zorbo::FindGlyph(charset, static_cast<uint8_t>(code));
    if (lookup.status == zorbo::GlyphStatus::Damaged) Fail(where + ": glyph " + std::to_string(code) + " is damaged");
    if (lookup.status != zorbo::GlyphStatus::Present) continue;
    const zorbo::Glyph& glyph = lookup.glyph;
    ++result.glyphs;
    // For example, a glyph with x_offset -2 and width 6 raises left_room to 2 and reach to 4, so
    // with the gap each cell becomes 2 + 4 + 2 = 8 pixels wide.
    left_room = std::max(left_room, -glyph.x_offset);
    reach = std::max(reach, glyph.x_offset + glyph.width);
    above = std::max(above, -glyph.y_offset);
    below = std::max(below, glyph.y_offset + glyph.height);
  }
  const int32_t cell_w = left_room + reach + kSheetGap;
  const int32_t cell_h = above + below + kSheetGap;
  // Rows needed to fit glyph_count codes at 16 per row, rounded up and at least 1; e.g. 100 glyphs
  // need 7 rows.
  const int32_t rows = (std::max(charset.glyph_count, 1) + kSheetColumns - 1) / kSheetColumns;
  IndexedPicture& picture = result.sheet.picture;
  picture.width = kSheetGap + kSheetColumns * cell_w;
  picture.height = kSheetGap + rows * cell_h;
  if (picture.width > kLargestImageWidth || picture.height > kLargestImageHeight) Fail(where + ": its glyphs are too large for a sheet");
  picture.pixels.assign(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height), 0);
  // An identity colour map, so each glyph pixel's own value ends up as its index in the sheet and
  // therefore in SheetPalette.
  std::array<uint8_t, 256> identity{};
  for (size_t i = 0; i < identity.size(); ++i) identity[i] = static_cast<uint8_t>(i);
  // The canvas clip spans the whole sheet width; the cell sizes computed above keep each glyph
  // inside its own cell.
  const zorbo::GlyphCanvas canvas{picture.pixels, picture.width, 0, picture.width - 1, picture.height, {}};
  for (int32_t code = 0; code < charset.glyph_count; ++code) {
    const zorbo::GlyphLookup lookup = zorbo::FindGlyph(charset, static_cast<uint8_t>(code));
    if (lookup.status != zorbo::GlyphStatus::Present) continue;
    // Pen position in cell (code % 16, code / 16): the gap, the cell origin, then room for the
    // leftmost and highest glyph reach; each glyph is drawn at the pen plus its own offsets.
    const int32_t pen_x = kSheetGap + (code % kSheetColumns) * cell_w + left_room;
    const int32_t pen_y = kSheetGap + (code / kSheetColumns) * cell_h + above;
    zorbo::DrawGlyph(lookup.glyph, charset.bits, identity.data(), canvas, pen_x + lookup.glyph.x_offset,
                     pen_y + lookup.glyph.y_offset);
  }
  result.sheet.palette = SheetPalette();
  return result;
}

}  // namespace

// The index must begin with RNAM and the data file with LFLF once unkeyed; each charset in DIRF
// must sit at its offset as a whole CHAR block.
std::vector<CharsetSheet> ExtractCharsetSheets(Span index_file, Span data_file) {
  const std::vector<uint8_t> index = Plain(index_file, "RNAM");
  const std::vector<uint8_t> data = Plain(data_file, "LFLF");
  std::vector<CharsetSheet> sheets;
  for (const auto& [number, placed] : DirectoryOffsets(index, "DIRF")) {
    const std::string where = "charset " + std::to_string(number);
    const auto charset = zorbo::ParseCharset(BlockAt(data, placed.offset, "CHAR", where));
    if (!charset) Fail(where + ": its header is damaged");
    sheets.push_back(DrawSheet(number, *charset));
  }
  return sheets;
}

std::vector<RoomPictures> ExtractRoomPictures(Span index_file, Span data_file) {
  const std::vector<uint8_t> index = Plain(index_file, "RNAM");
  const std::vector<uint8_t> data = Plain(data_file, "LFLF");
  const std::map<size_t, int32_t> rooms = RoomsByOffset(index);
  std::vector<RoomPictures> result;
  for (const Block& region : Children(data, "data file")) {
    // DLFL offsets point at a region's payload, just past the LFLF header, so the header size is
    // added to the block's offset before looking the room up.
    const auto room = rooms.find(region.offset + common::kBlockHeaderSize);
    // Top-level blocks other than LFLF, and regions that DLFL does not list, are skipped.
    if (region.id != "LFLF" || room == rooms.end()) continue;
    const std::string where = "room " + std::to_string(room->second);
    const auto rmim = Find(region.payload(), "RMIM", where);
    const auto rmda = Find(region.payload(), "RMDA", where);
    // A region missing either RMIM or RMDA is left out without error; damage inside a room still
    // throws.
    if (rmim && rmda) result.push_back(DecodeRoom(room->second, *rmim, *rmda));
  }
  return result;
}

namespace {

constexpr int32_t kWizCompression = 1;
// RGBS must hold at least this many bytes: 256 colours of 3 bytes; extra bytes are ignored.
constexpr size_t kWizPaletteBytes = 256 * 3;

// The fallback palette when a resource's room has no room data: index i is grey level i.
std::vector<PaletteEntry> GreyRamp() {
  std::vector<PaletteEntry> palette;
  for (int32_t i = 0; i < 256; ++i) palette.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)});
  return palette;
}

// Palette 0 of the room whose region begins at the offset, or none when the region has no room
// data.
std::optional<std::vector<PaletteEntry>> RegionPalette(Span data, size_t region_offset, int32_t room) {
  const std::string where = "room " + std::to_string(room);
  // The region offset is a payload offset from DLFL, so stepping back one header lands on the LFLF
  // header that BlockAt then checks.
  const Span region = BlockAt(data, region_offset - common::kBlockHeaderSize, "LFLF", where);
  const auto rmda = Find(region.subspan(common::kBlockHeaderSize), "RMDA", where);
  if (!rmda) return std::nullopt;
  // The whole RMDA is validated here, so a damaged room header fails the image or costume that
  // borrows its palette.
  return ReadRoomData(*rmda, where).palette;
}

// Palette 0 of the room a resource lives in; a grey ramp when that room has no room data.
std::vector<PaletteEntry> PaletteOfRoom(Span index, Span data, int32_t room) {
  std::vector<PaletteEntry> palette = GreyRamp();
  // Every region listed for the room is checked; the last one in offset order that has room data
  // supplies the palette.
  for (const auto& [region_offset, region_room] : RoomsByOffset(index)) {
    if (region_room != room) continue;
    if (auto own = RegionPalette(data, region_offset, region_room)) palette = std::move(*own);
  }
  return palette;
}

// Decodes an AWIZ of compression type 1 row by row, tracking which pixels the rows actually draw,
// then picks an unused index for the skipped ones.
WizPicture DecodeWiz(int32_t number, Span awiz, const std::vector<PaletteEntry>& room_palette) {
  const std::string where = "image " + std::to_string(number);
  const Span payload = awiz.subspan(common::kBlockHeaderSize);
  common::ByteReader header(Require(payload, "WIZH", where).payload());
  const int32_t compression = header.S32LE();
  const int32_t width = header.S32LE();
  const int32_t height = header.S32LE();
  if (header.failed()) Fail(where + ": WIZH is too short");
  if (compression != kWizCompression) Fail(where + ": compression type " + std::to_string(compression) + " is not 1");
  if (width < 1 || width > kWizLargestSide || height < 1 || height > kWizLargestSide) {
    Fail(where + ": the size " + std::to_string(width) + " x " + std::to_string(height) + " is outside 1 to 4096");
  }
  const Span rows = Require(payload, "WIZD", where).payload();
  // Every row has at least its count: a short block is refused before a picture is made for it.
  if (rows.size() / 2 < static_cast<size_t>(height)) Fail(where + ": WIZD is too short for " + std::to_string(height) + " rows");
  const auto pixel_count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint8_t> pixels(pixel_count, 0);
  std::vector<uint8_t> drawn(pixel_count, 0);
  size_t at = 0;
  for (int32_t y = 0; y < height; ++y) {
    // Each call returns the row's codes and the position of the next row; rows are consumed back
    // to back from the start of WIZD.
    const auto row = zorbo::NextRunLengthRow(rows, at);
    if (!row) Fail(where + ": row " + std::to_string(y) + " runs past the data");
    const size_t line = static_cast<size_t>(y) * static_cast<size_t>(width);
    // The drawn array gets marked for every pixel the row codes cover, so the skipped pixels can
    // be found afterwards.
    zorbo::DrawRunLengthRow(row->codes, std::span<uint8_t>(pixels).subspan(line, static_cast<size_t>(width)), 0, nullptr,
                            drawn.data() + line);
    at = row->next;
  }
  std::array<bool, 256> used{};
  bool skipped = false;
  for (size_t i = 0; i < pixel_count; ++i) {
    // Only drawn pixels mark an index as used; skipped pixels still hold 0 at this point and do
    // not count.
    if (drawn[i] != 0) used[pixels[i]] = true;
    else skipped = true;
  }
  WizPicture result;
  result.image = number;
  // RMAP is only reported, not applied to the pixels.
  result.remap = Find(payload, "RMAP", where).has_value();
  IndexedImage& image = result.picture;
  if (const auto rgbs = Find(payload, "RGBS", where)) {
    if (rgbs->payload().size() < kWizPaletteBytes) Fail(where + ": RGBS is shorter than 256 colours");
    result.own_palette = true;
    for (size_t i = 0; i < 256; ++i) image.palette.push_back({rgbs->payload()[3 * i], rgbs->payload()[3 * i + 1], rgbs->payload()[3 * i + 2]});
  } else {
    image.palette = room_palette;
  }
  if (skipped) {
    // The lowest index no drawn pixel uses becomes transparent; e.g. drawn pixels using 0 to 4 and
    // 7 give index 5. When all 256 are used, skipped pixels stay 0 and no transparent index is
    // set.
    const auto free_index = std::find(used.begin(), used.end(), false);
    if (free_index != used.end()) {
      const auto transparent = static_cast<uint8_t>(free_index - used.begin());
      image.transparent = transparent;
      for (size_t i = 0; i < pixel_count; ++i) {
        if (drawn[i] == 0) pixels[i] = transparent;
      }
    }
  }
  image.picture = {width, height, std::move(pixels)};
  image.palette = PaletteFor(image.palette, image.picture);
  // Makes sure the palette also has an entry for the chosen transparent index.
  if (image.transparent && *image.transparent >= image.palette.size()) image.palette.resize(size_t{*image.transparent} + 1, {0, 0, 0});
  return result;
}

}  // namespace

std::vector<WizPicture> ExtractWizImages(Span index_file, Span data_file) {
  const std::vector<uint8_t> index = Plain(index_file, "RNAM");
  const std::vector<uint8_t> data = Plain(data_file, "LFLF");
  std::vector<WizPicture> images;
  for (const auto& [number, placed] : DirectoryOffsets(index, "DIRM")) {
    const std::string where = "image " + std::to_string(number);
    const Span awiz = BlockAt(data, placed.offset, "AWIZ", where);
    images.push_back(DecodeWiz(number, awiz, PaletteOfRoom(index, data, placed.room)));
  }
  return images;
}

namespace {

// Cels are drawn onto a canvas with the interpreter's row pitch, and their width is capped to it.
constexpr int32_t kScreenWidth = zorbo::kCanvasPitch;
constexpr int32_t kLargestCelHeight = 4096;  // taller cels are refused, like wiz images

// Draws the cel twice, over two different backgrounds: a pixel that comes out the same both times
// was drawn, one that keeps its background was left transparent.
IndexedImage DrawCel(const zorbo::CostumeBlocks& blocks, const zorbo::CostumeHeader& header, int32_t number,
                     const std::vector<PaletteEntry>& room_palette, const std::string& where) {
  const auto cel = zorbo::FindCel(blocks, number);
  // A cel the table gives no data for becomes a 1 x 1 picture whose only pixel, index 0, is marked
  // transparent.
  if (!cel) return IndexedImage{IndexedPicture{1, 1, {0}}, room_palette, uint8_t{0}};
  const int32_t width = std::min(cel->header.width, kScreenWidth);
  const int32_t height = cel->header.height;
  if (width < 1 || height < 1 || height > kLargestCelHeight) {
    Fail(where + ": cel " + std::to_string(number) + " is " + std::to_string(cel->header.width) + " x " +
         std::to_string(height) + " pixels");
  }
  zorbo::CelPalette palette;
  // Copies the costume's palette, capped at the decoder palette's capacity.
  palette.size = static_cast<int32_t>(std::min(blocks.palette.size(), palette.colours.size()));
  std::copy_n(blocks.palette.begin(), palette.size, palette.colours.begin());
  // Drawn at the origin, unmirrored and at full scale on both passes.
  const zorbo::CelPlacement at{0, 0, 0, 0, false, zorbo::kFullScale, zorbo::kFullScale};
  std::array<std::vector<uint8_t>, 2> drawings;
  for (size_t pass = 0; pass < drawings.size(); ++pass) {
    std::vector<uint8_t>& pixels = drawings[pass];
    // Pass 0 fills the canvas with index 0, pass 1 with index 1; a pixel the cel writes has the
    // same value in both, one it skips keeps the differing background.
    pixels.assign(static_cast<size_t>(kScreenWidth) * static_cast<size_t>(height), static_cast<uint8_t>(pass));
    zorbo::CelCanvas canvas;
    canvas.pixels = pixels;
    // Clipping to the capped width keeps wider cels from drawing past the columns that are kept.
    canvas.clip = {0, 0, width - 1, height - 1};
    zorbo::CelDrawResult result;
    // An unknown codec fails on the first pass, before any drawing.
    switch (header.codec) {
      case zorbo::kCodecColumnRunLength:
        result = zorbo::DrawColumnCel(canvas, cel->header.width, height, cel->data, at, palette);
        break;
      case zorbo::kCodecBitPacked:
        // The bit-packed decoder takes only the first palette entry, or 0 when the costume has no
        // palette.
        result = zorbo::DrawBitPackedCel(canvas, cel->header.width, height, cel->data, at,
                                         blocks.palette.empty() ? 0 : blocks.palette[0]);
        break;
      case zorbo::kCodecRowRunLength:
        result = zorbo::DrawRowRunLengthCel(canvas, cel->header.width, height, cel->data, at);
        break;
      default: Fail(where + ": codec " + std::to_string(header.codec) + " is not 1, 16 or 32");
    }
    if (result.damaged) Fail(where + ": the data of cel " + std::to_string(number) + " ends early");
  }
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  std::vector<bool> drawn(pixels.size());
  std::array<bool, 256> used{};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Reads from the screen-pitched drawing and writes into a tightly packed cel buffer of the
      // capped width.
      const size_t screen = static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x);
      const size_t at_cel = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
      pixels[at_cel] = drawings[0][screen];
      drawn[at_cel] = drawings[0][screen] == drawings[1][screen];
      if (drawn[at_cel]) used[pixels[at_cel]] = true;
    }
  }
  IndexedImage image;
  // The same rule as wiz images: the lowest index no drawn pixel uses becomes transparent; when
  // all 256 are used, skipped pixels keep their pass-0 value of 0.
  const auto free_index = std::find(used.begin(), used.end(), false);
  if (free_index != used.end()) {
    const auto transparent = static_cast<uint8_t>(free_index - used.begin());
    image.transparent = transparent;
    for (size_t i = 0; i < pixels.size(); ++i) {
      if (!drawn[i]) pixels[i] = transparent;
    }
  }
  image.picture = {width, height, std::move(pixels)};
  image.palette = PaletteFor(room_palette, image.picture);
  return image;
}

CostumeCels DecodeCostume(int32_t number, Span akos, const std::vector<PaletteEntry>& room_palette) {
  const std::string where = "costume " + std::to_string(number);
  const zorbo::CostumeBlocks blocks = zorbo::FindCostumeBlocks(akos);
  if (blocks.header.empty()) Fail(where + ": it has no header (AKHD)");
  CostumeCels result;
  result.costume = number;
  const zorbo::CostumeHeader header = zorbo::ReadCostumeHeader(blocks);
  result.codec = header.codec;
  // One cel per whole entry of the cel offset table; a trailing partial entry is ignored.
  const auto cel_count = static_cast<int32_t>(blocks.cel_offsets.size() / zorbo::kCelOffsetEntrySize);
  // Every cel is drawn even if the costume's animations never use it; a missing one becomes the 1
  // x 1 placeholder.
  for (int32_t cel = 0; cel < cel_count; ++cel) result.cels.push_back(DrawCel(blocks, header, cel, room_palette, where));
  return result;
}

}  // namespace

std::vector<CostumeCels> ExtractCostumeCels(Span index_file, Span data_file) {
  const std::vector<uint8_t> index = Plain(index_file, "RNAM");
  const std::vector<uint8_t> data = Plain(data_file, "LFLF");
  std::vector<CostumeCels> costumes;
  // Costumes come from the DIRC directory, each required as a whole AKOS block at its offset,
  // drawn in the palette of the room that holds it.
  for (const auto& [number, placed] : DirectoryOffsets(index, "DIRC")) {
    const std::string where = "costume " + std::to_string(number);
    const Span akos = BlockAt(data, placed.offset, "AKOS", where);
    costumes.push_back(DecodeCostume(number, akos, PaletteOfRoom(index, data, placed.room)));
  }
  return costumes;
}

// Index 0 and 1 match the values DecodePlane writes for clear and set plane bits.
std::vector<PaletteEntry> ZPlanePalette() { return {PaletteEntry{0, 0, 0}, PaletteEntry{255, 255, 255}}; }

}  // namespace rktool
