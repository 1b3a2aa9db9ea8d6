// Messages and printing.
//
// The printer shows a message page by page. A page begins when the printer is printing and its
// timer is 0: the previous page is erased (unless the message before held), the text from the read
// position is wrapped, and every character up to the end, "@h" or "@w" is drawn at once, each
// adding variable 48's jiffies to the start delay. The frame counts the timer down; at 0 a waiting
// message ends (once its speech is over), a printing one shows its next page.
//
// Choices where the printing rules leave room:
// - Text is drawn with the charset the charset instruction selected (or the talking actor's talk
//   charset); the text slots' charset is 0 after a restart and nothing sets it.
// - A line of a left-aligned text wraps so that it ends at the right margin at the latest: at
//   margin + 2 - x as LineWidth counts (it begins at 1). A centred line wraps at twice the distance
//   from x to the nearer of the screen's left edge and the margin, so that it fits around x.
//   Half of an odd line width rounds down when a line is centred, and a centred line never starts
//   left of 0, in messages and in printed text alike.
// - Only characters that are drawn (or counted while speech hides them) add to a message's time;
//   line breaks, "@h", "@w" and talk tokens add nothing.
// - Variable 49 is 255 whenever no actor talks: after a restart, a narrator's message and a stop.
// - Text printed at once (print-at) breaks lines and skips talk tokens as the printer does, ends
//   at "@h", passes over "@w", and plays no speech; its slot's working position becomes the end of
//   the text, so that the end sub hands it to the defaults and the next print goes on there.
#include "zorbo/script/messages.h"

#include <algorithm>
#include <cstring>

#include "zorbo/engine.h"
#include "zorbo/script/arrays.h"
#include "zorbo/shell/errors.h"
#include "zorbo/store/file_services.h"
#include "zorbo/store/resource_table.h"
#include "zorbo/text/charsets.h"
#include "zorbo/text/text_draw.h"
#include "zorbo/text/text_measure.h"

namespace zorbo {
namespace {

constexpr char kCarriageReturn = '\r';
constexpr int32_t kJiffiesPerCharacterAtRestart = 4;
constexpr int32_t kTalkTextLeft = 80;    // talk lines are centred between these screen columns
constexpr int32_t kTalkTextRight = 560;

int32_t& Var(Engine& engine, int32_t number) { return engine.script.TarskVariables[static_cast<size_t>(number)]; }

void SetPrinterState(Engine& engine, int32_t state) {
  engine.messages.state = state;
  Var(engine, kMessageState) = state;
}

void SetTalkingActor(Engine& engine, int32_t actor) {
  engine.messages.talking_actor = actor;
  Var(engine, kTalkingActor) = actor;
}

std::optional<ActorTalk> ActorTalkOf(Engine& engine, int32_t actor) {
  const MessageHooks& hooks = engine.messages.hooks;
  if (actor == kNoTalkingActor || !hooks.actor_talk) return std::nullopt;
  return hooks.actor_talk(actor);
}

bool SpeechPlaying(Engine& engine) {
  const MessageHooks& hooks = engine.messages.hooks;
  return hooks.speech_playing && hooks.speech_playing();
}

std::string_view TextUpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }

std::string_view PrinterText(const MessageState& messages) {
  const char* text = reinterpret_cast<const char*>(messages.text.data());
  return {text, strnlen(text, messages.text.size())};
}

// Every text passes through the message stack, so that one found in a glob that may move stays
// valid while it is printed.
std::string ThroughMessageStack(Engine& engine, std::string_view text) {
  text = TextUpToZero(text);
  uint8_t* stack = GetGlobAddr(engine, kTypeTemp, kMessageStackGlob);
  if (stack == nullptr) ReportError("Message stack not allocated");
  if (text.size() + 1 > kMessageStackSize) ReportError("Message stack overflow");
  std::memcpy(stack, text.data(), text.size());
  stack[text.size()] = 0;
  return {reinterpret_cast<const char*>(stack), text.size()};
}

// Selects a charset for one text and gives the previous selection back afterwards; 0 keeps the
// current charset.
class TextCharset {
 public:
  TextCharset(Engine& engine, int32_t charset)
      : engine_(engine), previous_(engine.text.current_charset), colours_(engine.text.colours) {
    if (charset != kNoCharset && charset != previous_) {
      SelectCharset(engine, charset);
      changed_ = true;
    }
  }
  ~TextCharset() {
    if (!changed_) return;
    engine_.text.current_charset = previous_;
    engine_.text.colours = colours_;
  }
  TextCharset(const TextCharset&) = delete;
  TextCharset& operator=(const TextCharset&) = delete;

 private:
  Engine& engine_;
  int32_t previous_;
  CharsetColourMap colours_;
  bool changed_ = false;
};

// Where a line that begins at `at` starts: at x, or centred on it.
int32_t LineStart(Engine& engine, std::string_view text, size_t at, int32_t x, bool centred) {
  if (!centred) return x;
  return static_cast<int32_t>(std::max<int64_t>(0, int64_t{x} - LineWidth(engine, text, at) / 2));
}

// The top of the next line; positions come from scripts, so the sum is kept to 32 bits.
int32_t LineBelow(int32_t y, int32_t line_height) {
  return static_cast<int32_t>(std::min<int64_t>(int64_t{y} + line_height, INT32_MAX));
}

int32_t WrapWidth(int32_t x, int32_t margin, bool centred) {
  const int64_t room = int64_t{margin} + 1 - x;
  const int64_t width = centred ? 2 * std::min<int64_t>(x, room) : room + 1;
  return static_cast<int32_t>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}

int32_t ScaleTalkOffset(int32_t offset, int32_t scale) {
  const int64_t scaled = int64_t{offset} * scale / 255;
  return static_cast<int32_t>(scaled + (offset - scaled) / 2);
}

// Where a message goes this frame and how it looks.
struct Placement {
  int32_t x = 0;
  int32_t y = 0;
  bool centred = false;
  int32_t margin = 639;
  int32_t colour = 15;
  int32_t charset = kNoCharset;
  bool no_animation = false;
};

Placement PlaceMessage(Engine& engine) {
  const MessageState& messages = engine.messages;
  const TextSettings& slot = messages.slots[kMessageSlot].working;
  Placement place{slot.x, slot.y, slot.centred != 0, slot.margin, slot.colour, kNoCharset, slot.no_animation != 0};
  if (const auto talk = ActorTalkOf(engine, messages.talking_actor)) {
    // Above the actor: its talk offset scaled with it, on the screen, kept clear of the edges.
    const int64_t y = int64_t{talk->y} + ScaleTalkOffset(talk->talk_y, talk->scale) - talk->elevation;
    const int64_t x = int64_t{talk->x} + ScaleTalkOffset(talk->talk_x, talk->scale) -
                      (int64_t{engine.camera.x} - kHalfViewWidth);
    place.y = static_cast<int32_t>(std::clamp<int64_t>(y, 1, INT32_MAX));
    place.x = static_cast<int32_t>(std::clamp<int64_t>(x, kTalkTextLeft, kTalkTextRight));
    place.charset = talk->talk_charset;
  }
  return place;
}

void EraseMessageText(Engine& engine) {
  MessageState& messages = engine.messages;
  if (messages.covered.Empty()) return;
  const Rect& box = messages.covered;
  EraseTextArea(engine, box.left, box.top, box.right - 1, box.bottom - 1, messages.drawn_x_start);
  messages.covered = {};
}

void Cover(MessageState& messages, const Rect& extent) {
  if (extent.Empty()) return;
  Rect& covered = messages.covered;
  covered = covered.Empty() ? extent
                            : Rect{std::min(covered.left, extent.left), std::min(covered.top, extent.top),
                                   std::max(covered.right, extent.right), std::max(covered.bottom, extent.bottom)};
}

int32_t ParseDecimal(std::string_view digits) {
  int64_t value = 0;
  size_t at = 0;
  const bool negative = !digits.empty() && digits[0] == '-';
  if (negative) ++at;
  for (; at < digits.size() && digits[at] >= '0' && digits[at] <= '9'; ++at) {
    value = std::min<int64_t>(value * 10 + (digits[at] - '0'), INT32_MAX);
  }
  return static_cast<int32_t>(negative ? -value : value);
}

// "@t" NAME "@" or "@T" OFFSET "," LENGTH "@" at `at`: starts the speech and returns the index
// after the token.
size_t StartTalkToken(Engine& engine, std::string_view text, size_t at) {
  MessageState& messages = engine.messages;
  const MessageHooks& hooks = messages.hooks;
  const size_t close = text.find('@', at + 2);
  if (close == std::string_view::npos) ReportError("Talkie token not teminated");
  const std::string_view body = text.substr(at + 2, close - at - 2);
  const int32_t x = engine.text.x;
  const int32_t y = engine.text.y;
  if (text[at + 1] == 't') {
    if (body.empty()) return close + 1;
    if (!IsPlainFileName(body)) ReportError("Talkie file '%.*s' is not a plain file name", static_cast<int>(body.size()), body.data());
    if (hooks.speak_file) {
      hooks.speak_file(body, x, y);
      messages.speech_started = true;
    }
    return close + 1;
  }
  const size_t comma = body.find(',');
  if (comma == std::string_view::npos) ReportError("Talkie token not teminated");
  if (hooks.speak_part) {
    hooks.speak_part(ParseDecimal(body.substr(0, comma)), ParseDecimal(body.substr(comma + 1)), x, y);
    messages.speech_started = true;
  }
  return close + 1;
}

void NewLine(Engine& engine, std::string_view text, size_t at, int32_t line_height) {
  const MessageState& messages = engine.messages;
  engine.text.y = LineBelow(engine.text.y, line_height);
  engine.text.x = LineStart(engine, text, at, messages.line_x, messages.centred);
}

// Draws the page from the read position: up to the end (the message waits), "@h" (the printer
// stops, holding) or "@w" (the next page follows when the timer has run out).
void PrintPage(Engine& engine) {
  MessageState& messages = engine.messages;
  TextState& text = engine.text;
  const std::string_view page = PrinterText(messages);
  const int32_t line_height = CharsetLineHeight(CurrentCharset(engine));
  text.x = messages.x;
  text.y = messages.y;
  text.first_character = true;
  text.ignore_x_offset = false;
  int64_t timer = messages.timer;
  size_t at = static_cast<size_t>(messages.read_position);
  for (;;) {
    if (at >= page.size()) {
      SetPrinterState(engine, kPrinterWaiting);
      break;
    }
    char c = page[at];
    if (c == kCarriageReturn) {
      NewLine(engine, page, ++at, line_height);
      continue;
    }
    if (c == '@' && at + 1 < page.size()) {
      const char next = page[at + 1];
      if (next == 'n') {
        at += 2;
        NewLine(engine, page, at, line_height);
        continue;
      }
      if (next == 'h') {
        at += 2;
        SetPrinterState(engine, kPrinterIdle);
        messages.hold = true;
        break;
      }
      if (next == 'w') {
        at += 2;
        break;
      }
      if (next == 't' || next == 'T') {
        at = StartTalkToken(engine, page, at);
        continue;
      }
      c = next;
      ++at;
    }
    ++at;
    if (!(SpeechPlaying(engine) && Var(engine, kMessagesIgnoreSpeech) == 0)) {
      DrawCharacter(engine, static_cast<uint8_t>(c));
    }
    timer += Var(engine, kJiffiesPerCharacter);
  }
  messages.read_position = static_cast<int32_t>(at);
  messages.timer = static_cast<int32_t>(std::clamp<int64_t>(timer, 0, INT32_MAX));
  messages.x = text.x;
  messages.y = text.y;
  if (!text.first_character) Cover(messages, text.extent);
}

// A page begins: the previous one is erased (unless the message before held), the rest of the
// text is wrapped and the page printed.
void BeginPage(Engine& engine, const Placement& place) {
  MessageState& messages = engine.messages;
  if (!place.no_animation && messages.talking_actor != kNoTalkingActor && messages.hooks.talk_animation) {
    messages.hooks.talk_animation(messages.talking_actor);
  }
  messages.timer = messages.start_delay;
  TextCharset charset(engine, place.charset);
  engine.text.text_colour = place.colour;
  engine.text.right_margin = place.margin;
  messages.line_x = place.x;
  messages.centred = place.centred;
  const auto read_position = static_cast<size_t>(messages.read_position);
  WordWrap(engine, messages.text, read_position, WrapWidth(place.x, place.margin, place.centred));
  if (messages.hold) {
    messages.hold = false;
  } else {
    EraseMessageText(engine);
    messages.x = LineStart(engine, PrinterText(messages), read_position, place.x, place.centred);
    messages.y = place.y;
    messages.drawn_x_start = engine.screens.screens[kMainScreen].x_start;
  }
  PrintPage(engine);
}

}  // namespace

void ResetMessages(Engine& engine) {
  MessageState& messages = engine.messages;
  MessageHooks hooks = std::move(messages.hooks);
  messages = MessageState{};
  messages.hooks = std::move(hooks);
  Var(engine, kJiffiesPerCharacter) = kJiffiesPerCharacterAtRestart;
  SetTalkingActor(engine, kNoTalkingActor);
  SetPrinterState(engine, kPrinterIdle);
}

std::string FormatText(Engine& engine, std::string_view template_text, std::span<const int32_t> values,
                       size_t max_length) {
  std::string out;
  size_t next = 0;
  auto take = [&] { return next < values.size() ? values[next++] : 0; };
  for (size_t i = 0; i < template_text.size() && out.size() <= max_length; ++i) {
    const char c = template_text[i];
    const char kind = i + 1 < template_text.size() ? template_text[i + 1] : '\0';
    if (c == '%' && kind == 'd') {
      out += std::to_string(take());
      ++i;
    } else if (c == '%' && kind == 's') {
      const int32_t array = take();
      const ResourceTable& arrays = engine.store.types[kTypeArray];
      const bool exists = array >= 1 && array < arrays.count && arrays.AddrTable[static_cast<size_t>(array)] != nullptr;
      out += exists ? ArrayText(engine, array, max_length) : std::string("(NULLSTR)");
      ++i;
    } else {
      out.push_back(c);
    }
  }
  if (out.size() > max_length) out.resize(max_length + 1);
  return out;
}

void StartMessage(Engine& engine, std::string_view text, int32_t talking_actor) {
  MessageState& messages = engine.messages;
  const std::string copied(ThroughMessageStack(engine, text));
  if (talking_actor == kNoTalkingActor) {
    if (!messages.hold) StopMessage(engine);
    SetTalkingActor(engine, kNoTalkingActor);
  } else {
    if (!ActorTalkOf(engine, talking_actor)) return;
    if (!messages.hold) StopMessage(engine);
    SetTalkingActor(engine, talking_actor);
    if (messages.hooks.talk_started) {
      messages.hooks.talk_started(talking_actor, messages.slots[kMessageSlot].working.no_animation == 0);
    }
  }
  const size_t length = std::min(copied.size(), kPrinterTextLength);
  messages.text.fill(0);
  std::memcpy(messages.text.data(), copied.data(), length);
  messages.read_position = 0;
  messages.timer = 0;
  SetPrinterState(engine, kPrinterPrinting);
  AdvanceMessage(engine);
}

void AdvanceMessage(Engine& engine) {
  MessageState& messages = engine.messages;
  if (messages.state == kPrinterEndRequested) {
    StopMessage(engine);
    return;
  }
  if (messages.state == kPrinterIdle) return;
  const bool speech = SpeechPlaying(engine);
  if (speech && Var(engine, kMessagesIgnoreSpeech) == 0) {
    // While speech plays the printer waits for the camera to settle.
    const CameraState& camera = engine.camera;
    if (camera.x / kStripWidth != camera.target_x / kStripWidth || camera.x != camera.previous_x) return;
  }
  const Placement place = PlaceMessage(engine);
  if (messages.state != kPrinterPrinting || messages.timer != 0) {
    if (messages.state == kPrinterWaiting && messages.timer == 0 && !speech) StopMessage(engine);
    return;
  }
  BeginPage(engine, place);
}

void StopMessage(Engine& engine) {
  MessageState& messages = engine.messages;
  SetPrinterState(engine, kPrinterIdle);
  messages.timer = 0;
  const int32_t actor = messages.talking_actor;
  if (actor != kNoTalkingActor && messages.hooks.talk_stopped) {
    messages.hooks.talk_stopped(actor, ActorTalkOf(engine, actor).has_value());
  }
  SetTalkingActor(engine, kNoTalkingActor);
  messages.hold = false;
  EraseMessageText(engine);
  messages.x = 0;
  messages.y = 0;
  if (messages.speech_started) {
    messages.speech_started = false;
    if (messages.hooks.stop_speech) messages.hooks.stop_speech();
  }
}

void CountDownMessageTimer(Engine& engine, int32_t jiffies) {
  int32_t& timer = engine.messages.timer;
  timer = static_cast<int32_t>(std::max<int64_t>(int64_t{timer} - jiffies, 0));
}

PrintedText PrintText(Engine& engine, std::string_view text, const TextSettings& settings) {
  text = TextUpToZero(text);
  if (text.empty()) text = " ";
  TextCharset charset(engine, settings.charset);
  TextState& pen = engine.text;
  const int32_t line_height = CharsetLineHeight(CurrentCharset(engine));
  const bool centred = settings.centred != 0;
  pen.text_colour = settings.colour;
  pen.right_margin = settings.margin;
  pen.first_character = true;
  pen.ignore_x_offset = false;
  pen.x = LineStart(engine, text, 0, settings.x, centred);
  pen.y = settings.y;
  for (size_t at = 0; at < text.size();) {
    char c = text[at];
    if (c == kCarriageReturn || (c == '@' && at + 1 < text.size() && text[at + 1] == 'n')) {
      at += c == kCarriageReturn ? 1 : 2;
      pen.y = LineBelow(pen.y, line_height);
      pen.x = LineStart(engine, text, at, settings.x, centred);
      continue;
    }
    if (c == '@' && at + 1 < text.size()) {
      const char next = text[at + 1];
      if (next == 'h') break;
      if (next == 't' || next == 'T') {
        at = SkipTalkToken(text, at);
        continue;
      }
      at += 2;
      if (next != 'w') DrawCharacter(engine, static_cast<uint8_t>(next));
      continue;
    }
    ++at;
    DrawCharacter(engine, static_cast<uint8_t>(c));
  }
  return {pen.x, pen.y, pen.first_character ? Rect{} : pen.extent};
}

}  // namespace zorbo
