// The room compiler: reads a room description, its PNGs and scripts, and builds RMDA and RMIM.
#include "tools/description_text.h"
#include "tools/room_compiler.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "common/atomic_file.h"
#include "common/byte_writer.h"
#include "common/data_format.h"
#include "tools/indexed_png.h"
#include "tools/object_writer.h"
#include "tools/room_image_writer.h"
#include "tools/script_asm.h"
#include "tools/walk_box_source.h"

namespace rktool {
namespace {

// Sixteen MiB (16 << 20 = 16,777,216 bytes), the most read from any description or script file;
// CompileRoomFile and Assemble both pass it as their cap.
constexpr uint64_t kLargestSource = 16u << 20;
// Only the bitmap storage check uses this width; a stripped picture may be wider or narrower.
constexpr int32_t kScreenWidth = 640;
// Serves as both the default view height and its upper bound, so view-height accepts 1 to 480.
constexpr int32_t kScreenHeight = 480;
// ZPlane refuses a fourth z-plane, which keeps BuildRoomImage's own limit of three from ever being
// reached.
constexpr size_t kMostZPlanes = 3;
constexpr uint8_t kDefaultTransparent = 255;  // the interpreter's, for a room without TRNS
// Every master list entry that MasterEntries builds gets this owner.
constexpr uint8_t kOwnerInRoom = 15;

// One object of the room as its statements describe it.
struct ObjectParts {
  // The line of the 'object' statement, which errors use when no more precise line exists.
  int line = 0;
  int32_t number = 0;
  std::string name;
  std::optional<std::pair<int32_t, int32_t>> at;
  std::optional<std::pair<int32_t, int32_t>> size;
  // Stays 0 without a 'size' statement; ObjectSize then blames the object's own line.
  int size_line = 0;
  // Being a std::map, the states stay in ascending order, so rbegin() in ObjectImage gives the
  // highest state number.
  std::map<int32_t, std::pair<int, IndexedPicture>> states;  // state -> line, picture
  // When empty, MasterEntries chooses 1 if a state 1 picture exists and 0 otherwise.
  std::optional<int32_t> initial_state;
  std::pair<int32_t, int32_t> hotspot{0, 0};
  uint8_t direction = 0;
  // Class C sets bit C - 1; for example, 'class 1 3' gives 0b101 = 5, and class 32 sets bit 31.
  uint32_t classes = 0;
  uint8_t parent = 0;
  uint8_t parent_state = 0;
  Bytes verbs;
  // Four corners as X1 Y1 ... X4 Y4, in the order EntryCode pushes them.
  std::vector<std::array<int32_t, 8>> polygons;
};

// Everything a description names, read and checked statement by statement.
struct RoomParts {
  // Build fails if this is still empty after the last line.
  std::optional<IndexedImage> picture;
  int picture_line = 0;
  // These become palettes 1, 2, ... after the picture's own palette, in statement order.
  std::vector<std::vector<PaletteEntry>> extra_palettes;
  // The line is kept so that size and encoding errors can point at the z-plane's own statement.
  std::vector<std::pair<int, IndexedPicture>> zplanes;  // line, mask
  // When empty, no TRNS block is written, and object images fall back to kDefaultTransparent.
  std::optional<uint8_t> transparent;
  // Whole assembled blocks with their headers; EntryCode later strips the ENCD header when it
  // prepends polygons.
  std::optional<Bytes> entry;
  std::optional<Bytes> exit;
  std::vector<Bytes> locals;
  int32_t view_height = kScreenHeight;
  bool bitmap = false;
  std::vector<ObjectParts> objects;
};

// These keywords go to the most recent object; 'polygon' has no branch of its own in
// ObjectStatement and falls through to the last branch.
constexpr std::string_view kObjectStatements[] = {"name", "at", "size", "state", "initial-state", "hotspot",
                                                  "direction", "class", "parent", "verbs", "polygon"};

// Precondition: the block holds at least 4 bytes; its id is those first four bytes read as
// characters.
std::string BlockIdOf(const Bytes& block) { return std::string(block.begin(), block.begin() + 4); }

class Compiler {
 public:
  // name_ only views the caller's string, so that string must outlive the Compiler.
  Compiler(const std::filesystem::path& base_dir, std::string_view name) : base_dir_(base_dir), name_(name) {}

  // Every statement is taken before Build, so the checks that involve several statements (sizes,
  // objects against the room, z-planes) happen only after the last line; line_ is handed to the
  // line reader, and Fail reads it as the current line.
  CompiledRoom Run(std::string_view text) {
    ForEachDescriptionLine(text, line_, [this](const std::vector<std::string>& words) { Statement(words); });
    return Build();
  }

 private:
  // Messages take the form "NAME:LINE: message", for example "hall.room:12: a second 'picture'".
  [[noreturn]] void Fail(int line, const std::string& message) const {
    throw RoomSourceError(std::string(name_) + ":" + std::to_string(line) + ": " + message);
  }
  [[noreturn]] void Fail(const std::string& message) const { Fail(line_, message); }

  // The whole text must parse: with std::from_chars, "12x", "+5", " 7" and out-of-range values all
  // fail as "not a number". Both bounds are inclusive.
  int32_t Number(const std::string& text, int32_t low, int32_t high) const {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) Fail("'" + text + "' is not a number");
    if (value < low || value > high) Fail(std::to_string(value) + " is outside " + std::to_string(low) + " to " + std::to_string(high));
    return value;
  }

  // Dispatch order matters: 'object', then anything the walk-box reader accepts, then object
  // statements, and only after those the single-value room statements.
  void Statement(const std::vector<std::string>& words) {
    const std::string& keyword = words[0];
    if (keyword == "object") return NewObject(words);
    if (TakeWalkBoxStatement(words)) return;
    if (std::find(std::begin(kObjectStatements), std::end(kObjectStatements), keyword) != std::end(kObjectStatements)) {
      if (parts_.objects.empty()) Fail("'" + keyword + "' before the first 'object'");
      return ObjectStatement(parts_.objects.back(), words);
    }
    // Every room statement left takes exactly one value.
    if (words.size() != 2) Fail("usage: " + keyword + " VALUE");
    const std::string& value = words[1];
    if (keyword == "picture") return Picture(value);
    // Only the PNG's palette is kept; its pixels are dropped.
    if (keyword == "palette") return parts_.extra_palettes.push_back(ReadPng(value).palette);
    if (keyword == "zplane") return ZPlane(value);
    if (keyword == "transparent") {
      if (parts_.transparent) Fail("a second 'transparent'");
      parts_.transparent = static_cast<uint8_t>(Number(value, 0, 255));
      return;
    }
    if (keyword == "entry") return Code(parts_.entry, value, "ENCD", ".entry");
    if (keyword == "exit") return Code(parts_.exit, value, "EXCD", ".exit");
    if (keyword == "local") return Local(value);
    if (keyword == "storage") {
      if (value != "strips" && value != "bitmap") Fail("storage is 'strips' or 'bitmap', not '" + value + "'");
      // A later 'storage' line replaces an earlier one.
      parts_.bitmap = value == "bitmap";
      return;
    }
    if (keyword == "view-height") {
      parts_.view_height = Number(value, 1, kScreenHeight);
      return;
    }
    Fail("unknown statement '" + keyword + "'");
  }

  // A walk-box error becomes a RoomSourceError at the line the walk-box reader reports. Fail never
  // returns, so no value is needed after the catch.
  bool TakeWalkBoxStatement(const std::vector<std::string>& words) {
    try {
      return boxes_.Take(words, line_);
    } catch (const WalkBoxSourceError& error) {
      Fail(error.line, error.what());
    }
  }

  // Same conversion as above, for errors that are found only when the boxes are turned into
  // blocks.
  std::vector<Bytes> WalkBoxBlocks() const {
    try {
      return boxes_.Blocks();
    } catch (const WalkBoxSourceError& error) {
      Fail(error.line, error.what());
    }
  }

  // ---- Objects ----
  void Arity(const std::vector<std::string>& words, size_t operands, const std::string& usage) const {
    // The count must match exactly: words[0] is the keyword, and the operands follow it.
    if (words.size() != operands + 1) Fail("usage: " + words[0] + " " + usage);
  }

  // The range is checked before the multiple, so for a high of 632, "12" fails as not a multiple
  // of 8 while "640" fails as out of range.
  int32_t Multiple8(const std::string& text, int32_t high) const {
    const int32_t value = Number(text, 0, high);
    if (value % 8 != 0) Fail(text + " is not a multiple of 8");
    return value;
  }

  // Numbers 0 and 65535 are refused, and a duplicate is found by scanning every earlier object.
  void NewObject(const std::vector<std::string>& words) {
    Arity(words, 1, "NUMBER");
    ObjectParts object;
    object.line = line_;
    object.number = Number(words[1], 1, 65534);
    for (const ObjectParts& other : parts_.objects) {
      if (other.number == object.number) Fail("object " + words[1] + " a second time");
    }
    parts_.objects.push_back(std::move(object));
  }

  // A repeated name, at, size, initial-state, hotspot, direction, parent or verbs replaces the
  // earlier value; 'class' adds bits; 'state' refuses a duplicate; 'polygon' appends.
  void ObjectStatement(ObjectParts& object, const std::vector<std::string>& words) {
    const std::string& keyword = words[0];
    if (keyword == "name") {
      if (words.size() < 2) Fail("usage: name TEXT");
      object.name.clear();
      // The name is rejoined from its words with one space between each pair.
      for (size_t i = 1; i < words.size(); ++i) object.name += (i > 1 ? " " : "") + words[i];
    } else if (keyword == "at") {
      Arity(words, 2, "X Y");
      // The bound leaves room for at least an 8-pixel box inside the largest image; whether the
      // box fits the actual room is checked later in ObjectSize.
      object.at = {Multiple8(words[1], kLargestImageWidth - 8), Multiple8(words[2], kLargestImageHeight - 8)};
    } else if (keyword == "size") {
      Arity(words, 2, "WIDTH HEIGHT");
      object.size = {Multiple8(words[1], kLargestImageWidth), Multiple8(words[2], kLargestImageHeight)};
      object.size_line = line_;
    } else if (keyword == "state") {
      Arity(words, 2, "STATE FILE.png");
      const int32_t state = Number(words[1], 0, 15);
      if (object.states.count(state) != 0) Fail("state " + words[1] + " a second time");
      // Only the pixels are kept, so the PNG's own palette is ignored.
      object.states[state] = {line_, ReadPng(words[2]).picture};
    } else if (keyword == "initial-state") {
      Arity(words, 1, "STATE");
      object.initial_state = Number(words[1], 0, 15);
    } else if (keyword == "hotspot") {
      Arity(words, 2, "X Y");
      object.hotspot = {Number(words[1], -32768, 32767), Number(words[2], -32768, 32767)};
    } else if (keyword == "direction") {
      Arity(words, 1, "0|1|2|3");
      object.direction = static_cast<uint8_t>(Number(words[1], 0, 3));
    } else if (keyword == "class") {
      if (words.size() < 2) Fail("usage: class C ...");
      // Number returns 1..32, so the shift runs from 0 to 31 and never overflows an unsigned
      // 32-bit value.
      for (size_t i = 1; i < words.size(); ++i) object.classes |= 1u << (Number(words[i], 1, 32) - 1);
    } else if (keyword == "parent") {
      Arity(words, 2, "OBJECT STATE");
      object.parent = static_cast<uint8_t>(Number(words[1], 0, 255));
      object.parent_state = static_cast<uint8_t>(Number(words[2], 0, 15));
    } else if (keyword == "verbs") {
      Arity(words, 1, "FILE.rks");
      Bytes block = Assemble(words[1]);
      if (BlockIdOf(block) != "VERB") Fail(words[1] + " makes a " + BlockIdOf(block) + " block, not VERB (use .verbs)");
      object.verbs = std::move(block);
    } else {
      // Only 'polygon' can reach this branch, because Statement routes nothing but the keywords in
      // kObjectStatements here.
      Arity(words, 8, "X1 Y1 X2 Y2 X3 Y3 X4 Y4");
      std::array<int32_t, 8> corners{};
      for (size_t i = 0; i < corners.size(); ++i) corners[i] = Number(words[i + 1], -32768, 32767);
      object.polygons.push_back(corners);
    }
  }

  // An unreadable or unsuitable PNG fails at the current statement's line.
  IndexedImage ReadPng(const std::string& file) const {
    try {
      return ReadIndexedImage(base_dir_ / file);
    } catch (const PngError& error) {
      Fail(error.what());
    }
  }

  void Picture(const std::string& file) {
    if (parts_.picture) Fail("a second 'picture'");
    IndexedImage image = ReadPng(file);
    const IndexedPicture& picture = image.picture;
    // Only the width's multiple of 8 is checked here; the other size rules wait for CheckSizes and
    // BuildRoomImage.
    if (picture.width % 8 != 0) Fail(file + ": the width " + std::to_string(picture.width) + " is not a multiple of 8");
    parts_.picture = std::move(image);
    parts_.picture_line = line_;
  }

  void ZPlane(const std::string& file) {
    if (parts_.zplanes.size() == kMostZPlanes) Fail("a room has at most 3 z-planes");
    parts_.zplanes.emplace_back(line_, ReadPng(file).picture);
  }

  Bytes Assemble(const std::string& file) const {
    // A failed read, including one refused by the size cap, leaves the result empty.
    const auto bytes = common::ReadWholeFile(base_dir_ / file, kLargestSource);
    if (!bytes) Fail("cannot read '" + (base_dir_ / file).string() + "'");
    try {
      return AssembleScript(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), file);
    } catch (const AsmError& error) {
      Fail(error.what());
    }
  }

  // The directive's leading dot is dropped for the message, so ".entry" reads as "a second
  // 'entry'".
  void Code(std::optional<Bytes>& slot, const std::string& file, std::string_view id, std::string_view directive) {
    if (slot) Fail("a second '" + std::string(directive.substr(1)) + "'");
    Bytes block = Assemble(file);
    if (BlockIdOf(block) != id) Fail(file + " makes a " + BlockIdOf(block) + " block, not " + std::string(id) + " (use " + std::string(directive) + ")");
    slot = std::move(block);
  }

  void Local(const std::string& file) {
    Bytes block = Assemble(file);
    if (BlockIdOf(block) != "LSCR") Fail(file + " makes a " + BlockIdOf(block) + " block, not LSCR (use .local N)");
    // The byte just after the block header is taken as the script's number; two sources that both
    // declare the same number are refused.
    const uint8_t number = block[common::kBlockHeaderSize];
    if (!local_numbers_.insert(number).second) Fail("local script " + std::to_string(number) + " a second time");
    parts_.locals.push_back(std::move(block));
  }

  // Runs only from Build, after the picture is known to exist, so parts_.picture can be
  // dereferenced.
  void CheckSizes() const {
    const IndexedPicture& picture = parts_.picture->picture;
    if (parts_.bitmap && picture.width != kScreenWidth) {
      Fail(parts_.picture_line, "a picture stored as a bitmap is 640 pixels wide, not " + std::to_string(picture.width));
    }
    if (picture.height < parts_.view_height) {
      Fail(parts_.picture_line, "the picture is " + std::to_string(picture.height) + " pixels high, less than the view height " +
                                    std::to_string(parts_.view_height));
    }
    for (const auto& [line, mask] : parts_.zplanes) {
      if (mask.width != picture.width || mask.height != picture.height) {
        Fail(line, "the z-plane is " + std::to_string(mask.width) + " x " + std::to_string(mask.height) +
                       ", the picture " + std::to_string(picture.width) + " x " + std::to_string(picture.height));
      }
    }
  }

  // The payload is every entry's bytes laid end to end in palette order.
  static Bytes PaletteBlock(const std::vector<PaletteEntry>& palette) {
    Bytes payload;
    for (const PaletteEntry& entry : palette) payload.insert(payload.end(), entry.begin(), entry.end());
    return MakeBlock("PALT", payload);
  }

  // The object's box: its position and its size (given, or its pictures'), checked against the
  // pictures and the room.
  std::pair<int32_t, int32_t> ObjectSize(const ObjectParts& object) const {
    if (!object.at) Fail(object.line, "object " + std::to_string(object.number) + " has no 'at'");
    std::optional<std::pair<int32_t, int32_t>> size = object.size;
    for (const auto& [state, line_and_picture] : object.states) {
      const auto& [line, picture] = line_and_picture;
      const std::pair<int32_t, int32_t> picture_size{picture.width, picture.height};
      if (!size) size = picture_size;
      if (picture_size != *size) {
        Fail(line, "the picture is " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                       ", the object " + std::to_string(size->first) + " x " + std::to_string(size->second));
      }
      // When a 'size' exists it is already a multiple of 8, so this catches only pictures that set
      // the size themselves.
      if (picture.width % 8 != 0) Fail(line, "the picture's width " + std::to_string(picture.width) + " is not a multiple of 8");
    }
    if (!size) Fail(object.line, "object " + std::to_string(object.number) + " has neither 'size' nor a picture");
    const IndexedPicture& room = parts_.picture->picture;
    // The room picture sets the bound: an object at X 600 that is 48 wide reaches 648, beyond a
    // room 640 wide.
    if (object.at->first + size->first > room.width || object.at->second + size->second > room.height) {
      Fail(object.size_line != 0 ? object.size_line : object.line,
           "object " + std::to_string(object.number) + " reaches beyond the room's " + std::to_string(room.width) + " x " +
               std::to_string(room.height) + " pixels");
    }
    return *size;
  }

  // ObjectSize runs again here and again in ObjectImage, with the same checks each time.
  Bytes ObjectCode(const ObjectParts& object) const {
    const auto [width, height] = ObjectSize(object);
    ObjectCodeSpec spec;
    spec.number = object.number;
    spec.x = object.at->first;
    spec.y = object.at->second;
    spec.width = width;
    spec.height = height;
    spec.parent = object.parent;
    spec.parent_state = object.parent_state;
    spec.direction = object.direction;
    spec.verbs = object.verbs;
    spec.name = object.name;
    return BuildObjectCode(spec);
  }

  Bytes ObjectImage(const ObjectParts& object) const {
    const auto [width, height] = ObjectSize(object);
    ObjectImageSpec spec;
    spec.number = object.number;
    spec.width = width;
    spec.height = height;
    // There is one hotspot for each state up to the highest, with at least 1: states {0, 1, 4}
    // give 4, and states {0} give 1. Every hotspot holds the same point.
    const int32_t states = object.states.empty() ? 1 : std::max(1, object.states.rbegin()->first);
    spec.hotspots.assign(static_cast<size_t>(states), {static_cast<int16_t>(object.hotspot.first),
                                                      static_cast<int16_t>(object.hotspot.second)});
    for (const auto& [state, line_and_picture] : object.states) spec.states[state] = line_and_picture.second;
    spec.transparent = parts_.transparent.value_or(kDefaultTransparent);
    return BuildObjectImage(spec);
  }

  // The entry code: the objects' hit polygons are defined first (removed again when the room is
  // left), then the description's own entry code runs.
  std::optional<Bytes> EntryCode() const {
    std::string polygons;
    for (const ObjectParts& object : parts_.objects) {
      for (const auto& corners : object.polygons) {
        polygons += "push-word " + std::to_string(object.number) + "\n";
        for (const int32_t value : corners) polygons += "push-word " + std::to_string(value) + "\n";
        polygons += "polygon-command define-2\n";
      }
    }
    if (polygons.empty()) return parts_.entry;
    // The script gets "end-script" only when no entry code follows, so that the prologue can stand
    // as a script of its own.
    const Bytes prologue = AssembleScript(".entry\n" + polygons + (parts_.entry ? "" : "end-script\n"), name_);
    if (!parts_.entry) return prologue;
    // Both payloads lose their headers and are joined under a single new ENCD header, with the
    // polygons first.
    Bytes payload(prologue.begin() + common::kBlockHeaderSize, prologue.end());
    payload.insert(payload.end(), parts_.entry->begin() + common::kBlockHeaderSize, parts_.entry->end());
    return MakeBlock("ENCD", payload);
  }

  std::vector<ObjectSource> MasterEntries() const {
    std::vector<ObjectSource> entries;
    for (const ObjectParts& object : parts_.objects) {
      // Having a state 1 picture makes the default initial state 1.
      const bool drawn = object.states.count(1) != 0;
      entries.push_back(ObjectSource{object.number, static_cast<uint8_t>(object.initial_state.value_or(drawn ? 1 : 0)),
                                     kOwnerInRoom, 0, object.classes});
    }
    return entries;
  }

  // Children come in a fixed order: RMHD, EXCD, ENCD, the local scripts, the walk-box blocks,
  // PALS, TRNS, then every OBCD, then every OBIM. The header holds width, height and object count
  // as 16-bit little-endian values.
  Bytes RoomData() const {
    const IndexedImage& image = *parts_.picture;
    common::ByteWriter header;
    header.U16LE(static_cast<uint16_t>(image.picture.width));
    header.U16LE(static_cast<uint16_t>(image.picture.height));
    header.U16LE(static_cast<uint16_t>(parts_.objects.size()));
    std::vector<Bytes> children = {MakeBlock("RMHD", header.bytes())};
    if (parts_.exit) children.push_back(*parts_.exit);
    if (const std::optional<Bytes> entry = EntryCode()) children.push_back(*entry);
    children.insert(children.end(), parts_.locals.begin(), parts_.locals.end());
    for (Bytes& block : WalkBoxBlocks()) children.push_back(std::move(block));
    std::vector<Bytes> palettes = {PaletteBlock(image.palette)};
    for (const auto& palette : parts_.extra_palettes) palettes.push_back(PaletteBlock(palette));
    // Every palette, the picture's first, goes into one wrap group inside PALS.
    const Bytes wrap[] = {MakeWrapGroup(palettes)};
    children.push_back(MakeContainer("PALS", wrap));
    if (parts_.transparent) children.push_back(MakeBlock("TRNS", std::vector<uint8_t>{*parts_.transparent}));
    for (const ObjectParts& object : parts_.objects) children.push_back(ObjectCode(object));
    for (const ObjectParts& object : parts_.objects) children.push_back(ObjectImage(object));
    return MakeContainer("RMDA", children);
  }

  Bytes RoomImage() const {
    std::vector<PlaneMask> masks;
    for (const auto& zplane : parts_.zplanes) masks.push_back(zplane.second.pixels);
    try {
      // The whole image is built in one call; the catch below only works out which statement
      // caused a failure.
      return BuildRoomImage(parts_.picture->picture, masks, RoomImageOptions{parts_.bitmap});
    } catch (const std::invalid_argument& error) {
      // A z-plane too busy for its block's 16-bit offsets is that z-plane's line's fault.
      for (size_t i = 0; i < masks.size(); ++i) {
        try {
          BuildZPlaneBlock(parts_.picture->picture, masks[i], static_cast<int32_t>(i + 1));
        } catch (const std::invalid_argument& plane_error) {
          Fail(parts_.zplanes[i].first, plane_error.what());
        }
      }
      // No single z-plane failed on its own, so the picture's line takes the blame.
      Fail(parts_.picture_line, error.what());
    }
  }

  CompiledRoom Build() {
    // With no picture, the error points at the last line that was read.
    if (!parts_.picture) Fail(line_, "no 'picture' line");
    CheckSizes();
    // The braced initializer runs left to right, so object and walk-box errors from RoomData are
    // reported before image errors.
    return CompiledRoom{RoomData(), RoomImage(), MasterEntries()};
  }

  std::filesystem::path base_dir_;
  std::string_view name_;
  int line_ = 0;
  RoomParts parts_;
  WalkBoxSource boxes_;
  // Local script numbers seen so far; Local refuses a number already here.
  std::set<uint8_t> local_numbers_;
};

}  // namespace

// Each call uses a fresh Compiler, so no state carries over from one description to the next.
CompiledRoom CompileRoom(std::string_view description, const std::filesystem::path& base_dir,
                         std::string_view name_for_errors) {
  return Compiler(base_dir, name_for_errors).Run(description);
}

// Paths in the description are resolved against its own folder, and messages begin with its file
// name.
CompiledRoom CompileRoomFile(const std::filesystem::path& description_file) {
  const std::optional<std::string> text = ReadDescriptionFile(description_file, kLargestSource);
  if (!text) throw RoomSourceError("cannot read '" + description_file.string() + "'");
  return CompileRoom(*text, description_file.parent_path(), description_file.filename().string());
}

// For a pack resource, the first function compiles the whole room and then returns only RMDA or
// RMIM, depending on the directory. The second function returns the whole room.
std::vector<ConverterEntry> RoomConverters() {
  return {ConverterEntry{".room",
                         [](const std::filesystem::path& source, Directory directory) {
                           if (directory != Directory::Rooms && directory != Directory::RoomImages) {
                             throw std::runtime_error("a room description makes only a room and its image");
                           }
                           CompiledRoom room = CompileRoomFile(source);
                           return directory == Directory::Rooms ? std::move(room.data) : std::move(room.image);
                         },
                         [](const std::filesystem::path& source) { return CompileRoomFile(source); }}};
}

}  // namespace rktool
