// Spoken lines and music: lines of the speech file (or, in development, one file per line) are
// loaded into the speech sound (sound 1) and queued on the speech channel; music tracks listed in
// the music file's table are streamed through a spooling channel of the mixer.
#pragma once

#include <cstdint>
#include <string_view>

#include "zorbo/sound/sound_state.h"

namespace zorbo {

struct Engine;

// A per-line speech file below "TLKPath" ("@t" in a message): SpeechPath + stem + "\" + name.
void PlaySpeechFile(Engine& engine, std::string_view name);
// A line of the speech file ("@T" in a message): size bytes at offset, descrambled.
void PlaySpeechLine(Engine& engine, int32_t offset, int32_t size);
// True while the current message's speech plays or waits in the queue.
bool IsSpeechPlaying(Engine& engine);

// Start-up: reads the music file's table and keeps the file open.
void LoadMusicTable(Engine& engine);
// The first track of the table with this number, or null.
const MusicTrack* FindMusicTrack(const Engine& engine, int32_t sound);
// Starts a track on a channel; variable 8 = 0 when it plays, -1 when it does not.
void StartMusic(Engine& engine, int32_t sound, int32_t channel);
// Shutdown: the speech, music and track files are closed.
void CloseSpeechAndMusic(Engine& engine);

}  // namespace zorbo
