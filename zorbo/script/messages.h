// Messages and printing: texts with values, the message printer that shows a talk line or a
// narrator's message over the frames, and text printed at once at a position.
//
// Escapes in a message: "@n" (or a carriage return) starts a new line; "@h" holds: the printer
// stops and the next message goes on after this one; "@w" waits: the rest is printed as a new
// page once the time of this one has run out; "@t" NAME "@" plays the speech file NAME and "@T"
// OFFSET "," LENGTH "@" a part of the game's speech file; "@" before any other character stands
// for that character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "zorbo/platform/picture.h"
#include "zorbo/script/message_state.h"

namespace zorbo {

struct Engine;

// The restart's share: every text slot's blocks at their defaults, the printer idle with its
// start delay, 4 jiffies per character (variable 48) and no talking actor (variable 49).
void ResetMessages(Engine& engine);

// Copies the text ("%d" and "%s" replaced): "%d" by the next value in decimal, "%s" by the text of
// the string array the next value names; "%" before anything else stays. A "%d" without a value
// gives 0, and a "%s" whose array does not exist "(NULLSTR)". The result is cut at max_length + 1
// characters, so that a caller that refuses texts longer than max_length still sees it too long.
std::string FormatText(Engine& engine, std::string_view template_text, std::span<const int32_t> values,
                       size_t max_length);

// A message spoken by an actor, or by no one (kNoTalkingActor): it replaces the current message
// (unless that one held) and its first page is printed at once. An actor outside the current room
// says nothing. The text is cut at the printer's 255 characters; more than the message stack's
// 500 bytes is fatal.
void StartMessage(Engine& engine, std::string_view text, int32_t talking_actor);
// Once per frame: prints the next page when the previous one's time has run out, and ends the
// message when its time and its speech are over.
void AdvanceMessage(Engine& engine);
// The message ends at once: its text is erased, its speech stopped, its actor stops talking.
void StopMessage(Engine& engine);
// The frame's count-down of the message timer, never below 0.
void CountDownMessageTimer(Engine& engine, int32_t jiffies);

// Where printed text ended: the pen after its last character and the top of its last line, and
// the extent it covers (empty when nothing was drawn).
struct PrintedText {
  int32_t x = 0;
  int32_t y = 0;
  Rect extent{};
};
// Draws the text at once with the settings' position, colour, margin and centring: lines break at
// "@n" and carriage returns, talk tokens are skipped, "@h" ends the text and "@w" is passed over.
// An empty text draws one space.
PrintedText PrintText(Engine& engine, std::string_view text, const TextSettings& settings);

}  // namespace zorbo
