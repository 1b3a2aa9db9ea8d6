// Speech lines and spooled music.
//
// The music file: "SONG", 12 bytes not read, the number of tracks (32 bits, little-endian) at 16,
// then 25 bytes a track: its number (the sound number scripts use), its offset in this file (0:
// the track is a file of its own), its size with its 40-byte header, and the 13-byte name of the
// separate file. The table never lists more tracks than the file holds entries for. Tracks of
// the music file and separate track files may be mixed in one table: each separate file is
// opened on a handle of its own, and every spool read seeks to its place first.
#include "zorbo/sound/speech_music.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "common/data_format.h"
#include "zorbo/engine.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/sound/mixer.h"
#include "zorbo/sound/sound_queue.h"
#include "zorbo/store/file_services.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace {

constexpr int64_t kMusicTableOffset = 16;
constexpr int64_t kMusicEntrySize = 25;
constexpr int32_t kTrackHeaderSize = 40;
constexpr int32_t kHelpDisk = 1004;

int32_t& Var(Engine& engine, int32_t n) { return engine.script.TarskVariables[static_cast<size_t>(n)]; }

uint32_t LittleEndian32(const uint8_t* p) {
  return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

bool SoundOn(const Engine& engine) { return engine.sound.mixer.sound_available; }

// The speech sound is about to be replaced: its channel stops first, without ending the talk
// that is asking for the new line.
void FreeSpeechSound(Engine& engine) {
  SoundState& state = engine.sound;
  for (int32_t k = 0; k < MAX_CHANNELS; ++k) {
    PlaySound& entry = state.PlaySounds[static_cast<size_t>(k)];
    if (entry.sound != kSpeechSound) continue;
    entry = PlaySound{};
    StopChannel(engine, k);
  }
  FreeGlob(engine, kTypeSound, kSpeechSound);
}

void QueueSpeech(Engine& engine) {
  QueueSound(engine, kSpeechSound, 0, Var(engine, kSpeechChannel), 0);
  engine.sound.speech_flag = true;
}

std::string GameFolder(const Engine& engine) {
  const std::string& prefix = engine.settings.ProjectPrefix;
  const size_t cut = prefix.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : prefix.substr(0, cut + 1);
}

void CloseTrackFile(Engine& engine, int32_t channel) {
  int32_t& file = engine.sound.track_files[static_cast<size_t>(channel)];
  if (file > 0) FileClose(engine.store, file);
  file = -1;
}

}  // namespace

void PlaySpeechFile(Engine& engine, std::string_view name) {
  if (!SoundOn(engine)) return;
  if (!engine.settings.SpeechPath) {
    ReportProblem(engine, "No TLKPath= in the .ini file!");
    return;
  }
  const std::string stem(name.substr(0, name.find('.')));
  const std::string path = *engine.settings.SpeechPath + stem + "\\" + std::string(name);
  StoreState& store = engine.store;
  const int32_t file = OpenWindowsFile(engine, path, "rb");
  if (file < 0) {
    engine.sound.speech_flag = false;
    return;
  }
  uint8_t header[common::kBlockHeaderSize];
  const bool read = FileRead(store, file, header, sizeof header) == sizeof header;
  const uint32_t length = read ? common::ReadBlockLength(header) : 0;
  FreeSpeechSound(engine);
  bool whole = false;
  if (read && length >= common::kBlockHeaderSize && length <= kMaxGlobSize) {
    uint8_t* glob = AllocateGlob(engine, kTypeSound, kSpeechSound, length);
    whole = FileSeek(store, file, 0, 0) == 0 && FileRead(store, file, glob, length) == length;
    if (!whole) FreeGlob(engine, kTypeSound, kSpeechSound);
  }
  FileClose(store, file);
  if (!whole) {
    engine.sound.speech_flag = false;
    return;
  }
  QueueSpeech(engine);
}

void PlaySpeechLine(Engine& engine, int32_t offset, int32_t size) {
  SoundState& state = engine.sound;
  if (offset == 0 || size == 0) {
    state.speech_flag = false;
    return;
  }
  if (!SoundOn(engine)) return;
  StoreState& store = engine.store;
  FreeSpeechSound(engine);
  const std::string& path = engine.settings.FileName(DataFile::Speech);
  if (state.speech_file < 0) {
    state.speech_file = OpenWindowsFile(engine, path, "rb");
    if (state.speech_file < 0) ReportError("Can't open %s", path.c_str());
  }
  // A line that does not lie wholly inside the file plays nothing.
  const int64_t file_size = FileSize(store, state.speech_file);
  if (offset < 0 || size < 0 || int64_t{offset} + size > file_size) {
    state.speech_flag = false;
    return;
  }
  uint8_t* glob = AllocateGlob(engine, kTypeSound, kSpeechSound, size);
  FileSeek(store, state.speech_file, offset, 0);
  if (FileRead(store, state.speech_file, glob, static_cast<size_t>(size)) != static_cast<size_t>(size)) {
    FreeGlob(engine, kTypeSound, kSpeechSound);
    state.speech_flag = false;
    return;
  }
  // The speech file is scrambled with the game's data key, as its index and data files are.
  const uint8_t key = engine.store.index.data_key;
  for (int32_t i = 0; i < size; ++i) glob[i] ^= key;
  state.last_speech_offset = offset;
  QueueSpeech(engine);
}

bool IsSpeechPlaying(Engine& engine) {
  return SoundOn(engine) && engine.sound.speech_flag && IsSoundRunning(engine, kSpeechSound) != 0;
}

void LoadMusicTable(Engine& engine) {
  SoundState& state = engine.sound;
  StoreState& store = engine.store;
  state.music_table.clear();
  const std::string& path = engine.settings.FileName(DataFile::Music);
  const int32_t file = OpenWindowsFile(engine, path, "rb");
  if (file < 0) return;  // no music
  uint8_t head[kMusicTableOffset + 4] = {};
  if (FileRead(store, file, head, sizeof head) < 4 || common::ReadBlockId(head) != common::MakeBlockId("SONG")) {
    FileClose(store, file);
    ReportProblem(engine, "Invalid file '%s'", path.c_str());
    return;
  }
  const int64_t file_size = FileSize(store, file);
  const int64_t room_for = std::max<int64_t>(0, (file_size - kMusicTableOffset - 4) / kMusicEntrySize);
  const int64_t count = std::min<int64_t>(LittleEndian32(head + kMusicTableOffset), room_for);
  std::vector<uint8_t> entries(static_cast<size_t>(count * kMusicEntrySize));
  FileRead(store, file, entries.data(), entries.size());
  state.music_table.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    const uint8_t* entry = entries.data() + i * kMusicEntrySize;
    MusicTrack track;
    track.number = static_cast<int32_t>(LittleEndian32(entry));
    track.offset = static_cast<int32_t>(LittleEndian32(entry + 4));
    track.size = static_cast<int32_t>(LittleEndian32(entry + 8));
    const auto* name = reinterpret_cast<const char*>(entry + 12);
    track.name.assign(name, std::find(name, name + kMusicNameSize, '\0'));
    state.music_table.push_back(std::move(track));
  }
  state.music_stream = file;
}

const MusicTrack* FindMusicTrack(const Engine& engine, int32_t sound) {
  for (const MusicTrack& track : engine.sound.music_table) {
    if (track.number == sound) return &track;
  }
  return nullptr;
}

void StartMusic(Engine& engine, int32_t sound, int32_t channel) {
  SoundState& state = engine.sound;
  StoreState& store = engine.store;
  const MusicTrack* found = FindMusicTrack(engine, sound);
  Var(engine, kSaveLoadResult) = -1;
  if (found == nullptr || channel < 0 || channel >= MAX_CHANNELS) return;
  const MusicTrack track = *found;
  const int32_t held = state.PlaySounds[static_cast<size_t>(channel)].sound;
  if (held != 0) StopSound(engine, held);
  CloseTrackFile(engine, channel);
  int32_t file = state.music_stream;
  int64_t start = 0;
  int64_t length = 0;
  if (track.offset != 0) {
    start = int64_t{track.offset} + kTrackHeaderSize;
    length = int64_t{track.size} - kTrackHeaderSize;
  } else {
    const std::string folder = engine.settings.MusicPath ? *engine.settings.MusicPath : GameFolder(engine);
    const std::string path = folder + track.name;
    file = OpenWindowsFile(engine, path, "rb");
    if (file < 0) {
      ShowProblem(engine, ProblemKind::Disk, kMsgCannotOpenFile, path, kHelpDisk, false);
      return;
    }
    state.track_files[static_cast<size_t>(channel)] = file;
    start = kTrackHeaderSize;
    length = FileSize(store, file) - kTrackHeaderSize;
  }
  if (file < 0) return;
  // A track never reaches past the end of its file.
  length = std::min<int64_t>(length, FileSize(store, file) - start);
  if (length <= 0 || length > INT32_MAX || FileSeek(store, file, start, 0) < 0 ||
      StartSpoolingChannel(engine, channel, file, static_cast<int32_t>(length), kMixerSampleRate, 255, channel,
                           kChannelActive) == 0) {
    CloseTrackFile(engine, channel);
    return;
  }
  state.PlaySounds[static_cast<size_t>(channel)] = PlaySound{sound, channel, 0, 255};
  Var(engine, kSaveLoadResult) = 0;
}

void CloseSpeechAndMusic(Engine& engine) {
  SoundState& state = engine.sound;
  for (int32_t k = 0; k < MAX_CHANNELS; ++k) CloseTrackFile(engine, k);
  if (state.music_stream > 0) FileClose(engine.store, state.music_stream);
  if (state.speech_file > 0) FileClose(engine.store, state.speech_file);
  state.music_stream = state.speech_file = -1;
}

}  // namespace zorbo
