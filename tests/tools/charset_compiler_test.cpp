// Charsets compiled from Debian's bitmap fonts: a line printed by the interpreter in a headless run
// matches FreeType's own rendering of the same font and size pixel for pixel; the description's
// statements and errors; and rktool pack with dump --png drawing every glyph into its sheet.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/zorbo/display/room_blocks.h"
#include "tools/charset_compiler.h"
#include "tools/game_writer.h"
#include "tools/indexed_png.h"
#include "tools/room_pictures.h"
#include "tools/script_asm.h"
#include "zorbo/platform/png_io.h"

namespace {

namespace fs = std::filesystem;
using rktool::Bytes;

// The folder of the misc bitmap fonts that xfonts-base installs; the cases below use fonts from it
// by name.
const fs::path kFonts = "/usr/share/fonts/X11/misc";
// The palette index the line is printed in. A screenshot pixel counts as drawn only when it holds
// this index, so it must differ from colour 0, which clears the band.
constexpr uint8_t kTextColour = 255;
constexpr int32_t kTextX = 10;
// The pen starts inside the band of rows 80 to 160 that the boot script clears and the test
// compares, so a 15-pixel-high line fits in it.
constexpr int32_t kTextY = 100;
// 60 characters, all within the compiled codes 32 to 126. At the 9-pixel advance of 9x15 the pen
// ends at 10 + 60 × 9 = 550, still inside the 640-pixel width.
const std::string kLine = "The quick brown fox jumps over the lazy dog: 0123456789 {}!?";

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The pixels FreeType itself sets for the line at the pen position: the font's ascent below the pen
// is the baseline, every glyph rendered one bit deep at the pen plus its bearing, the pen moved by
// each advance.
std::vector<uint8_t> FreeTypeLine(const fs::path& font, int size) {
  // One byte per picture pixel, set to 1 where FreeType sets a pixel, so it can be indexed exactly
  // like the screenshot.
  std::vector<uint8_t> set(static_cast<size_t>(zorbo::kPictureWidth) * zorbo::kPictureHeight, 0);
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros can only return from functions that
  // return void.
  EXPECT_EQ(FT_Init_FreeType(&library), 0);
  EXPECT_EQ(FT_New_Face(library, font.c_str(), 0, &face), 0);
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    // A bitmap font offers only fixed strikes, so the strike whose pixel height equals the
    // requested size is selected.
    if (face->available_sizes[i].height == size) FT_Select_Size(face, i);
  }
  // Metrics are 26.6 fixed point, so shifting right by 6 gives whole pixels; the baseline sits one
  // ascent below the top of the line.
  const int baseline = kTextY + static_cast<int>(face->size->metrics.ascender >> 6);
  int pen = kTextX;
  for (const char c : kLine) {
    // RENDER with TARGET_MONO yields a one-bit bitmap, the same depth the compiled charset gets
    // with no depth statement.
    EXPECT_EQ(FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
    const FT_GlyphSlot slot = face->glyph;
    for (unsigned row = 0; row < slot->bitmap.rows; ++row) {
      for (unsigned column = 0; column < slot->bitmap.width; ++column) {
        // Mono rows pack eight pixels per byte, most significant bit first, and pitch is the row
        // length in bytes. Column 10, for example, reads byte 1 with the mask 0x80 >> 2 = 0x20.
        if ((slot->bitmap.buffer[row * slot->bitmap.pitch + column / 8] & (0x80 >> (column % 8))) == 0) continue;
        const int x = pen + slot->bitmap_left + static_cast<int>(column);
        // bitmap_top is the height of the top row above the baseline, so row 0 lands that many
        // pixels above it.
        const int y = baseline - slot->bitmap_top + static_cast<int>(row);
        set[static_cast<size_t>(y * zorbo::kPictureWidth + x)] = 1;
      }
    }
    // The advance is 26.6 fixed point as well; only whole pixels move the pen.
    pen += static_cast<int>(slot->advance.x >> 6);
  }
  // The face is released before the library that owns it.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return set;
}

// A game whose boot script enters a room, clears a band of it once it is drawn, and prints the line with the
// compiled charset; written to dir as GAME.RK0 to .RK3.
fs::path WriteGame(const test_support::TempDir& dir, const Bytes& charset) {
  // The band filled here, x 0 to 639 and y 80 to 160, is the one the test compares. Selecting
  // charset 1 picks the resource added below, and the closing loop keeps the script yielding
  // frames until the run ends.
  const std::string boot = R"(
        push-byte 1
        enter-room
        yield-frame             ; the boot runs at the restart: the room is drawn
        yield-frame             ; in the first frame
        push-byte 1
        cursor-command charset
        push-byte 0
        push-byte 80
        push-word 639
        push-byte 160
        push-dword 0x8000     ; colour 0 into the background too
        fill-rectangle
        print-at begin
        push-byte )" + std::to_string(kTextX) + R"(
        push-byte )" + std::to_string(kTextY) + R"(
        print-at at
        push-byte )" + std::to_string(kTextColour) + R"(
        print-at color
        print-at text ")" + kLine + R"("
        print-at end
wait:   yield-frame
        jump wait
)";
  rktool::GameSource game = room_test::RoomGame({{.number = 1}}, {{1, boot}});
  // Stored as charset number 1 in room 1, the number the script selects with push-byte 1 before
  // cursor-command charset.
  game.rooms[0].resources.push_back({rktool::Directory::Charsets, 1, charset});
  const rktool::GameFiles files = rktool::BuildGameFiles(game);
  // The prefix carries no extension; the interpreter is given it as the game argument and the four
  // files share it.
  const fs::path prefix = dir.path() / "game" / "GAME";
  dir.Write("game/GAME.RK0", AsText(files.index));
  dir.Write("game/GAME.RK1", AsText(files.data));
  dir.Write("game/GAME.RK2", "");
  fs::copy_file(test_support::BuiltProgram("glint.dll"), prefix.string() + ".RK3");
  return prefix;
}

TEST(CharsetCompilerTest, APrintedLineMatchesFreeTypesRenderingOfTheFont) {
  struct Case {
    const char* font;
    int size;
  };
  // Each size is the pixel height of the font's strike, which the compiler and FreeTypeLine both
  // select.
  for (const Case& c : {Case{"9x15-ISO8859-1.pcf.gz", 15}, Case{"6x13O-ISO8859-1.pcf.gz", 13}}) {
    SCOPED_TRACE(c.font);
    const fs::path font = kFonts / c.font;
    // ASSERT here ends the whole test, not just this case.
    ASSERT_TRUE(fs::exists(font)) << font << " is missing: scripts/deps installs xfonts-base";
    test_support::TempDir dir;
    // Codes 32 to 126 cover every character of kLine.
    const std::string description = "font " + font.string() + "\nsize " + std::to_string(c.size) + "\ncodes 32-126\n";
    // The font path is absolute; the folder argument only matters for relative paths, and the name
    // is used to prefix error messages.
    const Bytes charset = rktool::BuildCharset(rktool::CompileCharset(description, dir.path(), "line.charset"));
    const fs::path game = WriteGame(dir, charset);
    const fs::path shot = dir.path() / "shot.png";
    const test_support::ProgramResult run = test_support::RunProgram(
        test_support::BuiltProgram("zorbo"),
        {"--headless", "--root", (dir.path() / "root").string(), "--frames", "4", "--screenshot", shot.string(), game.string()});
    // The program's output is attached, so a failed run shows why.
    ASSERT_EQ(run.status, 0) << run.output;
    std::string error;
    const auto picture = zorbo::ReadIndexedPng(shot, error);
    ASSERT_TRUE(picture) << error;

    const std::vector<uint8_t> expected = FreeTypeLine(font, c.size);
    int set = 0;
    int wrong = 0;
    // Only the cleared band is compared, because outside it the room's own picture may hold index
    // 255.
    for (int y = 80; y <= 160; ++y) {
      for (int x = 0; x < zorbo::kPictureWidth; ++x) {
        const auto at = static_cast<size_t>(y * zorbo::kPictureWidth + x);
        const bool drawn = picture->pixels[at] == kTextColour;
        set += expected[at];
        if (drawn != (expected[at] != 0)) {
          // Only the first mismatch is reported with its position; the count still grows, so the
          // check below gives the total.
          if (wrong++ == 0) ADD_FAILURE() << "first difference at " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    // Without this, an empty screenshot and an empty FreeType rendering would agree with no
    // differences at all.
    EXPECT_GT(set, 500);
  }
}

// Gives an absolute path, so the compiler's base folder plays no part.
std::string FontLine(const char* font) { return "font " + (kFonts / font).string() + "\n"; }

rktool::CharsetSource Compile(const std::string& description) {
  // The base folder does not exist, so any relative font path fails, as the error cases show with
  // "/nonexistent/missing.pcf".
  return rktool::CompileCharset(description, "/nonexistent", "text.charset");
}

// Counts the pixels of a glyph holding one value: 1 is the ink, and 2 is what an effect adds at
// depth 2 or more.
int CountValue(const rktool::CharsetGlyph& glyph, uint8_t value) {
  return static_cast<int>(std::count(glyph.pixels.begin(), glyph.pixels.end(), value));
}

TEST(CharsetCompilerTest, StatementsShapeTheCharset) {
  const std::string font = FontLine("9x15-ISO8859-1.pcf.gz");
  // Codes 65-66 give 'A' and 'B'. "colors 5 6 7" fills colours 0 to 2 and leaves the rest at 0,
  // and with no depth statement the charset keeps one bit.
  const rktool::CharsetSource plain = Compile(font + "codes 65-66\ncolors 5 6 7\n");
  ASSERT_EQ(plain.glyphs.size(), 2u);
  // Glyphs are keyed by character code; at() throws if 'A' is missing.
  const rktool::CharsetGlyph& a = plain.glyphs.at('A');
  EXPECT_EQ(a.width, 9);  // the advance of a 9 x 15 cell
  EXPECT_EQ(a.x_offset, 0);
  EXPECT_EQ(plain.line_height, 15);
  EXPECT_EQ(plain.bits, 1);
  EXPECT_EQ(plain.colours[0], 5);
  EXPECT_EQ(plain.colours[2], 7);
  EXPECT_EQ(plain.colours[3], 0);
  const int ink = CountValue(a, 1);
  EXPECT_GT(ink, 10);

  // The outline grows the glyph by one pixel on every side: x and y offsets of -1, a height of 15
  // + 2 = 17 lines, and an advance of -1 + 11 = 10. The ink keeps value 1.
  const rktool::CharsetSource outline = Compile(font + "codes 65-65\ndepth 2\neffect outline\n");
  const rktool::CharsetGlyph& outlined = outline.glyphs.at('A');
  EXPECT_EQ(outlined.x_offset, -1);
  EXPECT_EQ(outlined.y_offset, a.y_offset - 1);
  EXPECT_EQ(outlined.x_offset + outlined.width, 10);  // the advance grew by one
  EXPECT_EQ(outlined.height, a.height + 2);
  EXPECT_EQ(CountValue(outlined, 1), ink);
  EXPECT_GT(CountValue(outlined, 2), ink / 2);
  EXPECT_EQ(outline.line_height, 17);

  // The shadow grows only right and down, so x_offset stays 0 and the width becomes 10;
  // "line-height 20" overrides the computed height.
  const rktool::CharsetSource shadow = Compile(font + "codes 65-65\ndepth 4\neffect shadow\nline-height 20\n");
  const rktool::CharsetGlyph& shadowed = shadow.glyphs.at('A');
  EXPECT_EQ(shadowed.x_offset, 0);
  EXPECT_EQ(shadowed.width, 10);
  EXPECT_EQ(CountValue(shadowed, 1), ink);
  EXPECT_EQ(shadow.line_height, 20);

  // The font has no glyphs for 128 to 159: they are left out.
  const rktool::CharsetSource high = Compile(font + "codes 128-160\ndepth 8\n");
  // Of the 33 codes from 128 to 160, only 160 has a glyph.
  EXPECT_EQ(high.glyphs.size(), 1u);
  EXPECT_EQ(high.glyphs.count(160), 1u);
  // Depth 8 is accepted by the builder as well as by the compiler.
  EXPECT_FALSE(rktool::BuildCharset(high).empty());
}

TEST(CharsetCompilerTest, DescriptionErrorsNameTheLine) {
  const std::string font = FontLine("9x15-ISO8859-1.pcf.gz");
  struct Case {
    std::string description;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"size 15\n", "text.charset:1: no 'font' statement"},
      {"font missing.pcf\n", "text.charset:1: '/nonexistent/missing.pcf' is not a font FreeType reads"},
      {font + "size 14\n", "text.charset:1: the font has no size 14 (it has 15)"},
      {font + "effect outline\n", "text.charset:2: an effect needs a depth of 2 or more"},
      {font + "depth 5\n", "text.charset:2: depth is 1, 2, 3, 4 or 8"},
      {font + "codes 90-80\n", "text.charset:2: the range 90-80 is empty"},
      {font + "codes 300-310\n", "text.charset:2: 300 is outside 0 to 255"},
      {font + "effect glow\n", "text.charset:2: effect is 'none', 'outline' or 'shadow', not 'glow'"},
      {font + "colors\n", "text.charset:2: usage: colors C1 [C2 ... C15]"},
      {font + "font again\n", "text.charset:2: a second 'font'"},
      {"# nothing but a comment\nbogus 1\n", "text.charset:2: unknown statement 'bogus'"},
      {font + "codes 128-159\n", "text.charset:1: the font has no glyph for any of the codes"},
  };
  for (const Case& c : cases) {
    try {
      // Any exception other than CharsetSourceError escapes the loop and fails the test.
      Compile(c.description);
      ADD_FAILURE() << "no error for: " << c.description;
    } catch (const rktool::CharsetSourceError& error) {
      // The whole message must match exactly, file name and line included.
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

TEST(CharsetCompilerTest, PackThenDumpDrawsEveryGlyphIntoItsSheet) {
  test_support::TempDir dir;
  // Depth 2 with a shadow gives glyph pixels of both 1 and 2, so the sheet must keep both values.
  const std::string description = FontLine("6x13-ISO8859-1.pcf.gz") + "depth 2\neffect shadow\n";
  dir.Write("src/text.charset", description);
  dir.Write("src/game.rkm", "game PARK1\nroom 1 lobby\n  charset 1 text.charset\n");
  const auto rktool = test_support::BuiltProgram("rktool");
  const std::string out = (dir.path() / "out").string();
  ASSERT_EQ(test_support::RunProgram(rktool, {"pack", (dir.path() / "src/game.rkm").string(), out}).status, 0);
  const test_support::ProgramResult dump =
      test_support::RunProgram(rktool, {"dump", "--png", out + "/PARK1", (dir.path() / "sheets").string()});
  ASSERT_EQ(dump.status, 0) << dump.output;
  // No codes statement was given, yet the dump counts 95 glyphs, the number of codes from 32 to
  // 126.
  EXPECT_NE(dump.output.find("charset 1: 95 glyphs, 2 bits per pixel"), std::string::npos) << dump.output;

  // Compiling the same description again gives the expected totals of ink and shade over all
  // glyphs.
  const rktool::CharsetSource compiled = rktool::CompileCharsetFile(dir.path() / "src/text.charset");
  int ink = 0;
  int shade = 0;
  for (const auto& [code, glyph] : compiled.glyphs) {
    ink += CountValue(glyph, 1);
    shade += CountValue(glyph, 2);
  }
  const rktool::IndexedImage sheet = rktool::ReadIndexedImage(dir.path() / "sheets/charset-001.png");
  const auto& pixels = sheet.picture.pixels;
  // The totals match only if every glyph is drawn whole into the sheet, none overlaps another, and
  // the sheet's background uses neither index 1 nor index 2.
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 1), ink);
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 2), shade);
}

}  // namespace
