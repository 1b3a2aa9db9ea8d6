// Print, message and text instructions: the print instructions' sub-instructions, which fill a
// text slot and print its text; speaking; ending a message; measuring strings; filling a box and
// reading a pixel.
//
// Choices where the instruction set leaves room:
// - print-for-player's begin takes the player actor (variable 9) as the talking actor. Its other
//   subs pop what print-for-actor's do: pushing variable 9 before every sub would feed it to them.
// - string-width measures characters first to last of the string (both included, kept inside it)
//   and string-fit counts from first; both count from 0 and measure escapes as lines are measured
//   (talk tokens have no width, "@x" is "x", "@h", "@n", "@w" and a carriage return end the line).
//   string-fit answers the index of the first character that would pass the width, or where the
//   line ends when all of it fits.
// - A text printed in the system's dialog is cut at 99 characters; printed at once (print-at) it
//   passes through the message stack as every text does (so at most 499 characters).
#include <algorithm>
#include <array>
#include <string>

#include "zorbo/engine.h"
#include "zorbo/script/arrays.h"
#include "zorbo/script/instructions.h"
#include "zorbo/script/machine.h"
#include "zorbo/script/messages.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/text/charsets.h"
#include "zorbo/text/text_draw.h"
#include "zorbo/text/text_measure.h"

namespace zorbo {
namespace {

constexpr size_t kSystemLineLength = 99;
constexpr int32_t kGeneralHelpContext = 1005;
constexpr size_t kMaxStringText = 4000000;
constexpr int32_t kNoMessageString = 0;  // the problem dialog shows the text alone

// The inline text that follows a print's text sub.
std::string FetchInlineText(Engine& engine) {
  std::string text;
  for (uint8_t byte = FetchByte(engine); byte != 0; byte = FetchByte(engine)) text.push_back(static_cast<char>(byte));
  return text;
}

void PrintSlotText(Engine& engine, int32_t slot_number, std::string_view text) {
  MessageState& messages = engine.messages;
  switch (slot_number) {
    case kMessageSlot:
      StartMessage(engine, text, messages.print_actor);
      return;
    case kPrintSlot: {
      if (text.size() + 1 > kMessageStackSize) ReportError("Message stack overflow");
      TextSettings& working = messages.slots[kPrintSlot].working;
      const PrintedText printed = PrintText(engine, text, working);
      working.x = printed.x;
      working.y = printed.y;
      return;
    }
    case kDebugSlot:
      return;
    default: {
      const bool ticked = ShowProblem(engine, ProblemKind::General, kNoMessageString, text.substr(0, kSystemLineLength),
                                      kGeneralHelpContext, false);
      engine.script.TarskVariables[kWorkArray] = ticked ? 1 : 0;
      return;
    }
  }
}

void SetPrintColours(Engine& engine, TextSettings& working) {
  const int32_t top = zorbo::Pop(engine);
  if (top == 1) {
    working.colour = zorbo::Pop(engine);
    return;
  }
  Push(engine, top);
  std::array<int32_t, kCharsetColourCount> colours{};
  PopList(engine, colours);
  SetCharsetColours(engine, colours);
  working.colour = colours[0];
}

// One sub-instruction of a print instruction on its slot. actor_print: the begin sub names the
// talking actor (popped, or the player actor).
void PrintSub(Engine& engine, int32_t slot_number, bool actor_print, bool player = false) {
  const uint8_t sub = FetchByte(engine);
  MessageState& messages = engine.messages;
  TextSlot& slot = messages.slots[static_cast<size_t>(slot_number)];
  TextSettings& working = slot.working;
  switch (sub) {
    case 'A':
      working.y = zorbo::Pop(engine);
      working.x = zorbo::Pop(engine);
      working.overhead = 0;
      return;
    case 'B': working.colour = zorbo::Pop(engine); return;
    case 'C': working.margin = zorbo::Pop(engine); return;
    case 'E':
      working.centred = 1;
      working.overhead = 0;
      return;
    case 'G':
      working.centred = 0;
      working.overhead = 0;
      return;
    case 'H': working.overhead = 1; return;
    case 'I':
      zorbo::Pop(engine);
      zorbo::Pop(engine);
      return;
    case 'J': working.no_animation = 1; return;
    case 'K': PrintSlotText(engine, slot_number, FetchInlineText(engine)); return;
    case 194: {
      const std::string format = FetchInlineText(engine);
      std::array<int32_t, 32> values{};
      PopList(engine, std::span<int32_t>(values.data() + 1, 31));
      values[0] = zorbo::Pop(engine);
      PrintSlotText(engine, slot_number, FormatText(engine, format, values, kMessageStackSize));
      return;
    }
    case 249: SetPrintColours(engine, working); return;
    case 254: {
      working = slot.defaults;
      if (!actor_print) return;
      const int32_t actor = player ? engine.script.TarskVariables[kPlayerActor] : zorbo::Pop(engine);
      messages.print_actor = actor;
      if (actor == kNoTalkingActor || !messages.hooks.actor_talk) return;
      if (const auto talk = messages.hooks.actor_talk(actor)) working.colour = talk->talk_colour;
      return;
    }
    case 255: slot.defaults = working; return;
    default: return;
  }
}

// Characters first to last of the array's string, kept inside it.
std::string StringPart(Engine& engine, int32_t array, int32_t first, int32_t last) {
  const std::string text = ArrayText(engine, array, kMaxStringText);
  const int64_t from = std::max<int64_t>(first, 0);
  const int64_t to = std::min<int64_t>(last, static_cast<int64_t>(text.size()) - 1);
  if (from > to) return {};
  return text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from + 1));
}

}  // namespace

namespace op {

void PrintInMessage(Engine& engine) {
  engine.messages.print_actor = kNoTalkingActor;
  PrintSub(engine, kMessageSlot, false);
}

void PrintAt(Engine& engine) {
  engine.messages.print_actor = kNoTalkingActor;
  PrintSub(engine, kPrintSlot, false);
}

void PrintDebugLine(Engine& engine) { PrintSub(engine, kDebugSlot, false); }
void PrintSystemLine(Engine& engine) { PrintSub(engine, kSystemSlot, false); }
void PrintForActor(Engine& engine) { PrintSub(engine, kMessageSlot, true); }
void PrintForPlayer(Engine& engine) { PrintSub(engine, kMessageSlot, true, true); }

void SpeakActor(Engine& engine) {
  const std::string text = FetchInlineText(engine);
  StartMessage(engine, text, zorbo::Pop(engine));
}

void SpeakPlayer(Engine& engine) {
  const std::string text = FetchInlineText(engine);
  StartMessage(engine, text, engine.script.TarskVariables[kPlayerActor]);
}

void EndSpeech(Engine& engine) { StopMessage(engine); }

void StringWidth(Engine& engine) {
  const int32_t last = zorbo::Pop(engine);
  const int32_t first = zorbo::Pop(engine);
  const int32_t array = zorbo::Pop(engine);
  const std::string part = StringPart(engine, array, first, last);
  Push(engine, LineWidth(engine, part, 0) - 1);
}

void StringFit(Engine& engine) {
  const int32_t width = zorbo::Pop(engine);
  const int32_t first = zorbo::Pop(engine);
  const int32_t array = zorbo::Pop(engine);
  const std::string text = ArrayText(engine, array, kMaxStringText);
  const size_t start = static_cast<size_t>(std::clamp<int64_t>(first, 0, static_cast<int64_t>(text.size())));
  Push(engine, static_cast<int32_t>(FitText(engine, text, start, width)));
}

void FillRectangle(Engine& engine) {
  const int32_t colour = zorbo::Pop(engine);
  const int32_t y2 = zorbo::Pop(engine);
  const int32_t x2 = zorbo::Pop(engine);
  const int32_t y1 = zorbo::Pop(engine);
  const int32_t x1 = zorbo::Pop(engine);
  FillBox(engine, x1, y1, x2, y2, colour);
}

void ReadPixelOp(Engine& engine) {
  const uint8_t sub = FetchByte(engine);
  if (sub != 218 && sub != 219) return;
  const int32_t y = zorbo::Pop(engine);
  const int32_t x = zorbo::Pop(engine);
  Push(engine, ReadPixel(engine, sub == 219, x, y));
}

}  // namespace op
}  // namespace zorbo
