// The z-plane strip codec: hand-written streams, its three ways of combining, damaged data and
// round trips through the encoder.
#include "zorbo/display/zplane_codecs.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tools/strip_encoders.h"

namespace {

using zorbo::DecodeResult;
using zorbo::ZPlaneMode;

// Tests the z-plane strip decoder with hand-built streams, its Or and merged modes, truncated
// data, a column that runs off the plane, and random columns round-tripped through the encoder.
// Each test builds a Plane of kPitch-byte rows, passes its Column view to the decoder and reads
// that one byte column back with Rows. Rows are 80 bytes apart, so a strip index has to stay below
// 80.
constexpr int32_t kPitch = 80;

struct Plane {
  // The fill value shows any row the decoder never wrote, such as 0x55 in the hand-written cases.
  explicit Plane(int32_t row_count, uint8_t fill = 0) : rows(row_count), bytes(static_cast<size_t>(row_count) * kPitch, fill) {}
  zorbo::PlaneColumn Column(size_t strip = 5) { return {bytes, strip, rows, kPitch}; }
  std::vector<uint8_t> Rows(size_t strip = 5) const {
    std::vector<uint8_t> out;
    // Row y of strip s sits at byte s + y * 80, so the default strip 5 reads bytes 5, 85, 165 and
    // so on.
    for (int32_t y = 0; y < rows; ++y) out.push_back(bytes[strip + static_cast<size_t>(y) * kPitch]);
    return out;
  }
  int32_t rows;
  std::vector<uint8_t> bytes;
};

TEST(ZPlaneCodec, HandWrittenStreams) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    int32_t rows;
    std::vector<uint8_t> expected;
  };
  // A control byte with the top bit set is a run: its low seven bits count rows and one value byte
  // follows, so 0x83 0xF0 gives three F0s. A clear top bit starts that many literal bytes. A count
  // of 0 in either kind fills the rest of the strip.
  const Case cases[] = {
      {"run, literal, run to the end", {0x83, 0xF0, 0x02, 0x01, 0x02, 0x80, 0x0F}, 8,
       {0xF0, 0xF0, 0xF0, 0x01, 0x02, 0x0F, 0x0F, 0x0F}},
      {"run longer than the strip is cut", {0x85, 0xAA}, 3, {0xAA, 0xAA, 0xAA}},
      {"literal group of count 0 runs to the end", {0x00, 1, 2, 3}, 3, {1, 2, 3}},
      {"literal longer than the strip is cut", {0x05, 9, 8}, 2, {9, 8}},
      {"no rows reads nothing", {}, 0, {}},
  };
  for (const Case& c : cases) {
    Plane plane(c.rows, 0x55);
    EXPECT_EQ(zorbo::DecodeZPlaneStrip(c.data, plane.Column(), ZPlaneMode::Store), DecodeResult::Ok) << c.name;
    EXPECT_EQ(plane.Rows(), c.expected) << c.name;
  }
}

TEST(ZPlaneCodec, OrAndMergeCombineWithThePlane) {
  const std::vector<uint8_t> zplane{0x84, 0xF0};  // F0 on all four rows
  Plane ored(4, 0x0C);
  ASSERT_EQ(zorbo::DecodeZPlaneStrip(zplane, ored.Column(), ZPlaneMode::Or), DecodeResult::Ok);
  EXPECT_EQ(ored.Rows(), std::vector<uint8_t>(4, 0xFC));

  // The merge takes the z-plane's bits where the mask is set and keeps the plane's bits elsewhere,
  // so row 2 gives (F0 & 3C) | (0F & C3) = 30 | 03 = 33.
  const std::vector<uint8_t> mask{0x02, 0xFF, 0x00, 0x82, 0x3C};  // FF, 00, 3C, 3C
  Plane merged(4, 0x0F);
  ASSERT_EQ(zorbo::DecodeZPlaneStripMerged(zplane, mask, merged.Column()), DecodeResult::Ok);
  EXPECT_EQ(merged.Rows(), (std::vector<uint8_t>{0xF0, 0x0F, 0x33, 0x33}));
}

TEST(ZPlaneCodec, DamagedStreamsAndColumnsOutsideThePlane) {
  Plane plane(4);
  // Each stream asks for more bytes than it holds: a literal of 3 with only 2 bytes, a run with no
  // value byte, and a mask that covers 3 of the 4 rows.
  EXPECT_EQ(zorbo::DecodeZPlaneStrip(std::vector<uint8_t>{0x03, 1, 2}, plane.Column(), ZPlaneMode::Store),
            DecodeResult::DataEnds);
  EXPECT_EQ(zorbo::DecodeZPlaneStrip(std::vector<uint8_t>{0x82}, plane.Column(), ZPlaneMode::Store), DecodeResult::DataEnds);
  EXPECT_EQ(zorbo::DecodeZPlaneStripMerged(std::vector<uint8_t>{0x84, 1}, std::vector<uint8_t>{0x83, 1}, plane.Column()),
            DecodeResult::DataEnds);
  Plane untouched(4);
  // Strip 79 with 5 rows reaches byte 79 + 4 * 80 = 399, past the 320-byte plane, and the check
  // has to fail before any row is written, even the four that would fit.
  zorbo::PlaneColumn tall = untouched.Column(79);
  tall.rows = 5;
  EXPECT_EQ(zorbo::DecodeZPlaneStrip(std::vector<uint8_t>{0x80, 1}, tall, ZPlaneMode::Store), DecodeResult::OutsideTarget);
  EXPECT_EQ(untouched.bytes, std::vector<uint8_t>(untouched.bytes.size(), 0));
}

TEST(ZPlaneCodec, RandomRoundTripThroughTheEncoder) {
  std::mt19937 random(77);
  // 127, 128 and 129 rows sit on the seven-bit count limit, so the encoder has to split runs and
  // literals there.
  for (const int32_t rows : {1, 2, 5, 127, 128, 129, 300, 481}) {
    std::vector<uint8_t> values(static_cast<size_t>(rows));
    uint8_t value = 0;
    for (auto& v : values) {
      // The value changes on about one row in five, so runs form, and three new values in four are
      // 0 or FF.
      if (random() % 5 == 0) value = static_cast<uint8_t>(random() % 4 == 0 ? random() : (random() % 2) * 0xFF);
      v = value;
    }
    const auto encoded = rktool::EncodeZPlaneStrip(values);
    // 0x77 shows any row that the encoded stream failed to reach.
    Plane plane(rows, 0x77);
    ASSERT_EQ(zorbo::DecodeZPlaneStrip(encoded, plane.Column(), ZPlaneMode::Store), DecodeResult::Ok) << rows;
    EXPECT_EQ(plane.Rows(), values) << rows;
  }
}

}  // namespace
