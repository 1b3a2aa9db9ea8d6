// Rooms for tests, built from a short description.
#include "tests/zorbo/display/room_blocks.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "common/byte_writer.h"
#include "tools/block_writer.h"
#include "tools/script_asm.h"
#include "zorbo/store/store_state.h"

namespace room_test {
namespace {

using rktool::Bytes;

Bytes Code(const std::string& directive, const std::string& text) {
  // The directive goes on its own first line, and "room test" is the source name passed to the
  // assembler.
  return rktool::AssembleScript(directive + "\n" + text, "room test");
}

// One PALT of 256 colours from PaletteComponent, wrapped as the loader expects: a wrap group
// inside PALS.
Bytes Palettes() {
  Bytes colours;
  for (int32_t i = 0; i < 256; ++i) {
    for (int32_t c = 0; c < 3; ++c) colours.push_back(PaletteComponent(i, c));
  }
  const Bytes palettes[] = {rktool::MakeBlock("PALT", colours)};
  const Bytes wrap[] = {rktool::MakeWrapGroup(palettes)};
  return rktool::MakeContainer("PALS", wrap);
}

// The children of a container block, each header included.
std::vector<Bytes> Children(const Bytes& container) {
  std::vector<Bytes> children;
  // Skips the container's 8-byte header, reads each child's big-endian length from bytes 4 to 7,
  // which counts the child's own header, and stops once fewer than 8 bytes remain.
  for (size_t at = 8; at + 8 <= container.size();) {
    const size_t length = (size_t{container[at + 4]} << 24) | (size_t{container[at + 5]} << 16) |
                          (size_t{container[at + 6]} << 8) | container[at + 7];
    children.emplace_back(container.begin() + static_cast<std::ptrdiff_t>(at),
                          container.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  }
  return children;
}

// Compares the first four bytes of the block with id.
bool HasId(const Bytes& block, std::string_view id) { return std::string_view(reinterpret_cast<const char*>(block.data()), 4) == id; }

}  // namespace

rktool::IndexedPicture RoomPicture(int32_t width, int32_t height) {
  rktool::IndexedPicture picture{width, height, {}};
  for (int32_t y = 0; y < height; ++y) {
    // Strips are 8 pixels wide: (0, 0) is 0, (7, 0) is 7 and (8, 0) is 3, so the same place in the
    // next strip differs by 3 and the next row by 1; values wrap at 256.
    for (int32_t x = 0; x < width; ++x) picture.pixels.push_back(static_cast<uint8_t>((x / 8) * 3 + y + (x % 8)));
  }
  return picture;
}

uint8_t PaletteComponent(int32_t index, int32_t component) {
  const int32_t values[] = {index, 255 - index, index / 2};
  return static_cast<uint8_t>(values[component]);
}

Bytes RoomData(const RoomSpec& spec) {
  common::ByteWriter header;
  // A negative header_width means RMHD gives the picture's width.
  header.U16LE(static_cast<uint16_t>(spec.header_width >= 0 ? spec.header_width : spec.width));
  header.U16LE(static_cast<uint16_t>(spec.height));
  // The default object count is the number of OBCD blocks; OBIM blocks are not counted.
  const auto code_blocks = std::count_if(spec.objects.begin(), spec.objects.end(),
                                         [](const Bytes& block) { return HasId(block, "OBCD"); });
  header.U16LE(static_cast<uint16_t>(spec.object_count >= 0 ? spec.object_count : code_blocks));
  std::vector<Bytes> children = {rktool::MakeBlock("RMHD", header.bytes())};
  // Optional blocks are added only when their text or payload is not empty, in a fixed order:
  // exit, entry, BOXD, BOXM, SCAL, local scripts, PALS, TRNS, further box sets, objects.
  if (!spec.exit_code.empty()) children.push_back(Code(".exit", spec.exit_code));
  if (!spec.entry_code.empty()) children.push_back(Code(".entry", spec.entry_code));
  if (!spec.boxes.empty()) children.push_back(rktool::MakeBlock("BOXD", spec.boxes));
  if (!spec.box_matrix.empty()) children.push_back(rktool::MakeBlock("BOXM", spec.box_matrix));
  if (!spec.scales.empty()) children.push_back(rktool::MakeBlock("SCAL", spec.scales));
  for (const auto& [number, text] : spec.local_scripts) {
    // The assembler refuses numbers outside 200..255; such a block only needs its number byte.
    const bool valid = number >= 200 && number <= 255;
    children.push_back(valid ? Code(".local " + std::to_string(number), text)
                             : rktool::MakeBlock("LSCR", Bytes{static_cast<uint8_t>(number)}));
  }
  if (spec.palettes) children.push_back(Palettes());
  if (spec.transparent) children.push_back(rktool::MakeBlock("TRNS", Bytes{*spec.transparent}));
  for (const auto& [boxes, matrix] : spec.more_box_sets) {
    children.push_back(rktool::MakeBlock("BOXD", boxes));
    children.push_back(rktool::MakeBlock("BOXM", matrix));
  }
  children.insert(children.end(), spec.objects.begin(), spec.objects.end());
  return rktool::MakeContainer("RMDA", children);
}

Bytes RoomImage(const RoomSpec& spec) {
  const rktool::IndexedPicture picture = RoomPicture(spec.width, spec.height);
  std::vector<rktool::PlaneMask> masks = spec.zplane_masks;
  // Masks are made only when none are given: with zplanes 2, mask 0 has pixel 0 set and mask 1 has
  // pixel 1 set.
  for (int32_t p = 0; spec.zplane_masks.empty() && p < spec.zplanes; ++p) {
    masks.emplace_back(picture.pixels.size(), uint8_t{0});
    masks.back()[static_cast<size_t>(p)] = 1;
  }
  const Bytes image = rktool::BuildRoomImage(picture, masks);
  std::vector<Bytes> kept;
  for (Bytes& child : Children(image)) {
    // Drops IM00 or RMIH when the spec turns them off and keeps every other child of the built
    // image as it is.
    if ((HasId(child, "IM00") && !spec.image) || (HasId(child, "RMIH") && !spec.image_header)) continue;
    kept.push_back(std::move(child));
  }
  return rktool::MakeContainer("RMIM", kept);
}

rktool::GameSource RoomGame(const std::vector<RoomSpec>& rooms, const std::map<int32_t, std::string>& scripts) {
  rktool::GameSource source;
  for (const RoomSpec& spec : rooms) {
    rktool::RoomSource room{spec.number, "room" + std::to_string(spec.number), {}};
    room.resources.push_back({rktool::Directory::Rooms, spec.number, RoomData(spec)});
    room.resources.push_back({rktool::Directory::RoomImages, spec.number, RoomImage(spec)});
    source.rooms.push_back(std::move(room));
  }
  // Checked before the scripts are placed in front(), which needs a room.
  if (source.rooms.empty()) throw std::invalid_argument("a room game needs a room");
  for (const auto& [number, text] : scripts) {
    // All global scripts go into the first room's resources.
    source.rooms.front().resources.push_back({rktool::Directory::Scripts, number, rktool::AssembleScript(text, "test")});
  }
  source.maxima[zorbo::kMaxVariables] = 200;
  source.maxima[zorbo::kMaxScripts] = 64;
  source.maxima[zorbo::kMaxRooms] = 10;
  return source;
}

}  // namespace room_test
