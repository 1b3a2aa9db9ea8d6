// Charsets and an engine for the text tests.
#include "tests/zorbo/text/text_fixture.h"

#include <algorithm>

#include "tools/script_asm.h"
#include "zorbo/display/room_loader.h"
#include "zorbo/script/messages.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/store/store.h"
#include "zorbo/text/charsets.h"

namespace text_test {

// Height is the number of rows and width is the length of the first row; every row's characters
// are appended, so rows are expected to be equal in length. An empty list gives a 0 x 0 glyph.
rktool::CharsetGlyph Glyph(const std::vector<std::string>& rows, int32_t x_offset, int32_t y_offset) {
  rktool::CharsetGlyph glyph;
  glyph.height = static_cast<int32_t>(rows.size());
  glyph.width = rows.empty() ? 0 : static_cast<int32_t>(rows[0].size());
  glyph.x_offset = x_offset;
  glyph.y_offset = y_offset;
  for (const std::string& row : rows) {
    for (const char c : row) glyph.pixels.push_back(c == '.' ? 0 : static_cast<uint8_t>(c - '0'));
  }
  return glyph;
}

rktool::CharsetSource TestCharset(int32_t bits) {
  rktool::CharsetSource charset;
  charset.bits = bits;
  charset.line_height = 6;
  // Entry i is the colour for pixel value i + 1, so values 1 to 15 map to 101 to 115.
  for (int32_t i = 0; i < 15; ++i) charset.colours[static_cast<size_t>(i)] = static_cast<uint8_t>(101 + i);
  for (int32_t c = 'a'; c <= 'z'; ++c) charset.glyphs[c] = Glyph({"111", "111", "111", "111"});
  charset.glyphs[' '] = Glyph({"..", "..", "..", ".."});
  charset.glyphs['A'] = Glyph({".1.", "1.1", "111", "1.1"});
  charset.glyphs['B'] = Glyph({"1111", "1111", "1111", "1111"}, 1);
  charset.glyphs['q'] = Glyph({"111", "111", "111", "111", "111"}, 0, -2);
  // 'C' uses pixel value 3, which needs at least 2 bits per pixel.
  if (bits >= 2) charset.glyphs['C'] = Glyph({"123", "321"});
  charset.glyphs['@'] = Glyph({"11", "11"});
  return charset;
}

// All the charsets and scripts go into room 1. The charset maximum is charset_count, while scripts
// and arrays get fixed maxima of 16 and 8.
TextFixture::TextFixture(const std::map<int32_t, rktool::CharsetSource>& charsets, uint16_t charset_count,
                         const std::map<int32_t, std::string>& scripts) {
  rktool::GameSource game;
  rktool::RoomSource room{1, "lobby", {}};
  for (const auto& [number, charset] : charsets) {
    room.resources.push_back({rktool::Directory::Charsets, number, rktool::BuildCharset(charset)});
  }
  for (const auto& [number, text] : scripts) {
    room.resources.push_back({rktool::Directory::Scripts, number, rktool::AssembleScript(text, "test")});
  }
  game.rooms.push_back(room);
  game.maxima[zorbo::kMaxCharsets] = charset_count;
  game.maxima[zorbo::kMaxScripts] = 16;
  game.maxima[zorbo::kMaxArrays] = 8;
  // The game files must be written before Start, because Start brings the store up by reading
  // them.
  store_.WriteGame(rktool::BuildGameFiles(game));
  store_.Start();
  zorbo::ResetScriptEngine(engine());
  zorbo::SetGameVariables(engine());
  zorbo::ResetVirtualScreens(engine().screens);
  zorbo::ResetRoom(engine());
  zorbo::StoreAllocateMessageGlob(engine());
  zorbo::ResetMessages(engine());
  zorbo::ResetText(engine());
}

void TextFixture::Start(int32_t number) { zorbo::StartScript(engine(), number, false, false, {}); }

void TextFixture::Frame(int32_t jiffies) {
  zorbo::CountDownDelays(engine(), jiffies);
  zorbo::CountDownMessageTimer(engine(), jiffies);
  zorbo::RunFrameScripts(engine());
  zorbo::AdvanceMessage(engine());
}

void TextFixture::EnterRoom() {
  // Room number 1 lets EraseTextArea restore from the background; with room 0 it fills with the
  // erase colour instead. The z-plane buffer over the main screen's height gives MaskBit its bits.
  engine().room.number = 1;
  zorbo::MakeZPlaneBuffer(engine().screens, 0, engine().screens.screens[zorbo::kMainScreen].height);
}

namespace {
size_t Offset(const zorbo::VirtualScreen& screen, int32_t x, int32_t y) {
  // The buffer rows are kScreenWidth apart, x_start adds the scroll, and y is made relative to the
  // screen's top. For example, x_start 8, top 100 and (32,130) give 8 + 30 * kScreenWidth + 32.
  return static_cast<size_t>(screen.x_start + (y - screen.top) * zorbo::kScreenWidth + x);
}
}  // namespace

uint8_t TextFixture::Front(int32_t x, int32_t y) {
  // The screen is chosen by row, so any window row reads from the screen that holds it. at()
  // throws on offsets outside the buffer.
  const auto& screen = engine().screens.screens[static_cast<size_t>(zorbo::WhichScreen(engine().screens, y))];
  return screen.front.at(Offset(screen, x, y));
}

uint8_t TextFixture::Back(int32_t x, int32_t y) {
  const auto& screen = engine().screens.screens[zorbo::kMainScreen];
  return screen.back.at(Offset(screen, x, y));
}

bool TextFixture::MaskBit(int32_t x, int32_t y) {
  const zorbo::ScreenState& screens = engine().screens;
  const int32_t column = screens.screens[zorbo::kMainScreen].x_start + x;
  // Each mask byte holds 8 columns, most significant bit first: column 17 is byte 2, bit 0x80 >> 1
  // = 0x40.
  const size_t at = zorbo::PlaneOffset(screens, 0, column / 8, y - screens.screens[zorbo::kMainScreen].top);
  return (screens.zplanes.at(at) & (0x80 >> (column % 8))) != 0;
}

void TextFixture::Paint(uint8_t front, uint8_t back) {
  for (zorbo::VirtualScreen& screen : engine().screens.screens) {
    std::fill(screen.front.begin(), screen.front.end(), front);
    std::fill(screen.back.begin(), screen.back.end(), back);
    // Marking each screen clean after the fill means that later dirty checks see only what the
    // test draws.
    zorbo::MakeScreenClean(screen);
  }
}

}  // namespace text_test
