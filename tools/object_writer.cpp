// Building object code and image blocks.
#include "tools/object_writer.h"

#include <stdexcept>

#include "common/byte_writer.h"

namespace rktool {
namespace {

// Only 0 to 65535 fits; a negative value is rejected as well. The message names the field, for
// example "x 70000 does not fit 16 bits".
uint16_t Field16(int32_t value, const char* what) {
  if (value < 0 || value > 0xFFFF) throw std::invalid_argument(std::string(what) + " " + std::to_string(value) + " does not fit 16 bits");
  return static_cast<uint16_t>(value);
}

}  // namespace

Bytes BuildObjectCode(const ObjectCodeSpec& spec) {
  common::ByteWriter header;
  // CDHD is 15 bytes: five 16-bit little-endian fields, then parent_state and parent, four zero
  // bytes, and the direction.
  header.U16LE(Field16(spec.number, "object number"));
  header.U16LE(Field16(spec.x, "x"));
  header.U16LE(Field16(spec.y, "y"));
  header.U16LE(Field16(spec.width, "width"));
  header.U16LE(Field16(spec.height, "height"));
  header.U8(spec.parent_state);
  header.U8(spec.parent);
  for (int i = 0; i < 4; ++i) header.U8(0);
  header.U8(spec.direction);
  std::vector<Bytes> children = {MakeBlock("CDHD", header.bytes())};
  // Every object gets a VERB block; an empty spec gives one that holds a single zero byte.
  children.push_back(spec.verbs.empty() ? MakeBlock("VERB", Bytes{0}) : spec.verbs);
  if (!spec.name.empty()) {
    // The name is stored with a terminating zero byte.
    Bytes name(spec.name.begin(), spec.name.end());
    name.push_back(0);
    children.push_back(MakeBlock("OBNA", name));
  }
  return MakeContainer("OBCD", children);
}

Bytes BuildObjectImage(const ObjectImageSpec& spec) {
  common::ByteWriter header;
  // IMHD holds the number, four zero bytes, the z-plane flag, five zero bytes, width, height and a
  // zero 16-bit word. Then come four bytes per hotspot, which are cast without a range check.
  header.U16LE(Field16(spec.number, "object number"));
  for (int i = 0; i < 4; ++i) header.U8(0);
  header.U8(spec.or_zplanes ? 1 : 0);
  for (int i = 0; i < 5; ++i) header.U8(0);
  header.U16LE(Field16(spec.width, "width"));
  header.U16LE(Field16(spec.height, "height"));
  header.U16LE(0);
  for (const auto& [x, y] : spec.hotspots) {
    header.U16LE(static_cast<uint16_t>(x));
    header.U16LE(static_cast<uint16_t>(y));
  }
  std::vector<Bytes> children = {MakeBlock("IMHD", header.bytes())};
  for (const auto& [state, picture] : spec.states) {
    // The check keeps the index into the sixteen hex digits in range. The map yields states in
    // ascending order, and state 10 becomes "IM0A".
    if (state < 0 || state > 15) throw std::invalid_argument("state " + std::to_string(state) + " is outside 0 to 15");
    const Bytes strips[] = {BuildStripMap(picture, spec.transparent)};
    children.push_back(MakeContainer(std::string("IM0") + "0123456789ABCDEF"[state], strips));
  }
  return MakeContainer("OBIM", children);
}

}  // namespace rktool
