// The mixer's own operations shared by its source files.
#pragma once

#include <cstdint>
#include <span>

#include "zorbo/sound/sound_state.h"

namespace zorbo {

struct Engine;

// Event kinds of the dump's ring.
inline constexpr int32_t kEventCallback = 1;
inline constexpr int32_t kEventNormal = 2;
inline constexpr int32_t kEventSpooling = 3;

bool ChannelInRange(int32_t channel);
void LogMixerEvent(Engine& engine, int32_t kind, int32_t channel, int32_t sound, int32_t flags, int32_t callback_id,
                   int32_t callback_type);
// Reports the end of one start at most once, wherever its state was copied; 1 when reported.
int32_t ReportChannelEnd(Engine& engine, const ChannelState& state, int32_t reason, const char* caller);
// Mixes the next buffer of every active channel into the sample; 0 when no channel is active.
int32_t MixSample(Engine& engine, MixerSample& sample, bool write);
void FillOutputQueue(Engine& engine, int32_t target, bool write);
void AdvanceChannel(ChannelState& channel, int32_t n);
// The next n bytes of the live channel, without moving it.
void PX_GetNextNChannelBytes(Engine& engine, std::span<uint8_t> destination, int32_t channel);
int32_t StartChannelLowLevel(Engine& engine, int32_t channel, const ChannelState& state);
// Milliseconds since start-up, as the mixer's 32-bit fields keep them.
int32_t MixerNow(const Engine& engine);
// The stamp of a new start: the clock, but never the same as an earlier start's.
int32_t NextTimeStamp(Engine& engine);

// Buffers.
MixerSample* CreateSample(Engine& engine);
void DestroySample(Engine& engine, MixerSample& sample);
// A buffer the device has finished with goes back to the available list (or away when buffers
// are made as needed).
void RetireSample(Engine& engine, std::unique_ptr<MixerSample> sample);

// The device refused something: the reason is kept for support, shown, and the program ends.
[[noreturn]] void FatalSoundError(Engine& engine, int32_t message, int32_t code);

// Reads size bytes of the channel's track into its spool ring.
void SpoolRead(Engine& engine, ChannelState& channel, int32_t size);

}  // namespace zorbo
