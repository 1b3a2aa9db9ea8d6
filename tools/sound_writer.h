// Writing sounds: the sound block of a digital sound (its kind, an HSHD block with the priority
// and rate, an SDAT block with the samples), the speech file (sound blocks back to back,
// scrambled with the data key) and the music file (the SONG table and the tracks).
//
// A sound block: 0 the kind ("DIGI", "TALK"), 4 its big-endian length; 8 "HSHD" and its length
// 24, its payload with the priority at 18 and the rate (16 bits, little-endian) at 22; 32 "SDAT"
// and its length (the samples plus 8); the samples from 40, unsigned 8-bit mono, 128 silence.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "tools/block_writer.h"

namespace rktool {

inline constexpr uint32_t kSoundRate = 11025;
inline constexpr size_t kSoundHeaderSize = 40;

Bytes MakeSoundBlock(std::string_view kind, uint8_t priority, uint16_t rate, std::span<const uint8_t> samples);

// One spoken line of the speech file: where it is, for the message's "@T" token.
struct SpeechLine {
  uint32_t offset = 0;
  uint32_t size = 0;
};

struct SpeechFile {
  Bytes bytes;  // scrambled
  std::vector<SpeechLine> lines;
};

// The lines are TALK sound blocks of these samples, one after another from offset 0; an empty
// file would give line offsets of 0, which mean "no line", so the file begins with one silent
// sample block that no line uses.
// The file is scrambled with the game's data key.
SpeechFile MakeSpeechFile(const std::vector<Bytes>& lines_samples, uint8_t data_key);

struct MusicTrackSource {
  int32_t number = 0;       // the sound number scripts use, 4000 or more
  Bytes samples;            // inside the music file, or
  std::string file_name;    // when not empty: the track is a file of its own with this 8.3 name
};

struct MusicFiles {
  Bytes music;                                          // NAME.RK4
  std::vector<std::pair<std::string, Bytes>> separate;  // files of their own
};

// Each track is its 40-byte header (the header of a sound block for its samples) and the samples.
MusicFiles MakeMusicFiles(const std::vector<MusicTrackSource>& tracks);

}  // namespace rktool
