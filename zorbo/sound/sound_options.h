// The sound card options: a game ships a small options file ("sndcards.inf" beside the program,
// or the file named by "SNDCARDSFile") offering the player a few named choices; each choice is a
// set of the mixer's settings written into the game's section, after which the mixer reads its
// switches again and, when the choice says so, the game restarts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorbo {

struct Engine;

struct SoundCardOptions {
  std::string title;
  std::string message;
  std::vector<std::string> choices;  // texts of choices 0, 1, ... up to the first without one
  int32_t last = 0;                  // "LastSoundCardOption"
};

// At most `most` choices; the title and message default to the given texts. A missing file has
// no choices.
SoundCardOptions ReadSoundCardOptions(Engine& engine, size_t most, std::string_view default_title,
                                      std::string_view default_message);

// The options dialog (F2): nothing without an open sound device or without choices. Applies the
// choice made; true when it asks for a restart, which the caller then requests.
bool ShowSoundOptions(Engine& engine);

// Applies choice n (-1: nothing): "LastSoundCardOption" = n, the choice's settings written to the
// game's section, the mixer's switches read again. Returns true when the choice asks for a
// restart of the game, which the caller then requests (asking the player first).
bool ApplySoundOption(Engine& engine, int32_t n);

}  // namespace zorbo
