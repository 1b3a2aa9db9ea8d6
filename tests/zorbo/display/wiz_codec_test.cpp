// The wiz row codes: byte vectors written by hand from the code table, clipping, damaged rows, the
// capture encoder's pieces, and random round trips through the kit's encoder.
#include "zorbo/display/wiz_codec.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "tests/zorbo/display/display_test_support.h"
#include "tools/wiz_writer.h"

namespace {

using display_test::Concat;
using zorbo::WizDecodeResult;

// Every test screen starts filled with this value, so a pixel the decoder did not touch is
// recognisable.
constexpr uint8_t kBackground = 0xAA;
constexpr int32_t kPitch = 640;

// A 640-pitch buffer of a few rows, filled with the background colour.
struct Screen {
  explicit Screen(int32_t row_count) : rows(row_count), buffer(static_cast<size_t>(kPitch) * static_cast<size_t>(row_count), kBackground) {}
  // The target is the buffer, a start offset, the pitch, and an inclusive clip rectangle. Here it
  // is columns 0..639 and every row, as the inner clip test shows by drawing (5, 3) but not (6,
  // 3).
  zorbo::WizTarget Target() { return {buffer, 0, kPitch, 0, 0, kPitch - 1, rows - 1}; }
  uint8_t At(int32_t x, int32_t y) const { return buffer[static_cast<size_t>(y * kPitch + x)]; }
  std::vector<uint8_t> Row(int32_t y, int32_t count) const {
    return {buffer.begin() + y * kPitch, buffer.begin() + y * kPitch + count};
  }
  int32_t rows;
  std::vector<uint8_t> buffer;
};

// One row of the given codes.
std::vector<uint8_t> OneRow(const std::vector<uint8_t>& codes) {
  // Each row is prefixed by its code length as two little-endian bytes. Three code bytes give the
  // prefix {3, 0}.
  return Concat({static_cast<uint8_t>(codes.size()), static_cast<uint8_t>(codes.size() >> 8)}, codes);
}

// The low two bits of a code choose its kind. Bit 0 set means a skip of code >> 1 pixels, so 0x07
// skips 3. Otherwise bit 1 set means a run of (code >> 2) + 1 copies of the next byte, so 0x06 is
// 2 and 0x12 is 5. With both clear, the code is a literal of (code >> 2) + 1 following bytes, so
// 0x08 takes 3.
TEST(WizCodec, HandAssembledRowCodes) {
  const uint8_t B = kBackground;
  struct Case {
    const char* name;
    std::vector<uint8_t> codes;
    int32_t width;
    std::vector<uint8_t> expected;  // the first width + 2 pixels of the row
  };
  const std::vector<Case> cases = {
      {"count 0 leaves the row", {}, 4, {B, B, B, B, B, B}},
      {"0x01 skips nothing", {0x01, 0x02, 7}, 4, {7, B, B, B, B, B}},
      {"0x02 draws the next byte once", {0x02, 9}, 4, {9, B, B, B, B, B}},
      {"a literal of three", {0x08, 1, 2, 3}, 4, {1, 2, 3, B, B, B}},
      {"a skip of three, then a run of two", {0x07, 0x06, 5}, 6, {B, B, B, 5, 5, B, B, B}},
      {"a run past the width stops at it", {0x12, 6, 0x02, 8}, 4, {6, 6, 6, 6, B, B}},
      {"a literal past the width stops at it", {0x0C, 1, 2, 3, 4}, 2, {1, 2, B, B}},
  };
  for (const Case& c : cases) {
    Screen screen(1);
    // Each case decodes one row into a fresh one-row screen at (0, 0) and compares width + 2
    // pixels. The two extra pixels show that nothing is written past the width.
    EXPECT_EQ(zorbo::DecodeWizRows(OneRow(c.codes), c.width, 1, screen.Target(), 0, 0), WizDecodeResult::Ok) << c.name;
    EXPECT_EQ(screen.Row(0, static_cast<int32_t>(c.expected.size())), c.expected) << c.name;
  }

  Screen wide(1);
  // 0xFE is the largest run, (0xFE >> 2) + 1 = 64 copies. With a width of 70 nothing clips it, so
  // column 64 keeps the background.
  ASSERT_EQ(zorbo::DecodeWizRows(OneRow({0xFE, 3}), 70, 1, wide.Target(), 0, 0), WizDecodeResult::Ok);
  EXPECT_EQ(wide.Row(0, 64), std::vector<uint8_t>(64, 3)) << "0xFE draws the next byte 64 times";
  EXPECT_EQ(wide.At(64, 0), kBackground);

  std::array<uint8_t, 256> remap{};
  // The table maps i to 255 - i. Run colour 10 becomes 245 twice, and literal 20 and 21 become 235
  // and 234.
  for (size_t i = 0; i < remap.size(); ++i) remap[i] = static_cast<uint8_t>(255 - i);
  Screen remapped(1);
  ASSERT_EQ(zorbo::DecodeWizRows(OneRow({0x06, 10, 0x04, 20, 21}), 4, 1, remapped.Target(), 0, 0, remap.data()),
            WizDecodeResult::Ok);
  EXPECT_EQ(remapped.Row(0, 4), (std::vector<uint8_t>{245, 245, 235, 234})) << "runs and literals both go through the table";
}

// Each row is one literal of 20 (19 << 2 gives (19) + 1 bytes). Pixel (x, row) is x + 20 * row, so
// any drawn pixel tells which source pixel it came from.
TEST(WizCodec, ClipsToTheTargetRectangle) {
  // Twenty columns 0..19 in every row of eight rows, each row's pixels its column plus its row.
  std::vector<uint8_t> data;
  for (int32_t row = 0; row < 8; ++row) {
    std::vector<uint8_t> literal;
    for (int32_t x = 0; x < 20; ++x) literal.push_back(static_cast<uint8_t>(x + row * 20));
    data = Concat(data, OneRow(Concat({static_cast<uint8_t>(19 << 2)}, literal)));
  }
  Screen screen(8);
  // At y -5, image rows 0..4 lie above the target, and image rows 5..7 land on screen rows 0..2.
  // Starting at column 630, only image columns 0..9 fit before column 639. So (639, 2) is row 7
  // column 9, which is 149.
  ASSERT_EQ(zorbo::DecodeWizRows(data, 20, 8, screen.Target(), 630, -5), WizDecodeResult::Ok);
  EXPECT_EQ(screen.At(630, 0), 5 * 20) << "the first five rows lie above the target";
  EXPECT_EQ(screen.At(639, 2), 7 * 20 + 9) << "cut after ten columns";
  EXPECT_EQ(screen.At(629, 0), kBackground);
  EXPECT_EQ(screen.At(630, 3), kBackground) << "rows past the image's height are not touched";

  Screen clipped(8);
  // The clip is columns 3..5 and rows 2..3, inclusive. (3, 2) gets image pixel 3 + 40 = 43 and (5,
  // 3) gets 5 + 60 = 65. Everything around the clip keeps the background.
  const zorbo::WizTarget inner{clipped.buffer, 0, kPitch, 3, 2, 5, 3};
  ASSERT_EQ(zorbo::DecodeWizRows(data, 20, 8, inner, 0, 0), WizDecodeResult::Ok);
  EXPECT_EQ(clipped.At(3, 2), 43);
  EXPECT_EQ(clipped.At(5, 3), 65);
  EXPECT_EQ(clipped.At(2, 2), kBackground);
  EXPECT_EQ(clipped.At(6, 3), kBackground);
  EXPECT_EQ(clipped.At(3, 4), kBackground);

  std::vector<uint8_t> small(100, 0);
  // The clip reaches row 10, so at a pitch of 10 it needs 110 bytes while the buffer holds 100.
  // The decode returns OutsideTarget.
  EXPECT_EQ(zorbo::DecodeWizRows(data, 20, 8, zorbo::WizTarget{small, 0, 10, 0, 0, 9, 10}, 0, 0),
            WizDecodeResult::OutsideTarget);
}

TEST(WizCodec, DamagedRowsAreRefusedWhereTheyMustBeRead) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
  };
  const std::vector<Case> cases = {
      {"no row count", {}},
      {"half a row count", {0x02}},
      {"a count past the data", {0x05, 0x00, 0x02, 1}},
  };
  for (const Case& c : cases) {
    Screen screen(2);
    // Running out of data while reading a row's two-byte length, or a length longer than the bytes
    // left, gives DataEnds. In the third case the length is 5 but only 2 code bytes follow.
    EXPECT_EQ(zorbo::DecodeWizRows(c.data, 4, 1, screen.Target(), 0, 0), WizDecodeResult::DataEnds) << c.name;
  }
  Screen cut(2);
  // Inside a row, running short is not an error. Row 0's literal of three has only two bytes, so
  // the row stops after the run's 4. Row 1's run of two has no colour byte, so only the 6 is
  // drawn, and the result stays Ok.
  ASSERT_EQ(zorbo::DecodeWizRows(Concat(OneRow({0x02, 4, 0x08, 1, 2}), OneRow({0x02, 6, 0x06})), 4, 2, cut.Target(), 0, 0),
            WizDecodeResult::Ok);
  EXPECT_EQ(cut.Row(0, 3), (std::vector<uint8_t>{4, kBackground, kBackground})) << "a literal cut short ends its row";
  EXPECT_EQ(cut.Row(1, 2), (std::vector<uint8_t>{6, kBackground})) << "so does a run without its colour";
  Screen screen(1);
  // The image claims nine rows but the target is one row high. Only the first row's data exists,
  // and the result is still Ok because the decoder stops at the target's bottom.
  EXPECT_EQ(zorbo::DecodeWizRows(OneRow({0x02, 4}), 4, 9, screen.Target(), 0, 0), WizDecodeResult::Ok)
      << "rows below the target are never read";
  // With a width of 1, the row is complete after the first pixel. The truncated 0x08 after it is
  // never looked at.
  EXPECT_EQ(zorbo::DecodeWizRows(OneRow({0x02, 4, 0x08}), 1, 1, screen.Target(), 0, 0), WizDecodeResult::Ok)
      << "codes after the last visible pixel are never read";
}

// The capture encoder starts a run for two equal pixels at the start of a piece, but inside a
// literal it needs three. Trailing transparent pixels become skips. Runs are cut at 64 and skips
// at 127, so 200 transparent pixels give 0xFF (127) then 147 (73).
TEST(WizCodec, CaptureRowsAreCutIntoTheirPieces) {
  constexpr uint8_t T = zorbo::kCaptureTransparent;
  std::vector<uint8_t> stretch_of_130;
  for (int i = 0; i < 130; ++i) stretch_of_130.push_back(static_cast<uint8_t>(i % 2 == 0 ? 20 : 21));
  // 128 alternating pixels form one stretch, and two 30s follow. They check what happens once a
  // stretch reaches 128 pixels.
  stretch_of_130[128] = stretch_of_130[129] = 30;
  // The expected codes are two literals of 64 (code 63 << 2), then the pair of 30s as a run of two
  // (0x06). This shows that the stretch is written out at 128 and the pair then starts a new
  // piece.
  std::vector<uint8_t> flushed = Concat({63 << 2}, {stretch_of_130.begin(), stretch_of_130.begin() + 64});
  flushed = Concat(flushed, Concat({63 << 2}, {stretch_of_130.begin() + 64, stretch_of_130.begin() + 128}));
  flushed = Concat(flushed, {0x06, 30});
  struct Case {
    const char* name;
    std::vector<uint8_t> row;
    std::vector<uint8_t> codes;
  };
  const std::vector<Case> cases = {
      {"only transparent pixels: no bytes", {T, T, T}, {}},
      {"a pair at the start is a run", {7, 7, 8}, {0x06, 7, 0x00, 8}},
      {"a pair inside a stretch stays literal", {8, 7, 7, 9}, {0x0C, 8, 7, 7, 9}},
      {"three equal inside a stretch are a run", {8, 7, 7, 7, 9}, {0x00, 8, 0x0A, 7, 0x00, 9}},
      {"a pair after a skip is a run", {T, 7, 7}, {0x03, 0x06, 7}},
      {"trailing transparent pixels are skips", {9, T, T}, {0x00, 9, 0x05}},
      {"65 equal pixels: runs of 64 and 1", std::vector<uint8_t>(65, 4), {0xFE, 4, 0x02, 4}},
      {"200 transparent pixels after one: skips of 127 and 73",
       Concat({1}, std::vector<uint8_t>(200, T)), {0x00, 1, 0xFF, 73 * 2 + 1}},
      {"a stretch is written out at 128; a pair after it begins a piece", stretch_of_130, flushed},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> codes;
    // The encoder appends to codes rather than replacing it, so each case starts from an empty
    // vector.
    zorbo::EncodeCaptureRow(c.row, T, codes);
    EXPECT_EQ(codes, c.codes) << c.name;
  }
}

// Rows of random art with transparent patches, through an encoder and back: transparent pixels
// keep the target's, every other pixel is the row's own.
TEST(WizCodec, RandomRowsSurviveBothEncoders) {
  // The fixed seed gives the same 200 rows on every run, so a failing round number can be
  // reproduced.
  std::mt19937 random(18);
  for (int round = 0; round < 200; ++round) {
    const int32_t width = 1 + static_cast<int32_t>(random() % 640);
    const uint8_t transparent = static_cast<uint8_t>(random() % 8);
    std::vector<uint8_t> row = display_test::RandomArt(random, static_cast<size_t>(width), 3);
    // Every fourth round makes the second half transparent, so a long trailing skip is always
    // covered.
    if (round % 4 == 0) std::fill(row.begin() + static_cast<std::ptrdiff_t>(row.size() / 2), row.end(), transparent);

    const std::vector<uint8_t> kit = rktool::EncodeWizRow(row, transparent);
    std::vector<uint8_t> capture;
    zorbo::EncodeCaptureRow(row, transparent, capture);
    // The kit encoder's output is compared for size only. Both outputs must still decode to the
    // same pixels below.
    EXPECT_LE(kit.size(), capture.size()) << "the kit's codes are never longer (round " << round << ")";
    for (const std::vector<uint8_t>* codes : std::array<const std::vector<uint8_t>*, 2>{&kit, &capture}) {
      Screen screen(1);
      ASSERT_EQ(zorbo::DecodeWizRows(OneRow(*codes), width, 1, screen.Target(), 0, 0), WizDecodeResult::Ok);
      for (int32_t x = 0; x < width; ++x) {
        // Transparent pixels must leave the background in place. Every other pixel must equal the
        // source row.
        const uint8_t expected = row[static_cast<size_t>(x)] == transparent ? kBackground : row[static_cast<size_t>(x)];
        ASSERT_EQ(screen.At(x, 0), expected) << "round " << round << ", column " << x;
      }
    }
  }
}

}  // namespace
