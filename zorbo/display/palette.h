// The game palette: room palettes from a room's PALS group, single colours and ranges, darkening a
// range from the room's first palette, handing changes to the picture once per frame, and the
// screen effect that blacks out the room view when a room is left.
#pragma once

#include <cstdint>
#include <span>

#include "zorbo/platform/picture.h"

namespace zorbo {

struct Engine;

// Copies palette number of a PALS block (header included) into the current palette. Entries from
// 16 on whose three components are all 252 or more keep their colour. Fatal "Invalid Palette %d\n"
// when the group has no such palette, and for more than 256 colours.
void LoadPalette(Engine& engine, int32_t number, std::span<const uint8_t> palettes);
// The same rule for colour triplets given outright (at most 256 are taken), such as an image's own
// palette.
void LoadPaletteColours(Engine& engine, std::span<const uint8_t> colours);
// The same from the current room's PALS block.
void LoadCurrentRoomPalette(Engine& engine, int32_t number);
// Loads the room and its palette number; fatal "Can't find palette in room %d" without PALS.
void LoadRoomPalette(Engine& engine, int32_t number, int32_t room);

// Every entry takes the given colour (the default palette of a restart).
void SetWholePalette(Engine& engine, const PaletteColors& colours);
void SetColour(Engine& engine, int32_t index, int32_t red, int32_t green, int32_t blue);
// Entry target takes the colour of entry source.
void CopyColour(Engine& engine, int32_t target, int32_t source);
// Entries first..last = the current room's palette 0 scaled by factor / 255 per component.
void SetRangeFromRoomPalette(Engine& engine, int32_t first, int32_t last, int32_t red_factor,
                             int32_t green_factor, int32_t blue_factor);
// Marks entries 0 to the colour count - 1 changed (after a saved game is loaded).
void MarkWholePaletteChanged(Engine& engine);
// Hands the whole palette to the picture when anything changed since the last call.
void ApplyPalette(Engine& engine);

// The effect of leaving a room: 0 none, 1 black out the room view at once. Fatal outside 0..1.
void ScreenEffect(Engine& engine, int32_t type);

}  // namespace zorbo
