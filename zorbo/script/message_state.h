// The plain state of messages and printing: the four text slots the print instructions fill, and
// the message printer that shows a message over the frames, with what it needs from the actors
// and from speech.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "zorbo/platform/picture.h"

namespace zorbo {

enum TextSlotNumber : int32_t { kMessageSlot = 0, kPrintSlot = 1, kDebugSlot = 2, kSystemSlot = 3 };
inline constexpr int32_t kTextSlotCount = 4;

// One block of a text slot's settings. charset is kept for the saved layout; text is drawn with the
// charset the charset instruction selected.
struct TextSettings {
  int32_t x = 2;
  int32_t y = 5;
  int32_t centred = 0;
  int32_t overhead = 0;
  int32_t no_animation = 0;  // the talking actor's talk animations do not start
  int32_t margin = 639;      // the right clipping margin
  int32_t colour = 15;
  int32_t charset = 0;
};

// The defaults, and the working block that a print instruction's settings change between its
// begin and end.
struct TextSlot {
  TextSettings defaults;
  TextSettings working;
};

enum MessagePrinterState : int32_t {
  kPrinterIdle = 0,
  kPrinterWaiting = 1,        // the text is printed; its time runs out
  kPrinterEndRequested = 3,
  kPrinterPrinting = 255,
};

// Variable 49 holds this while no actor talks.
inline constexpr int32_t kNoTalkingActor = 255;
inline constexpr int32_t kMessageStackGlob = 6;   // temp glob through which every text passes
inline constexpr size_t kMessageStackSize = 500;
inline constexpr size_t kPrinterTextLength = 255;  // the printer's buffer holds 255 and a 0
inline constexpr int32_t kMessageStartDelay = 60;

// What the actors tell the printer about a talking actor in the current room.
struct ActorTalk {
  int32_t x = 0;           // the actor's position in the room
  int32_t y = 0;
  int32_t elevation = 0;
  int32_t talk_x = 0;      // where its lines go, relative to its position, unscaled
  int32_t talk_y = 0;
  int32_t scale = 255;     // 0 to 255
  int32_t talk_colour = 15;
  int32_t talk_charset = 0;  // 0: the current charset
};

// The seams to the actors and to speech. Unset hooks answer that no actor is in the room and no
// speech plays, and do nothing.
struct MessageHooks {
  // The actor's talk data when it is in the current room.
  std::function<std::optional<ActorTalk>(int32_t actor)> actor_talk;
  // The actor is marked talking; its talk-start animation starts when animate is set.
  std::function<void(int32_t actor, bool animate)> talk_started;
  // Its talk animation starts again (each page of a message).
  std::function<void(int32_t actor)> talk_animation;
  // Its talking mark is cleared; when it is in the room its talk-stop animation starts.
  std::function<void(int32_t actor, bool in_room)> talk_stopped;
  // Speech of a message: a whole file of the game's folder (a plain file name), or a part of the
  // speech file; x and y are where the text is.
  std::function<void(std::string_view file, int32_t x, int32_t y)> speak_file;
  std::function<void(int32_t offset, int32_t length, int32_t x, int32_t y)> speak_part;
  std::function<bool()> speech_playing;
  std::function<void()> stop_speech;
};

struct MessageState {
  std::array<TextSlot, kTextSlotCount> slots{};
  // The actor of the print instruction being built: 255 for the plain prints, the popped actor
  // for an actor's print.
  int32_t print_actor = kNoTalkingActor;

  int32_t state = kPrinterIdle;
  std::array<uint8_t, kPrinterTextLength + 1> text{};
  int32_t read_position = 0;
  int32_t timer = 0;            // jiffies
  int32_t start_delay = kMessageStartDelay;
  bool hold = false;            // the next message goes on after this one without erasing it
  int32_t talking_actor = kNoTalkingActor;
  // Where the text goes: the pen, and the x that lines start at (or are centred on).
  int32_t x = 0;
  int32_t y = 0;
  int32_t line_x = 0;
  bool centred = false;
  // What the text covers (window coordinates, right and bottom exclusive) and the main screen's
  // x start when it was drawn, for erasing after a scroll.
  Rect covered{};
  int32_t drawn_x_start = 0;
  bool speech_started = false;  // the message started speech, which ends with it

  MessageHooks hooks;
};

}  // namespace zorbo
