// Walk box statements of room descriptions.
#include "tools/walk_box_source.h"

#include <charconv>

namespace rktool {
namespace {

// The z-plane runs from 0 to 3, rules from 0 to 6 in the flags' low three bits, and scale-slot
// lines from 0 to 479.
constexpr int kMostZPlanes = 3;
constexpr int kMostRules = 6;
constexpr int kScaleTableLines = 480;
// A slot scale is stored as this bit plus the zero-based slot, which the dump shows one-based.
constexpr uint16_t kSlotScaleFlag = 0x8000;
constexpr uint8_t kReverseLeftRight = 8;
constexpr uint8_t kReverseFrontBack = 16;
constexpr uint8_t kClosedToClass = 32;
constexpr uint8_t kClosed = 128;

int32_t Number(const std::string& text, int32_t low, int32_t high, int line) {
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole word must parse as a decimal integer, so "12x" is refused. The range check is
  // inclusive at both ends.
  if (error != std::errc() || end != text.data() + text.size()) throw WalkBoxSourceError(line, "'" + text + "' is not a number");
  if (value < low || value > high) {
    throw WalkBoxSourceError(line, std::to_string(value) + " is outside " + std::to_string(low) + " to " + std::to_string(high));
  }
  return value;
}

void Arity(const std::vector<std::string>& words, size_t operands, const std::string& usage, int line) {
  // words includes the keyword, so a statement with N operands has N + 1 words.
  if (words.size() != operands + 1) throw WalkBoxSourceError(line, "usage: " + words[0] + " " + usage);
}

// The engine keeps points on the inner side of every edge, which for corners going clockwise on
// the screen is the inside of a convex box. Corners that pair up into a line make a line box.
void CheckShape(const WalkBoxSpec& box, int number, int line) {
  const auto& c = box.corners;
  if ((c[0] == c[1] && c[2] == c[3]) || (c[0] == c[3] && c[1] == c[2])) return;
  bool clockwise_turn = false;
  bool anticlockwise_turn = false;
  for (size_t i = 0; i < 4; ++i) {
    const auto& a = c[i];
    const auto& b = c[(i + 1) % 4];
    const auto& d = c[(i + 2) % 4];
    // This is the cross product of edges a-b and b-d. With y growing downwards, (0,0), (10,0),
    // (10,10) gives 10 * 10 = 100 > 0, a clockwise turn. Collinear triples count as neither
    // direction.
    const int64_t turn = (int64_t{b[0]} - a[0]) * (int64_t{d[1]} - b[1]) - (int64_t{b[1]} - a[1]) * (int64_t{d[0]} - b[0]);
    clockwise_turn = clockwise_turn || turn > 0;
    anticlockwise_turn = anticlockwise_turn || turn < 0;
  }
  const std::string name = "box " + std::to_string(number);
  if (anticlockwise_turn && !clockwise_turn) {
    throw WalkBoxSourceError(line, name + ": its corners go anticlockwise; list them clockwise as the screen shows them");
  }
  if (anticlockwise_turn) throw WalkBoxSourceError(line, name + " is not convex");
}

}  // namespace

// Returns false for keywords it does not handle, so the caller can try other statements; words
// must not be empty.
bool WalkBoxSource::Take(const std::vector<std::string>& words, int line) {
  const std::string& keyword = words[0];
  if (keyword == "box") {
    Box(words, line);
  } else if (keyword == "route") {
    Route(words, line);
  } else if (keyword == "box-set") {
    Arity(words, 0, "", line);
    // A new set may start only after the current one has at least one box.
    if (sets_.back().boxes.empty()) throw WalkBoxSourceError(line, "the box set before it has no boxes");
    sets_.emplace_back();
  } else if (keyword == "scale-slot") {
    Slot(words, line);
  } else {
    return false;
  }
  return true;
}

void WalkBoxSource::Box(const std::vector<std::string>& words, int line) {
  // The keyword, the number and eight coordinates are required; further words are options.
  if (words.size() < 10) throw WalkBoxSourceError(line, "usage: box N X1 Y1 X2 Y2 X3 Y3 X4 Y4 [OPTION ...]");
  BoxSet& set = sets_.back();
  const int number = Number(words[1], 1, static_cast<int32_t>(kMostWalkBoxes), line);
  // Boxes are numbered consecutively from 1 within each set, so the third box of a set must be
  // written "box 3".
  if (number != static_cast<int>(set.boxes.size()) + 1) {
    throw WalkBoxSourceError(line, "box " + words[1] + " where box " + std::to_string(set.boxes.size() + 1) + " comes next");
  }
  WalkBoxSpec box;
  // Word pairs fill the corners in order: words 2 and 3 are corner 0's x and y.
  for (size_t i = 0; i < 8; ++i) box.corners[i / 2][i % 2] = static_cast<int16_t>(Number(words[2 + i], -32768, 32767, line));
  CheckShape(box, number, line);
  // Options apply left to right, so a later zplane or scale replaces an earlier one.
  for (size_t i = 10; i < words.size(); ++i) Option(box, words[i], line);
  set.boxes.push_back(box);
}

void WalkBoxSource::Option(WalkBoxSpec& box, const std::string& option, int line) {
  const size_t equals = option.find('=');
  const std::string key = option.substr(0, equals);
  const std::string value = equals == std::string::npos ? "" : option.substr(equals + 1);
  if (equals == std::string::npos) {
    if (key == "reverse-lr") return void(box.flags |= kReverseLeftRight);
    if (key == "reverse-fb") return void(box.flags |= kReverseFrontBack);
    if (key == "closed") return void(box.flags |= kClosed);
    // closed-31 sets both 128 and 32, which the dump shows as "closed to class 31".
    if (key == "closed-31") return void(box.flags |= kClosed | kClosedToClass);
  } else if (key == "zplane") {
    return void(box.zplane = static_cast<uint8_t>(Number(value, 0, kMostZPlanes, line)));
  } else if (key == "rule") {
    // Only the low three bits are replaced, keeping the other flags.
    box.flags = static_cast<uint8_t>((box.flags & ~7) | Number(value, 0, kMostRules, line));
    return;
  } else if (key == "scale") {
    if (value.starts_with("slot:")) {
      const int slot = Number(value.substr(5), 1, 4, line);
      // Each use is kept with its line so that Blocks can report slots that are never defined.
      slot_uses_.emplace_back(line, slot);
      box.scale = static_cast<uint16_t>(kSlotScaleFlag | (slot - 1));
    } else {
      box.scale = static_cast<uint16_t>(Number(value, 0, 255, line));
    }
    return;
  }
  throw WalkBoxSourceError(line, "unknown box option '" + option +
                                     "' (zplane=Z, scale=S, scale=slot:K, rule=R, reverse-lr, reverse-fb, closed, closed-31)");
}

void WalkBoxSource::Route(const std::vector<std::string>& words, int line) {
  Arity(words, 4, "FROM LOW HIGH NEXT", line);
  std::array<int32_t, 4> values{};
  for (size_t i = 0; i < 4; ++i) values[i] = Number(words[i + 1], 0, static_cast<int32_t>(kMostWalkBoxes), line);
  if (values[1] > values[2]) throw WalkBoxSourceError(line, "LOW " + words[2] + " is above HIGH " + words[3]);
  // The boxes named here are checked in Blocks against the finished set, so a route may come
  // before its boxes.
  sets_.back().routes.emplace_back(line, values);
}

void WalkBoxSource::Slot(const std::vector<std::string>& words, int line) {
  Arity(words, 5, "K SCALE1 Y1 SCALE2 Y2", line);
  const int slot = Number(words[1], 1, 4, line);
  ScaleSlot values{static_cast<uint16_t>(Number(words[2], 1, 255, line)),
                   static_cast<uint16_t>(Number(words[3], 0, kScaleTableLines - 1, line)),
                   static_cast<uint16_t>(Number(words[4], 1, 255, line)),
                   static_cast<uint16_t>(Number(words[5], 0, kScaleTableLines - 1, line))};
  if (values.y1 == values.y2) throw WalkBoxSourceError(line, "the two lines of a scale slot must differ");
  // A slot may be defined only once. Scales run from 1 to 255, and the two lines must differ.
  if (slots_[static_cast<size_t>(slot - 1)]) throw WalkBoxSourceError(line, "scale slot " + words[1] + " a second time");
  slots_[static_cast<size_t>(slot - 1)] = values;
}

std::vector<Bytes> WalkBoxSource::Blocks() const {
  std::vector<Bytes> blocks;
  for (const BoxSet& set : sets_) {
    if (set.boxes.empty() && set.routes.empty()) continue;
    // The count includes box 0: three boxes give 4.
    const int count = static_cast<int>(set.boxes.size()) + 1;
    BoxMatrix matrix;
    // Without routes the matrix is computed from the boxes. With routes, each FROM box gets its
    // entries in the order they were written.
    if (set.routes.empty()) {
      matrix = ComputeBoxMatrix(set.boxes);
    } else {
      matrix.resize(static_cast<size_t>(count));
      for (const auto& [line, route] : set.routes) {
        // FROM may be 0, but NEXT must be a real box. With 3 boxes, "route 2 1 3 5" fails because
        // 5 >= 4. LOW and HIGH are not checked against the count.
        if (route[0] >= count || route[3] < 1 || route[3] >= count) {
          throw WalkBoxSourceError(line, "the route names a box the set does not have (boxes 1 to " + std::to_string(count - 1) + ")");
        }
        matrix[static_cast<size_t>(route[0])].push_back(
            {static_cast<uint8_t>(route[1]), static_cast<uint8_t>(route[2]), static_cast<uint8_t>(route[3])});
      }
    }
    blocks.push_back(MakeBlock("BOXD", BuildBoxData(set.boxes)));
    blocks.push_back(MakeBlock("BOXM", BuildBoxMatrix(matrix)));
  }
  // Undefined slots are found only after every set's blocks are built; the error names the line
  // that used the slot.
  for (const auto& [line, slot] : slot_uses_) {
    if (!slots_[static_cast<size_t>(slot - 1)]) throw WalkBoxSourceError(line, "scale slot " + std::to_string(slot) + " is not given");
  }
  bool any_slot = false;
  for (const auto& slot : slots_) any_slot = any_slot || slot.has_value();
  // One SCAL block follows all the sets, written only when at least one slot is defined.
  if (any_slot) blocks.push_back(MakeBlock("SCAL", BuildScaleSlots(slots_)));
  return blocks;
}

}  // namespace rktool
