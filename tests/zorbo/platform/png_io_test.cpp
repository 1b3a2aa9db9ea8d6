// Indexed PNG: what is written reads back index for index with its palette; broken files are
// refused with a reason.
#include "zorbo/platform/png_io.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "tests/support/temp_dir.h"

namespace zorbo {
namespace {

std::unique_ptr<Picture> RandomPicture(uint32_t seed) {
  std::mt19937 random(seed);
  auto picture = std::make_unique<Picture>();
  for (auto& pixel : picture->pixels) pixel = static_cast<uint8_t>(random() % 7 == 0 ? random() : 3);
  for (auto& color : picture->palette) {
    color = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
  }
  // Two equal palette entries must stay two entries.
  picture->palette[10] = picture->palette[11];
  return picture;
}

TEST(PngIo, FileRoundTripKeepsIndexesAndPalette) {
  test_support::TempDir dir;
  const auto picture = RandomPicture(7);
  const auto file = dir.path() / "shot.png";
  std::string error;
  ASSERT_TRUE(WriteIndexedPng(file, *picture, error)) << error;

  const auto back = ReadIndexedPng(file, error);
  ASSERT_TRUE(back) << error;
  EXPECT_TRUE(back->pixels == picture->pixels);
  EXPECT_TRUE(back->palette == picture->palette);
}

TEST(PngIo, EncodesAsEightBitPalettePng) {
  std::string error;
  const auto bytes = EncodeIndexedPng(*RandomPicture(8), error);
  ASSERT_GT(bytes.size(), 33u) << error;
  // IHDR: width and height big-endian at 16 and 20, bit depth at 24, colour type 3 at 25.
  EXPECT_EQ(bytes[18], 640 >> 8);
  EXPECT_EQ(bytes[19], 640 & 0xFF);
  EXPECT_EQ(bytes[24], 8);
  EXPECT_EQ(bytes[25], 3);
}

TEST(PngIo, RefusesBrokenFiles) {
  std::string error;
  const auto bytes = EncodeIndexedPng(*RandomPicture(9), error);
  ASSERT_FALSE(bytes.empty());

  const std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
  EXPECT_FALSE(DecodeIndexedPng(truncated, error));
  EXPECT_NE(error.find("Bad PNG"), std::string::npos);

  std::vector<uint8_t> not_png = bytes;
  not_png[1] = 'X';
  EXPECT_FALSE(DecodeIndexedPng(not_png, error));

  test_support::TempDir dir;
  EXPECT_FALSE(ReadIndexedPng(dir.path() / "missing.png", error));
  EXPECT_NE(error.find("missing.png"), std::string::npos);
}

}  // namespace
}  // namespace zorbo
