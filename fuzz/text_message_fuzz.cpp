// Fuzzes messages with escapes: the input's first bytes choose the printing settings and the rest
// is a message, which is formatted with values, started, advanced over a few frames with speech
// playing now and then, printed at once, measured and wrapped, in a small charset on a room
// screen with a text mask. Every outcome must be a result or a fatal error. The engine is made
// once; each input starts from a printer, pen and text mask as a restart leaves them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/engine_fixture.h"
#include "tools/charset_writer.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/script/messages.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/store/resource_table.h"
#include "zorbo/text/charsets.h"
#include "zorbo/text/text_draw.h"
#include "zorbo/text/text_measure.h"

namespace {

constexpr size_t kSettingsBytes = 4;
constexpr int kFrames = 6;
// Longer messages are cut at the printer's 255 characters or refused at the stack's 500 bytes; what
// print-at draws of more text is only more of the same glyphs.
constexpr size_t kLongestInput = kSettingsBytes + 520;
constexpr size_t kPrintedAtOnce = 160;

// Printable codes as small blocks of values 1 and 2, with offsets that reach left and up.
const rktool::Bytes& Charset() {
  static const rktool::Bytes block = [] {
    rktool::CharsetSource source;
    source.bits = 2;
    source.line_height = 7;
    for (int32_t code = 32; code < 127; ++code) {
      rktool::CharsetGlyph glyph;
      glyph.width = 1 + code % 5;
      glyph.height = 3 + code % 4;
      glyph.x_offset = code % 3 - 1;
      glyph.y_offset = code % 4 - 2;
      for (int32_t i = 0; i < glyph.width * glyph.height; ++i) glyph.pixels.push_back(static_cast<uint8_t>((code + i) % 3));
      source.glyphs[code] = glyph;
    }
    return rktool::BuildCharset(source);
  }();
  return block;
}

// The room screen, the message stack and the charset, then the text state as a restart leaves it.
void MakeGame(zorbo::Engine& engine) {
  engine.script.TarskVariables.assign(100, 0);
  zorbo::ResetScriptEngine(engine);
  zorbo::ResetVirtualScreens(engine.screens);
  zorbo::MakeZPlaneBuffer(engine.screens, 0, 480);
  engine.room.number = 1;
  zorbo::AllocateGlob(engine, zorbo::kTypeTemp, zorbo::kMessageStackGlob, zorbo::kMessageStackSize);
  const rktool::Bytes& charset = Charset();
  uint8_t* glob = zorbo::AllocateGlob(engine, zorbo::kTypeCharset, 1, static_cast<int64_t>(charset.size()));
  std::memcpy(glob, charset.data(), charset.size());
  zorbo::ResetMessages(engine);
  zorbo::ResetText(engine);
  zorbo::ClearTextMask(engine.screens);
  zorbo::SelectCharset(engine, 1);
}

fuzz::EngineFixture& Fixture() {
  static fuzz::EngineFixture fixture({.name = "text_message_fuzz",
                                      .maxima = fuzz::Maxima{100, 0, 64, 10, 8, 0, 10, 2, 10, 2, 10, 2, 3, 2, 2, 2},
                                      .prepare = MakeGame});
  return fixture;
}

void Run(zorbo::Engine& engine, const uint8_t* data, size_t size) {
  const uint8_t flags = data[0];
  zorbo::TextSettings& slot = engine.messages.slots[zorbo::kMessageSlot].working;
  slot.centred = flags & 1;
  slot.x = data[1] * 3 - 40;
  slot.y = data[2] * 2 - 20;
  slot.margin = 200 + data[3] * 2;
  engine.script.TarskVariables[zorbo::kMessagesIgnoreSpeech] = (flags >> 1) & 1;
  engine.script.TarskVariables[zorbo::kJiffiesPerCharacter] = flags >> 3;
  bool speaking = false;
  engine.messages.hooks.speak_file = [&](std::string_view, int32_t, int32_t) { speaking = true; };
  engine.messages.hooks.speak_part = [&](int32_t, int32_t, int32_t, int32_t) { speaking = true; };
  engine.messages.hooks.speech_playing = [&] { return speaking; };
  engine.messages.hooks.stop_speech = [&] { speaking = false; };

  const std::string text(reinterpret_cast<const char*>(data + kSettingsBytes), size - kSettingsBytes);
  const std::array<int32_t, 3> values = {-7, 1, 0};
  const std::string formatted = zorbo::FormatText(engine, text, values, zorbo::kMessageStackSize);
  if ((flags & 4) != 0) engine.messages.hold = true;
  zorbo::StartMessage(engine, formatted, zorbo::kNoTalkingActor);
  for (int frame = 0; frame < kFrames; ++frame) {
    zorbo::CountDownMessageTimer(engine, 40);
    if (frame == 3) speaking = false;
    zorbo::AdvanceMessage(engine);
  }
  zorbo::PrintText(engine, std::string_view(text).substr(0, kPrintedAtOnce), slot);
  std::vector<uint8_t> wrapped(text.begin(), text.end());
  zorbo::WordWrap(engine, wrapped, 0, slot.margin - slot.x);
  zorbo::LineWidth(engine, text, 0);
  zorbo::StopMessage(engine);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kSettingsBytes || size > kLongestInput) return 0;
  zorbo::Engine& engine = Fixture().Reset();
  try {
    Run(engine, data, size);
  } catch (const zorbo::FatalError&) {
  } catch (const zorbo::BailOut&) {
  }
  return 0;
}
