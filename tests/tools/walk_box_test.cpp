// The kit's walk boxes: the box data and matrix it writes, the matrix it computes from shared
// edges, the walk box statements of room descriptions and their errors, and what rktool dump
// lists and draws.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/byte_reader.h"
#include "common/data_format.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/block_writer.h"
#include "tools/indexed_png.h"
#include "tools/room_compiler.h"
#include "tools/walk_box_writer.h"

namespace {

using rktool::BoxMatrix;
using rktool::BoxRoute;
using rktool::Bytes;
using rktool::WalkBoxSpec;

// Lists the corners clockwise as the screen shows them, with y growing downward: top-left,
// top-right, bottom-right, bottom-left. This is the order the room compiler accepts; the z-plane,
// flags and scale keep their defaults.
WalkBoxSpec Rect(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  WalkBoxSpec box;
  box.corners = {{{left, top}, {right, top}, {right, bottom}, {left, bottom}}};
  return box;
}

TEST(WalkBoxWriter, WritesBoxZeroFirstAndEveryListEndedBy255) {
  WalkBoxSpec box = Rect(-2, 3, 300, 400);
  box.zplane = 1;
  box.flags = 0x81;
  box.scale = 0x8002;
  // Box 0 is written first, ahead of the given boxes, so one given box makes a count of 2.
  const Bytes data = rktool::BuildBoxData({box});
  // Each box takes 20 bytes: four corners as little-endian 16-bit x,y pairs, then the z-plane
  // byte, the flags byte and the 16-bit scale. For the given box, -2 gives 0xFE 0xFF, 300 = 256 +
  // 44 gives 44 1, 400 = 256 + 144 gives 144 1, and 0x8002 gives 2 0x80.
  const Bytes expected = {2, 0,
                          0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0,  // box 0: scale 255
                          0xFE, 0xFF, 3, 0, 44, 1, 3, 0, 44, 1, 144, 1, 0xFE, 0xFF, 144, 1, 1, 0x81, 2, 0x80};
  EXPECT_EQ(data, expected);
  // Each box's list of low, high, next triples ends with 255. So the empty lists of boxes 0 and 2
  // are a lone 255, and box 1's single triple is followed by one.
  EXPECT_EQ(rktool::BuildBoxMatrix({{}, {{2, 3, 2}}, {}}), (Bytes{255, 255, 2, 3, 2, 255, 255}));
  // 255 given boxes, which make 256 with box 0, are refused.
  EXPECT_THROW(rktool::BuildBoxData(std::vector<WalkBoxSpec>(255, box)), std::invalid_argument);
}

TEST(WalkBoxWriter, MatrixRoutesTheShortestWayThroughSharedEdges) {
  // 1 2 3 in a row, 4 below 2, 5 below 4, and 6 touching 3 only at a corner.
  const std::vector<WalkBoxSpec> boxes = {Rect(0, 0, 100, 50),   Rect(100, 0, 200, 50),  Rect(200, 0, 300, 50),
                                          Rect(100, 50, 200, 90), Rect(120, 90, 180, 120), Rect(300, 50, 350, 90)};
  // Each row holds, for one starting box, runs of destination boxes that share the next box to
  // step into. Box 6 meets box 3 only at the point (300,50), which does not count as a shared
  // edge. From 1 to 5 the rows lead 1, 2, 4, 5.
  const BoxMatrix matrix = rktool::ComputeBoxMatrix(boxes);
  const BoxMatrix expected = {
      {},
      {{1, 5, 2}},                      // all through 2
      {{1, 1, 1}, {2, 3, 3}, {4, 5, 4}},  // its own entry joins its neighbour's run
      {{1, 5, 2}},
      {{1, 3, 2}, {4, 5, 5}},
      {{1, 5, 4}},
      {},                               // 6 reaches nothing and nothing reaches it
  };
  EXPECT_EQ(matrix, expected);
}

// Each test gets a fresh fixture, so a temporary directory of its own holding the one-picture PNG.
class WalkBoxRoomTest : public ::testing::Test {
 protected:
  WalkBoxRoomTest() {
    // Every pixel uses palette index 1, so the dump test can expect the colour 40,120,40 wherever
    // no box is drawn.
    rktool::IndexedImage picture{{640, 480, std::vector<uint8_t>(640 * 480, 1)}, {{0, 0, 0}, {40, 120, 40}}};
    const Bytes png = rktool::EncodeIndexedImage(picture);
    dir_.Write("meadow.png", std::string(png.begin(), png.end()));
  }

  std::vector<std::pair<std::string, Bytes>> Blocks(const std::string& statements) {
    const rktool::CompiledRoom room = rktool::CompileRoom("picture meadow.png\n" + statements, dir_.path(), "meadow.room");
    std::vector<std::pair<std::string, Bytes>> blocks;
    // Skips the room's own block header and walks its children. Each child has a 4-character id
    // and a big-endian length that counts the header, so the payload is the length less the header
    // size.
    common::ByteReader reader(std::span<const uint8_t>(room.data).subspan(common::kBlockHeaderSize));
    while (reader.remaining() >= common::kBlockHeaderSize) {
      const auto id = reader.Bytes(4);
      const uint32_t length = reader.U32BE();
      const auto payload = reader.Bytes(length - common::kBlockHeaderSize);
      const std::string name(id.begin(), id.end());
      // Only the walk box blocks are kept, in the order the room holds them.
      if (name == "BOXD" || name == "BOXM" || name == "SCAL") blocks.emplace_back(name, Bytes(payload.begin(), payload.end()));
    }
    return blocks;
  }

  // Returns the RoomSourceError message, or "(no error)" when the room compiles; any other
  // exception passes through.
  std::string Error(const std::string& statements) {
    try {
      Blocks(statements);
    } catch (const rktool::RoomSourceError& error) {
      return error.what();
    }
    return "(no error)";
  }

  test_support::TempDir dir_;
};

TEST_F(WalkBoxRoomTest, StatementsMakeBoxSetsMatricesAndScaleSlots) {
  WalkBoxSpec far = Rect(0, 300, 320, 400);
  // The statement scale=slot:1 is expected to be written as this value.
  far.scale = 0x8000;
  WalkBoxSpec near = Rect(320, 300, 640, 479);
  near.zplane = 1;
  // zplane=1 sets the z-plane; the other three options together give these flags.
  near.flags = 1 | 8 | 128 | 32;
  // A second box set follows box-set. Its box 2 repeats two points, a walkable line, and its
  // matrix comes from route statements rather than shared edges.
  const auto blocks = Blocks(
      "box 1 0 300 320 300 320 400 0 400 scale=slot:1\n"
      "box 2 320 300 640 300 640 479 320 479 zplane=1 rule=1 reverse-lr closed-31\n"
      "scale-slot 1 60 300 255 479\n"
      "box-set\n"
      "box 1 0 0 10 0 10 10 0 10\n"
      "box 2 10 10 10 10 20 20 20 20   # a walkable line\n"
      "route 1 2 2 2\n"
      "route 2 1 1 1\n");
  // There is one BOXD and BOXM pair per box set, in set order, then a single SCAL for the room.
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_EQ(blocks[0], (std::pair<std::string, Bytes>{"BOXD", rktool::BuildBoxData({far, near})}));
  // Boxes 1 and 2 share the edge x = 320 from y = 300 to 400, so each reaches both 1 and 2 through
  // the other.
  EXPECT_EQ(blocks[1], (std::pair<std::string, Bytes>{"BOXM", rktool::BuildBoxMatrix({{}, {{1, 2, 2}}, {{1, 2, 1}}})}))
      << "the computed matrix";
  EXPECT_EQ(blocks[2].first, "BOXD");
  // Each route statement gives one box its list as FROM LOW HIGH NEXT, taking the place of the
  // computed matrix. Here no run covers the box itself.
  EXPECT_EQ(blocks[3], (std::pair<std::string, Bytes>{"BOXM", rktool::BuildBoxMatrix({{}, {{2, 2, 2}}, {{1, 1, 1}}})}))
      << "the routes given";
  // The block is 32 bytes. Slot 1 takes the first eight as four little-endian 16-bit values: 60,
  // 300 = 256 + 44, 255, and 479 = 256 + 223. The other 24 bytes stay zero.
  EXPECT_EQ(blocks[4], (std::pair<std::string, Bytes>{"SCAL", Bytes{60, 0, 44, 1, 255, 0, 223, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}));
  EXPECT_TRUE(Blocks("").empty()) << "a room without boxes has no box blocks";
}

TEST_F(WalkBoxRoomTest, ErrorsNameTheirLine) {
  struct Case {
    std::string statements;
    std::string message;
  };
  const Case cases[] = {
      {"box 1 0 0 0 10 10 10 10 0\n", "meadow.room:2: box 1: its corners go anticlockwise; list them clockwise as the screen shows them"},
      {"box 1 0 0 10 0 2 2 0 10\n", "meadow.room:2: box 1 is not convex"},
      {"box 2 0 0 10 0 10 10 0 10\n", "meadow.room:2: box 2 where box 1 comes next"},
      {"box 1 0 0 10 0 10 10\n", "meadow.room:2: usage: box N X1 Y1 X2 Y2 X3 Y3 X4 Y4 [OPTION ...]"},
      {"box 1 0 0 10 0 10 10 0 10 zplane=4\n", "meadow.room:2: 4 is outside 0 to 3"},
      {"box 1 0 0 10 0 10 10 0 10 shiny\n", "meadow.room:2: unknown box option 'shiny'"},
      {"\nbox 1 0 0 10 0 10 10 0 10 scale=slot:2\n", "meadow.room:3: scale slot 2 is not given"},
      {"scale-slot 1 50 200 100 200\n", "meadow.room:2: the two lines of a scale slot must differ"},
      {"box 1 0 0 10 0 10 10 0 10\nroute 1 1 2 2\n", "meadow.room:3: the route names a box the set does not have (boxes 1 to 1)"},
      {"route 1 3 2 2\n", "meadow.room:2: LOW 3 is above HIGH 2"},
      {"box-set\n", "meadow.room:2: the box set before it has no boxes"},
  };
  for (const Case& c : cases) {
    // Only the start of the message is compared, so a message may carry on past it.
    EXPECT_EQ(Error(c.statements).substr(0, c.message.size()), c.message) << c.statements;
  }
}

TEST_F(WalkBoxRoomTest, DumpListsTheBoxesAndDrawsThemOverTheRoom) {
  // Box 1 has no scale option and box 2 a fixed scale=200; the listing shows 255 for the first.
  dir_.Write("meadow.room",
             "picture meadow.png\nbox 1 0 300 320 300 320 400 0 400 closed\nbox 2 320 300 640 300 640 479 320 479 scale=200\n");
  dir_.Write("game.rkm", "game MEADOW\nroom 1 MEADOW\n  compile meadow.room\n");
  const std::string out = (dir_.path() / "out").string();
  const auto rktool = test_support::BuiltProgram("rktool");
  // pack builds the game from the manifest into out, where dump then reads MEADOW.RK1.
  ASSERT_EQ(test_support::RunProgram(rktool, {"pack", (dir_.path() / "game.rkm").string(), out}).status, 0);
  const test_support::ProgramResult listing = test_support::RunProgram(rktool, {"dump", out + "/MEADOW.RK1"});
  EXPECT_NE(listing.output.find("  room 1 of the file, box set 1: 2 boxes\n"
                                "    box 1  (0,300) (320,300) (320,400) (0,400)  z-plane 0  scale 255  closed\n"
                                "    box 2  (320,300) (640,300) (640,479) (320,479)  z-plane 0  scale 200\n"
                                "    matrix (from: to via next):\n"
                                "      1: 1-2 via 2\n"
                                "      2: 1-2 via 1\n"),
            std::string::npos)
      << listing.output;

  ASSERT_EQ(test_support::RunProgram(rktool, {"dump", "--png", out + "/MEADOW", out + "/png"}).status, 0);
  const rktool::IndexedImage drawn = rktool::ReadIndexedImage(out + "/png/room-001-boxes.png");
  // Pixels are palette indices stored row by row, 640 to a row.
  const auto pixel = [&drawn](int x, int y) { return drawn.palette[drawn.picture.pixels[static_cast<size_t>(y * 640 + x)]]; };
  EXPECT_EQ(pixel(100, 100), (rktool::PaletteEntry{40, 120, 40})) << "outside the boxes the room is unchanged";
  EXPECT_NE(pixel(100, 350), (rktool::PaletteEntry{40, 120, 40})) << "inside a box it is tinted";
  // (0,300) is box 1's top-left corner, so it lies on the outline.
  EXPECT_EQ(pixel(0, 300), (rktool::PaletteEntry{255, 0, 255})) << "the outline";
}

}  // namespace
