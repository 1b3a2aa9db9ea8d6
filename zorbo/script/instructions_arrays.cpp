// Array and string instructions. New arrays made by the string instructions are character arrays
// taken through variable 0 (WorkArray); it is cleared first so that the source is never freed.
#include <algorithm>
#include <array>
#include <string>

#include "zorbo/engine.h"
#include "zorbo/script/arrays.h"
#include "zorbo/script/instructions.h"
#include "zorbo/script/interpreter.h"
#include "zorbo/script/machine.h"
#include "zorbo/script/messages.h"
#include "zorbo/shell/errors.h"

namespace zorbo {
namespace {

// Upper bound passed to every ArrayText call and to FormatText in this file.
constexpr size_t kMaxText = 4000000;

// Keeps the low 32 bits as a two's complement value: 2147483648 becomes -2147483648, and
// 4294967297 becomes 1.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// Sub-opcodes 2 to 7 select the element type in order from bit to char; any other value is
// reported as an illegal dim type.
int32_t DimTypeOfSub(uint8_t sub) {
  switch (sub) {
    case 2: return kArrayBit;
    case 3: return kArrayNibble;
    case 4: return kArrayByte;
    case 5: return kArrayInt16;
    case 6: return kArrayInt32;
    case 7: return kArrayChar;
    default: ReportError("Illegal dim type");
  }
}

// Int32 elements take 4 bytes and Int16 take 2; every other type, bit and nibble included, counts
// as 1 byte, which is the size Redim compares.
int32_t ElementBytesOf(int32_t type) { return type == kArrayInt32 ? 4 : type == kArrayInt16 ? 2 : 1; }

// Returns the new array's number and leaves it in variable 0, so the previous string result is no
// longer referenced there.
int32_t NewStringArray(Engine& engine, std::string_view text) {
  engine.script.TarskVariables[kWorkArray] = 0;
  return MakeStringArray(engine, kWorkArray, text);
}

// Draws an index in first..last and records it in variable 5, as random-range does.
int32_t DrawIndex(Engine& engine, int32_t first, int32_t last) {
  // The span is computed in 64 bits so that first = INT_MIN and last = INT_MAX give 2^32 without
  // overflow; for first 3 and last 7 the span is 5 and the index falls in 3..7.
  const int64_t span = int64_t{last} - first + 1;
  const int32_t index = Wrap(first + NextRandom(engine.script) % span);
  engine.script.TarskVariables[kLastRandom] = index;
  return index;
}

void ShuffleRange(Engine& engine, int32_t array, int32_t first, int32_t last) {
  // Ranges of fewer than two elements are left untouched; otherwise 2n-1 random pair swaps are
  // made, e.g. first 1 and last 4 give n = 3, 5 swaps and 10 draws, with variable 5 left holding
  // the last index drawn.
  const int64_t n = int64_t{last} - first;
  if (n <= 0) return;
  for (int64_t k = 0; k < 2 * n - 1; ++k) {
    const int32_t i = DrawIndex(engine, first, last);
    const int32_t j = DrawIndex(engine, first, last);
    // Swaps through a temporary; a draw with i equal to j leaves the array unchanged.
    const int32_t a = ReadArrayElement(engine, array, 0, i);
    WriteArrayElement(engine, array, 0, i, ReadArrayElement(engine, array, 0, j));
    WriteArrayElement(engine, array, 0, j, a);
  }
}

}  // namespace

namespace op {

// The index is on top of the stack and is read from row 0 of the variable's array.
void PushArray(Engine& engine) {
  const uint16_t variable = FetchUInt16(engine);
  const int32_t index = zorbo::Pop(engine);
  Push(engine, ReadElement(engine, variable, 0, index));
}

// The column was pushed last, so it is popped before the row.
void PushArray2d(Engine& engine) {
  const uint16_t variable = FetchUInt16(engine);
  const int32_t column = zorbo::Pop(engine);
  const int32_t row = zorbo::Pop(engine);
  Push(engine, ReadElement(engine, variable, row, column));
}

// The script pushes the index and then the value, so the value comes off first.
void WriteArray(Engine& engine) {
  const uint16_t variable = FetchUInt16(engine);
  const int32_t value = zorbo::Pop(engine);
  const int32_t index = zorbo::Pop(engine);
  WriteElement(engine, variable, 0, index, value);
}

void WriteArray2d(Engine& engine) {
  const uint16_t variable = FetchUInt16(engine);
  const int32_t value = zorbo::Pop(engine);
  const int32_t column = zorbo::Pop(engine);
  const int32_t row = zorbo::Pop(engine);
  WriteElement(engine, variable, row, column, value);
}

// The sum is formed in 64 bits and wrapped, so INT_MAX + 1 is stored as INT_MIN; only row 0 is
// addressed.
void IncArray(Engine& engine) {
  const uint16_t variable = FetchUInt16(engine);
  const int32_t index = zorbo::Pop(engine);
  WriteElement(engine, variable, 0, index, Wrap(int64_t{ReadElement(engine, variable, 0, index)} + 1));
}

void DecArray(Engine& engine) {
  const uint16_t variable = FetchUInt16(engine);
  const int32_t index = zorbo::Pop(engine);
  WriteElement(engine, variable, 0, index, Wrap(int64_t{ReadElement(engine, variable, 0, index)} - 1));
}

// Sub-opcode 204 frees the variable's array and pops nothing; otherwise the popped value is the
// last column, so popping 9 gives 10 elements in the single row 0.
void Dim(Engine& engine) {
  const uint8_t sub = FetchByte(engine);
  const uint16_t variable = FetchUInt16(engine);
  if (sub == 204) {
    FreeArray(engine, variable);
    return;
  }
  const int32_t type = DimTypeOfSub(sub);
  DimArray(engine, variable, type, 0, 0, 0, zorbo::Pop(engine));
}

// Pops the last column, then the last row; both ranges start at 0 and are inclusive, and 204 has
// no free case here, so it is an illegal type.
void Dim2d(Engine& engine) {
  const uint8_t sub = FetchByte(engine);
  const uint16_t variable = FetchUInt16(engine);
  const int32_t type = DimTypeOfSub(sub);
  const int32_t last_column = zorbo::Pop(engine);
  const int32_t last_row = zorbo::Pop(engine);
  DimArray(engine, variable, type, 0, last_row, 0, last_column);
}

// Gives the existing storage a new type and bounds without moving data, and only when the byte
// size is unchanged: an 8-element byte array becomes Int32 with last row 0 and last column 1,
// since 1 * 2 * 4 = 8.
void Redim(Engine& engine) {
  const uint8_t sub = FetchByte(engine);
  const uint16_t variable = FetchUInt16(engine);
  const int32_t last_column = zorbo::Pop(engine);
  const int32_t last_row = zorbo::Pop(engine);
  int32_t type = 0;
  switch (sub) {
    case 4: type = kArrayByte; break;
    case 5: type = kArrayInt16; break;
    case 6: type = kArrayInt32; break;
    default: ReportError("Illegal redim type");
  }
  const int32_t array = ArrayNumberOf(engine, variable);
  ArrayHeader h = ReadArrayHeader(engine, array);
  // The old size comes from the header's own bounds and is computed in 64 bits so large arrays
  // cannot overflow.
  const int64_t old_bytes = (int64_t{h.last_row} - h.first_row + 1) * (int64_t{h.last_column} - h.first_column + 1) *
                            ElementBytesOf(h.type);
  const int64_t new_bytes = (int64_t{last_row} + 1) * (int64_t{last_column} + 1) * ElementBytesOf(type);
  // Negative bounds are rejected as well, and the message shows both sizes wrapped to 32 bits.
  if (last_row < 0 || last_column < 0 || old_bytes != new_bytes) {
    ReportError("array %d redim mismatch from %d to %d", array, Wrap(old_bytes), Wrap(new_bytes));
  }
  // The new header starts both dimensions at 0.
  WriteArrayHeader(engine, array, ArrayHeader{type, 0, last_column, 0, last_row});
}

// Sub-opcode 2 pushes the row count, 1 and 3 push the column count, and any other sub-opcode
// pushes nothing once the variable operand has been read.
void ArraySize(Engine& engine) {
  const uint8_t sub = FetchByte(engine);
  const uint16_t variable = FetchUInt16(engine);
  if (sub != 1 && sub != 2 && sub != 3) return;
  const ArrayHeader h = ReadArrayHeader(engine, ArrayNumberOf(engine, variable));
  Push(engine, sub == 2 ? Wrap(int64_t{h.last_row} - h.first_row + 1) : Wrap(int64_t{h.last_column} - h.first_column + 1));
}

void FreeArrays(Engine& engine) { Push(engine, CountFreeArrays(engine)); }

// Pops an array number, not a variable, and records the running slot as its owner.
void LocalArray(Engine& engine) { SetArrayOwner(engine, zorbo::Pop(engine), engine.script.regs.current_slot); }

// Pops last, then first; the range is inclusive in row 0, and fewer than two elements draw no
// random numbers.
void Shuffle(Engine& engine) {
  const uint16_t variable = FetchUInt16(engine);
  const int32_t last = zorbo::Pop(engine);
  const int32_t first = zorbo::Pop(engine);
  if (int64_t{last} - first <= 0) return;
  ShuffleRange(engine, ArrayNumberOf(engine, variable), first, last);
}

// Element 0 of the array holds the next position to hand out, and elements 1..count hold the list
// in shuffled order; once the variable holds an array, the popped list is discarded and the stored
// one is used.
void PickRandomUnique(Engine& engine) {
  const uint16_t variable = FetchUInt16(engine);
  std::array<int32_t, 100> list{};
  const int32_t count = PopList(engine, list);
  if (ReadVariable(engine, variable) == 0) {
    // The first call stores the list at 1..count, shuffles it, hands out element 1 and sets the
    // cursor to 2.
    const int32_t array = DimArray(engine, variable, kArrayInt32, 0, 0, 0, count);
    for (int32_t i = 0; i < count; ++i) WriteArrayElement(engine, array, 0, i + 1, list[static_cast<size_t>(i)]);
    ShuffleRange(engine, array, 1, count);
    WriteArrayElement(engine, array, 0, 0, 2);
    Push(engine, ReadArrayElement(engine, array, 0, 1));
    return;
  }
  const int32_t array = ArrayNumberOf(engine, variable);
  const ArrayHeader h = ReadArrayHeader(engine, array);
  int32_t k = ReadArrayElement(engine, array, 0, 0);
  // A cursor past the last column means every element has been handed out, so the list is
  // reshuffled.
  if (k > h.last_column) {
    // Element k-1 is the value handed out last.
    const int32_t previous = ReadArrayElement(engine, array, 0, k - 1);
    ShuffleRange(engine, array, 1, h.last_column);
    k = 1;
    // Starting at 2 when the reshuffle puts that value first avoids handing out the same value
    // twice in a row.
    if (ReadArrayElement(engine, array, 0, 1) == previous) k = 2;
  }
  WriteArrayElement(engine, array, 0, 0, Wrap(int64_t{k} + 1));
  Push(engine, ReadArrayElement(engine, array, 0, k));
}

void ArrayCommand(Engine& engine) {
  const uint8_t sub = FetchByte(engine);
  switch (sub) {
    // Pops a string of up to 1025 characters into a character array held by the given variable.
    case 7: {
      const uint16_t variable = FetchUInt16(engine);
      MakeStringArray(engine, variable, PopString(engine, 1025));
      return;
    }
    // The format comes off first, then up to 31 values into slots 1..31, then the value beneath
    // the list into slot 0.
    case 194: {
      const uint16_t variable = FetchUInt16(engine);
      const std::string format = PopString(engine, 1025);
      std::array<int32_t, 32> values{};
      PopList(engine, std::span<int32_t>(values.data() + 1, 31));
      values[0] = zorbo::Pop(engine);
      MakeStringArray(engine, variable, FormatText(engine, format, values, kMaxText));
      return;
    }
    // Copy and cat are fatal errors.
    case 206:
    case 207:
      ReportError("array copy and cat not working yet");
    // Pops the start index, the count, and then count values; pushes of 10, 20 and 30 with start 1
    // and count 3 are stored as elements 1, 2 and 3 in push order.
    case 208: {
      const int32_t start = zorbo::Pop(engine);
      const uint16_t variable = FetchUInt16(engine);
      const int32_t count = zorbo::Pop(engine);
      if (count < 0 || count > engine.script.stack_top) ReportError("Too many items in stack list");
      std::vector<int32_t> values(static_cast<size_t>(count));
      // Filled from the end because the last value pushed is popped first.
      for (int32_t i = count - 1; i >= 0; --i) values[static_cast<size_t>(i)] = zorbo::Pop(engine);
      if (ReadVariable(engine, variable) == 0) {
        // An empty variable gets an Int32 array sized to end exactly at the last written index.
        DimArray(engine, variable, kArrayInt32, 0, 0, 0, Wrap(int64_t{start} + count - 1));
      }
      for (int32_t i = 0; i < count; ++i) {
        WriteElement(engine, variable, 0, Wrap(int64_t{start} + i), values[static_cast<size_t>(i)]);
      }
      return;
    }
    // Pops a list of up to 128 values, then a row, and writes the list into columns 0..count-1 of
    // that row of an existing array.
    case 212: {
      const uint16_t variable = FetchUInt16(engine);
      std::array<int32_t, 128> list{};
      const int32_t count = PopList(engine, list);
      const int32_t row = zorbo::Pop(engine);
      if (ReadVariable(engine, variable) == 0) ReportError("Must DIM a two dimentional array before assigning");
      for (int32_t i = 0; i < count; ++i) WriteElement(engine, variable, row, i, list[static_cast<size_t>(i)]);
      return;
    }
    // Unknown sub-opcodes fetch no operand and change nothing.
    default:
      return;
  }
}

// Copies the popped array's text into a new character array and pushes its number.
void StringCopy(Engine& engine) {
  const std::string text = ArrayText(engine, zorbo::Pop(engine), kMaxText);
  Push(engine, NewStringArray(engine, text));
}

void StringLength(Engine& engine) {
  // Pushes the character count of the text that ArrayText returns.
  Push(engine, static_cast<int32_t>(ArrayText(engine, zorbo::Pop(engine), kMaxText).size()));
}

// Pops last, first and the array; the bounds are inclusive, so for "hello" 1..3 gives "ell" and
// 3..99 gives "lo"; a negative first, first greater than last, or first past the end gives an
// empty string that still becomes a new array.
void StringSubstring(Engine& engine) {
  const int32_t last = zorbo::Pop(engine);
  const int32_t first = zorbo::Pop(engine);
  const std::string text = ArrayText(engine, zorbo::Pop(engine), kMaxText);
  std::string part;
  if (first >= 0 && first <= last && static_cast<size_t>(first) < text.size()) {
    const size_t end = std::min(text.size(), static_cast<size_t>(last) + 1);
    part = text.substr(static_cast<size_t>(first), end - static_cast<size_t>(first));
  }
  Push(engine, NewStringArray(engine, part));
}

// The operand pushed first is the left one, so the result is a followed by b.
void StringConcat(Engine& engine) {
  const std::string b = ArrayText(engine, zorbo::Pop(engine), kMaxText);
  const std::string a = ArrayText(engine, zorbo::Pop(engine), kMaxText);
  Push(engine, NewStringArray(engine, a + b));
}

// Both numbers must lie in 1..count-1 of the array table with a non-null entry, or the error is
// fatal; the result is pushed as -1, 0 or 1.
void StringCompare(Engine& engine) {
  const int32_t array_b = zorbo::Pop(engine);
  const int32_t array_a = zorbo::Pop(engine);
  const auto exists = [&](int32_t array) {
    return array >= 1 && array < engine.store.types[kTypeArray].count &&
           engine.store.types[kTypeArray].AddrTable[array] != nullptr;
  };
  if (!exists(array_a) || !exists(array_b)) ReportError("Reference to zeroed array pointer");
  const std::string a = ArrayText(engine, array_a, kMaxText);
  const std::string b = ArrayText(engine, array_b, kMaxText);
  // std::string compares char_traits<char>, which orders as unsigned characters.
  const int result = a.compare(b);
  Push(engine, result < 0 ? -1 : result > 0 ? 1 : 0);
}

// Pops the value, last, first and the array; a negative last means the final character and a
// negative first means 0; bytes are compared unsigned, so a negative value never matches.
void StringFind(Engine& engine) {
  const int32_t value = zorbo::Pop(engine);
  int32_t last = zorbo::Pop(engine);
  int32_t first = zorbo::Pop(engine);
  const std::string text = ArrayText(engine, zorbo::Pop(engine), kMaxText);
  const auto length = static_cast<int32_t>(text.size());
  // For an empty string last becomes -1, neither loop runs, and -1 is pushed.
  if (last < 0) last = length - 1;
  if (first < 0) first = 0;
  // Only positions inside the string can match, so the walk never leaves it.
  if (first <= last) {
    for (int32_t i = first; i <= std::min(last, length - 1); ++i) {
      if (static_cast<uint8_t>(text[static_cast<size_t>(i)]) == value) return Push(engine, i);
    }
  } else {
    // A first greater than last searches backward, so first 4 and last 0 check positions 4 down to
    // 0 and return the nearest match at or before 4.
    for (int32_t i = std::min(first, length - 1); i >= std::max(last, 0); --i) {
      if (static_cast<uint8_t>(text[static_cast<size_t>(i)]) == value) return Push(engine, i);
    }
  }
  Push(engine, -1);
}

}  // namespace op
}  // namespace zorbo
