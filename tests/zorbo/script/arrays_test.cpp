// Arrays: dimensioning and bounds, local arrays freed with their slot, redim, strings, the
// shuffled bag, the list and row commands, and the global arrays of the index file.
#include <gtest/gtest.h>

#include "tests/zorbo/script/script_fixture.h"
#include "zorbo/script/arrays.h"
#include "zorbo/script/interpreter.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/store/resource_table.h"

namespace script_test {
namespace {

// Runs the code as script 1 with end-script added and returns the fatal message that starting it
// raises, as caught by FatalMessage.
std::string FatalOfScript(const std::string& code) {
  ScriptFixture f({{{1, code + "\n end-script\n"}}});
  return test_support::FatalMessage([&] { f.Start(1); });
}

// Dim with 9 gives last_column 9, ten elements. A bit array is stored with byte elements, and its
// heap block is those ten bytes plus 20 more. With 1 and 2 pushed before dim-2d, array-size
// reports 2 rows and 3 columns, one more than each pushed number.
TEST(Arrays, DimMakesSizePlusOneElementsAndBitArraysAreBytes) {
  ScriptFixture f({{{1, R"(
  push-byte 9
  dim bit G150
  push-byte 9
  push-word 300
  write-array G150
  push-byte 9
  push-array G150
  write-var G151
  push-byte 1
  push-byte 2
  dim-2d int16 G152
  push-byte 1
  push-byte 2
  push-dword 70000
  write-array-2d G152
  push-byte 1
  push-byte 2
  push-array-2d G152
  write-var G153
  array-size rows G152
  write-var G154
  array-size columns G152
  write-var G155
  end-script
)"}}});
  f.Start(1);
  const zorbo::ArrayHeader h = zorbo::ReadArrayHeader(f.engine(), f.G(150));
  EXPECT_EQ(h.type, zorbo::kArrayByte);
  EXPECT_EQ(h.last_column, 9);
  EXPECT_EQ(zorbo::GetGlobHeapSize(f.engine(), zorbo::kTypeArray, f.G(150)), 20 + 10);
  // 300 truncated to a byte is 44.
  EXPECT_EQ(f.G(151), 300 & 0xFF) << "a byte element keeps the low bits";
  // 70000 truncated to 16 bits is 4464, read back as a signed 16-bit value.
  EXPECT_EQ(f.G(153), static_cast<int16_t>(70000 & 0xFFFF)) << "16-bit elements read back signed";
  EXPECT_EQ(f.G(154), 2);
  EXPECT_EQ(f.G(155), 3);
}

// In order: index 10 of a 0-9 array, element reads through a zero pointer, a variable holding 7
// that is not an array, a size of -1, a bit variable as pointer, dim type 9, redim type 7, the
// copy command, and a row command on an undimensioned array. Messages must match exactly.
TEST(Arrays, BoundsAndReferenceErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {"push-byte 9\n dim int32 G150\n push-byte 10\n push-array G150", "Array 1[0][10] out of bounds, dim[0...0][0...9]"},
      {"push-byte 0\n push-array G150", "Reference to zeroed array pointer 150"},
      {"push-byte 7\n write-var G150\n push-byte 0\n push-array G150", "Invalid array (7) reference"},
      {"push-word -1\n dim int32 G150", "Array dim[0...0][0...-1] out of bounds"},
      {"push-byte 1\n dim byte B3", "Can't define bit variable as array pointer"},
      {"push-byte 1\n dim 9 G150", "Illegal dim type"},
      {"push-byte 0\n push-byte 3\n redim 7 G150", "Illegal redim type"},
      {"array-command copy", "array copy and cat not working yet"},
      {"push-byte 0\n push-byte 0\n array-command row G150", "Must DIM a two dimentional array before assigning"},
  };
  for (const auto& [code, message] : cases) EXPECT_EQ(FatalOfScript(code), message) << code;
  // Each pass dims a new local array into L0 and then overwrites L0 with 0. The pointers taken are
  // never given back, so the loop runs until dim fails; that fatal error is the only way it ends.
  ScriptFixture f({{{1, "loop:\n push-byte 1\n dim byte L0\n push-byte 0\n write-var L0\n jump loop\n"}}});
  EXPECT_EQ(test_support::FatalMessage([&] { f.Start(1); }), "Out of array pointers");
}

// Ten int32 elements are 40 bytes, and redim byte with 0 and 39 asks for 40 one-byte elements, so
// the bytes stay. Byte 2 of 0x04030201, stored low byte first, reads 3. Redim with 40 asks for 41
// bytes and is refused. G151 was written before that fatal error.
TEST(Arrays, RedimKeepsTheBytesAndNeedsTheSameSize) {
  ScriptFixture f({{{1, R"(
  push-byte 9
  dim int32 G150
  push-byte 0
  push-dword 0x04030201
  write-array G150
  push-byte 0
  push-byte 39
  redim byte G150
  push-byte 2
  push-array G150
  write-var G151
  push-byte 0
  push-byte 40
  redim byte G150
  end-script
)"}}});
  EXPECT_EQ(test_support::FatalMessage([&] { f.Start(1); }), "array 1 redim mismatch from 40 to 41");
  EXPECT_EQ(f.G(151), 3);
}

// Local-array ties the array just pushed, G150, to the running script's slot; G151 is dimensioned
// afterwards and is not tied. The frame resumes the script past yield-frame to end-script, and
// ending frees the tied array with the slot.
TEST(Arrays, LocalArraysAreFreedWithTheirSlot) {
  ScriptFixture f({{{2, "push-byte 4\n dim int32 G150\n push-var G150\n local-array\n push-byte 4\n dim int32 G151\n"
                        " yield-frame\n end-script\n"}}});
  f.Start(2);
  zorbo::Engine& e = f.engine();
  EXPECT_NE(zorbo::GetRawGlobAddr(e, zorbo::kTypeArray, f.G(150)), nullptr);
  f.Frame();
  EXPECT_EQ(zorbo::GetRawGlobAddr(e, zorbo::kTypeArray, f.G(150)), nullptr) << "the local array went with its slot";
  EXPECT_NE(zorbo::GetRawGlobAddr(e, zorbo::kTypeArray, f.G(151)), nullptr) << "the global one stays";
}

// Substring 7 to 11 of "Hello, world" is "world", both ends included. Compare puts "Hello" before
// "world", giving -1. Finding 'o' (111) from 0 up gives index 4; searching down from 11 to 0 gives
// index 8. In the format result the "%x" is left as written.
TEST(Arrays, StringInstructions) {
  ScriptFixture f({{{1, R"(
  push-string "Hello"
  push-word -1
  array-command string G150
  push-string ", world"
  push-word -1
  array-command string G151
  push-var G150
  push-var G151
  string-concat
  write-var G152
  push-var G152
  string-length
  write-var G153
  push-var G152
  push-byte 7
  push-byte 11
  string-substring
  write-var G154
  push-var G150
  push-var G154
  string-compare
  write-var G155
  push-var G152
  push-byte 0
  push-word -1
  push-byte 111
  string-find
  write-var G156
  push-var G152
  push-byte 11
  push-byte 0
  push-byte 111
  string-find
  write-var G157
  push-byte 42
  push-var G154
  push-byte 1
  push-string "n=%d s=%s %x"
  push-word -1
  array-command format G158
  push-string ""
  push-word -1
  array-command string G159
  end-script
)"}}});
  f.Start(1);
  zorbo::Engine& e = f.engine();
  EXPECT_EQ(zorbo::ArrayText(e, f.G(152), 100), "Hello, world");
  EXPECT_EQ(f.G(153), 12);
  EXPECT_EQ(zorbo::ArrayText(e, f.G(154), 100), "world");
  EXPECT_EQ(f.G(155), -1) << "'H' sorts before 'w'";
  EXPECT_EQ(f.G(156), 4);
  EXPECT_EQ(f.G(157), 8) << "searching down from 11 finds the later 'o'";
  EXPECT_EQ(zorbo::ArrayText(e, f.G(158), 100), "n=42 s=world %x");
  const zorbo::ArrayHeader empty = zorbo::ReadArrayHeader(e, f.G(159));
  EXPECT_EQ(empty.last_column, 0) << "an empty text has one element, its 0";
}

// Each pass draws from the bag in G151 holding 1, 2 and 3, and G154 counts draws equal to the one
// before. Sixty draws empty and refill the bag twenty times, so any repeat across a refill would
// show. The fixed seed makes the sequence reproducible.
TEST(Arrays, PickRandomUniqueNeverRepeatsAcrossAReshuffle) {
  ScriptFixture f({{{1, R"(
  push-byte 0
  write-var G150
loop:
  push-byte 1
  push-byte 2
  push-byte 3
  push-byte 3
  pick-random-unique G151
  write-var G152
  push-var G152
  push-var G153
  eq
  jump-unless fine
  inc-var G154
fine:
  push-var G152
  write-var G153
  inc-var G150
  push-var G150
  push-byte 60
  lt
  jump-if loop
  end-script
)"}}});
  zorbo::SeedRandom(f.engine().script, 12345);
  f.Start(1);
  EXPECT_EQ(f.G(154), 0);
}

// Three values are pushed, then 3 and 2. They land at elements 2 to 4 in the order pushed: 11 at 2
// and 33 at 4. last_column becomes 4.
TEST(Arrays, ListCommandWritesPushedValuesInOrder) {
  ScriptFixture f({{{1, "push-byte 11\n push-byte 22\n push-byte 33\n push-byte 3\n push-byte 2\n"
                        " array-command list G150\n end-script\n"}}});
  f.Start(1);
  zorbo::Engine& e = f.engine();
  EXPECT_EQ(zorbo::ReadArrayHeader(e, f.G(150)).last_column, 4);
  EXPECT_EQ(zorbo::ReadArrayElement(e, f.G(150), 0, 2), 11);
  EXPECT_EQ(zorbo::ReadArrayElement(e, f.G(150), 0, 4), 33);
}

// The index entries are dimensioned while the fixture is built, before any script starts. The
// first entry gives a byte array with last_row 3 and last_column 7, and the second an int32 array.
TEST(Arrays, GlobalArraysOfTheIndexAreDimensionedAtRestart) {
  GameScripts game;
  game.arrays = {rktool::ArrayEntry{160, 3, 7, 1}, rktool::ArrayEntry{161, 0, 4, 2}};
  ScriptFixture f(game);
  zorbo::Engine& e = f.engine();
  const zorbo::ArrayHeader bytes = zorbo::ReadArrayHeader(e, f.G(160));
  EXPECT_EQ(bytes.type, zorbo::kArrayByte);
  EXPECT_EQ(bytes.last_row, 3);
  EXPECT_EQ(bytes.last_column, 7);
  EXPECT_EQ(zorbo::ReadArrayHeader(e, f.G(161)).type, zorbo::kArrayInt32);
}

}  // namespace
}  // namespace script_test
