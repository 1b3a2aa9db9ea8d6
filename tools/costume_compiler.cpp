// The costume compiler: reads a costume description and its frame sheets, and builds the costume.
#include "tools/description_text.h"
#include "tools/costume_compiler.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "common/atomic_file.h"
#include "tools/aux_frame_writer.h"
#include "tools/indexed_png.h"

namespace rktool {
namespace {

// Descriptions larger than 1 MiB (1 << 20 bytes) are not read.
constexpr uint64_t kLargestDescription = 1u << 20;
// Each animation and direction has cue layers 0 to 15.
constexpr int32_t kLayers = 16;
constexpr int32_t kLastActorVariable = 16;
// Cel numbers run from 0 to 4095. Keeping them below 0x1000 makes the first byte of the two-byte
// form at most 0x8F, so it never equals the 0xC0 that starts a token.
constexpr int32_t kLargestCel = 0x0FFF;
// The transparent colour plus at most 63 others: codec 1's palette limit.
constexpr int32_t kLargestPalette = 64;
// Cue mode values. Run and silent use 6 and 8, given directly in Cue's table.
constexpr uint8_t kModeLoop = 2;
constexpr uint8_t kModeHold = 3;

// Instruction tokens of the animation programs (high byte 0xC0).
enum Token : uint8_t {
  kBlank = 0x01,
  kSet = 0x10,
  kFrame = 0x20,
  kJump = 0x30,
  kTake = 0x31,
  kAdd = 0x40,
  // Jump-if adds the comparison's index in kComparisons to this value, so "==" gives 0x70 and ">="
  // gives 0x75.
  kJumpIf = 0x70,
  kAnimate = 0x80,
  kRandom = 0x82,
  kZPlane = 0x83,
  kRemove = 0x86,
  kSpeak = 0xA0,
  kJumpTalking = 0xA1,
  kJumpSilent = 0xA2,
  kAuxFrame = 0x8E,
};

// The order matters, because the index becomes the low part of the jump-if token.
constexpr std::array<const char*, 6> kComparisons = {"==", "!=", "<", "<=", ">", ">="};

// One program line as written, kept with its line number so that assembling it later can report
// errors at that line.
struct Instruction {
  int line = 0;
  std::vector<std::string> words;
};

// A named program. A label names the instruction written after it, so a label at the end of a
// sequence maps to instructions.size() and is rejected when the sequence is assembled.
struct Sequence {
  int line = 0;
  std::vector<Instruction> instructions;
  std::map<std::string, size_t> labels;  // label -> index of the instruction it names
};

// One cue statement. It is kept until Build, when the sequence it names can be looked up; "all"
// has already been expanded to directions 0 to 3.
struct CueLine {
  int line = 0;
  int32_t animation = 0;
  std::vector<int32_t> directions;
  int32_t layer = 0;
  uint8_t mode = 0;
  std::string sequence;
};

struct Hotspot {
  int32_t x = 0;
  int32_t y = 0;
};

class Compiler {
 public:
  Compiler(const std::filesystem::path& base_dir, std::string_view name) : base_dir_(base_dir), name_(name) {}

  // First every statement is read in order, then the whole is checked. Hotspot lines may come
  // before their sheets, so their cel numbers are checked only here. With codec smallest, every
  // codec that fits (tried as 1, 16, 32) is built and fully encoded, and the one with the fewest
  // bytes wins; on a tie the earlier codec stays.
  CostumeSource Run(std::string_view text) {
    ForEachDescriptionLine(text, line_, [this](const std::vector<std::string>& words) { Statement(words); });
    // From here on errors name only the description, not a line, except where line_ is set again.
    line_ = 0;
    if (cels_.empty()) Fail("a costume needs at least one sheet of cels");
    if (cues_.empty()) Fail("a costume needs at least one cue");
    for (const auto& [cel, spot] : hotspots_) {
      if (cel >= static_cast<int32_t>(cels_.size())) Fail("hotspot for cel " + std::to_string(cel) + ", which no sheet has");
    }
    // An explicit codec goes straight to Build, which fails with the reason when that codec does
    // not fit.
    if (codec_ != 0) return Build(codec_);
    std::optional<CostumeSource> smallest;
    size_t smallest_size = 0;
    for (const uint16_t codec : {1, 16, 32}) {
      if (!CodecFits(codec)) continue;
      CostumeSource costume = Build(codec);
      const size_t size = BuildCostume(costume).size();
      if (!smallest || size < smallest_size) {
        smallest = std::move(costume);
        smallest_size = size;
      }
    }
    if (!smallest) Fail("no codec holds these cels (more than 63 colours and cels wider or higher than 255)");
    return *smallest;
  }

 private:
  // Messages read "NAME:LINE: message", or "NAME: message" when line_ is 0.
  [[noreturn]] void Fail(const std::string& message) const {
    const std::string where = line_ > 0 ? name_ + ":" + std::to_string(line_) : name_;
    throw CostumeSourceError(where + ": " + message);
  }

  int32_t Number(const std::string& word, int32_t low, int32_t high, const char* what) const {
    int32_t value = 0;
    // from_chars must consume the whole word and accepts no leading '+' or spaces, so "+3", " 3"
    // and "3x" are refused just like out-of-range values. Both bounds are inclusive.
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || value < low || value > high) {
      Fail(std::string(what) + " '" + word + "' is not a number from " + std::to_string(low) + " to " + std::to_string(high));
    }
    return value;
  }

  void Expect(const std::vector<std::string>& words, size_t count, const char* form) const {
    if (words.size() != count) Fail(std::string("expected: ") + form);
  }

  // Keyword statements are matched first; a single word ending in ':' is a label; anything else is
  // an instruction of the sequence opened last. A sequence stays open across other statements, so
  // a cue line between two instructions does not end it. An unknown word fails here before any
  // sequence; after one, it fails only when Encode meets it.
  void Statement(const std::vector<std::string>& words) {
    const std::string& keyword = words[0];
    if (keyword == "sheet") {
      Expect(words, 4, "sheet FILE.png WIDTH HEIGHT");
      Sheet(words[1], Number(words[2], 1, 4096, "width"), Number(words[3], 1, 4096, "height"));
    } else if (keyword == "aux") {
      Expect(words, 4, "aux FILE.png X Y");
      AuxFrame(words[1], Number(words[2], -32768, 32767, "x"), Number(words[3], -32768, 32767, "y"));
    } else if (keyword == "transparent") {
      Expect(words, 2, "transparent COLOUR");
      // Refused once any sheet has been cut.
      if (!cels_.empty()) Fail("transparent comes before the sheets");
      transparent_ = static_cast<uint8_t>(Number(words[1], 0, 255, "colour"));
    } else if (keyword == "hotspot") {
      Expect(words, 4, "hotspot CEL X Y");
      // A later hotspot for the same cel replaces the earlier one.
      hotspots_[Number(words[1], 0, kLargestCel, "cel")] = {Number(words[2], -4096, 4096, "x"), Number(words[3], -4096, 4096, "y")};
    } else if (keyword == "codec") {
      Expect(words, 2, "codec smallest|1|16|32");
      if (words[1] == "smallest") {
        codec_ = 0;
      } else if (words[1] == "1" || words[1] == "16" || words[1] == "32") {
        codec_ = static_cast<uint16_t>(std::stoi(words[1]));
      } else {
        Fail("codec is smallest, 1, 16 or 32");
      }
    } else if (keyword == "mirror") {
      Expect(words, 2, "mirror yes|no");
      if (words[1] != "yes" && words[1] != "no") Fail("mirror is yes or no");
      mirror_ = words[1] == "yes";
    } else if (keyword == "sequence") {
      Expect(words, 2, "sequence NAME");
      if (sequences_.contains(words[1])) Fail("sequence '" + words[1] + "' is defined twice");
      // current_ points into the std::map, whose elements keep their addresses when later
      // sequences are inserted.
      current_ = &sequences_[words[1]];
      current_->line = line_;
      // order_ keeps the definition order, which decides where each sequence lands in the shared
      // sequence bytes.
      order_.push_back(words[1]);
    } else if (keyword == "cue") {
      Cue(words);
    } else if (keyword.back() == ':' && keyword.size() > 1 && words.size() == 1) {
      if (current_ == nullptr) Fail("a label belongs in a sequence");
      const std::string label = keyword.substr(0, keyword.size() - 1);
      // The label takes the index that the next instruction will get.
      if (!current_->labels.emplace(label, current_->instructions.size()).second) Fail("label '" + label + "' is defined twice");
    } else {
      if (current_ == nullptr) Fail("unknown statement '" + keyword + "'");
      current_->instructions.push_back({line_, words});
    }
  }

  // An indexed PNG named by the description, beside it unless the name is absolute; a picture
  // that cannot be read fails at the description's line.
  IndexedImage ReadPicture(const std::string& file) const {
    const std::filesystem::path path = std::filesystem::path(file).is_absolute() ? std::filesystem::path(file) : base_dir_ / file;
    try {
      return ReadIndexedImage(path);
    } catch (const std::exception& error) {
      // Fail never returns, so no value is needed after the catch.
      Fail(error.what());
    }
  }

  // Cels are cut row by row, left to right, numbered after those of earlier sheets. A 64 x 32
  // sheet with 32 x 16 cels gives n and n+1 from its top row and n+2 and n+3 from its bottom row.
  void Sheet(const std::string& file, int32_t width, int32_t height) {
    const IndexedImage image = ReadPicture(file);
    const IndexedPicture& sheet = image.picture;
    if (sheet.width % width != 0 || sheet.height % height != 0) {
      Fail("the sheet's " + std::to_string(sheet.width) + " x " + std::to_string(sheet.height) + " pixels do not divide into cels of " +
           std::to_string(width) + " x " + std::to_string(height));
    }
    for (int32_t top = 0; top < sheet.height; top += height) {
      for (int32_t left = 0; left < sheet.width; left += width) {
        CelPixels cel{width, height, {}};
        cel.pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int32_t y = top; y < top + height; ++y) {
          // Row y of the cel starts at pixel y * sheet.width + left of the row-major sheet.
          const auto row = sheet.pixels.begin() + static_cast<ptrdiff_t>(y) * sheet.width + left;
          cel.pixels.insert(cel.pixels.end(), row, row + width);
        }
        // Checked before each push, so cels 0 to 4095 fit and the 4097th fails.
        if (cels_.size() > static_cast<size_t>(kLargestCel)) Fail("a costume holds at most 4096 cels");
        cels_.push_back(std::move(cel));
      }
    }
  }

  // An aux frame: the picture's pixels paint the room view beside the actor, its transparent
  // colour (tRNS) leaves the view alone; the whole picture is the area it changes and the area
  // erased when the actor moves on.
  void AuxFrame(const std::string& file, int32_t x, int32_t y) {
    const IndexedImage image = ReadPicture(file);
    const IndexedPicture& picture = image.picture;
    // The right and bottom edges must fit in int16_t. A frame 20 pixels wide at x = 32760 would
    // reach 32779 and fails.
    if (x + picture.width - 1 > 32767 || y + picture.height - 1 > 32767) Fail("the aux frame reaches too far from the actor");
    AuxFrameSpec frame;
    frame.x_offset = static_cast<int16_t>(x);
    frame.y_offset = static_cast<int16_t>(y);
    frame.width = static_cast<uint16_t>(picture.width);
    frame.height = static_cast<uint16_t>(picture.height);
    for (const uint8_t pixel : picture.pixels) {
      // Pixels of the tRNS colour become kAuxKeep; all other palette indexes are stored as they
      // are. Without a tRNS colour every pixel paints.
      frame.pixels.push_back(image.transparent && pixel == *image.transparent ? kAuxKeep : int16_t{pixel});
    }
    // The area includes its far edges: x = -10 with a width of 20 covers -10 to 9.
    const AuxArea whole{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + picture.width - 1),
                        static_cast<int16_t>(y + picture.height - 1)};
    frame.changed = {whole};
    frame.erase = whole;
    aux_frames_.push_back(std::move(frame));
  }

  void Cue(const std::vector<std::string>& words) {
    Expect(words, 6, "cue ANIMATION DIRECTION LAYER MODE SEQUENCE");
    // The sequence name is only looked up in Build, so a cue may name a sequence defined further
    // down.
    CueLine cue{line_, Number(words[1], 0, 255, "animation"), {}, Number(words[3], 0, kLayers - 1, "layer"), 0, words[5]};
    if (words[2] == "all") {
      cue.directions = {0, 1, 2, 3};
    } else {
      cue.directions = {Number(words[2], 0, 3, "direction")};
    }
    static const std::map<std::string, uint8_t> kModes = {{"loop", kModeLoop}, {"hold", kModeHold}, {"run", 6}, {"silent", 8}};
    const auto mode = kModes.find(words[4]);
    if (mode == kModes.end()) Fail("mode is loop, hold, run or silent");
    cue.mode = mode->second;
    cues_.push_back(cue);
  }

  // ---- Building for one codec ----

  Hotspot HotspotOf(size_t cel) const {
    if (const auto spot = hotspots_.find(static_cast<int32_t>(cel)); spot != hotspots_.end()) return spot->second;
    // Without a hotspot line the actor's feet are at the bottom row, middle column: a 31 x 40 cel
    // gives (15, 39).
    return {cels_[cel].width / 2, cels_[cel].height - 1};
  }

  std::set<uint8_t> ColoursUsed() const {
    std::set<uint8_t> colours;
    for (const CelPixels& cel : cels_) colours.insert(cel.pixels.begin(), cel.pixels.end());
    // The transparent colour is not counted, because it always takes palette slot 0.
    colours.erase(transparent_);
    return colours;
  }

  bool CodecFits(uint16_t codec) const {
    // Fewer than 64 other colours, so the palette together with the transparent colour has at most
    // 64 entries.
    if (codec == 1) return ColoursUsed().size() < kLargestPalette;
    if (codec == 16) {
      return std::all_of(cels_.begin(), cels_.end(), [](const CelPixels& cel) { return cel.width <= 255 && cel.height <= 255; });
    }
    // Codec 32 cels are never mirrored, and they are shown as one-part frames, which loop and hold
    // sequences cannot hold.
    if (mirror_) return false;
    return std::none_of(cues_.begin(), cues_.end(), [](const CueLine& cue) { return cue.mode == kModeLoop || cue.mode == kModeHold; });
  }

  // The palette: the transparent colour, then every colour the cels use (when they fit), padded to
  // the sizes the column codec splits its run bytes by.
  Bytes Palette(uint16_t codec) const {
    const std::set<uint8_t> colours = ColoursUsed();
    Bytes palette;
    palette.reserve(kLargestPalette);
    palette.push_back(transparent_);
    // The other colours follow in ascending order, as std::set yields them. With 64 or more of
    // them the palette holds the transparent colour alone; only codecs 16 and 32 get there, since
    // codec 1 fails CodecFits first.
    if (colours.size() < kLargestPalette) {
      for (const uint8_t colour : colours) palette.push_back(colour);
    }
    // Codec 1 pads with zeros: 17 to 32 entries become 32, 33 to 64 become 64, and 16 or fewer
    // stay as they are. The transparent colour plus 20 others gives 21 entries, padded to 32.
    if (codec == 1 && palette.size() > 16) palette.resize(palette.size() <= 32 ? 32 : 64, 0);
    return palette;
  }

  CostumeCel EncodeCel(size_t number, uint16_t codec, const Bytes& palette) const {
    const CelPixels& pixels = cels_[number];
    const Hotspot spot = HotspotOf(number);
    // The cel's offsets are its hotspot negated, which puts the hotspot pixel on the actor's
    // position.
    CostumeCel cel{pixels.width, pixels.height, -spot.x, -spot.y, 0, 0, {}};
    if (codec == 1) {
      CelPixels indexes = pixels;
      for (uint8_t& value : indexes.pixels) {
        // Transparent pixels become 0, and every other pixel the first slot from 1 on that holds
        // its colour. That slot always lies before any zero padding. With transparent 5 and
        // colours {0, 3, 9}, the palette is 5, 0, 3, 9 and pixel 9 becomes 3.
        value = value == transparent_ ? 0 : static_cast<uint8_t>(std::find(palette.begin() + 1, palette.end(), value) - palette.begin());
      }
      cel.data = EncodeColumnCel(indexes, static_cast<int32_t>(palette.size()));
    } else if (codec == 16) {
      cel.data = EncodeBitPackedCel(pixels);
    } else {
      // Codecs 16 and 32 keep raw colour values; the run-length encoder also receives the
      // transparent colour.
      cel.data = EncodeRowRunLengthCel(pixels, transparent_);
    }
    return cel;
  }

  // Everything is rebuilt on each call, sequences included, because codec 32 writes cel
  // instructions as frames.
  CostumeSource Build(uint16_t codec) {
    if (!CodecFits(codec)) {
      Fail(codec == 1    ? "codec 1 holds at most 63 colours besides the transparent one"
           : codec == 16 ? "codec 16 holds cels of at most 255 x 255 pixels"
           : mirror_     ? "codec 32 cels are never mirrored: say mirror no"
                         : "with codec 32 cels are shown as frames, which loop and hold sequences cannot hold: use run");
    }
    CostumeSource costume;
    costume.codec = codec;
    // Flag 1 marks cels that are not mirrored.
    costume.flags = mirror_ ? 0 : 1;
    costume.palette = Palette(codec);
    for (size_t cel = 0; cel < cels_.size(); ++cel) costume.cels.push_back(EncodeCel(cel, codec, costume.palette));
    if (!aux_frames_.empty()) costume.aux_frames = BuildAuxFrames(aux_frames_);

    std::map<std::string, std::pair<uint16_t, uint16_t>> placed;  // start, offset of the last token
    for (const std::string& name : order_) {
      // All sequences share costume.sequences; start is the absolute offset where this one begins.
      const size_t start = costume.sequences.size();
      const uint16_t last = Assemble(sequences_.at(name), codec, costume.sequences);
      placed[name] = {static_cast<uint16_t>(start), last};
    }
    // Sequence offsets are stored in 16 bits.
    if (costume.sequences.size() > 0xFFFF) Fail("the sequences outgrow 64 KiB");

    for (const CueLine& line : cues_) {
      // Errors about a cue report the line of the cue statement.
      line_ = line.line;
      const auto sequence = placed.find(line.sequence);
      if (sequence == placed.end()) Fail("no sequence '" + line.sequence + "'");
      // Checked per cue, since a sequence used only by run or silent cues may hold any
      // instruction.
      if (line.mode == kModeLoop || line.mode == kModeHold) CheckCelsOnly(sequences_.at(line.sequence));
      for (const int32_t direction : line.directions) {
        // Cues are indexed by animation * 4 + direction, so animation 3 facing direction 2 is
        // entry 14.
        std::optional<CueLayer>& layer = costume.cues[line.animation * 4 + direction].layers[static_cast<size_t>(line.layer)];
        // Each layer of an animation and direction takes one sequence, and "all" can collide with
        // an earlier single-direction cue.
        if (layer) Fail("layer " + std::to_string(line.layer) + " of animation " + std::to_string(line.animation) + " is cued twice");
        layer = CueLayer{line.mode, sequence->second.first, sequence->second.second};
      }
    }
    line_ = 0;
    return costume;
  }

  // A blank counts as a cel here.
  void CheckCelsOnly(const Sequence& sequence) {
    for (const Instruction& instruction : sequence.instructions) {
      if (instruction.words[0] != "cel" && instruction.words[0] != "blank") {
        line_ = instruction.line;
        Fail("loop and hold sequences show cels only");
      }
    }
  }

  // ---- Assembling a sequence ----

  static void Put16(Bytes& out, int32_t value) {
    // Little-endian, low byte first: -2 becomes FE FF, and 300 becomes 2C 01.
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
  }

  static void PutToken(Bytes& out, uint8_t token) {
    out.push_back(0xC0);
    out.push_back(token);
  }

  static void PutCelNumber(Bytes& out, int32_t cel) {
    // Cels below 128 take one byte. Larger ones take two, with 0x80 marking the high part: cel 300
    // (0x12C) becomes 0x81 0x2C.
    if (cel < 0x80) {
      out.push_back(static_cast<uint8_t>(cel));
    } else {
      out.push_back(static_cast<uint8_t>(0x80 | (cel >> 8)));
      out.push_back(static_cast<uint8_t>(cel & 0xFF));
    }
  }

  // Values are signed 16-bit, the range Put16 writes.
  int32_t Value(const std::string& word) const { return Number(word, -32768, 32767, "value"); }
  uint8_t Variable(const std::string& word) const { return static_cast<uint8_t>(Number(word, 0, kLastActorVariable, "actor variable")); }

  // Writes the sequence's program; returns the offset of its last instruction from its start.
  // Labels are resolved in a second pass once every instruction's position is known.
  uint16_t Assemble(const Sequence& sequence, uint16_t codec, Bytes& out) {
    line_ = sequence.line;
    if (sequence.instructions.empty()) Fail("the sequence has no instructions");
    // start is an absolute offset in the buffer shared by all sequences.
    const size_t start = out.size();
    std::vector<size_t> positions;
    std::vector<std::pair<size_t, std::pair<std::string, int>>> fixups;  // where, (label, line)
    for (const Instruction& instruction : sequence.instructions) {
      line_ = instruction.line;
      positions.push_back(out.size());
      Encode(instruction.words, codec, out, [&](const std::string& label) {
        // The fixup records where the two placeholder bytes begin, before Put16 writes them.
        fixups.push_back({out.size(), {label, instruction.line}});
        Put16(out, 0);
      });
    }
    for (const auto& [at, target] : fixups) {
      line_ = target.second;
      const auto label = sequence.labels.find(target.first);
      if (label == sequence.labels.end()) Fail("no label '" + target.first + "' in this sequence");
      if (label->second >= positions.size()) Fail("label '" + target.first + "' names no instruction");
      // Jump targets are absolute offsets into the whole sequence buffer, not offsets from this
      // sequence's start.
      const size_t position = positions[label->second];
      if (position > 0xFFFF) Fail("the sequences outgrow 64 KiB");
      out[at] = static_cast<uint8_t>(position & 0xFF);
      out[at + 1] = static_cast<uint8_t>(position >> 8);
    }
    for (const auto& [label, index] : sequence.labels) {
      // Checked even for labels that no jump uses.
      if (index >= positions.size()) Fail("label '" + label + "' at the end of its sequence names no instruction");
    }
    // Example: a sequence placed at offset 10 with "start:", cel 0, cel 1, jump start writes its
    // instructions at 10, 11 and 12, the jump as C0 30 0A 00, and returns 2.
    return static_cast<uint16_t>(positions.back() - start);
  }

  // Encode appends one instruction. target is called where a label operand belongs and leaves two
  // bytes there for Assemble to patch. Operand order differs by instruction: set and add write the
  // value before the variable, while take and jump-if write the target first.
  template <typename PutTarget>
  void Encode(const std::vector<std::string>& words, uint16_t codec, Bytes& out, PutTarget target) {
    const std::string& op = words[0];
    const auto expect = [&](size_t count, const char* form) { Expect(words, count, form); };
    if (op == "cel") {
      expect(2, "cel N");
      const int32_t cel = Number(words[1], 0, kLargestCel, "cel");
      // Build runs after the whole description has been read, so the cel may come from any sheet.
      if (cel >= static_cast<int32_t>(cels_.size())) Fail("no cel " + words[1]);
      if (codec == 32) {
        // A one-part frame: the part's place is the cel's offset from the actor's position.
        const Hotspot spot = HotspotOf(static_cast<size_t>(cel));
        PutToken(out, kFrame);
        // The frame's part count: always one here.
        out.push_back(1);
        Put16(out, -spot.x);
        Put16(out, -spot.y);
        PutCelNumber(out, cel);
      } else {
        PutCelNumber(out, cel);
      }
    } else if (op == "blank") {
      expect(1, "blank");
      PutToken(out, kBlank);
    } else if (op == "jump" || op == "jump-talking" || op == "jump-silent") {
      expect(2, "jump LABEL");
      PutToken(out, op == "jump" ? kJump : op == "jump-talking" ? kJumpTalking : kJumpSilent);
      target(words[1]);
    } else if (op == "set" || op == "add") {
      expect(3, "set|add VAR VALUE");
      const uint8_t variable = Variable(words[1]);
      PutToken(out, op == "set" ? kSet : kAdd);
      Put16(out, Value(words[2]));
      out.push_back(variable);
    } else if (op == "take") {
      expect(3, "take VAR LABEL");
      const uint8_t variable = Variable(words[1]);
      PutToken(out, kTake);
      target(words[2]);
      out.push_back(variable);
    } else if (op == "jump-if") {
      expect(5, "jump-if VAR OP VALUE LABEL");
      const uint8_t variable = Variable(words[1]);
      const auto comparison = std::find(kComparisons.begin(), kComparisons.end(), words[2]);
      if (comparison == kComparisons.end()) Fail("comparison '" + words[2] + "' is not one of == != < <= > >=");
      const int32_t value = Value(words[3]);
      PutToken(out, static_cast<uint8_t>(kJumpIf + (comparison - kComparisons.begin())));
      target(words[4]);
      out.push_back(variable);
      Put16(out, value);
    } else if (op == "random") {
      expect(4, "random VAR MIN MAX");
      const uint8_t variable = Variable(words[1]);
      const int32_t low = Value(words[2]);
      const int32_t high = Value(words[3]);
      if (low > high) Fail("random needs MIN <= MAX");
      PutToken(out, kRandom);
      Put16(out, low);
      Put16(out, high);
      out.push_back(variable);
    } else if (op == "animate") {
      expect(2, "animate N");
      PutToken(out, kAnimate);
      out.push_back(static_cast<uint8_t>(Number(words[1], 0, 255, "animation")));
    } else if (op == "speak") {
      expect(2, "speak N");
      PutToken(out, kSpeak);
      out.push_back(static_cast<uint8_t>(Number(words[1], 1, 15, "talk line")));
      // A zero byte follows the talk line number.
      out.push_back(0);
    } else if (op == "aux-frame") {
      expect(2, "aux-frame N");
      const int32_t frame = Number(words[1], 0, 0xFFFF, "aux frame");
      // Every aux line of the description counts, wherever it stands, since sequences are
      // assembled only after all statements have been read.
      if (frame >= static_cast<int32_t>(aux_frames_.size())) Fail("no aux frame " + words[1]);
      PutToken(out, kAuxFrame);
      Put16(out, frame);
    } else if (op == "zplane") {
      expect(2, "zplane N");
      PutToken(out, kZPlane);
      out.push_back(static_cast<uint8_t>(Number(words[1], 0, 255, "z-plane")));
    } else if (op == "remove") {
      expect(1, "remove");
      PutToken(out, kRemove);
    } else {
      Fail("unknown instruction '" + op + "'");
    }
  }

  // The directory that relative picture names are resolved against.
  std::filesystem::path base_dir_;
  std::string name_;
  // The description line being read or checked, or 0 when there is none; Fail uses it in messages.
  int line_ = 0;
  std::vector<CelPixels> cels_;
  std::map<int32_t, Hotspot> hotspots_;
  uint8_t transparent_ = 0;
  uint16_t codec_ = 0;  // 0: the smallest
  bool mirror_ = true;
  std::map<std::string, Sequence> sequences_;
  std::vector<std::string> order_;
  // Where instructions and labels go; null until the first sequence statement.
  Sequence* current_ = nullptr;
  std::vector<CueLine> cues_;
  std::vector<AuxFrameSpec> aux_frames_;
};

}  // namespace

CostumeSource CompileCostume(std::string_view description, const std::filesystem::path& base_dir,
                             std::string_view name_for_errors) {
  // A fresh Compiler on each call, so no state carries over from one description to the next.
  return Compiler(base_dir, name_for_errors).Run(description);
}

Bytes CompileCostumeFile(const std::filesystem::path& description_file) {
  // Reads at most 1 MiB. Pictures named in the description are looked up beside its file, and
  // errors carry its file name.
  const std::optional<std::string> text = ReadDescriptionFile(description_file, kLargestDescription);
  if (!text) throw CostumeSourceError("cannot read '" + description_file.string() + "'");
  return BuildCostume(CompileCostume(*text, description_file.parent_path(), description_file.filename().string()));
}

std::vector<ConverterEntry> CostumeConverters() {
  // Registers the .costume suffix; a costume description listed anywhere but the costumes
  // directory is refused.
  return {ConverterEntry{".costume", [](const std::filesystem::path& source, Directory directory) {
                           if (directory != Directory::Costumes) {
                             throw std::runtime_error("a costume description makes only a costume");
                           }
                           return CompileCostumeFile(source);
                         }}};
}

}  // namespace rktool
