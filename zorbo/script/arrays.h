// Arrays: globs of resource type 7 with a header of element type and index ranges, named by the
// variables that hold their numbers; dimensioning, freeing, bounds-checked elements, local arrays
// freed with their slot, string arrays, and the global arrays of the index file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "zorbo/store/store_state.h"

namespace zorbo {

struct Engine;

enum ArrayElementType : int32_t {
  kArrayBit = 1,
  kArrayNibble = 2,
  kArrayByte = 3,
  kArrayChar = 4,
  kArrayInt16 = 5,
  kArrayInt32 = 6,
};

inline constexpr int32_t kArrayHeaderSize = 20;

struct ArrayHeader {
  int32_t type = 0;
  int32_t first_column = 0;
  int32_t last_column = 0;
  int32_t first_row = 0;
  int32_t last_row = 0;
};

// (Re)dimensions the array held in the variable; returns the new array's number.
int32_t DimArray(Engine& engine, uint16_t variable, int32_t type, int32_t first_row, int32_t last_row,
                 int32_t first_column, int32_t last_column);
void FreeArray(Engine& engine, uint16_t variable);
// The array number a variable holds, checked: 0 and numbers without a glob are fatal.
int32_t ArrayNumberOf(Engine& engine, uint16_t variable);
ArrayHeader ReadArrayHeader(Engine& engine, int32_t array);
// Replaces the header; the caller has checked that the data still fits.
void WriteArrayHeader(Engine& engine, int32_t array, const ArrayHeader& header);

int32_t ReadElement(Engine& engine, uint16_t variable, int32_t row, int32_t column);
void WriteElement(Engine& engine, uint16_t variable, int32_t row, int32_t column, int32_t value);
// The same on an array number.
int32_t ReadArrayElement(Engine& engine, int32_t array, int32_t row, int32_t column);
void WriteArrayElement(Engine& engine, int32_t array, int32_t row, int32_t column, int32_t value);

// A character array of the text and its terminating 0.
int32_t MakeStringArray(Engine& engine, uint16_t variable, std::string_view text);
// Row 0 of the array the variable holds, up to its first 0 and at most max_length characters.
std::string ReadStringArray(Engine& engine, uint16_t variable, size_t max_length);
// The same for an array number; a number without an array reads as empty.
std::string ArrayText(Engine& engine, int32_t array, size_t max_length);

// Stores the text as the glob (type, number) of another resource type (actor names, verbs, new
// names) in the layout of a character array: the old glob is freed, an empty text leaves none.
void StoreTextResource(Engine& engine, int32_t type, int32_t number, std::string_view text);
// The text such a glob holds, from the end of its header up to its 0 byte or its end; empty when
// the glob is absent.
std::string TextResource(Engine& engine, int32_t type, int32_t number);

void FreeLocalArrays(Engine& engine, uint8_t slot);
void SetArrayOwner(Engine& engine, int32_t array, uint8_t slot);
int32_t CountFreeArrays(Engine& engine);
// Whether an array glob from outside (a saved game) is one DimArray could have made: a header with
// an element type and index ranges whose elements fit in the glob.
bool ArrayGlobFits(std::span<const uint8_t> glob);
// A global array of the index file: kind 1 bytes, else 32-bit, ranges 0..A and 0..B.
void DefineGlobalArray(Engine& engine, const ArrayDefinition& definition);

}  // namespace zorbo
