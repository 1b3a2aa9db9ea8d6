// The sounds of a game as `rktool dump --sounds` shows them: every sound resource of the data
// file, every spoken line of the speech file and every track of the music file, listed and
// written back as WAV files. The reader here is the kit's own, apart from the interpreter's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "tools/block_writer.h"

namespace rktool {

struct DumpedSound {
  std::string name;  // "sound-002", "speech-001", "music-4001"
  std::string kind;  // the block's kind, or "track"
  int32_t priority = -1;
  int32_t rate = 0;
  Bytes samples;
};

// The sound resources named by the index, from the data file (both scrambled). Throws
// std::runtime_error for files that are no game files.
std::vector<DumpedSound> ReadGameSounds(std::span<const uint8_t> index, std::span<const uint8_t> data);
// The game's data key, read from its index file, which begins with its RNAM block.
uint8_t DataKeyOf(std::span<const uint8_t> index);
// The spoken lines of a speech file (scrambled sound blocks back to back, the first one unused).
std::vector<DumpedSound> ReadSpeechLines(std::span<const uint8_t> speech, uint8_t data_key);
// The tracks of the music file that lie inside it.
std::vector<DumpedSound> ReadMusicTracks(std::span<const uint8_t> music);

}  // namespace rktool
