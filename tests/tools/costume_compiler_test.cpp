// Costumes compiled from descriptions: every codec's cels, drawn by the interpreter's decoders,
// show the sheet's pixels around their hot spots; programs and cues as hand-assembled bytes; the
// smallest codec chosen; and the description's errors, each with its line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/zorbo/display/room_blocks.h"
#include "tools/costume_compiler.h"
#include "tools/aux_frame_writer.h"
#include "tools/game_writer.h"
#include "tools/indexed_png.h"
#include "tools/room_pictures.h"
#include "zorbo/actors/cel_codecs.h"
#include "zorbo/store/store_state.h"

namespace {

using rktool::Bytes;
using rktool::CostumeSource;

// Each cel is 4 × 3; the sheet holds two of them side by side, 8 pixels wide.
constexpr int kCelWidth = 4;
constexpr int kCelHeight = 3;

// Two 4 x 3 cels side by side; 0 is transparent.
const std::vector<uint8_t> kSheet = {
    0,   7, 7, 0,   0, 9, 9, 0,  //
    7,   9, 9, 7,   9, 9, 9, 9,  //
    200, 0, 0, 200, 0, 9, 9, 0,  //
};

// "hotspot 1 0 0" moves cel 1's hot spot to its top-left corner, while cel 0 keeps the default.
// "walk" sets actor variable 2 and jumps back to its label while the variable is at least -3.
const char* kProgram =
    "hotspot 1 0 0\n"
    "sequence still\n"
    "  cel 1\n"
    "sequence walk\n"
    "start:\n"
    "  cel 0\n"
    "  set 2 5\n"
    "  jump-if 2 >= -3 start\n"
    "  cel 1\n"
    "  speak 3\n"
    "  jump start\n";

struct Fixture {
  // The sheet is written once into the fixture's folder; the descriptions name it as "sheet.png",
  // which resolves against that folder.
  Fixture() {
    rktool::IndexedImage sheet;
    sheet.picture = {2 * kCelWidth, kCelHeight, kSheet};
    // All 256 palette entries are present, so no sheet index falls outside the palette.
    sheet.palette.resize(256);
    rktool::WriteIndexedImage(dir.path() / "sheet.png", sheet);
  }
  // "test.costume" prefixes every error message checked below.
  CostumeSource Compile(const std::string& text) const { return rktool::CompileCostume(text, dir.path(), "test.costume"); }
  test_support::TempDir dir;
};

// Rows are 2 × 4 = 8 pixels wide and cel n starts at column 4n. Cel 1 at (0, 2), for example,
// reads index 2 × 8 + 4 = 20, a 0.
uint8_t SheetPixel(int cel, int x, int y) { return kSheet[static_cast<size_t>(y * 2 * kCelWidth + cel * kCelWidth + x)]; }

// Draws the cel at (20, 10) with the decoder of its codec and compares every pixel around it with
// the sheet's cel placed at its hot spot.
void ExpectCelDrawsTheSheet(const CostumeSource& costume, int number, int hot_x, int hot_y) {
  const rktool::CostumeCel& cel = costume.cels[static_cast<size_t>(number)];
  // A cel's offset is its top-left corner relative to the placement point, which is the hot spot
  // negated.
  EXPECT_EQ(cel.x, -hot_x);
  EXPECT_EQ(cel.y, -hot_y);
  // 0xEE is a value no cel uses, so untouched pixels stay recognisable and transparent 0 pixels
  // must leave them as they are.
  std::vector<uint8_t> pixels(640 * 40, 0xEE);
  zorbo::CelCanvas canvas;
  canvas.pixels = pixels;
  canvas.clip = {0, 0, 639, 39};
  const zorbo::CelPlacement at{20, 10, cel.x, cel.y, false, 255, 255};
  zorbo::CelPalette palette;
  palette.size = static_cast<int32_t>(costume.palette.size());
  std::copy(costume.palette.begin(), costume.palette.end(), palette.colours.begin());
  // Each codec has its own decoder; codec 16 takes only the first palette colour, while codec 1
  // takes the whole palette.
  if (costume.codec == 1) zorbo::DrawColumnCel(canvas, cel.width, cel.height, cel.data, at, palette);
  if (costume.codec == 16) zorbo::DrawBitPackedCel(canvas, cel.width, cel.height, cel.data, at, costume.palette[0]);
  if (costume.codec == 32) zorbo::DrawRowRunLengthCel(canvas, cel.width, cel.height, cel.data, at);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      // The canvas point (x, y) maps to the cel pixel (x - 20 + hot_x, y - 10 + hot_y). With the
      // hot spot at (2, 2), the cel's top-left lands at (18, 8).
      const int cx = x - 20 + hot_x;
      const int cy = y - 10 + hot_y;
      const bool inside = cx >= 0 && cx < kCelWidth && cy >= 0 && cy < kCelHeight;
      const uint8_t sheet = inside ? SheetPixel(number, cx, cy) : 0;
      EXPECT_EQ(pixels[static_cast<size_t>(y * 640 + x)], sheet == 0 ? 0xEE : sheet) << "codec " << costume.codec << " cel " << number << " at " << x << "," << y;
    }
  }
}

TEST(CostumeCompiler, EveryCodecDrawsTheSheetAroundTheHotSpots) {
  const Fixture f;
  for (const char* codec : {"1", "16", "32"}) {
    SCOPED_TRACE(codec);
    const CostumeSource costume =
        f.Compile(std::string("sheet sheet.png 4 3\nmirror no\ncodec ") + codec + "\n" + kProgram + "cue 2 2 1 run walk\n");
    // The palette lists the colours the sheet uses in ascending order, transparent 0 first.
    EXPECT_EQ(costume.palette, (Bytes{0, 7, 9, 200}));
    ASSERT_EQ(costume.cels.size(), 2u);
    // The default hot spot of a 4 × 3 cel is (4 / 2, 3 - 1) = (2, 2).
    ExpectCelDrawsTheSheet(costume, 0, 2, 2);  // the default: the middle of the bottom row
    ExpectCelDrawsTheSheet(costume, 1, 0, 0);
  }
}

TEST(CostumeCompiler, ProgramsAndCuesAsTheirBytes) {
  const Fixture f;
  const CostumeSource costume =
      f.Compile(std::string("sheet sheet.png 4 3\ncodec 1\nmirror no\n") + kProgram + "cue 1 all 0 loop still\ncue 2 2 1 run walk\n");
  EXPECT_EQ(costume.flags, 1);
  // Walk starts at byte 1, so both jumps target offset 1. Numbers are 16-bit little-endian, so -3
  // is FD FF and the target 1 is 01 00.
  EXPECT_EQ(costume.sequences, (Bytes{0x01,                                      // still: cel 1
                                      0x00,                                      // walk (1): cel 0
                                      0xC0, 0x10, 0x05, 0x00, 0x02,              // set var 2 = 5
                                      0xC0, 0x75, 0x01, 0x00, 0x02, 0xFD, 0xFF,  // to 1 if var 2 >= -3
                                      0x01,                                      // cel 1
                                      0xC0, 0xA0, 0x03, 0x00,                    // speak line 3
                                      0xC0, 0x30, 0x01, 0x00}));                 // jump to 1
  // Keys are animation × 4 + direction. "cue 1 all" fills the four directions, keys 4 to 7, and
  // "cue 2 2" gives 2 × 4 + 2 = 10, which makes five cues.
  ASSERT_EQ(costume.cues.size(), 5u);
  for (int cue = 4; cue < 8; ++cue) {
    const auto& layer = costume.cues.at(cue).layers[0];
    ASSERT_TRUE(layer.has_value()) << cue;
    EXPECT_EQ(std::vector({int{layer->command}, int{layer->start}, int{layer->length}}), std::vector({2, 0, 0}));
  }
  const auto& walk = costume.cues.at(10).layers[1];
  ASSERT_TRUE(walk.has_value());
  // A "run" cue gets command 6 and a "loop" cue command 2; the walk cue starts at walk's offset,
  // 1.
  EXPECT_EQ(std::vector({int{walk->command}, int{walk->start}, int{walk->length}}), std::vector({6, 1, 18}));

  // With codec 32 a cel is a one-part frame at the cel's offset, and the jumps follow.
  const CostumeSource frames = f.Compile(std::string("sheet sheet.png 4 3\nmirror no\ncodec 32\n") + kProgram + "cue 2 2 1 run walk\n");
  // Each codec 32 cel becomes an 8-byte frame command: C0 20, a count of 1, a 16-bit x and y, then
  // the cel number. Walk therefore starts at byte 8.
  EXPECT_EQ(Bytes(frames.sequences.begin(), frames.sequences.begin() + 15),
            (Bytes{0xC0, 0x20, 1, 0x00, 0x00, 0x00, 0x00, 0x01,     // still: cel 1 at (0, 0)
                   0xC0, 0x20, 1, 0xFE, 0xFF, 0xFE, 0xFF}));         // walk: cel 0 at (-2, -2)
  // Walk's jump targets byte 8, where walk begins in this layout.
  EXPECT_EQ(Bytes(frames.sequences.end() - 4, frames.sequences.end()), (Bytes{0xC0, 0x30, 8, 0}));
}

TEST(CostumeCompiler, AuxFramesFromPictures) {
  const Fixture f;
  rktool::IndexedImage spark;
  spark.picture = {2, 2, {4, 9, 9, 6}};
  spark.palette.resize(16);
  // Index 9 is the picture's transparent colour, so its two pixels become kAuxKeep, and the
  // changed and erase areas cover the 2 × 2 frame at (-1, -5) through (0, -4).
  spark.transparent = 9;
  rktool::WriteIndexedImage(f.dir.path() / "spark.png", spark);
  const CostumeSource costume = f.Compile(
      "sheet sheet.png 4 3\naux spark.png -1 -5\nsequence s\nstart:\n  cel 0\n  aux-frame 0\n  jump-talking start\ncue 1 0 0 run s\n");
  // Cel 0, then aux-frame 0 as C0 8E 00 00, then jump-talking back to offset 0 as C0 A1 00 00.
  EXPECT_EQ(costume.sequences, (Bytes{0x00, 0xC0, 0x8E, 0x00, 0x00, 0xC0, 0xA1, 0x00, 0x00}));
  rktool::AuxFrameSpec expected;
  expected.x_offset = -1;
  expected.y_offset = -5;
  expected.width = 2;
  expected.height = 2;
  expected.pixels = {4, rktool::kAuxKeep, rktool::kAuxKeep, 6};
  expected.changed = {{-1, -5, 0, -4}};
  expected.erase = rktool::AuxArea{-1, -5, 0, -4};
  EXPECT_EQ(costume.aux_frames, rktool::BuildAuxFrames({expected}));

  try {
    f.Compile("sheet sheet.png 4 3\nsequence s\n  cel 0\n  aux-frame 0\ncue 1 0 0 run s\n");
    ADD_FAILURE() << "a frame the costume lacks";
  } catch (const rktool::CostumeSourceError& error) {
    EXPECT_EQ(std::string(error.what()), "test.costume:4: no aux frame 0");
  }
}

TEST(CostumeCompiler, TheSmallestCodecIsTheDefault) {
  const Fixture f;
  size_t smallest = SIZE_MAX;
  for (const char* codec : {"1", "16", "32"}) {
    // Builds the costume with each codec forced and keeps the smallest block size.
    smallest = std::min(smallest, rktool::BuildCostume(f.Compile(std::string("sheet sheet.png 4 3\nmirror no\ncodec ") + codec + "\n" + kProgram + "cue 2 2 1 run walk\n")).size());
  }
  EXPECT_EQ(rktool::BuildCostume(f.Compile(std::string("sheet sheet.png 4 3\nmirror no\n") + kProgram + "cue 2 2 1 run walk\n")).size(), smallest);
  // Codec 32 cels never mirror, so a mirrored costume never gets that codec.
  EXPECT_NE(f.Compile(std::string("sheet sheet.png 4 3\n") + kProgram + "cue 2 2 1 run walk\n").codec, 32);
}

TEST(CostumeCompiler, ErrorsNameTheLine) {
  const Fixture f;
  struct Case {
    std::string text;
    std::string message;
  };
  // The sheet is 8 wide, and 8 does not divide by 3, which gives the first case. Errors about the
  // whole costume, such as codec 32 without "mirror no" or a missing cue, carry no line number.
  // The missing picture checks only the prefix, because the rest is the image reader's message.
  const Case cases[] = {
      {"sheet sheet.png 3 3\n", "test.costume:1: the sheet's 8 x 3 pixels do not divide into cels of 3 x 3"},
      {"sheet sheet.png 4 3\nsequence s\n  cel 2\ncue 1 0 0 run s\n", "test.costume:3: no cel 2"},
      {"sheet sheet.png 4 3\nsequence s\n  jump away\ncue 1 0 0 run s\n", "test.costume:3: no label 'away' in this sequence"},
      {"sheet sheet.png 4 3\nsequence s\n  cel 0\n  set 17 1\ncue 1 0 0 run s\n",
       "test.costume:4: actor variable '17' is not a number from 0 to 16"},
      {"sheet sheet.png 4 3\nsequence s\n  cel 0\n  add 1 1\ncue 1 0 0 hold s\n", "test.costume:4: loop and hold sequences show cels only"},
      {"sheet sheet.png 4 3\ncodec 32\nsequence s\n  cel 0\ncue 1 0 0 run s\n", "test.costume: codec 32 cels are never mirrored: say mirror no"},
      {"sheet sheet.png 4 3\nmirror no\ncodec 32\nsequence s\n  cel 0\ncue 1 0 0 loop s\n",
       "test.costume: with codec 32 cels are shown as frames, which loop and hold sequences cannot hold: use run"},
      {"sheet sheet.png 4 3\nsequence s\n  cel 0\ncue 1 0 0 run s\ncue 1 all 0 run s\n",
       "test.costume:5: layer 0 of animation 1 is cued twice"},
      {"sheet sheet.png 4 3\nsequence s\n  cel 0\ncue 1 0 0 run t\n", "test.costume:4: no sequence 't'"},
      {"sheet sheet.png 4 3\n", "test.costume: a costume needs at least one cue"},
      {"sheet missing.png 4 3\n", "test.costume:1: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      f.Compile(c.text);
      ADD_FAILURE() << "no error";
    } catch (const rktool::CostumeSourceError& error) {
      // Only the expected prefix is compared, so longer messages from readers further down still
      // match.
      EXPECT_EQ(std::string(error.what()).substr(0, c.message.size()), c.message);
    }
  }
}

// rktool dump --png: every codec's cels come back as the sheet drew them, the transparent pixels
// marked; a cel whose data ends early is named.
TEST(CostumeCompiler, DumpedCelsGiveBackTheSheet) {
  const Fixture f;
  for (const char* codec : {"1", "16", "32"}) {
    SCOPED_TRACE(codec);
    rktool::GameSource game = room_test::RoomGame({room_test::RoomSpec{.number = 1}}, {});
    CostumeSource costume = f.Compile(std::string("sheet sheet.png 4 3\nmirror no\ncodec ") + codec + "\n" + kProgram +
                                      "cue 2 2 1 run walk\n");
    game.rooms[0].resources.push_back({rktool::Directory::Costumes, 2, rktool::BuildCostume(costume)});
    // The costume maximum is raised to 4, so costume number 2 fits in the index.
    game.maxima[zorbo::kMaxCostumes] = 4;
    const rktool::GameFiles files = rktool::BuildGameFiles(game);
    const std::vector<rktool::CostumeCels> dumped = rktool::ExtractCostumeCels(files.index, files.data);
    ASSERT_EQ(dumped.size(), 1u);
    EXPECT_EQ(dumped[0].costume, 2);
    EXPECT_EQ(dumped[0].codec, std::stoi(codec));
    ASSERT_EQ(dumped[0].cels.size(), 2u);
    for (int cel = 0; cel < 2; ++cel) {
      const rktool::IndexedImage& image = dumped[0].cels[static_cast<size_t>(cel)];
      ASSERT_EQ(image.picture.width, kCelWidth);
      ASSERT_EQ(image.picture.height, kCelHeight);
      // Transparent pixels are marked with index 0, the lowest value no drawn pixel uses.
      EXPECT_EQ(image.transparent, uint8_t{0}) << "the lowest colour no drawn pixel uses";
      for (int y = 0; y < kCelHeight; ++y) {
        for (int x = 0; x < kCelWidth; ++x) {
          EXPECT_EQ(image.picture.pixels[static_cast<size_t>(y * kCelWidth + x)], SheetPixel(cel, x, y)) << cel << " at " << x << "," << y;
        }
      }
    }

    // Cutting cel 1's data to 2 bytes leaves the decoder short. The dump must name the costume and
    // the cel and throw, never drawing past the data.
    costume.cels[1].data.resize(2);
    game.rooms[0].resources.back().block = rktool::BuildCostume(costume);
    const rktool::GameFiles damaged = rktool::BuildGameFiles(game);
    try {
      rktool::ExtractCostumeCels(damaged.index, damaged.data);
      ADD_FAILURE() << "a cut cel was drawn";
    } catch (const rktool::RoomPictureError& error) {
      EXPECT_EQ(std::string(error.what()), "costume 2: the data of cel 1 ends early");
    }
  }
}

}  // namespace
