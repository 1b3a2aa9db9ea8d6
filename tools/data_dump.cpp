// The dump of `rktool dump`. The reader here is separate from the interpreter's on purpose, so
// that the two cannot share one misreading unnoticed.
#include "tools/data_dump.h"

#include <algorithm>
#include <cctype>
#include <iomanip>
#include <optional>
#include <string>
#include <vector>

#include "common/byte_reader.h"
#include "common/data_format.h"
#include "tools/index_writer.h"
#include "tools/walk_box_dump.h"

namespace rktool {
namespace {

// Bounds PrintTree's recursion, so payloads that happen to parse as blocks inside blocks cannot
// nest it deeper than 32 levels.
constexpr int kDeepestNesting = 32;

// An ID is plausible when its first four bytes are letters or digits; fewer than four bytes never
// pass.
bool PlausibleId(std::span<const uint8_t> bytes) {
  return bytes.size() >= 4 && std::all_of(bytes.begin(), bytes.begin() + 4, [](uint8_t c) { return std::isalnum(c) != 0; });
}

std::string IdText(std::span<const uint8_t> bytes) { return std::string(reinterpret_cast<const char*>(bytes.data()), 4); }

// True when the bytes are exactly a sequence of blocks with plausible IDs.
bool HoldsBlocks(std::span<const uint8_t> bytes) {
  // An empty payload counts as data, not as an empty list of blocks, so it is never descended
  // into.
  if (bytes.empty()) return false;
  size_t at = 0;
  while (at < bytes.size()) {
    // Any short tail, implausible ID, or length below a header or past the end makes the payload
    // raw data.
    if (bytes.size() - at < common::kBlockHeaderSize || !PlausibleId(bytes.subspan(at))) return false;
    const uint32_t length = common::ReadBlockLength(bytes.data() + at);
    if (length < common::kBlockHeaderSize || length > bytes.size() - at) return false;
    at += length;
  }
  return true;
}

// Prints the blocks of bytes (at file offset base); false at damage.
bool PrintTree(std::span<const uint8_t> bytes, size_t base, int depth, std::ostream& out) {
  // Each line is indented two spaces per depth, and offsets count from the file's start, base
  // being where bytes begins in it.
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < common::kBlockHeaderSize) {
      out << std::string(2 * depth, ' ') << "damaged: " << bytes.size() - at << " stray bytes at offset " << base + at << "\n";
      return false;
    }
    const uint32_t length = common::ReadBlockLength(bytes.data() + at);
    const std::string id = PlausibleId(bytes.subspan(at)) ? IdText(bytes.subspan(at)) : "????";
    if (length < common::kBlockHeaderSize || length > bytes.size() - at) {
      out << std::string(2 * depth, ' ') << "damaged: " << id << " at offset " << base + at << " claims length " << length
          << "\n";
      return false;
    }
    out << std::string(2 * depth, ' ') << id << "  offset " << base + at << "  length " << length << "\n";
    const auto payload = bytes.subspan(at + common::kBlockHeaderSize, length - common::kBlockHeaderSize);
    // A payload is descended into only after HoldsBlocks has checked every header at that level
    // with the same tests as above, so the nested call cannot find damage and its result is not
    // needed.
    if (depth < kDeepestNesting && HoldsBlocks(payload)) PrintTree(payload, base + at + common::kBlockHeaderSize, depth + 1, out);
    at += length;
  }
  return true;
}

// The payload is a view into the parsed buffer, which must outlive the Block; DumpDataFile's
// buffer lives through every print.
struct Block {
  std::string id;
  std::span<const uint8_t> payload;
};

// Reads consecutive blocks, each a 4-byte ID and a big-endian 32-bit length that counts the
// header; at the first header that is short or claims more than remains it stops quietly, keeping
// the blocks before it.
std::vector<Block> TopBlocks(std::span<const uint8_t> bytes) {
  std::vector<Block> blocks;
  common::ByteReader reader(bytes);
  while (reader.remaining() >= common::kBlockHeaderSize) {
    const auto header = reader.Bytes(4);
    const uint32_t length = reader.U32BE();
    if (length < common::kBlockHeaderSize || length - common::kBlockHeaderSize > reader.remaining()) break;
    blocks.push_back({IdText(header), reader.Bytes(length - common::kBlockHeaderSize)});
  }
  return blocks;
}

// One little-endian 16-bit value per name, in kMaximaNames order; a shorter payload ends the
// output at the first value it lacks.
void PrintMaxima(std::span<const uint8_t> payload, std::ostream& out) {
  out << "\nmaxima:\n";
  common::ByteReader reader(payload);
  for (const char* name : kMaximaNames) {
    const uint16_t value = reader.U16LE();
    if (reader.failed()) break;
    out << "  " << std::left << std::setw(14) << name << std::right << value << "\n";
  }
}

void PrintRoomNames(std::span<const uint8_t> payload, std::ostream& out) {
  // Every name must decode with one XOR mask; without one, the table is reported as damaged and
  // not printed.
  const std::optional<uint8_t> mask = common::NameMaskOfRoomNames(payload);
  if (!mask) {
    out << "\nroom names: damaged: the names do not decode with one name mask\n";
    return;
  }
  // The stream goes back to decimal and space fill, so later numbers print as before.
  out << "\nroom names (name mask 0x" << std::hex << std::setw(2) << std::setfill('0') << int{*mask} << std::dec
      << std::setfill(' ') << "):\n";
  common::ByteReader reader(payload);
  // Entries run until the payload ends or a room number of 0; a name ends at its first byte that
  // decodes to 0.
  while (reader.remaining() >= common::kRoomNameEntrySize) {
    const uint8_t room = reader.U8();
    if (room == 0) break;
    std::string name;
    for (const uint8_t c : reader.Bytes(common::kRoomNameFieldSize)) {
      const auto decoded = static_cast<char>(c ^ *mask);
      if (decoded == 0) break;
      name.push_back(decoded);
    }
    out << "  " << std::setw(5) << int{room} << "  " << name << "\n";
  }
}

void PrintDirectory(const Block& block, std::ostream& out) {
  common::ByteReader reader(block.payload);
  // The payload holds a 16-bit count, then count room bytes, count 32-bit offsets and count 32-bit
  // sizes as parallel arrays; all are read before the single failure check.
  const uint16_t count = reader.U16LE();
  const auto rooms = reader.Bytes(count);
  const auto offsets = reader.Bytes(size_t{count} * 4);
  const auto sizes = reader.Bytes(size_t{count} * 4);
  out << "\ndirectory " << block.id << " (" << count << " entries):\n";
  if (reader.failed()) {
    out << "  damaged: the block is too short for its count\n";
    return;
  }
  out << "  number   room     offset       size\n";
  common::ByteReader offset_reader(offsets);
  common::ByteReader size_reader(sizes);
  // The entry's number is its index i; entries whose offset is -1 are left out.
  for (size_t i = 0; i < count; ++i) {
    const int32_t offset = offset_reader.S32LE();
    const int32_t size = size_reader.S32LE();
    if (offset == -1) continue;
    out << "  " << std::setw(6) << i << std::setw(7) << int{rooms[i]} << std::setw(11) << offset << std::setw(11) << size << "\n";
  }
}

void PrintRoomOffsets(std::span<const uint8_t> payload, std::ostream& out) {
  out << "\nroom offsets (DLFL):\n";
  common::ByteReader reader(payload);
  // The leading 16-bit value is skipped; each following 32-bit offset belongs to the room of its
  // position, and zero offsets are left out.
  reader.U16LE();
  for (size_t room = 0; reader.remaining() >= 4; ++room) {
    const uint32_t offset = reader.U32LE();
    if (offset != 0) out << "  room " << std::setw(3) << room << "  " << offset << "\n";
  }
}

void PrintArrays(std::span<const uint8_t> payload, std::ostream& out) {
  out << "\nglobal arrays (AARY):\n";
  common::ByteReader reader(payload);
  // Records of four 16-bit values run until a variable number of 0 or fewer than 8 bytes; kind 1
  // prints as bytes and any other kind as 32-bit.
  while (reader.remaining() >= 8) {
    const uint16_t variable = reader.U16LE();
    if (variable == 0) break;
    const uint16_t a = reader.U16LE();
    const uint16_t b = reader.U16LE();
    const uint16_t kind = reader.U16LE();
    out << "  variable " << variable << "  0.." << a << " x 0.." << b << "  " << (kind == 1 ? "bytes" : "32-bit") << "\n";
  }
}

void PrintIndexTables(std::span<const uint8_t> bytes, std::ostream& out) {
  // Tables print in the order their blocks appear, and every block whose ID starts with DIR is
  // read as a directory.
  for (const Block& block : TopBlocks(bytes)) {
    if (block.id == "MAXS") PrintMaxima(block.payload, out);
    if (block.id == "RNAM") PrintRoomNames(block.payload, out);
    if (block.id.starts_with("DIR")) PrintDirectory(block, out);
    if (block.id == "DLFL") PrintRoomOffsets(block.payload, out);
    if (block.id == "AARY") PrintArrays(block.payload, out);
  }
}

std::vector<Block> ChildBlocks(std::span<const uint8_t> payload) { return TopBlocks(payload); }

std::string VerbList(std::span<const uint8_t> verb_payload) {
  std::string verbs;
  // Entries are 3 bytes with the verb first; the list ends at a zero verb or when under 3 bytes
  // remain. Verb 255 prints as any, and no entries give none.
  for (size_t at = 0; at + 3 <= verb_payload.size() && verb_payload[at] != 0; at += 3) {
    verbs += (verbs.empty() ? "" : " ") + (verb_payload[at] == 255 ? std::string("any") : std::to_string(verb_payload[at]));
  }
  return verbs.empty() ? "none" : verbs;
}

void PrintObject(const Block& code, const std::vector<Block>& images, std::ostream& out) {
  // Stays empty when the object has no CDHD, so the reads below fail and the object is reported as
  // damaged; with several CDHD blocks the last one counts.
  common::ByteReader header;
  std::string name;
  std::string verbs = "none";
  for (const Block& child : ChildBlocks(code.payload)) {
    if (child.id == "CDHD") header = common::ByteReader(child.payload);
    if (child.id == "OBNA") name = common::ByteReader(child.payload).CString();
    if (child.id == "VERB") verbs = VerbList(child.payload);
  }
  const uint16_t number = header.U16LE();
  const uint16_t x = header.U16LE();
  const uint16_t y = header.U16LE();
  const uint16_t width = header.U16LE();
  const uint16_t height = header.U16LE();
  if (header.failed()) {
    out << "    object with a damaged header\n";
    return;
  }
  std::string states;
  for (const Block& image : images) {
    bool this_object = false;
    // An OBIM's states count only after an IMHD whose first 16-bit value is this object's number;
    // each prints as the fourth character of its IM0 ID, so IM03 gives 3.
    for (const Block& child : ChildBlocks(image.payload)) {
      if (child.id == "IMHD") this_object = common::ByteReader(child.payload).U16LE() == number;
      if (this_object && child.id.starts_with("IM0")) states += (states.empty() ? "" : " ") + child.id.substr(3);
    }
  }
  out << "    object " << number << " \"" << name << "\"  at " << x << "," << y << "  size " << width << " x " << height
      << "  verbs " << verbs << "  states " << (states.empty() ? "none" : states) << "\n";
}

// Prints the room's objects, under a heading the first time a room has any.
void PrintRoomObjects(const Block& room, size_t ordinal, bool& heading, std::ostream& out) {
  std::vector<Block> codes;
  std::vector<Block> images;
  for (const Block& child : ChildBlocks(room.payload)) {
    if (child.id == "OBCD") codes.push_back(child);
    if (child.id == "OBIM") images.push_back(child);
  }
  // Rooms without OBCD print nothing, not even their own line; the shared heading flag keeps the
  // objects heading to one.
  if (codes.empty()) return;
  if (!heading) out << "\nobjects:\n";
  heading = true;
  out << "  room " << ordinal << " of the file:\n";
  for (const Block& code : codes) PrintObject(code, images, out);
}

// Prints each box set of the room (its boxes and matrix), under a heading the first time.
void PrintRoomBoxes(const Block& room, size_t ordinal, bool& heading, std::ostream& out) {
  std::vector<Block> data;
  std::vector<Block> matrices;
  for (const Block& child : ChildBlocks(room.payload)) {
    if (child.id == "BOXD") data.push_back(child);
    if (child.id == "BOXM") matrices.push_back(child);
  }
  // The n-th BOXD pairs with the n-th BOXM; a BOXD without a partner prints no matrix, and extra
  // BOXM blocks are ignored.
  for (size_t set = 0; set < data.size(); ++set) {
    if (!heading) out << "\nwalk boxes:\n";
    heading = true;
    const DumpedBoxes boxes = ReadDumpedBoxes(data[set].payload);
    out << "  room " << ordinal << " of the file, box set " << set + 1 << ": " << boxes.boxes.size() << " boxes\n";
    for (const DumpedBox& box : boxes.boxes) out << "    " << DescribeBox(box) << "\n";
    if (!boxes.damage.empty()) out << "    damaged: " << boxes.damage << "\n";
    if (set < matrices.size()) {
      out << "    matrix (from: to via next):\n";
      PrintMatrix(ReadDumpedMatrix(matrices[set].payload), "      ", out);
    } else {
      out << "    no matrix\n";
    }
  }
}

// Rooms are RMDA blocks at the top level or directly inside an LFLF; the printed ordinal is the
// position in this list, from 1.
std::vector<Block> RoomsOf(std::span<const uint8_t> bytes) {
  std::vector<Block> rooms;
  for (const Block& block : TopBlocks(bytes)) {
    if (block.id == "RMDA") rooms.push_back(block);
    if (block.id != "LFLF") continue;
    for (const Block& child : ChildBlocks(block.payload)) {
      if (child.id == "RMDA") rooms.push_back(child);
    }
  }
  return rooms;
}

void PrintObjects(std::span<const uint8_t> bytes, std::ostream& out) {
  const std::vector<Block> rooms = RoomsOf(bytes);
  bool heading = false;
  for (size_t i = 0; i < rooms.size(); ++i) PrintRoomObjects(rooms[i], i + 1, heading, out);
}

void PrintWalkBoxes(std::span<const uint8_t> bytes, std::ostream& out) {
  const std::vector<Block> rooms = RoomsOf(bytes);
  bool heading = false;
  for (size_t i = 0; i < rooms.size(); ++i) PrintRoomBoxes(rooms[i], i + 1, heading, out);
}

// The data key of a file: the key under which it begins with the first block of an index or a
// data file, else none (0) when it begins with a plain block ID. The first blocks are tried first
// because some keys turn an ID into other letters ("RNAM" with 0x20 reads "rnam").
std::optional<uint8_t> KeyOf(std::span<const uint8_t> file) {
  // An index's key is tried first, then the key that makes the first four bytes read LFLF, and
  // only then a plain ID with key 0.
  if (auto key = common::DataKeyOfIndex(file)) return key;
  if (auto key = common::KeyThatReads(file, "LFLF")) return key;
  if (PlausibleId(file)) return uint8_t{0};
  return std::nullopt;
}

}  // namespace

bool DumpDataFile(std::span<const uint8_t> file, std::ostream& out) {
  const std::optional<uint8_t> key = KeyOf(file);
  if (!key) {
    out << "not a block file: the first four bytes are no block ID, plain or scrambled\n";
    return false;
  }
  // The whole file is copied and XORed with the key, key 0 leaving it unchanged, and every section
  // below reads that copy.
  std::vector<uint8_t> bytes(file.begin(), file.end());
  for (uint8_t& byte : bytes) byte ^= *key;
  if (*key == 0) {
    out << "plain, " << bytes.size() << " bytes\n";
  } else {
    out << "scrambled with the data key 0x" << std::hex << std::setw(2) << std::setfill('0') << int{*key} << std::dec
        << std::setfill(' ') << ", " << bytes.size() << " bytes\n";
  }
  const bool whole = PrintTree(bytes, 0, 0, out);
  // Index tables are printed only when the descrambled file begins with RNAM.
  if (IdText(bytes) == "RNAM") PrintIndexTables(bytes, out);
  PrintObjects(bytes, out);
  PrintWalkBoxes(bytes, out);
  // The result reports only whether the block tree parsed whole; the object and walk-box sections
  // print either way.
  return whole;
}

}  // namespace rktool
