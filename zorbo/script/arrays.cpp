// Arrays: dimensioning, freeing, element access with bounds checks, string and local arrays.
#include "zorbo/script/arrays.h"

#include <cstring>
#include <limits>

#include "zorbo/engine.h"
#include "zorbo/script/machine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace {

// Valid array numbers run from 1 to count - 1.
int32_t ArrayCount(const Engine& engine) { return engine.store.types[kTypeArray].count; }

bool ArrayExists(const Engine& engine, int32_t array) {
  // Array 0 never exists, so a variable holding 0 names no array.
  return array >= 1 && array < ArrayCount(engine) && engine.store.types[kTypeArray].AddrTable[array] != nullptr;
}

std::vector<uint8_t>& Owners(Engine& engine) {
  std::vector<uint8_t>& owners = engine.script.ArrayLocalScriptNumber;
  // Whenever the owner table's size differs from the array count, it is resized and every entry is
  // reset to 0, so all earlier owner records are lost.
  if (owners.size() != static_cast<size_t>(ArrayCount(engine))) owners.assign(static_cast<size_t>(ArrayCount(engine)), 0);
  return owners;
}

// Bit and nibble elements take one byte each; an unknown type gives 0, which ElementAddress and
// ArrayGlobFits treat as invalid.
int32_t ElementBytes(int32_t type) {
  switch (type) {
    case kArrayBit:
    case kArrayNibble:
    case kArrayByte:
    case kArrayChar:
      return 1;
    case kArrayInt16:
      return 2;
    case kArrayInt32:
      return 4;
    default:
      return 0;
  }
}

// memcpy reads the four bytes at any alignment, in the machine's byte order.
int32_t LoadInt32(const uint8_t* p) {
  uint32_t value = 0;
  std::memcpy(&value, p, 4);
  return static_cast<int32_t>(value);
}

void StoreInt32(uint8_t* p, int32_t value) { std::memcpy(p, &value, 4); }

// The address of element (row, column), after the bounds checks; bytes receives its size.
uint8_t* ElementAddress(Engine& engine, int32_t array, int32_t row, int32_t column, int32_t& bytes) {
  if (!ArrayExists(engine, array)) ReportError("Invalid array (%d) reference", array);
  const ArrayHeader h = ReadArrayHeader(engine, array);
  if (row < h.first_row || row > h.last_row || column < h.first_column || column > h.last_column) {
    ReportError("Array %d[%d][%d] out of bounds, dim[%d...%d][%d...%d]", array, row, column, h.first_row, h.last_row,
                h.first_column, h.last_column);
  }
  bytes = ElementBytes(h.type);
  // Elements are stored row by row. For rows 2..3, columns 1..4 and 16-bit elements, the width is
  // 4, element (3, 2) has index (2 - 1) + (3 - 2) * 4 = 5, and its offset is 20 + 5 * 2 = 30.
  const int64_t width = int64_t{h.last_column} - h.first_column + 1;
  const int64_t index = (int64_t{column} - h.first_column) + (int64_t{row} - h.first_row) * width;
  const int64_t offset = kArrayHeaderSize + index * bytes;
  // A header from a saved game may claim more than the glob holds.
  if (bytes == 0 || offset + bytes > GetGlobHeapSize(engine, kTypeArray, array)) {
    ReportError("Invalid array (%d) reference", array);
  }
  return engine.store.types[kTypeArray].AddrTable[array] + offset;
}

int64_t DataBytes(int32_t type, int64_t rows, int64_t columns) {
  const int64_t bytes = ElementBytes(type);
  // An empty or reversed range gives no data bytes.
  if (rows <= 0 || columns <= 0) return 0;
  // When rows * columns * 8 would overflow, the result is a size larger than any glob, so
  // ArrayGlobFits rejects the header.
  if (columns > std::numeric_limits<int64_t>::max() / 8 / rows) return std::numeric_limits<int64_t>::max() / 2;
  return rows * columns * bytes;
}

}  // namespace

ArrayHeader ReadArrayHeader(Engine& engine, int32_t array) {
  if (!ArrayExists(engine, array)) ReportError("Invalid array (%d) reference", array);
  // The glob must hold the whole 20-byte header before any header field is read.
  if (GetGlobHeapSize(engine, kTypeArray, array) < kArrayHeaderSize) ReportError("Invalid array (%d) reference", array);
  const uint8_t* glob = engine.store.types[kTypeArray].AddrTable[array];
  ArrayHeader h;
  // Header layout: the type at 0, the first and last column at 4 and 8, and the first and last row
  // at 12 and 16.
  h.type = LoadInt32(glob);
  h.first_column = LoadInt32(glob + 4);
  h.last_column = LoadInt32(glob + 8);
  h.first_row = LoadInt32(glob + 12);
  h.last_row = LoadInt32(glob + 16);
  return h;
}

void WriteArrayHeader(Engine& engine, int32_t array, const ArrayHeader& h) {
  // There is no existence check here, so the glob must already exist and hold at least the header.
  uint8_t* glob = engine.store.types[kTypeArray].AddrTable[array];
  StoreInt32(glob, h.type);
  StoreInt32(glob + 4, h.first_column);
  StoreInt32(glob + 8, h.last_column);
  StoreInt32(glob + 12, h.first_row);
  StoreInt32(glob + 16, h.last_row);
}

void FreeArray(Engine& engine, uint16_t variable) {
  const int32_t array = ReadVariable(engine, variable);
  if (ArrayExists(engine, array)) {
    FreeGlob(engine, kTypeArray, array);
    Owners(engine)[static_cast<size_t>(array)] = 0;
  }
  // The variable is cleared even when it held no array.
  WriteVariable(engine, variable, 0);
}

int32_t DimArray(Engine& engine, uint16_t variable, int32_t type, int32_t first_row, int32_t last_row,
                 int32_t first_column, int32_t last_column) {
  // Both ranges must start at 0 or above and must not be reversed.
  if (first_row < 0 || first_column < 0 || first_row > last_row || first_column > last_column) {
    ReportError("Array dim[%d...%d][%d...%d] out of bounds", first_row, last_row, first_column, last_column);
  }
  if (type == kArrayBit || type == kArrayNibble) type = kArrayByte;
  if ((variable & 0x8000) != 0) ReportError("Can't define bit variable as array pointer");
  const int32_t old = ReadVariable(engine, variable);
  // The old array is freed first, so the search below can hand the same number back.
  if (ArrayExists(engine, old)) {
    FreeGlob(engine, kTypeArray, old);
    Owners(engine)[static_cast<size_t>(old)] = 0;
  }
  int32_t array = 1;
  while (array < ArrayCount(engine) && engine.store.types[kTypeArray].AddrTable[array] != nullptr) ++array;
  if (array >= ArrayCount(engine)) ReportError("Out of array pointers");
  WriteVariable(engine, variable, array);
  // The counts are computed in 64 bits so that last - first + 1 cannot overflow int32.
  const int64_t data = DataBytes(type, int64_t{last_row} - first_row + 1, int64_t{last_column} - first_column + 1);
  const int64_t size = kArrayHeaderSize + data;
  uint8_t* glob = AllocateGlob(engine, kTypeArray, array, size);
  // Zeroing makes new elements read as 0 and gives string arrays their terminator.
  std::memset(glob, 0, static_cast<size_t>(size));
  WriteArrayHeader(engine, array, ArrayHeader{type, first_column, last_column, first_row, last_row});
  // A new array has owner 0 until SetArrayOwner gives it a slot.
  Owners(engine)[static_cast<size_t>(array)] = 0;
  return array;
}

int32_t ArrayNumberOf(Engine& engine, uint16_t variable) {
  const int32_t array = ReadVariable(engine, variable);
  // An empty pointer gets its own message, which names the variable rather than the array.
  if (array == 0) ReportError("Reference to zeroed array pointer %d", variable);
  if (!ArrayExists(engine, array)) ReportError("Invalid array (%d) reference", array);
  return array;
}

int32_t ReadArrayElement(Engine& engine, int32_t array, int32_t row, int32_t column) {
  int32_t bytes = 0;
  const uint8_t* p = ElementAddress(engine, array, row, column, bytes);
  // One-byte elements read as 0..255, while two-byte elements are sign-extended little-endian, so
  // the bytes FF FF read as -1.
  if (bytes == 1) return p[0];
  if (bytes == 2) return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
  return LoadInt32(p);
}

void WriteArrayElement(Engine& engine, int32_t array, int32_t row, int32_t column, int32_t value) {
  int32_t bytes = 0;
  uint8_t* p = ElementAddress(engine, array, row, column, bytes);
  // Stores keep only the low bytes, so writing 300 into a byte element stores 44.
  const auto v = static_cast<uint32_t>(value);
  if (bytes == 1) {
    p[0] = static_cast<uint8_t>(v);
  } else if (bytes == 2) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
  } else {
    StoreInt32(p, value);
  }
}

int32_t ReadElement(Engine& engine, uint16_t variable, int32_t row, int32_t column) {
  return ReadArrayElement(engine, ArrayNumberOf(engine, variable), row, column);
}

void WriteElement(Engine& engine, uint16_t variable, int32_t row, int32_t column, int32_t value) {
  WriteArrayElement(engine, ArrayNumberOf(engine, variable), row, column, value);
}

int32_t MakeStringArray(Engine& engine, uint16_t variable, std::string_view text) {
  const auto length = static_cast<int32_t>(text.size());
  // Columns 0..length give length + 1 characters, and DimArray's zeroing leaves the last one as
  // the terminator. For example, "abc" gets columns 0..3.
  const int32_t array = DimArray(engine, variable, kArrayChar, 0, 0, 0, length);
  uint8_t* glob = engine.store.types[kTypeArray].AddrTable[array];
  std::memcpy(glob + kArrayHeaderSize, text.data(), text.size());
  return array;
}

std::string ArrayText(Engine& engine, int32_t array, size_t max_length) {
  std::string text;
  if (!ArrayExists(engine, array)) return text;
  const ArrayHeader h = ReadArrayHeader(engine, array);
  // Reading stops at a 0 element, at the last column or at max_length characters. Each element
  // goes through ReadArrayElement, so wider elements are cut to a char.
  for (int32_t column = h.first_column; column <= h.last_column && text.size() < max_length; ++column) {
    const int32_t value = ReadArrayElement(engine, array, h.first_row, column);
    if (value == 0) break;
    text.push_back(static_cast<char>(value));
  }
  return text;
}

void StoreTextResource(Engine& engine, int32_t type, int32_t number, std::string_view text) {
  // The old glob is freed even when the new text is empty.
  FreeGlob(engine, type, number);
  if (text.empty()) return;
  const auto length = static_cast<int32_t>(text.size());
  // The header claims columns 0..length in row 0, which is the layout MakeStringArray produces,
  // and the extra byte holds the terminating 0.
  uint8_t* glob = AllocateGlob(engine, type, number, int64_t{kArrayHeaderSize} + length + 1);
  StoreInt32(glob, kArrayChar);
  StoreInt32(glob + 4, 0);
  StoreInt32(glob + 8, length);
  StoreInt32(glob + 12, 0);
  StoreInt32(glob + 16, 0);
  std::memcpy(glob + kArrayHeaderSize, text.data(), text.size());
  glob[kArrayHeaderSize + text.size()] = 0;
}

std::string TextResource(Engine& engine, int32_t type, int32_t number) {
  const uint8_t* glob = GetGlobAddr(engine, type, number);
  const int64_t size = GetGlobHeapSize(engine, type, number);
  if (glob == nullptr || size <= kArrayHeaderSize) return {};
  const auto* text = reinterpret_cast<const char*>(glob + kArrayHeaderSize);
  // strnlen keeps the read inside the glob even when it holds no 0 byte.
  return std::string(text, ::strnlen(text, static_cast<size_t>(size - kArrayHeaderSize)));
}

std::string ReadStringArray(Engine& engine, uint16_t variable, size_t max_length) {
  return ArrayText(engine, ArrayNumberOf(engine, variable), max_length);
}

void FreeLocalArrays(Engine& engine, uint8_t slot) {
  std::vector<uint8_t>& owners = Owners(engine);
  // Every array owned by the slot is freed and its owner entry is cleared.
  for (size_t array = 1; array < owners.size(); ++array) {
    if (owners[array] != slot) continue;
    owners[array] = 0;
    if (ArrayExists(engine, static_cast<int32_t>(array))) FreeGlob(engine, kTypeArray, static_cast<int32_t>(array));
  }
}

void SetArrayOwner(Engine& engine, int32_t array, uint8_t slot) {
  if (!ArrayExists(engine, array)) ReportError("Invalid array (%d) reference", array);
  Owners(engine)[static_cast<size_t>(array)] = slot;
}

int32_t CountFreeArrays(Engine& engine) {
  int32_t free = 0;
  for (int32_t array = 1; array < ArrayCount(engine); ++array) {
    // This counts the numbers 1..count-1 that have no glob.
    if (!ArrayExists(engine, array)) ++free;
  }
  return free;
}

bool ArrayGlobFits(std::span<const uint8_t> glob) {
  if (glob.size() < static_cast<size_t>(kArrayHeaderSize)) return false;
  const ArrayHeader h{LoadInt32(glob.data()), LoadInt32(glob.data() + 4), LoadInt32(glob.data() + 8),
                      LoadInt32(glob.data() + 12), LoadInt32(glob.data() + 16)};
  // These are the checks DimArray applies, except that bit and nibble types are accepted here as
  // one-byte elements.
  if (ElementBytes(h.type) == 0 || h.first_row < 0 || h.first_column < 0 || h.first_row > h.last_row ||
      h.first_column > h.last_column) {
    return false;
  }
  const int64_t data = DataBytes(h.type, int64_t{h.last_row} - h.first_row + 1, int64_t{h.last_column} - h.first_column + 1);
  // The element data must fit in the bytes after the header.
  return data <= static_cast<int64_t>(glob.size()) - kArrayHeaderSize;
}

void DefineGlobalArray(Engine& engine, const ArrayDefinition& definition) {
  const int32_t type = definition.kind == 1 ? kArrayByte : kArrayInt32;
  // The ranges are 0..upper_a rows and 0..upper_b columns, so upper_a + 1 rows are made.
  DimArray(engine, definition.variable, type, 0, definition.upper_a, 0, definition.upper_b);
}

}  // namespace zorbo
