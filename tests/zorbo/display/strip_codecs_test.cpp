// The strip codecs: byte vectors written by hand from the codec table, damaged data, and round
// trips through the authoring kit's encoders over odd sizes.
#include "zorbo/display/strip_codecs.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/zorbo/display/display_test_support.h"
#include "tools/strip_encoders.h"

namespace {

using display_test::BitsInStreamOrder;
using display_test::Concat;
using display_test::Field;
using zorbo::DecodeResult;

constexpr uint8_t kBackground = 0xAA;

// A buffer of a few rows with a 640-byte pitch, filled with the background colour.
struct Target {
  explicit Target(int32_t row_count, int32_t pixel_width = 8)
      : width(pixel_width), rows(row_count), buffer(640 * static_cast<size_t>(row_count) + 8, kBackground) {}
  zorbo::PixelArea Area(size_t offset = 3) { return {buffer, offset, width, rows, 640}; }
  // The area's pixels row by row.
  std::vector<uint8_t> Pixels(size_t offset = 3) const {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < rows; ++y) {
      for (int32_t x = 0; x < width; ++x) out.push_back(buffer[offset + static_cast<size_t>(y) * 640 + static_cast<size_t>(x)]);
    }
    return out;
  }
  int32_t width;
  int32_t rows;
  std::vector<uint8_t> buffer;
};

struct HandCase {
  const char* name;
  std::vector<uint8_t> data;
  int32_t rows;
  uint8_t transparent;
  std::vector<uint8_t> expected;  // row by row
};

std::vector<HandCase> HandCases() {
  const uint8_t A = kBackground;
  std::vector<HandCase> cases;
  cases.push_back({"raw", Concat({1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), 2, 255,
                   {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}});
  // Byte run-length: 0x07 repeats the next byte 4 times, 0x04 copies 3 bytes, 0xFF (128) is cut.
  const std::vector<uint8_t> run_length{0x07, 0x33, 0x04, 1, 2, 3, 0xFF, 0x44};
  cases.push_back({"run-length", Concat({9}, run_length), 2, 255,
                   {0x33, 0x33, 0x33, 0x33, 1, 2, 3, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44}});
  cases.push_back({"run-length transparent", Concat({8}, run_length), 2, 0x44,
                   {0x33, 0x33, 0x33, 0x33, 1, 2, 3, A, A, A, A, A, A, A, A, A}});
  // Method A, rows, 4 bits: stay; literal 9; -delta; flip (+1); -delta with delta -1; flip back; -1.
  const auto method_a = BitsInStreamOrder("0 10" + Field(9, 4) + " 110 111 110 111 110");
  cases.push_back({"method A rows", Concat({24, 5}, method_a), 1, 255, {5, 5, 9, 8, 9, 10, 9, 8}});
  cases.push_back({"method A rows transparent", Concat({44, 5}, method_a), 1, 9, {5, 5, A, 8, A, 10, A, 8}});
  // Method A, columns, 4 bits: literal i for the i-th pixel in column order.
  std::string columns;
  for (uint32_t i = 1; i < 16; ++i) columns += "10" + Field(i, 4);
  std::vector<uint8_t> column_pixels(16);
  for (int32_t i = 0; i < 16; ++i) column_pixels[static_cast<size_t>((i % 2) * 8 + i / 2)] = static_cast<uint8_t>(i);
  cases.push_back({"method A columns", Concat({14, 0}, BitsInStreamOrder(columns)), 2, 255, column_pixels});
  std::vector<uint8_t> column_pixels_transparent = column_pixels;
  column_pixels_transparent[8 + 2] = A;  // pixel 5 in column order is (2, 1)
  cases.push_back({"method A columns transparent", Concat({34, 0}, BitsInStreamOrder(columns)), 2, 5,
                   column_pixels_transparent});
  // Method B, 4 bits: stay; +1; -4; literal 12; run of 6 across the row end; -1; run n=0 (one
  // pixel); stay; literal 1; a run of 200 cut at the strip's end.
  const auto method_b = BitsInStreamOrder("0 11" + Field(5, 3) + " 11" + Field(0, 3) + " 10" + Field(12, 4) + " 11" +
                                          Field(4, 3) + Field(6, 8) + " 11" + Field(3, 3) + " 11" + Field(4, 3) +
                                          Field(0, 8) + " 0 10" + Field(1, 4) + " 11" + Field(4, 3) + Field(200, 8));
  const std::vector<uint8_t> method_b_pixels{7, 7, 8, 4, 12, 12, 12, 12, 12, 12, 12, 11, 11, 11, 1, 1};
  cases.push_back({"method B", Concat({64, 7}, method_b), 2, 255, method_b_pixels});
  cases.push_back({"method B second range", Concat({104, 7}, method_b), 2, 255, method_b_pixels});
  cases.push_back({"method B transparent", Concat({84, 7}, method_b), 2, 12, {7, 7, 8, 4, A, A, A, A, A, A, A, 11, 11, 11, 1, 1}});
  cases.push_back({"method B transparent second range", Concat({124, 7}, method_b), 2, 1,
                   {7, 7, 8, 4, 12, 12, 12, 12, 12, 12, 12, 11, 11, 11, A, A}});
  // Method C, 4 bits: stay; d=0 (-4); d=3 (-1); d=4 (+1); d=7 (+4); literal 15; d=7 (+4).
  const auto method_c = BitsInStreamOrder("0 11" + Field(0, 3) + " 11" + Field(3, 3) + " 11" + Field(4, 3) + " 11" +
                                          Field(7, 3) + " 10" + Field(15, 4) + " 11" + Field(7, 3));
  cases.push_back({"method C", Concat({134, 10}, method_c), 1, 255, {10, 10, 6, 5, 6, 10, 15, 19}});
  cases.push_back({"method C transparent", Concat({144, 10}, method_c), 1, 10, {A, A, 6, 5, 6, A, 15, 19}});
  // Method C with 8-bit literals (codec 138).
  cases.push_back({"method C 8 bits", Concat({138, 0}, BitsInStreamOrder("10" + Field(200, 8) + " 0 0 0 0 0 0")), 1, 255,
                   {0, 200, 200, 200, 200, 200, 200, 200}});
  // A codec byte outside the table draws nothing.
  cases.push_back({"unknown codec", {0, 1, 2, 3}, 2, 255, std::vector<uint8_t>(16, A)});
  cases.push_back({"unknown codec 200", {200}, 1, 255, std::vector<uint8_t>(8, A)});
  return cases;
}

TEST(StripCodecs, HandAssembledStripsDecodeAsTheTableSays) {
  for (const HandCase& c : HandCases()) {
    Target target(c.rows);
    EXPECT_EQ(zorbo::DecodeStrip(c.data, target.Area(), c.transparent), DecodeResult::Ok) << c.name;
    EXPECT_EQ(target.Pixels(), c.expected) << c.name;
  }
}

TEST(StripCodecs, StripsCutShortAreErrorsNotReadsPastTheEnd) {
  for (const HandCase& c : HandCases()) {
    if (zorbo::ClassifyCodec(c.data[0]).method == zorbo::StripMethod::None) continue;
    // Every strip above needs all its bytes but the last few bits of its final byte.
    for (size_t cut = 1; cut + 1 < c.data.size(); ++cut) {
      const std::vector<uint8_t> shorter(c.data.begin(), c.data.begin() + static_cast<ptrdiff_t>(cut));
      Target target(c.rows);
      EXPECT_EQ(zorbo::DecodeStrip(shorter, target.Area(), c.transparent), DecodeResult::DataEnds)
          << c.name << " cut to " << cut;
    }
  }
  Target target(1);
  EXPECT_EQ(zorbo::DecodeStrip({}, target.Area(), 255), DecodeResult::DataEnds);
}

TEST(StripCodecs, AreasOutsideTheBufferAreRefused) {
  Target target(2);
  const std::vector<uint8_t> raw(1 + 16, 1);
  EXPECT_EQ(zorbo::DecodeStrip(raw, target.Area(640 + 8 - 7), 255), DecodeResult::OutsideTarget);
  zorbo::PixelArea tall = target.Area();
  tall.height = 3;
  EXPECT_EQ(zorbo::DecodeStrip(raw, tall, 255), DecodeResult::OutsideTarget);
  EXPECT_EQ(target.Pixels(), std::vector<uint8_t>(16, kBackground));
}

TEST(StripCodecs, ClassifyCoversEveryCodecByte) {
  int drawing = 0;
  for (int byte = 0; byte < 256; ++byte) {
    const zorbo::StripCodec codec = zorbo::ClassifyCodec(static_cast<uint8_t>(byte));
    if (codec.method == zorbo::StripMethod::None) continue;
    ++drawing;
    if (codec.method >= zorbo::StripMethod::BitA) {
      EXPECT_GE(codec.bits, 4) << byte;
      EXPECT_LE(codec.bits, 8) << byte;
    }
  }
  EXPECT_EQ(drawing, 3 + 10 * 5);
  EXPECT_TRUE(zorbo::ClassifyCodec(16).columns);
  EXPECT_FALSE(zorbo::ClassifyCodec(26).columns);
  EXPECT_TRUE(zorbo::ClassifyCodec(146).transparent);
}

// Every codec byte of the table through its encoder and back, over odd sizes.
TEST(StripCodecs, RandomRoundTripThroughTheEncoders) {
  std::mt19937 random(1234);
  const int32_t widths[] = {8, 13, 640};
  const int32_t heights[] = {1, 3, 17, 61, 600};  // 600 rows: more pixels than a decoder collects at once
  for (int byte = 1; byte < 256; ++byte) {
    const auto codec_byte = static_cast<uint8_t>(byte);
    const zorbo::StripCodec codec = zorbo::ClassifyCodec(codec_byte);
    if (codec.method == zorbo::StripMethod::None) continue;
    for (const int32_t width : widths) {
      for (const int32_t height : heights) {
        if (width == 640 && height > 17) continue;
        const int bits = codec.bits == 0 ? 8 : codec.bits;
        const auto pixels = display_test::RandomArt(random, static_cast<size_t>(width * height), bits);
        const auto encoded = rktool::EncodeStrip(codec_byte, {pixels, width, height});
        ASSERT_TRUE(encoded) << byte;
        const uint8_t transparent = pixels[pixels.size() / 2];
        Target target(height, width);
        ASSERT_EQ(zorbo::DecodeStrip(*encoded, target.Area(0), transparent), DecodeResult::Ok)
            << "codec " << byte << " " << width << "x" << height;
        std::vector<uint8_t> expected = pixels;
        if (codec.transparent) std::replace(expected.begin(), expected.end(), transparent, kBackground);
        EXPECT_EQ(target.Pixels(0), expected) << "codec " << byte << " " << width << "x" << height;
      }
    }
  }
}

TEST(StripCodecs, SmallestEncodingIsNeverLargerThanAnyCodecAndDecodes) {
  std::mt19937 random(99);
  for (const int32_t height : {1, 7, 480}) {
    for (const int bits : {3, 5, 8}) {
      const auto pixels = display_test::RandomArt(random, static_cast<size_t>(8 * height), bits);
      const rktool::PixelBlock block{pixels, 8, height};
      const auto smallest = rktool::EncodeStripSmallest(block);
      for (const uint8_t codec : {1, 9, 18, 28, 68, 138}) {
        EXPECT_LE(smallest.size(), rktool::EncodeStrip(codec, block)->size()) << int{codec};
      }
      Target target(height);
      ASSERT_EQ(zorbo::DecodeStrip(smallest, target.Area(), 255), DecodeResult::Ok);
      EXPECT_EQ(target.Pixels(), pixels);
      EXPECT_FALSE(zorbo::ClassifyCodec(rktool::EncodeStripSmallest(block, true)[0]).method == zorbo::StripMethod::Raw);
    }
  }
}

TEST(StripCodecs, LiteralsWiderThanTheCodecAreRefusedByTheEncoder) {
  const std::vector<uint8_t> pixels{0, 40, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(rktool::EncodeStrip(24, {pixels, 8, 1}));
  EXPECT_TRUE(rktool::EncodeStrip(26, {pixels, 8, 1}));
  EXPECT_FALSE(rktool::EncodeStrip(0, {pixels, 8, 1}));
}

TEST(StripCodecs, BmapDecodesWholeRowsWithoutTransparency) {
  std::mt19937 random(5);
  const auto pixels = display_test::RandomArt(random, 640 * 4, 6);
  auto encoded = rktool::EncodeBmap({pixels, 640, 4});
  ASSERT_EQ(zorbo::ClassifyCodec(encoded[0]).method, zorbo::StripMethod::BitC);
  encoded[0] = static_cast<uint8_t>(encoded[0] + 10);  // the transparent variant is drawn opaque
  Target target(4, 640);
  ASSERT_EQ(zorbo::DecodeBmap(encoded, target.Area(0)), DecodeResult::Ok);
  EXPECT_EQ(target.Pixels(0), pixels);
  Target untouched(4, 640);
  EXPECT_EQ(zorbo::DecodeBmap(std::vector<uint8_t>{24, 1, 2}, untouched.Area(0)), DecodeResult::Ok);
  EXPECT_EQ(untouched.Pixels(0), std::vector<uint8_t>(640 * 4, kBackground));
}

// Several strips in one call must draw and report exactly what decoding them one after another
// does: run-length strips go two at a time, and a pair may end unevenly, fail halfway, spread over
// several of the decoder's chunks, or draw over each other.
TEST(StripCodecs, DecodingStripsTogetherMatchesOneAfterAnother) {
  std::mt19937 random(77);
  const auto encode = [&](uint8_t codec, int32_t height) {
    const auto pixels = display_test::RandomArt(random, static_cast<size_t>(8 * height), 8);
    return *rktool::EncodeStrip(codec, {pixels, 8, height});
  };
  const auto cut = [](std::vector<uint8_t> strip) {
    strip.resize(strip.size() * 2 / 3);
    return strip;
  };
  struct Strip {
    std::vector<uint8_t> data;
    int32_t height;
    size_t offset;
  };
  struct Case {
    const char* name;
    std::vector<Strip> strips;
  };
  const Case cases[] = {
      {"side by side", {{encode(9, 480), 480, 0}, {encode(9, 480), 480, 8}, {encode(9, 480), 480, 16}}},
      {"transparent", {{encode(8, 600), 600, 8}, {encode(8, 600), 600, 16}}},
      {"uneven heights", {{encode(9, 1), 1, 0}, {encode(9, 600), 600, 8}, {encode(9, 600), 600, 16}, {encode(9, 3), 3, 24}}},
      {"cut short", {{cut(encode(9, 480)), 480, 0}, {encode(9, 480), 480, 8}, {encode(8, 17), 17, 16}, {cut(encode(8, 300)), 300, 24}}},
      {"mixed codecs", {{encode(9, 61), 61, 0}, {encode(8, 61), 61, 8}, {encode(28, 61), 61, 16}, {encode(9, 61), 61, 24}, {{200}, 61, 32}}},
      {"drawn over each other", {{encode(9, 480), 480, 8}, {encode(8, 480), 480, 8}, {encode(8, 100), 100, 12}}},
      {"outside the buffer", {{encode(9, 480), 480, 0}, {encode(9, 480), 480, 640 * 200}}},
  };
  for (const Case& c : cases) {
    Target together(600, 640);
    Target alone(600, 640);
    std::vector<zorbo::StripJob> jobs;
    std::vector<DecodeResult> expected;
    for (const Strip& strip : c.strips) {
      jobs.push_back({strip.data, {together.buffer, strip.offset, 8, strip.height, 640}, DecodeResult::Ok});
      expected.push_back(zorbo::DecodeStrip(strip.data, {alone.buffer, strip.offset, 8, strip.height, 640}, 0x80));
    }
    zorbo::DecodeStrips(jobs, 0x80);
    for (size_t i = 0; i < jobs.size(); ++i) EXPECT_EQ(jobs[i].result, expected[i]) << c.name << " strip " << i;
    EXPECT_TRUE(together.buffer == alone.buffer) << c.name;
  }
}

}  // namespace
