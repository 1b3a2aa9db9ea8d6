// Measuring and wrapping in the test charset (letters advance 3, space 2, 'B' 5 with its x offset).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fatal_message.h"
#include "tests/zorbo/text/text_fixture.h"
#include "zorbo/text/charsets.h"
#include "zorbo/text/text_measure.h"

namespace {

class TextMeasureTest : public testing::Test {
 protected:
  TextMeasureTest() { zorbo::SelectCharset(engine(), 1); }
  zorbo::Engine& engine() { return fixture_.engine(); }

  std::string Wrap(std::string text, int32_t width, size_t start = 0) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    zorbo::WordWrap(engine(), bytes, start, width);
    std::string result(bytes.begin(), bytes.end() - 1);
    for (char& c : result) {
      if (c == '\r') c = '|';
    }
    return result;
  }

  text_test::TextFixture fixture_;
};

TEST_F(TextMeasureTest, LineWidths) {
  struct Case {
    std::string text;
    size_t start;
    int32_t width;
  };
  const std::vector<Case> cases = {
      {"", 0, 1},
      {"abc", 0, 10},
      {"aB a", 0, 1 + 3 + 5 + 2 + 3},
      {"abc", 1, 7},
      {"ab\rcd", 0, 7},              // a carriage return ends the line
      {std::string("ab\0cd", 5), 0, 7},
      {"ab@ncd", 0, 7},             // so does "@n"
      {"ab@hcd", 0, 7},             // "@h" ends measuring
      {"a@ttalk.wav@b", 0, 7},      // a talk token has no width
      {"a@T12,40@b", 0, 7},
      {"a@t@b", 0, 7},              // an empty token
      {"a@tunclosed", 0, 4},        // a token without its "@" runs to the end
      {"a@bc", 0, 10},              // "@b" is "b"
      {"a@@", 0, 6},                // "@@" measures "@", which has a glyph
      {"a#%", 0, 4},                // characters without a glyph have no width
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zorbo::LineWidth(engine(), c.text, c.start), c.width) << c.text;
  }
  EXPECT_EQ(zorbo::GlyphWidth(engine(), 'B'), 5);
  EXPECT_EQ(zorbo::GlyphWidth(engine(), '#'), 0);
}

TEST_F(TextMeasureTest, WordWrap) {
  struct Case {
    std::string text;
    int32_t width;
    std::string wrapped;
  };
  // Two three-letter words measure 1 + 9 + 2 + 9 = 21, three of them 32.
  const std::vector<Case> cases = {
      {"abc def ghi", 21, "abc def|ghi"},
      {"abc def ghi", 20, "abc|def|ghi"},
      {"abc def ghi", 32, "abc def ghi"},
      {"abcdefghijkl", 5, "abcdefghijkl"},        // a line without spaces is never broken
      {"abcdefghijkl mn", 5, "abcdefghijkl|mn"},  // a word longer than the line stands alone
      {"abc@ndef ghi", 21, "abc@ndef ghi"},       // "@n" begins a line: "def ghi" fits
      {"ab c@nfghij", 12, "ab c@nfghij"},         // and forgets the space before it
      {"abc def@h ghi jkl", 21, "abc def@h ghi jkl"},  // nothing is wrapped after "@h"
      {"abc @tlong name.wav@def ghi", 21, "abc @tlong name.wav@def|ghi"},
  };
  for (const Case& c : cases) EXPECT_EQ(Wrap(c.text, c.width), c.wrapped) << c.text << " at " << c.width;
  EXPECT_EQ(Wrap("abc def ghi jkl", 21, 4), "abc def ghi|jkl");
}

TEST(TextMeasureErrors, MeasuringWithoutACharsetIsFatal) {
  text_test::TextFixture fixture;
  EXPECT_EQ(test_support::FatalMessage([&] { zorbo::LineWidth(fixture.engine(), "abc", 0); }),
            "Printing with bad charset 0 (min 1, max 11)");
}

}  // namespace
