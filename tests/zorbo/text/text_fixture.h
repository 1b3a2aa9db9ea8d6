// Charsets for the text tests, drawn as rows of digits, and an engine whose game holds them, with
// the store up and the virtual screens, room and text state reset as a restart leaves them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/zorbo/store/store_fixture.h"
#include "tools/charset_writer.h"

namespace text_test {

// A glyph from rows of characters: '.' is 0, a digit is that pixel value.
rktool::CharsetGlyph Glyph(const std::vector<std::string>& rows, int32_t x_offset = 0, int32_t y_offset = 0);

// The test charset: lower-case letters are 3 x 4 blocks of 1 (advance 3), space is 2 wide and
// empty, 'A' is a 3 x 4 letter, 'B' a 4 x 4 block with x offset 1 (advance 5), 'q' a 3 x 5 block
// with y offset -2, 'C' a 3 x 2 glyph of values 1, 2 and 3, '@' a 2 x 2 block; line height 6.
// Colours 1 to 15 are 101 to 115.
rktool::CharsetSource TestCharset(int32_t bits = 2);

class TextFixture {
 public:
  // A game whose room 1 holds the charsets, with charset_count charsets in all, and global scripts
  // assembled from their sources; the script engine and the message printer are reset as a restart
  // leaves them.
  explicit TextFixture(const std::map<int32_t, rktool::CharsetSource>& charsets = {{1, TestCharset()}},
                       uint16_t charset_count = 12, const std::map<int32_t, std::string>& scripts = {});

  zorbo::Engine& engine() { return store_.engine(); }
  store_test::RecordingPlatform& platform() { return store_.platform(); }
  // A room as loaded: room number 1 and a text mask over a room of the screen's height.
  void EnterRoom();
  // The pixel of a screen buffer at window coordinates.
  uint8_t Front(int32_t x, int32_t y);
  uint8_t Back(int32_t x, int32_t y);
  bool MaskBit(int32_t x, int32_t y);
  // Fills both buffers of the main screen with a value, and makes every screen clean.
  void Paint(uint8_t front, uint8_t back);
  int32_t& G(int32_t n) { return engine().script.TarskVariables.at(static_cast<size_t>(n)); }
  // Starts a global script as the engine does.
  void Start(int32_t number);
  // The share of an engine frame that messages see, in its order: the delays and the message
  // timer count down by jiffies, the scripts run, the message printer advances.
  void Frame(int32_t jiffies = 1);

 private:
  store_test::StoreFixture store_;
};

}  // namespace text_test
