// The script-facing layer of sound: requests wait in the sound queue until the frame starts
// them; each is dispatched by the kind of sound it names (a digital sound resource to a mixer
// channel, a music track to a spooling channel, MIDI accepted and ignored). Also the per-channel
// table of what plays, the priority rule, the protection of speech, stops and queries, and the
// end reports the mixer sends back.
#pragma once

#include <cstdint>
#include <string>

#include "zorbo/sound/sound_state.h"

namespace zorbo {

struct Engine;

// Channel -1 is the default channel of the start-sound instruction (variable 52). A channel
// outside 0 to 3 is refused with a warning.
void QueueSound(Engine& engine, int32_t sound, int32_t offset, int32_t channel, int32_t flags);
// Sets variable 50 to the sound, then queues it.
void StartSound(Engine& engine, int32_t sound, int32_t offset, int32_t channel, int32_t flags);
// Starts everything queued, including what is queued while the queue is drained.
void ProcessSoundQue(Engine& engine);
void PlaySoundNow(Engine& engine, int32_t sound, int32_t offset, int32_t channel, int32_t flags);
// n: a sound number, or 10000 + a channel.
void StopSound(Engine& engine, int32_t n);
// Stops the four channels and empties the queue (restart, loading a saved game, scripts).
void StopAllSounds(Engine& engine);
// The sound, when it plays or is queued (or what occupies channel n - 10000); else 0.
int32_t IsSoundRunning(Engine& engine, int32_t n);
int32_t GetSoundPosition(Engine& engine, int32_t sound);
// The bytes of a sound's samples; for a music track its size in the music table, header included.
int32_t GetSoundLength(Engine& engine, int32_t sound);
void SetNextSoundFrequency(Engine& engine, int32_t hz);
void StopSpeechSound(Engine& engine);
// From the mixer: reason 1 when a sound was cut off, 2 when it played to its end.
void SoundChannelCallback(Engine& engine, int32_t reason, int32_t callbackID);

// The heap asks before it purges a sound or a spool buffer.
bool SoundGlobInUse(Engine& engine, int32_t type, int32_t number);

// The sound queue's lines of the mixer state dump.
std::string SoundQueueStateLines(const Engine& engine);

// Start-up: the mixer and the music table; shutdown: the mixer. The main loop's idle work.
bool StartSoundSystem(Engine& engine);
void StopSoundSystem(Engine& engine);

}  // namespace zorbo
