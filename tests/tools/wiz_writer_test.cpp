// The kit's wiz images: the smallest row codes, the AWIZ block, indexed PNGs (with their
// transparent colour) packed from a manifest and drawn back by the interpreter's decoder, and the
// images of a game extracted as PNGs again.
#include "tools/wiz_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/data_format.h"
#include "tests/support/temp_dir.h"
#include "tests/zorbo/display/room_blocks.h"
#include "tools/block_writer.h"
#include "tools/game_writer.h"
#include "tools/manifest.h"
#include "tools/room_pictures.h"
#include "zorbo/display/wiz_codec.h"
#include "zorbo/store/store_state.h"

namespace {

using rktool::Bytes;

// The expected codes fit one pattern. An odd code skips code / 2 pixels, at most 127. A code of (n
// - 1) * 4 is followed by n literal pixels, and (n - 1) * 4 + 2 by one pixel repeated n times, up
// to 64. So 0x08 is a literal of 3 and 0xFE a run of 64.
TEST(WizWriter, RowsTakeTheFewestBytes) {
  struct Case {
    const char* name;
    std::vector<uint8_t> row;
    Bytes codes;
  };
  const std::vector<Case> cases = {
      {"a literal", {1, 2, 3}, {0x08, 1, 2, 3}},
      {"two pairs are two runs", {1, 1, 2, 2}, {0x06, 1, 0x06, 2}},
      {"a pair between singles is cheaper as part of the literal", {1, 2, 2, 3}, {0x0C, 1, 2, 2, 3}},
      {"trailing transparent pixels are left out", {4, 0, 0, 0}, {0x00, 4}},
      {"leading ones are skipped", {0, 0, 4}, {0x05, 0x00, 4}},
      {"only transparent pixels: no codes", {0, 0}, {}},
      {"130 equal: runs of 64, 64 and 2", std::vector<uint8_t>(130, 7), {0xFE, 7, 0xFE, 7, 0x06, 7}},
  };
  // Colour 0 is the transparent one for these cases.
  for (const Case& c : cases) EXPECT_EQ(rktool::EncodeWizRow(c.row, uint8_t{0}), c.codes) << c.name;
  // Without a transparent colour the two zeros become a run of 2.
  EXPECT_EQ(rktool::EncodeWizRow(std::vector<uint8_t>{0, 0}, std::nullopt), (Bytes{0x06, 0})) << "nothing transparent";
  std::vector<uint8_t> gap(300, 0);
  gap.push_back(9);
  // The 300 skipped pixels split as 127 + 127 + 46, and the final 9 is a literal of one.
  EXPECT_EQ(rktool::EncodeWizRow(gap, uint8_t{0}), (Bytes{0xFF, 0xFF, 46 * 2 + 1, 0x00, 9})) << "skips of at most 127";
}

TEST(WizWriter, ThePngOfAWizLineIsPackedAndDrawsBack) {
  test_support::TempDir dir;
  rktool::IndexedImage png;
  png.picture = {5, 3, {1, 2, 3, 2, 1,  //
                        3, 3, 3, 3, 3,  //
                        2, 1, 2, 2, 2}};
  png.palette = {{0, 0, 0}, {10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
  // Index 2 is transparent; the PNG keeps it in a tRNS chunk.
  png.transparent = 2;
  rktool::WriteIndexedImage(dir.path() / "sign.png", png);
  EXPECT_EQ(rktool::ReadIndexedImage(dir.path() / "sign.png").transparent, uint8_t{2}) << "tRNS read back";

  // Room 1 gets one resource, image 3, converted from the PNG into an AWIZ block.
  const rktool::Manifest manifest =
      rktool::ParseManifest("room 1 lobby\n  wiz 3 sign.png\n", dir.path(), "game.rkm", rktool::WizConverters());
  const Bytes& block = manifest.game.rooms[0].resources.at(0).block;
  ASSERT_EQ(std::string(block.begin(), block.begin() + 4), "AWIZ");
  // WIZH, then RGBS (768 bytes), RMAP (stamp 0 and the identity table), WIZD.
  const Bytes header(block.begin() + 8, block.begin() + 28);
  // Bytes 8 to 28 are the WIZH child: its id and big-endian length 20, then three little-endian
  // 32-bit values, the last two being the width 5 and height 3.
  EXPECT_EQ(header, (Bytes{'W', 'I', 'Z', 'H', 0, 0, 0, 20, 1, 0, 0, 0, 5, 0, 0, 0, 3, 0, 0, 0}));
  EXPECT_EQ(std::string(block.begin() + 28, block.begin() + 32), "RGBS");
  // The RGBS payload starts at 36, and its first three bytes are palette entry 0, so entries 1 to
  // 3 follow from 39.
  EXPECT_EQ(Bytes(block.begin() + 36 + 3, block.begin() + 36 + 12), (Bytes{10, 20, 30, 40, 50, 60, 70, 80, 90}));
  // The RMAP child follows the 8-byte RGBS header and 256 three-byte colours.
  const size_t remap = 28 + 8 + 768;
  EXPECT_EQ(std::string(block.begin() + static_cast<std::ptrdiff_t>(remap), block.begin() + static_cast<std::ptrdiff_t>(remap) + 4), "RMAP");
  EXPECT_EQ(Bytes(block.begin() + static_cast<std::ptrdiff_t>(remap) + 8, block.begin() + static_cast<std::ptrdiff_t>(remap) + 14),
            (Bytes{0, 0, 0, 0, 0, 1}));
  // WIZD follows the RMAP header, the 4-byte stamp and the 256-byte table.
  const size_t data = remap + 8 + 260;
  ASSERT_EQ(std::string(block.begin() + static_cast<std::ptrdiff_t>(data), block.begin() + static_cast<std::ptrdiff_t>(data) + 4), "WIZD");
  // WIZD is the last child: its end is the end of the AWIZ block.
  ASSERT_EQ(data + common::ReadBlockLength(block.data() + data), block.size());

  // 0xEE marks the screen bytes the decoder leaves alone.
  std::vector<uint8_t> screen(5 * 3, 0xEE);
  const std::span<const uint8_t> rows(block.data() + data + 8, block.size() - data - 8);
  ASSERT_EQ(zorbo::DecodeWizRows(rows, 5, 3, zorbo::WizTarget{screen, 0, 5, 0, 0, 4, 2}, 0, 0), zorbo::WizDecodeResult::Ok);
  // Every pixel of colour 2 keeps 0xEE, including the three that end row 2.
  EXPECT_EQ(screen, (std::vector<uint8_t>{1, 0xEE, 3, 0xEE, 1, 3, 3, 3, 3, 3, 0xEE, 1, 0xEE, 0xEE, 0xEE}))
      << "the transparent colour shows what lay under it";
}

TEST(WizWriter, ExtractedImagesGiveBackTheirPixelsColoursAndTransparency) {
  // Two rooms are built, and the images go to the second, rooms[1].
  rktool::GameSource game = room_test::RoomGame({room_test::RoomSpec{.number = 1}, room_test::RoomSpec{.number = 2}}, {});
  rktool::WizImageSpec sign;
  sign.picture = {4, 2, {5, 0, 0, 7,  //
                         0, 1, 5, 0}};
  sign.transparent = 0;
  sign.palette = {{9, 9, 9}, {1, 2, 3}};
  sign.remap = true;
  rktool::WizImageSpec plain;
  plain.picture = {3, 1, {0, 2, 4}};
  game.rooms[1].resources.push_back({rktool::Directory::Images, 3, rktool::BuildWizImage(sign)});
  game.rooms[1].resources.push_back({rktool::Directory::Images, 4, rktool::BuildWizImage(plain)});
  game.maxima[zorbo::kMaxImages] = 8;
  const rktool::GameFiles files = rktool::BuildGameFiles(game);

  const std::vector<rktool::WizPicture> images = rktool::ExtractWizImages(files.index, files.data);
  ASSERT_EQ(images.size(), 2u);
  const rktool::WizPicture& first = images[0];
  EXPECT_EQ(first.image, 3);
  EXPECT_TRUE(first.own_palette);
  EXPECT_TRUE(first.remap);
  // Colours 1, 5 and 7 are drawn: the lowest free index, 0, stands for the skipped pixels.
  EXPECT_EQ(first.picture.transparent, uint8_t{0});
  // The pixels come back unchanged because the chosen transparent index, 0, is the value the
  // skipped pixels held.
  EXPECT_EQ(first.picture.picture.pixels, sign.picture.pixels);
  // An image with its own palette comes back with 256 palette entries.
  ASSERT_EQ(first.picture.palette.size(), 256u);
  EXPECT_EQ(first.picture.palette[1], (rktool::PaletteEntry{1, 2, 3}));

  const rktool::WizPicture& second = images[1];
  EXPECT_FALSE(second.own_palette);
  EXPECT_FALSE(second.picture.transparent) << "nothing is skipped";
  EXPECT_EQ(second.picture.picture.pixels, plain.picture.pixels);
  ASSERT_GE(second.picture.palette.size(), 5u);
  EXPECT_EQ(second.picture.palette[4], (rktool::PaletteEntry{4, 251, 2})) << "its room's palette 0";

  // A WIZH header laid out as above, for width 2 and height 1, whose WIZD holds only two bytes.
  const Bytes header{1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0};
  const Bytes cut_row{9, 0};
  const std::vector<Bytes> children{rktool::MakeBlock("WIZH", header), rktool::MakeBlock("WIZD", cut_row)};
  const Bytes cut = rktool::MakeContainer("AWIZ", children);
  game.rooms[1].resources.push_back({rktool::Directory::Images, 5, cut});
  // Rebuilding the game adds image 5 next to images 3 and 4.
  const rktool::GameFiles damaged = rktool::BuildGameFiles(game);
  try {
    rktool::ExtractWizImages(damaged.index, damaged.data);
    ADD_FAILURE() << "a row count past the data was read";
  } catch (const rktool::RoomPictureError& error) {
    // The error names both the image and the row.
    EXPECT_EQ(std::string(error.what()), "image 5: row 0 runs past the data");
  }
}

TEST(WizWriter, ImagesTheInterpreterCannotDrawAreRefused) {
  rktool::WizImageSpec spec;
  // An image 4097 pixels wide is refused.
  spec.picture = {4097, 1, std::vector<uint8_t>(4097, 1)};
  EXPECT_THROW(rktool::BuildWizImage(spec), std::invalid_argument);
  // Two by two needs four pixels, but three are given.
  spec.picture = {2, 2, {1, 2, 3}};
  EXPECT_THROW(rktool::BuildWizImage(spec), std::invalid_argument);
  spec.picture = {1, 1, {1}};
  // A palette of 257 entries is refused.
  spec.palette.resize(257);
  EXPECT_THROW(rktool::BuildWizImage(spec), std::invalid_argument);

  test_support::TempDir dir;
  rktool::WriteIndexedImage(dir.path() / "sign.png", rktool::IndexedImage{{1, 1, {0}}, {{0, 0, 0}}, {}});
  try {
    rktool::ParseManifest("room 1 lobby\n  script 3 sign.png\n", dir.path(), "game.rkm", rktool::WizConverters());
    ADD_FAILURE() << "a PNG packed as a script";
  } catch (const rktool::ManifestError& error) {
    EXPECT_EQ(std::string(error.what()), "game.rkm:2: sign.png: a PNG is packed only as a wiz image");
  }
}

}  // namespace
