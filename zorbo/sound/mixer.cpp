// The mixer's channels and output buffers.
//
// The device plays a queue of buffers (samples), oldest first. Each sample keeps the four channel
// states as they were before it was mixed, so the mixer can always go back to any point of the
// queued output. A start or stop of a channel finds the sample being heard now, puts the other
// channels back to that sample's states advanced by the bytes of it already heard, throws away
// (or mixes again in place) the queued output and mixes anew, so that only the changed channel
// changes. Positions are counted in output bytes as the device reports them taken, never derived
// from a millisecond clock, so a restart neither drops nor repeats bytes of the channels that
// carry on.
//
// The end of a sound is reported once, when the device has finished the sample in which it ended
// (or earlier by endSampleAdjustment bytes), or when a start or stop cuts it off. End reports call
// back into the sound queue; while one runs, the mixer refuses to be entered again.
#include "zorbo/sound/mixer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "zorbo/engine.h"
#include "zorbo/shell/clock.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/sound/mixer_internal.h"
#include "zorbo/sound/sound_queue.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace {

// Raises the busy counter for a scope: the store's calls back into the mixer do nothing then.
class BusyScope {
 public:
  explicit BusyScope(MixerState& mixer) : mixer_(mixer) { ++mixer_.busy; }
  ~BusyScope() { --mixer_.busy; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  MixerState& mixer_;
};

bool Spooling(const ChannelState& state) { return (state.flags & kChannelSpooling) != 0; }
bool Active(const ChannelState& state) { return (state.flags & kChannelActive) != 0; }
bool Loops(const ChannelState& state) { return (state.flags & kChannelLoop) != 0; }

// The first queued sample the device has not finished, as an index into the active list.
std::optional<size_t> PlayingIndex(const MixerState& mixer) {
  for (size_t i = 0; i < mixer.active.size(); ++i) {
    if (!mixer.active[i]->wh.Done()) return i;
  }
  return std::nullopt;
}

// A glob's bytes as they are in memory now, without loading anything.
std::span<uint8_t> GlobInMemory(Engine& engine, int32_t type, int32_t number) {
  if (const RedirectEntry* redirect = FindRedirect(engine.store, type, number)) {
    return {redirect->address, static_cast<size_t>(std::max(redirect->size, 0))};
  }
  uint8_t* address = GetRawGlobAddr(engine, type, number);
  const int64_t size = GetGlobHeapSize(engine, type, number);
  if (address == nullptr || size < 0) return {};
  return {address, static_cast<size_t>(size)};
}

// Copies the saved state of another channel into the live one. A spooling state keeps the live
// spool fields and load flag: file reading cannot be undone.
void RestoreChannel(ChannelState& live, const ChannelState& saved) {
  if (Spooling(saved)) {
    const SpoolData sd = live.sd;
    const int32_t loading = live.flags & kChannelLoading;
    live = saved;
    live.sd = sd;
    live.flags = (live.flags & ~kChannelLoading) | loading;
  } else {
    live = saved;
  }
}

// Step 3a of a restart for channel j: back to the state it had before the playing sample was
// mixed, or, when a later queued sample began another sound on it, to that sound's start.
void RestoreFromPlaying(MixerState& mixer, size_t playing, int32_t j) {
  const auto index = static_cast<size_t>(j);
  const ChannelState& saved = mixer.active[playing]->saved[index];
  RestoreChannel(mixer.channels[index], saved);
  mixer.channels[index].number = j;
  if (Spooling(saved) || !Active(saved)) return;
  int32_t seen = saved.globNum;
  const MixerSample* changed = nullptr;
  for (size_t k = playing; k < mixer.active.size(); ++k) {
    const ChannelState& later = mixer.active[k]->saved[index];
    if (Active(later) && later.globNum != seen) {
      changed = mixer.active[k].get();
      seen = later.globNum;
    }
  }
  if (changed != nullptr) mixer.channels[index] = changed->saved[index];
}

// Throws away every queued sample after a device reset.
void DropActiveSamples(Engine& engine) {
  MixerState& mixer = engine.sound.mixer;
  while (!mixer.active.empty()) {
    std::unique_ptr<MixerSample> sample = std::move(mixer.active.front());
    mixer.active.pop_front();
    RetireSample(engine, std::move(sample));
  }
}

void ResetDevice(Engine& engine) {
  if (!engine.sound.mixer.pxDigitalOutHandle->Reset()) FatalSoundError(engine, 400, 1200);
}

// Mixes the samples from index first to the end of the queue again, in place; the device hears
// the new bytes when it reaches them.
void RemixInPlace(Engine& engine, size_t first) {
  MixerState& mixer = engine.sound.mixer;
  mixer.pxVirtualSamplePos = mixer.active[first]->virtualSamplePos;
  mixer.pxDigitalOutHandle->HoldWhile([&] {
    for (size_t k = first; k < mixer.active.size(); ++k) {
      MixerSample& sample = *mixer.active[k];
      // A sample no channel reaches any more must not play what it held before.
      if (MixSample(engine, sample, false) == 0) {
        std::fill(sample.bytes.begin(), sample.bytes.end(), kWaveSilence);
        sample.saved = {};
        mixer.pxVirtualSamplePos += mixer.WAVEOUT_SAMPLE_SIZE;
      }
    }
  });
}

void SoftStart(Engine& engine, int32_t channel, const ChannelState& state) {
  MixerState& mixer = engine.sound.mixer;
  FlushDoneWaveOutSamples(engine);
  if (mixer.active.empty()) {
    StartChannelLowLevel(engine, channel, state);
    return;
  }
  mixer.channels[static_cast<size_t>(channel)] = state;
  mixer.channels[static_cast<size_t>(channel)].number = channel;
  for (int32_t j = 0; j < MAX_CHANNELS; ++j) {
    if (j == channel) continue;
    RestoreChannel(mixer.channels[static_cast<size_t>(j)], mixer.active.front()->saved[static_cast<size_t>(j)]);
    mixer.channels[static_cast<size_t>(j)].number = j;
  }
  RemixInPlace(engine, 0);
}

// A start while an end report is being made would change the lists under the report.
bool Reentered(const Engine& engine, int32_t channel) {
  if (engine.sound.mixer.reporting == 0) return false;
  DebugPrintf("Mixer entered from an end report (channel %d); request ignored\n", channel);
  return true;
}

void AddScaled(const MixerState& mixer, std::span<uint8_t> out, std::span<const uint8_t> in, int32_t volume) {
  // Volumes 1 to 254 choose one of eight steps of an eighth each.
  const size_t row = std::min<size_t>(7, mixer.volume_steps[static_cast<size_t>(volume)] >> 2);
  const std::array<uint8_t, 256>& scale = mixer.scaled[row];
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<uint8_t>(std::clamp(out[i] + scale[in[i]] - 128, 0, 255));
  }
}

void AddPlain(std::span<uint8_t> out, std::span<const uint8_t> in) {
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(std::clamp(out[i] + in[i] - 128, 0, 255));
}

void RampUp(std::span<uint8_t> bytes, int32_t count) {
  const auto n = std::min<size_t>(static_cast<size_t>(std::max(count, 0)), bytes.size());
  for (size_t j = 0; j < n; ++j) {
    const int32_t delta = bytes[j] - 128;
    bytes[j] = static_cast<uint8_t>(128 + static_cast<int32_t>(j) * delta / count);
  }
}

}  // namespace

bool ChannelInRange(int32_t channel) {
  if (channel >= 0 && channel < MAX_CHANNELS) return true;
  DebugPrintf("((0 <= channel) && (MAX_CHANNELS > channel)) in PMMIXWIN line %d\n", channel);
  return false;
}

int32_t MixerNow(const Engine& engine) { return static_cast<int32_t>(TimeNow(engine)); }

// Starts are told apart by their stamp, so two starts may never share one, even within one
// millisecond of the clock.
int32_t NextTimeStamp(Engine& engine) {
  MixerState& mixer = engine.sound.mixer;
  mixer.last_time_stamp = std::max(MixerNow(engine), mixer.last_time_stamp + 1);
  return mixer.last_time_stamp;
}

void LogMixerEvent(Engine& engine, int32_t kind, int32_t channel, int32_t sound, int32_t flags, int32_t callback_id,
                   int32_t callback_type) {
  MixerState& mixer = engine.sound.mixer;
  mixer.event_index = (mixer.event_index + 1) % kMixerEventCount;
  MixerEvent& event = mixer.events[static_cast<size_t>(mixer.event_index)];
  event = MixerEvent{};
  event.number = mixer.event_counter++;
  event.kind = kind;
  event.used = 2;
  event.callbackID = callback_id;
  event.callbackType = callback_type;
  event.channel = channel;
  event.sound = sound;
  event.flags = flags;
  event.time = MixerNow(engine);
}

int32_t ReportChannelEnd(Engine& engine, const ChannelState& state, int32_t reason, const char* caller) {
  static_cast<void>(caller);  // which operation reported, for a debugger
  MixerState& mixer = engine.sound.mixer;
  if (!ChannelInRange(state.number)) return 0;
  const auto index = static_cast<size_t>(state.number);
  const int32_t stamp = state.timeStamp;
  const int32_t callback_id = state.callbackID;
  ChannelState& live = mixer.channels[index];
  if (live.timeStamp == stamp) {
    if ((live.flags & kChannelEndReported) != 0) return 0;
    live.flags |= kChannelEndReported;
  }
  for (const std::unique_ptr<MixerSample>& sample : mixer.active) {
    ChannelState& saved = sample->saved[index];
    if (saved.timeStamp != stamp) continue;
    if ((saved.flags & kChannelEndReported) != 0) return 0;
    saved.flags |= kChannelEndReported;
  }
  LogMixerEvent(engine, kEventCallback, state.number, 0, 0, callback_id, reason);
  ++engine.sound.mixer.reporting;
  try {
    SoundChannelCallback(engine, reason, callback_id);
  } catch (...) {
    --engine.sound.mixer.reporting;
    throw;
  }
  --engine.sound.mixer.reporting;
  return 1;
}

void AdvanceChannel(ChannelState& channel, int32_t n) {
  if (!Active(channel)) return;
  channel.lastReadPosition = channel.nextReadPosition;
  const int64_t p = int64_t{channel.nextReadPosition} + n;
  if (Spooling(channel)) {
    if (p < channel.sd.spoolSampleLen) {
      channel.nextReadPosition = static_cast<int32_t>(p);
    } else {
      channel.flags &= ~kChannelActive;
      channel.nextReadPosition = 0;
    }
    return;
  }
  channel.nextReadPosition = static_cast<int32_t>(p % channel.sampleSize);
  if (p >= channel.sampleSize && !Loops(channel)) {
    channel.flags &= ~kChannelActive;
    channel.nextReadPosition = 0;
  }
}

void PX_GetNextNChannelBytes(Engine& engine, std::span<uint8_t> destination, int32_t channel) {
  ChannelState& state = engine.sound.mixer.channels[static_cast<size_t>(channel)];
  if (!Active(state)) {
    std::fill(destination.begin(), destination.end(), kWaveSilence);
    return;
  }
  std::span<uint8_t> glob;
  {
    BusyScope busy(engine.sound.mixer);
    glob = GlobInMemory(engine, state.globType, state.globNum);
  }
  // The data must lie inside the glob: a damaged length never reads past it.
  if (glob.empty() || state.dataOffset < 0 || state.sampleSize <= 0 ||
      int64_t{state.dataOffset} + state.sampleSize > static_cast<int64_t>(glob.size())) {
    ReportError("PX_GetNextNChannelBytes() channel %d glob %s %d", channel,
                std::string(engine.store.types[static_cast<size_t>(state.globType)].name).c_str(), state.globNum);
  }
  const uint8_t* data = glob.data() + state.dataOffset;
  const int64_t n = static_cast<int64_t>(destination.size());
  const int64_t size = state.sampleSize;
  const int64_t pos = state.nextReadPosition % size;
  int64_t available = Loops(state) || Spooling(state) ? size : size - pos;
  if (Spooling(state) && int64_t{state.nextReadPosition} + n >= state.sd.spoolSampleLen) {
    available = int64_t{state.sd.spoolSampleLen} - state.nextReadPosition;
  }
  if (available <= 0) {
    std::fill(destination.begin(), destination.end(), kWaveSilence);
    state.flags |= kChannelEndInSample;
    return;
  }
  // A looping sound never ends; one shorter than the buffer repeats as often as it takes.
  if (!Loops(state)) {
    const int64_t adjustment = state.endSampleAdjustment;
    if (adjustment > 0 ? available - adjustment <= n : available <= n) state.flags |= kChannelEndInSample;
  } else {
    available = n;
  }
  const int64_t count = std::min(n, available);
  int64_t at = pos;
  for (int64_t done = 0; done < count;) {
    const int64_t piece = std::min(count - done, size - at);
    std::memcpy(destination.data() + done, data + at, static_cast<size_t>(piece));
    done += piece;
    at = (at + piece) % size;
  }
  std::fill(destination.begin() + count, destination.end(), kWaveSilence);
}

int32_t MixSample(Engine& engine, MixerSample& sample, bool write) {
  MixerState& mixer = engine.sound.mixer;
  std::array<int32_t, MAX_CHANNELS> collected{};
  size_t count = 0;
  bool spooling = false;
  for (int32_t j = 0; j < MAX_CHANNELS; ++j) {
    const ChannelState& state = mixer.channels[static_cast<size_t>(j)];
    if (!Active(state)) continue;
    collected[count++] = j;
    spooling = spooling || Spooling(state);
  }
  if (count == 0) return 0;
  if (spooling) ServiceSpooling(engine, 0);
  const auto size = static_cast<size_t>(mixer.WAVEOUT_SAMPLE_SIZE);
  const std::span<uint8_t> out(sample.bytes.data(), size);
  const std::span<uint8_t> work(mixer.work.data(), size);
  for (size_t c = 0; c < count; ++c) {
    const int32_t j = collected[c];
    const int32_t volume = mixer.channels[static_cast<size_t>(j)].volume;
    if (c == 0 && volume == 255) {
      PX_GetNextNChannelBytes(engine, out, j);
      continue;
    }
    if (c == 0) std::fill(out.begin(), out.end(), kWaveSilence);
    if (volume == 0) continue;
    PX_GetNextNChannelBytes(engine, work, j);
    if (volume == 255) {
      AddPlain(out, work);
    } else {
      AddScaled(mixer, out, work, volume);
    }
  }
  sample.saved = mixer.channels;
  for (size_t c = 0; c < count; ++c) AdvanceChannel(mixer.channels[static_cast<size_t>(collected[c])], mixer.WAVEOUT_SAMPLE_SIZE);
  sample.mixerCodeFlow = mixer.mixerCodeFlow;
  sample.virtualSamplePos = mixer.pxVirtualSamplePos;
  sample.wh.dwBufferLength = static_cast<uint32_t>(size);
  sample.wh.lpData = sample.bytes.data();
  sample.wh.dwUser = reinterpret_cast<uintptr_t>(&sample);
  sample.wh.dwLoops = 0;
  if (mixer.ramp_up_pending) {
    RampUp(out, mixer.pxRampUpSampleCount);
    mixer.ramp_up_pending = false;
  }
  if (write && !mixer.pxDigitalOutHandle->Write(sample.wh)) FatalSoundError(engine, 400, 1200);
  mixer.pxVirtualSamplePos += mixer.WAVEOUT_SAMPLE_SIZE;
  return 1;
}

void RetireSample(Engine& engine, std::unique_ptr<MixerSample> sample) {
  MixerState& mixer = engine.sound.mixer;
  sample->saved = {};
  sample->wh.dwFlags.fetch_and(~kWaveDone);
  if (mixer.create_samples == 1) {
    DestroySample(engine, *sample);
    return;
  }
  mixer.available.push_back(std::move(sample));
}

void FillOutputQueue(Engine& engine, int32_t target, bool write) {
  MixerState& mixer = engine.sound.mixer;
  if (mixer.pxDigitalOutHandle == nullptr) return;
  BusyScope busy(mixer);
  FlushDoneWaveOutSamples(engine);
  while (static_cast<int32_t>(mixer.active.size()) < target) {
    std::unique_ptr<MixerSample> sample;
    if (mixer.create_samples == 1) {
      sample.reset(CreateSample(engine));
      if (!sample) return;
    } else {
      if (mixer.available.empty()) return;
      sample = std::move(mixer.available.front());
      mixer.available.pop_front();
    }
    if (MixSample(engine, *sample, write) == 0) {
      if (mixer.create_samples == 1) {
        DestroySample(engine, *sample);
      } else {
        mixer.available.push_front(std::move(sample));
      }
      return;
    }
    mixer.active.push_back(std::move(sample));
  }
}

bool FlushDoneWaveOutSamples(Engine& engine) {
  MixerState& mixer = engine.sound.mixer;
  bool retired = false;
  for (;;) {
    const auto done = std::find_if(mixer.active.begin(), mixer.active.end(),
                                   [](const std::unique_ptr<MixerSample>& s) { return s->wh.Done(); });
    if (done == mixer.active.end()) return retired;
    MixerSample* sample = done->get();
    const std::array<ChannelState, MAX_CHANNELS> saved = sample->saved;
    for (const ChannelState& state : saved) {
      const int32_t ended = kChannelActive | kChannelEndInSample;
      if ((state.flags & ended) == ended) ReportChannelEnd(engine, state, 2, "FlushDoneWaveOutSamples");
    }
    // The reports may have restarted the output; the sample is retired only if still queued.
    const auto still = std::find_if(mixer.active.begin(), mixer.active.end(),
                                    [sample](const std::unique_ptr<MixerSample>& s) { return s.get() == sample; });
    if (still != mixer.active.end()) {
      std::unique_ptr<MixerSample> owned = std::move(*still);
      mixer.active.erase(still);
      RetireSample(engine, std::move(owned));
    }
    retired = true;
  }
}

int64_t HeardPosition(const MixerState& mixer) {
  for (const std::unique_ptr<MixerSample>& sample : mixer.active) {
    if (!sample->wh.Done()) return sample->virtualSamplePos + sample->wh.BytesTaken();
  }
  return mixer.pxVirtualSamplePos;
}

int32_t StartChannelLowLevel(Engine& engine, int32_t channel, const ChannelState& state) {
  MixerState& mixer = engine.sound.mixer;
  WaveDevice& device = *mixer.pxDigitalOutHandle;
  BusyScope busy(mixer);
  mixer.mixerCodeFlow = 0;
  const bool no_reset = mixer.pxDontResetSoundCardOnMix != 0;
  FlushDoneWaveOutSamples(engine);
  std::optional<size_t> playing = PlayingIndex(mixer);
  if (no_reset && playing) {
    mixer.mixerCodeFlow |= kFlowNoReset;
    const size_t ahead = static_cast<size_t>(std::max(mixer.pxNumberOfSamplesAhead, 0));
    playing = std::min(*playing + ahead, mixer.active.size() - 1);
  }
  for (std::optional<size_t> at = playing; at;) {
    mixer.mixerCodeFlow |= kFlowRestoredChannels;
    for (int32_t j = 0; j < MAX_CHANNELS; ++j) {
      if (j != channel) RestoreFromPlaying(mixer, *at, j);
    }
    if (!no_reset) {
      mixer.mixerCodeFlow |= kFlowAdvancedChannels;
      // The heard position less the sample's own: the bytes of it the device has taken.
      const int64_t elapsed = mixer.active[*at]->wh.BytesTaken();
      for (int32_t j = 0; j < MAX_CHANNELS; ++j) {
        ChannelState& live = mixer.channels[static_cast<size_t>(j)];
        if (j == channel || !Active(live)) continue;
        const int64_t end = int64_t{live.nextReadPosition} + elapsed;
        if ((!Spooling(live) && end > live.sampleSize && !Loops(live)) ||
            (Spooling(live) && end > live.sd.spoolSampleLen)) {
          ReportChannelEnd(engine, live, 2, "StartChannelLowLevel");
        }
        AdvanceChannel(live, static_cast<int32_t>(elapsed));
      }
    }
    if (mixer.active[*at]->wh.Done() && mixer.pxNumberOfSamplesAhead != 0 && *at + 1 < mixer.active.size()) {
      at = *at + 1;
    } else {
      at.reset();
    }
  }
  if (!no_reset && (mixer.pxAllwaysResetBeforeFirstMix != 0 || !mixer.active.empty())) {
    mixer.mixerCodeFlow |= kFlowResetDevice;
    ResetDevice(engine);
    DropActiveSamples(engine);
    playing.reset();
  }
  mixer.channels[static_cast<size_t>(channel)] = state;
  mixer.channels[static_cast<size_t>(channel)].number = channel;
  if (no_reset) {
    const bool any_active = std::any_of(mixer.channels.begin(), mixer.channels.end(), Active);
    if (!any_active && (mixer.pxAllwaysResetBeforeFirstMix != 0 || !mixer.active.empty())) {
      mixer.mixerCodeFlow |= kFlowResetIdle;
      ResetDevice(engine);
      FlushDoneWaveOutSamples(engine);
      playing.reset();
    }
    if (playing && *playing < mixer.active.size()) {
      mixer.mixerCodeFlow |= kFlowRemixInPlace;
      RemixInPlace(engine, *playing);
      return 1;
    }
  }
  mixer.pxVirtualSamplePos = 0;
  mixer.ramp_up_pending = true;
  if (mixer.pxPauseAndRestartOnMix != 0) {
    mixer.mixerCodeFlow |= kFlowPauseAndRestart;
    if (!device.Pause()) FatalSoundError(engine, 400, 1200);
    FillOutputQueue(engine, mixer.active_sample_target, true);
    if (!device.Restart()) FatalSoundError(engine, 400, 1200);
    mixer.pxVirtualSampleStartTime = TimeNow(engine);
  } else {
    mixer.mixerCodeFlow |= kFlowRestartOutput;
    mixer.pxVirtualSampleStartTime = TimeNow(engine);
    FillOutputQueue(engine, mixer.active_sample_target / 2, true);
  }
  return 1;
}

int32_t StartChannel(Engine& engine, int32_t channel, int32_t globType, int32_t globNum, int32_t dataOffset,
                     int32_t size, int32_t frequency, int32_t volume, int32_t callbackID, int32_t flags,
                     int32_t endSampleAdjustment) {
  MixerState& mixer = engine.sound.mixer;
  if (mixer.pxDigitalOutHandle == nullptr) return 0;
  if (!ChannelInRange(channel) || Reentered(engine, channel)) return 0;
  ChannelState& live = mixer.channels[static_cast<size_t>(channel)];
  if (live.flags != 0) ReportChannelEnd(engine, live, 1, "StartChannel");
  LogMixerEvent(engine, kEventNormal, channel, globNum, flags, 0, 0);
  if (flags != 0 && size <= 0) ReportError("Sample invalid size %d", size);
  ChannelState state;
  state.number = channel;
  state.volume = std::clamp(volume, 0, 255);
  state.frequency = frequency;
  state.globType = globType;
  state.globNum = globNum;
  state.callbackID = callbackID;
  state.sampleSize = size;
  state.dataOffset = dataOffset;
  state.timeStamp = NextTimeStamp(engine);
  state.flags = flags;
  state.endSampleAdjustment = (flags & kChannelEarlyEnd) != 0 ? endSampleAdjustment : 0;
  if ((flags & kChannelSoftStart) != 0 && mixer.allow_soft_remix != 0) {
    BusyScope busy(mixer);
    SoftStart(engine, channel, state);
    return 1;
  }
  return StartChannelLowLevel(engine, channel, state);
}

int32_t StopChannel(Engine& engine, int32_t channel) {
  if (engine.sound.mixer.pxDigitalOutHandle == nullptr) return 0;
  return StartChannel(engine, channel, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

int32_t GetChannelPosition(Engine& engine, int32_t channel) {
  const MixerState& mixer = engine.sound.mixer;
  if (!ChannelInRange(channel)) return -1;
  const std::optional<size_t> playing = PlayingIndex(mixer);
  if (!playing) return -1;
  const MixerSample& sample = *mixer.active[*playing];
  const ChannelState& saved = sample.saved[static_cast<size_t>(channel)];
  if (!Active(saved)) return -1;
  const int64_t position = int64_t{saved.nextReadPosition} + sample.wh.BytesTaken();
  if (Spooling(saved)) return static_cast<int32_t>(std::min<int64_t>(position, saved.sd.spoolSampleLen));
  if (Loops(saved)) return static_cast<int32_t>(position % saved.sampleSize);
  return static_cast<int32_t>(std::min<int64_t>(position, saved.sampleSize));
}

void ServiceOutput(Engine& engine) {
  const MixerState& mixer = engine.sound.mixer;
  if (mixer.pxDigitalOutHandle == nullptr || mixer.paused || mixer.busy != 0) return;
  FillOutputQueue(engine, mixer.active_sample_target, true);
}

void MixBeforeBlocking(Engine& engine) {
  MixerState& mixer = engine.sound.mixer;
  if (mixer.pxDigitalOutHandle == nullptr || mixer.busy != 0) return;
  int64_t k = mixer.MAX_WAVEOUT_SAMPLES;
  for (const ChannelState& channel : mixer.channels) {
    if (!Active(channel) || !Spooling(channel)) continue;
    // As much as the music already loaded allows.
    const int64_t loaded = int64_t{channel.sd.nextFileReadPos} - channel.nextReadPosition - SPOOL_START_LOAD_POSITION;
    k = std::min(k, loaded / mixer.WAVEOUT_SAMPLE_SIZE);
  }
  if (k < 1) return;
  const int32_t old = SetActiveSampleTarget(engine, static_cast<int32_t>(k));
  ServiceOutput(engine);
  SetActiveSampleTarget(engine, old);
}

int32_t SetActiveSampleTarget(Engine& engine, int32_t n) {
  MixerState& mixer = engine.sound.mixer;
  if (mixer.pxDigitalOutHandle == nullptr) return 0;
  const int32_t old = mixer.active_sample_target;
  mixer.active_sample_target = n >= mixer.MAX_WAVEOUT_SAMPLES ? mixer.MAX_WAVEOUT_SAMPLES - 1 : n;
  return old;
}

void QueueAllSamples(Engine& engine) {
  if (engine.sound.mixer.pxDigitalOutHandle == nullptr) return;
  SetActiveSampleTarget(engine, engine.sound.mixer.MAX_WAVEOUT_SAMPLES);
  ServiceOutput(engine);
}

void ResetActiveSampleTarget(Engine& engine) {
  MixerState& mixer = engine.sound.mixer;
  if (mixer.pxDigitalOutHandle != nullptr) mixer.active_sample_target = mixer.MAX_WAVEOUT_SAMPLES / 4;
}

int32_t PauseWaveOutput(Engine& engine, bool pause) {
  MixerState& mixer = engine.sound.mixer;
  if (mixer.pxDigitalOutHandle == nullptr) return 0;
  if (pause) {
    ++mixer.pause_count;
    if (!mixer.paused) {
      mixer.pxDigitalOutHandle->Pause();
      mixer.paused = true;
    }
    return 1;
  }
  if (mixer.pause_count > 0) --mixer.pause_count;
  if (mixer.paused && mixer.pause_count == 0) {
    mixer.pxDigitalOutHandle->Restart();
    int64_t position = 0;
    for (const std::unique_ptr<MixerSample>& sample : mixer.active) {
      sample->virtualSamplePos = position;
      position += mixer.WAVEOUT_SAMPLE_SIZE;
    }
    mixer.pxVirtualSamplePos = position;
    mixer.pxVirtualSampleStartTime = TimeNow(engine);
    mixer.paused = false;
  }
  return 1;
}

}  // namespace zorbo
