// The software mixer: up to four channels of 8-bit samples mixed into a stream of output buffers
// for the wave-output device, driven by polling from the main loop and from long operations. Every
// start or stop of a channel rebuilds the output that is queued but not yet heard, so that the
// change is heard at once while the other channels carry on from where the listener is.
#pragma once

#include <cstdint>
#include <string>

#include "zorbo/sound/sound_state.h"

namespace zorbo {

struct Engine;

// ---- Start-up and shutdown ----
// 1 to go on (with or without sound), 0 when start-up must fail.
int32_t InitMyMixer(Engine& engine);
void CloseMixer(Engine& engine);
// (Re)reads the switches that change how the device is driven.
void ReadSoundOptions(Engine& engine);
// How many bytes the driver takes ahead of playing, measured on the device (or remembered).
int32_t FindDMABufferSize(Engine& engine);

// ---- Channels ----
int32_t StartChannel(Engine& engine, int32_t channel, int32_t globType, int32_t globNum, int32_t dataOffset,
                     int32_t size, int32_t frequency, int32_t volume, int32_t callbackID, int32_t flags,
                     int32_t endSampleAdjustment);
// The file is positioned at the track's first sample byte.
int32_t StartSpoolingChannel(Engine& engine, int32_t channel, int32_t fileHandle, int32_t length, int32_t frequency,
                             int32_t volume, int32_t callbackID, int32_t flags);
int32_t StopChannel(Engine& engine, int32_t channel);
// The byte of the channel's data being heard now, counted from where it started; -1 when the
// mixer cannot tell. A looping channel's position lies within its length.
int32_t GetChannelPosition(Engine& engine, int32_t channel);

// ---- Feeding the device ----
void ServiceOutput(Engine& engine);
bool ServiceSpooling(Engine& engine, int64_t budget_ms);
void MixBeforeBlocking(Engine& engine);
int32_t SetActiveSampleTarget(Engine& engine, int32_t n);
void QueueAllSamples(Engine& engine);
void ResetActiveSampleTarget(Engine& engine);
bool FillSpoolBuffers(Engine& engine);
// 1 with a device, 0 without; pauses nest.
int32_t PauseWaveOutput(Engine& engine, bool pause);

// The stream position being heard now, in output bytes since the last restart of the output.
int64_t HeardPosition(const MixerState& mixer);
// Retires the buffers the device has finished, reporting the sounds that ended in them.
bool FlushDoneWaveOutSamples(Engine& engine);

// Writes the state dump ("MixerDumpFilename"); MixerStateText is its text.
void DumpMixerState(Engine& engine);
std::string MixerStateText(const Engine& engine);

}  // namespace zorbo
