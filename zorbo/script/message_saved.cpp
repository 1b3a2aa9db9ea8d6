// The message printer's and the text slots' areas of the state image.
//
// The printer's areas, in layout order: its state (1 byte: 0, 1, 3 or 255); its flags (1 byte:
// 1 the next message goes on after this one, 2 this message started speech); the talking actor
// (255 none); the message timer and the start delay, in jiffies; the text (256 bytes, ended by a
// 0 and zeros after it); the read position in the text.
//
// A text slot record is 22 32-bit words: the defaults x, y, centred, overhead, no-animation,
// margin, colour and charset; the working x and y, two zero words, the working centred, overhead,
// no-animation, margin, colour and charset; four zero words. Of the six records the layout holds,
// the print instructions use 0 to 3; record 4 holds where the printer's page is, which a message
// that goes on after a held one needs and the erasing of its text: the pen x and y, the rectangle
// the text covers (left, top, right and bottom, exclusive; all 0 when none) and the main screen's
// x start when the text was drawn, then zero words; record 5 is zeros.
//
// Positions, margins and colours are taken as they are: scripts may set them freely and every use
// of them is clipped. Refused: states and flags that do not exist, an actor outside the actor
// table, negative times, a text without its end, a read position past it, settings flags other
// than 0 and 1, a charset that could not be selected, a covered rectangle that is neither empty
// nor whole, and anything but zeros where the layout holds nothing.
#include "zorbo/script/message_saved.h"

#include <algorithm>
#include <cstring>

#include "zorbo/actors/actor_state.h"
#include "zorbo/engine.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {

namespace {

constexpr size_t kSlotRecords = 6;
constexpr size_t kPageRecord = 4;
constexpr size_t kRecordWords = 22;
constexpr size_t kSettingsWords = 8;
constexpr size_t kWorkingGap = 2;
constexpr size_t kPageWords = 7;
constexpr uint8_t kHoldFlag = 1;
constexpr uint8_t kSpeechFlag = 2;

std::array<int32_t*, 6> SettingsOf(TextSettings& settings) {
  return {&settings.centred, &settings.overhead, &settings.no_animation, &settings.margin, &settings.colour,
          &settings.charset};
}

std::array<int32_t*, kPageWords> PageOf(MessageState& messages) {
  return {&messages.x,           &messages.y,            &messages.covered.left, &messages.covered.top,
          &messages.covered.right, &messages.covered.bottom, &messages.drawn_x_start};
}

void WriteSettings(TextSettings settings, bool with_place, common::ByteWriter& out) {
  if (with_place) {
    PutI32(out, settings.x);
    PutI32(out, settings.y);
  }
  for (const int32_t* field : SettingsOf(settings)) PutI32(out, *field);
}

void WriteSlots(const MessageState& printer, common::ByteWriter& out) {
  for (const TextSlot& slot : printer.slots) {
    WriteSettings(slot.defaults, true, out);
    PutI32(out, slot.working.x);
    PutI32(out, slot.working.y);
    out.Zeros(kWorkingGap * 4);
    WriteSettings(slot.working, false, out);
    out.Zeros((kRecordWords - 2 * kSettingsWords - kWorkingGap) * 4);
  }
  const Rect& covered = printer.covered;
  for (const int32_t field : {printer.x, printer.y, covered.left, covered.top, covered.right, covered.bottom,
                              printer.drawn_x_start}) {
    PutI32(out, field);
  }
  out.Zeros((kRecordWords - kPageWords) * 4);
  out.Zeros((kSlotRecords - kPageRecord - 1) * kRecordWords * 4);
}

bool ReadZeros(common::ByteReader& in, size_t words) {
  bool zeros = true;
  for (size_t i = 0; i < words; ++i) zeros = in.U32LE() == 0 && zeros;
  return zeros;
}

bool IsFlag(int32_t value) { return value == 0 || value == 1; }

bool SettingsFit(const Engine& engine, TextSettings& settings, bool with_place, common::ByteReader& in) {
  if (with_place) {
    settings.x = GetI32(in);
    settings.y = GetI32(in);
  }
  for (int32_t* field : SettingsOf(settings)) *field = GetI32(in);
  const int32_t charsets = engine.store.types[kTypeCharset].count;
  const bool charset_fits = settings.charset == kNoCharset ||
                            (settings.charset >= 1 && settings.charset <= kColourTableCharsets && settings.charset < charsets);
  return IsFlag(settings.centred) && IsFlag(settings.overhead) && IsFlag(settings.no_animation) && charset_fits;
}

bool ReadSlots(RestoredState& state, common::ByteReader& in) {
  for (TextSlot& slot : state.messages.slots) {
    bool fits = SettingsFit(state.engine, slot.defaults, true, in);
    slot.working.x = GetI32(in);
    slot.working.y = GetI32(in);
    fits = ReadZeros(in, kWorkingGap) && fits;
    fits = SettingsFit(state.engine, slot.working, false, in) && fits;
    if (!ReadZeros(in, kRecordWords - 2 * kSettingsWords - kWorkingGap) || !fits) return false;
  }
  for (int32_t* field : PageOf(state.messages)) *field = GetI32(in);
  const Rect& covered = state.messages.covered;
  if (covered != Rect{} && covered.Empty()) return false;
  return ReadZeros(in, kRecordWords - kPageWords) && ReadZeros(in, (kSlotRecords - kPageRecord - 1) * kRecordWords);
}

bool TextFits(const MessageState& printer) {
  const auto end = std::find(printer.text.begin(), printer.text.end(), uint8_t{0});
  return end != printer.text.end() && std::all_of(end, printer.text.end(), [](uint8_t byte) { return byte == 0; });
}

bool StateFits(int32_t state) {
  return state == kPrinterIdle || state == kPrinterWaiting || state == kPrinterEndRequested || state == kPrinterPrinting;
}

}  // namespace

void WriteMessageArea(const Engine& engine, ImageArea area, common::ByteWriter& out) {
  const MessageState& printer = engine.messages;
  switch (area) {
    case ImageArea::MessageState1: out.U8(static_cast<uint8_t>(printer.state)); return;
    case ImageArea::MessageState2:
      out.U8(static_cast<uint8_t>((printer.hold ? kHoldFlag : 0) | (printer.speech_started ? kSpeechFlag : 0)));
      return;
    case ImageArea::MessageState3: PutI32(out, printer.talking_actor); return;
    case ImageArea::MessageState4: PutI32(out, printer.timer); return;
    case ImageArea::MessageState5: PutI32(out, printer.start_delay); return;
    case ImageArea::MessageBuffer: out.Bytes(printer.text); return;
    case ImageArea::MessageStackPosition: PutI32(out, printer.read_position); return;
    case ImageArea::TextSlots: WriteSlots(printer, out); return;
    default: return;
  }
}

bool ReadMessageArea(RestoredState& state, ImageArea area, common::ByteReader& in) {
  MessageState& printer = state.messages;
  switch (area) {
    case ImageArea::MessageState1:
      printer.state = in.U8();
      return StateFits(printer.state);
    case ImageArea::MessageState2: {
      const uint8_t flags = in.U8();
      printer.hold = (flags & kHoldFlag) != 0;
      printer.speech_started = (flags & kSpeechFlag) != 0;
      return flags <= (kHoldFlag | kSpeechFlag);
    }
    case ImageArea::MessageState3:
      printer.talking_actor = GetI32(in);
      return printer.talking_actor == kNoTalkingActor ||
             (printer.talking_actor >= kFirstActor && printer.talking_actor <= kLastActor);
    case ImageArea::MessageState4:
      printer.timer = GetI32(in);
      return printer.timer >= 0;
    case ImageArea::MessageState5:
      printer.start_delay = GetI32(in);
      return printer.start_delay >= 0;
    case ImageArea::MessageBuffer: {
      const std::span<const uint8_t> text = in.Bytes(printer.text.size());
      if (text.size() != printer.text.size()) return false;
      std::copy(text.begin(), text.end(), printer.text.begin());
      return TextFits(printer);
    }
    case ImageArea::MessageStackPosition: {
      printer.read_position = GetI32(in);
      const auto length = static_cast<int32_t>(strnlen(reinterpret_cast<const char*>(printer.text.data()), printer.text.size()));
      return printer.read_position >= 0 && printer.read_position <= length;
    }
    case ImageArea::TextSlots: return ReadSlots(state, in);
    default: return true;
  }
}

void SwapInMessages(Engine& engine, RestoredState& state) {
  MessageHooks hooks = std::move(engine.messages.hooks);
  engine.messages = std::move(state.messages);
  engine.messages.hooks = std::move(hooks);
}

}  // namespace zorbo
