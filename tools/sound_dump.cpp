// The kit's reader of sounds in the game's files.
#include "tools/sound_dump.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "common/byte_reader.h"
#include "common/data_format.h"

namespace rktool {
namespace {

// Bytes before the samples in a sound block; the fields read at offsets 18, 22 and 36 lie within
// them.
constexpr size_t kSoundHeader = 40;
// The music file header: the SONG tag, with the track count at offset 16.
constexpr size_t kMusicTable = 20;
// One track entry: three 32-bit fields (number, offset, size), then 13 skipped bytes.
constexpr size_t kMusicEntry = 25;

// Zero-pads the number to width: ("sound", 7, 3) gives "sound-007".
std::string Numbered(const char* prefix, int64_t number, int width) {
  char name[48];
  std::snprintf(name, sizeof name, "%s-%0*lld", prefix, width, static_cast<long long>(number));
  return name;
}

// XORs every byte with the key, so the same call both scrambles and unscrambles.
Bytes Unscrambled(std::span<const uint8_t> bytes, uint8_t key) {
  Bytes plain(bytes.begin(), bytes.end());
  for (uint8_t& b : plain) b ^= key;
  return plain;
}

// The payload of the first top-level block with this ID, or an empty span.
std::span<const uint8_t> TopBlock(std::span<const uint8_t> bytes, std::string_view id) {
  // Walks top-level blocks by their lengths and stops at the first length that is below a header
  // or runs past the data, so a damaged block ends the search.
  size_t at = 0;
  while (bytes.size() - at >= common::kBlockHeaderSize) {
    const uint32_t length = common::ReadBlockLength(bytes.data() + at);
    if (length < common::kBlockHeaderSize || length > bytes.size() - at) break;
    if (std::equal(id.begin(), id.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at))) {
      return bytes.subspan(at + common::kBlockHeaderSize, length - common::kBlockHeaderSize);
    }
    at += length;
  }
  return {};
}

// A sound block's fields, read as the interpreter reads them, the length bounded by the block.
bool ReadSoundBlock(std::span<const uint8_t> block, DumpedSound& sound) {
  if (block.size() < kSoundHeader) return false;
  // The block's own length is used only as far as the bytes actually present.
  const size_t length = std::min<size_t>(common::ReadBlockLength(block.data()), block.size());
  // The length at offset 36 counts its own 8-byte header, so the samples number data_length - 8,
  // further bounded by what follows the 40-byte header.
  const uint32_t data_length = common::ReadBlockLength(block.data() + 36);
  if (length < kSoundHeader || data_length < 8) return false;
  sound.kind.assign(block.begin(), block.begin() + 4);
  sound.priority = block[18];
  // The rate is read little-endian, unlike the block lengths.
  sound.rate = block[22] | (block[23] << 8);
  const size_t count = std::min<size_t>(data_length - 8, length - kSoundHeader);
  sound.samples.assign(block.begin() + kSoundHeader, block.begin() + static_cast<std::ptrdiff_t>(kSoundHeader + count));
  return true;
}

}  // namespace

std::vector<DumpedSound> ReadGameSounds(std::span<const uint8_t> index_file, std::span<const uint8_t> data_file) {
  if (index_file.empty()) throw std::runtime_error("the index is empty");
  // The data file is unscrambled with the same key as the index.
  const uint8_t key = DataKeyOf(index_file);
  const Bytes index = Unscrambled(index_file, key);
  const Bytes data = Unscrambled(data_file, key);
  const auto directory = TopBlock(index, "DIRN");
  const auto room_offsets = TopBlock(index, "DLFL");
  if (directory.empty() || room_offsets.empty()) throw std::runtime_error("the index has no sound directory");
  common::ByteReader dir(directory);
  // The directory holds a count, then one room byte per entry, then one 4-byte offset per entry.
  // DLFL holds a room count, then a 4-byte start per room.
  const uint16_t count = dir.U16LE();
  const auto rooms = dir.Bytes(count);
  const auto offsets = dir.Bytes(size_t{count} * 4);
  common::ByteReader dlfl(room_offsets);
  const uint16_t room_count = dlfl.U16LE();
  const auto regions = dlfl.Bytes(size_t{room_count} * 4);
  if (dir.failed() || dlfl.failed()) throw std::runtime_error("the index's sound directory is damaged");
  std::vector<DumpedSound> sounds;
  for (size_t n = 0; n < count; ++n) {
    common::ByteReader at(offsets.subspan(n * 4, 4));
    const int32_t offset = at.S32LE();
    // Entries with a negative offset or a room beyond the DLFL table are skipped. Names keep n, so
    // each name matches its directory position.
    if (offset < 0 || rooms[n] >= room_count) continue;
    common::ByteReader region(regions.subspan(size_t{rooms[n]} * 4, 4));
    // An entry's position in the data file is its room's start plus its offset; the sum is
    // computed in 64 bits.
    const uint64_t glob = uint64_t{region.U32LE()} + static_cast<uint32_t>(offset);
    // The SOUN block; the sound block is its first child.
    if (glob + 2 * common::kBlockHeaderSize > data.size()) continue;
    DumpedSound sound;
    sound.name = Numbered("sound", static_cast<int64_t>(n), 3);
    // The sound block begins after the SOUN block's header.
    const auto block = std::span<const uint8_t>(data).subspan(static_cast<size_t>(glob) + common::kBlockHeaderSize);
    if (ReadSoundBlock(block, sound)) sounds.push_back(std::move(sound));
  }
  return sounds;
}

uint8_t DataKeyOf(std::span<const uint8_t> index_file) {
  // The key is the one that unscrambles the index's first byte to 'R'; an empty index gets the
  // default key.
  return index_file.empty() ? common::kDefaultDataKey : static_cast<uint8_t>(index_file[0] ^ 'R');
}

std::vector<DumpedSound> ReadSpeechLines(std::span<const uint8_t> speech_file, uint8_t data_key) {
  const Bytes speech = Unscrambled(speech_file, data_key);
  std::vector<DumpedSound> lines;
  size_t at = 0;
  // Each top-level block is one speech entry, numbered in file order; the loop ends at the first
  // block whose length is malformed.
  for (int64_t line = 0; speech.size() - at >= common::kBlockHeaderSize; ++line) {
    const uint32_t length = common::ReadBlockLength(speech.data() + at);
    if (length < common::kBlockHeaderSize || length > speech.size() - at) break;
    DumpedSound sound;
    sound.name = Numbered("speech", line, 3);
    // Block 0 is never read as a line, though it still uses number 0. Each name also records the
    // block's file offset and length.
    if (line > 0 && ReadSoundBlock(std::span<const uint8_t>(speech).subspan(at, length), sound)) {
      sound.name += "-at-" + std::to_string(at) + "-" + std::to_string(length);
      lines.push_back(std::move(sound));
    }
    at += length;
  }
  return lines;
}

std::vector<DumpedSound> ReadMusicTracks(std::span<const uint8_t> music) {
  common::ByteReader reader(music);
  // The size check comes first, so comparing the first four bytes never reads past a short file.
  if (reader.remaining() < kMusicTable || !std::equal(music.begin(), music.begin() + 4, "SONG")) {
    throw std::runtime_error("not a music file: it does not begin with SONG");
  }
  reader.Seek(16);
  const uint32_t count = reader.U32LE();
  std::vector<DumpedSound> tracks;
  // Reading stops after count entries, or when fewer than 25 bytes remain for a whole entry.
  for (uint32_t i = 0; i < count && reader.remaining() >= kMusicEntry; ++i) {
    const uint32_t number = reader.U32LE();
    const uint32_t offset = reader.U32LE();
    const uint32_t size = reader.U32LE();
    reader.Skip(13);
    DumpedSound track;
    track.name = Numbered("music", number, 4);
    track.kind = "track";
    // The entry table gives no rate, so 11025 is set for every track.
    track.rate = 11025;
    // Entries with offset 0, with a size smaller than the sound header, or reaching past the end
    // of the file are skipped; the end is computed in 64 bits.
    if (offset == 0 || size < kSoundHeader || uint64_t{offset} + size > music.size()) continue;
    // Samples start 40 bytes into the track and run to its end.
    track.samples.assign(music.begin() + offset + kSoundHeader, music.begin() + offset + size);
    tracks.push_back(std::move(track));
  }
  return tracks;
}

}  // namespace rktool
