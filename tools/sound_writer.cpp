// The writers of sound blocks, the speech file and the music file.
#include "tools/sound_writer.h"

#include <algorithm>
#include <stdexcept>

#include "common/data_format.h"

namespace rktool {
namespace {

constexpr size_t kHshdPayload = 16;
constexpr size_t kMusicEntrySize = 25;
constexpr size_t kMusicNameSize = 13;

void U32LE(Bytes& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A track's 40-byte header is the header of a sound block for its samples.
Bytes TrackBytes(const Bytes& samples) { return MakeSoundBlock("DIGI", 255, kSoundRate, samples); }

}  // namespace

// Packs the 16-byte HSHD payload with the priority at payload byte 2 and the rate at bytes 6 and
// 7, low byte first. With the outer and HSHD block headers in front, these land at block bytes 18
// and 22. For example, 11025 (0x2B11) gives header[6] = 0x11 and header[7] = 0x2B.
Bytes MakeSoundBlock(std::string_view kind, uint8_t priority, uint16_t rate, std::span<const uint8_t> samples) {
  Bytes header(kHshdPayload, 0);
  header[2] = priority;
  header[6] = static_cast<uint8_t>(rate);
  header[7] = static_cast<uint8_t>(rate >> 8);
  Bytes payload = MakeBlock("HSHD", header);
  Append(payload, MakeBlock("SDAT", samples));
  return MakeBlock(kind, payload);
}

SpeechFile MakeSpeechFile(const std::vector<Bytes>& lines_samples, uint8_t data_key) {
  SpeechFile file;
  // The lead block holds one silent sample (128), so the first real line starts after it and never
  // gets offset 0.
  const Bytes lead = MakeSoundBlock("TALK", 0, kSoundRate, Bytes(1, 128));
  Append(file.bytes, lead);
  for (const Bytes& samples : lines_samples) {
    const Bytes block = MakeSoundBlock("TALK", 0, kSoundRate, samples);
    // The offset is taken before the block is appended, so it points at the block's first byte in
    // the unscrambled layout.
    file.lines.push_back(SpeechLine{static_cast<uint32_t>(file.bytes.size()), static_cast<uint32_t>(block.size())});
    Append(file.bytes, block);
  }
  // Scrambling comes last, after every offset and size has been recorded.
  Scramble(file.bytes, data_key);
  return file;
}

MusicFiles MakeMusicFiles(const std::vector<MusicTrackSource>& tracks) {
  MusicFiles files;
  Bytes& out = files.music;
  // "SONG" is padded with zeros to 16 bytes. The track count follows at bytes 16 to 19, and the
  // table starts at byte 20.
  Append(out, Bytes{'S', 'O', 'N', 'G'});
  out.resize(16, 0);
  U32LE(out, static_cast<uint32_t>(tracks.size()));
  const size_t table_at = out.size();
  // The whole table is reserved and zeroed first, because in-file tracks are appended after it.
  // Each entry is then copied into slot i at table_at + i * 25.
  out.resize(table_at + tracks.size() * kMusicEntrySize, 0);
  for (size_t i = 0; i < tracks.size(); ++i) {
    const MusicTrackSource& track = tracks[i];
    // A name has room for 12 characters plus a terminating zero in its 13 bytes.
    if (track.file_name.size() >= kMusicNameSize) {
      throw std::invalid_argument("music track file name '" + track.file_name + "' is longer than 12 characters");
    }
    const Bytes bytes = TrackBytes(track.samples);
    uint32_t offset = 0;
    // A track without a file name lives inside the music file at the current end. A separate track
    // keeps offset 0 and is listed by its name.
    if (track.file_name.empty()) {
      offset = static_cast<uint32_t>(out.size());
      Append(out, bytes);
    } else {
      files.separate.emplace_back(track.file_name, bytes);
    }
    Bytes entry;
    U32LE(entry, static_cast<uint32_t>(track.number));
    U32LE(entry, offset);
    U32LE(entry, static_cast<uint32_t>(bytes.size()));
    entry.insert(entry.end(), track.file_name.begin(), track.file_name.end());
    entry.resize(kMusicEntrySize, 0);
    std::copy(entry.begin(), entry.end(), out.begin() + static_cast<std::ptrdiff_t>(table_at + i * kMusicEntrySize));
  }
  return files;
}

}  // namespace rktool
