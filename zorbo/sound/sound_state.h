// The plain state of the sound subsystem: the mixer with its channels and output buffers, the
// sound queue and the per-channel table the scripts see, the speech state and the music table.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zorbo/platform/wave_device.h"

namespace zorbo {

// ---- Mixer ----
inline constexpr int32_t MAX_CHANNELS = 4;
inline constexpr int32_t kMixerSampleRate = 11025;
inline constexpr int32_t SPOOL_CHUNK_SIZE = 65536;
inline constexpr int32_t SPOOL_START_LOAD_POSITION = 0x4000;
inline constexpr int32_t SPOOL_CRITICAL_LOAD_POSITION = 0xC000;

// Channel flags.
inline constexpr int32_t kChannelActive = 0x01;
inline constexpr int32_t kChannelEndReported = 0x02;
inline constexpr int32_t kChannelLoop = 0x04;
inline constexpr int32_t kChannelEndInSample = 0x08;
inline constexpr int32_t kChannelSpooling = 0x10;
inline constexpr int32_t kChannelLoading = 0x20;
inline constexpr int32_t kChannelEarlyEnd = 0x80;
inline constexpr int32_t kChannelSoftStart = 0x100;

// The path bits a restart of the output took, kept in each buffer mixed afterwards.
inline constexpr uint32_t kFlowNoReset = 0x01;
inline constexpr uint32_t kFlowRestoredChannels = 0x02;
inline constexpr uint32_t kFlowAdvancedChannels = 0x04;
inline constexpr uint32_t kFlowResetDevice = 0x08;
inline constexpr uint32_t kFlowResetIdle = 0x10;
inline constexpr uint32_t kFlowRemixInPlace = 0x20;
inline constexpr uint32_t kFlowRestartOutput = 0x40;
inline constexpr uint32_t kFlowPauseAndRestart = 0x80;

// Spooling only: where a channel's music comes from.
struct SpoolData {
  int32_t fileHandle = 0;
  int32_t spoolSampleLen = 0;
  int32_t nextFileReadPos = 0;
  int32_t untilFileReadPos = 0;
  int32_t fileDataStart = 0;
};

struct ChannelState {
  int32_t number = 0;
  int32_t volume = 0;
  int32_t frequency = 0;
  int32_t globType = 0;
  int32_t globNum = 0;
  int32_t callbackID = 0;
  int32_t endSampleAdjustment = 0;
  int32_t nextReadPosition = 0;
  int32_t lastReadPosition = 0;
  int32_t sampleSize = 0;
  int32_t dataOffset = 0;
  int32_t timeStamp = 0;
  int32_t flags = 0;
  SpoolData sd;
};

// One output buffer with its wave header and the channel states it was mixed from. Its address
// never changes while the device may hold it.
struct MixerSample {
  WaveHeader wh;
  bool prepared = false;
  uint32_t mixerCodeFlow = 0;
  int64_t virtualSamplePos = 0;
  std::array<ChannelState, MAX_CHANNELS> saved{};
  std::vector<uint8_t> bytes;
};

// One entry of the event ring of the state dump.
struct MixerEvent {
  int32_t number = 0;
  int32_t kind = 0;  // 1 callback, 2 normal start, 3 spooling start
  int32_t used = 0;
  int32_t callbackID = 0;
  int32_t callbackType = 0;
  int32_t channel = 0;
  int32_t sound = 0;
  int32_t flags = 0;
  int32_t time = 0;
};
inline constexpr int32_t kMixerEventCount = 64;

struct MixerState {
  MixerState() = default;
  MixerState(const MixerState&) = delete;
  MixerState& operator=(const MixerState&) = delete;
  // The device outlives the mixer: it is told to forget the buffers that go with the mixer.
  ~MixerState() {
    if (pxDigitalOutHandle != nullptr) pxDigitalOutHandle->Reset();
  }

  WaveDevice* pxDigitalOutHandle = nullptr;  // the open device, or null
  bool sound_available = false;
  int32_t pxMixerIsDisabled = 0;

  // Sizes, fixed at start-up.
  int32_t MIXER_SAMPLE_RATE = kMixerSampleRate;
  int32_t WAVEOUT_SAMPLE_SIZE = 2048;
  int32_t MAX_WAVEOUT_SAMPLES = 32;
  int32_t SPOOL_CHUNK_COUNT = 3;
  int32_t active_sample_target = 8;

  // Switches.
  int32_t pxDontResetSoundCardOnMix = 0;
  int32_t pxPauseAndRestartOnMix = 0;
  int32_t pxAllwaysResetBeforeFirstMix = 1;
  int32_t allow_soft_remix = 1;
  int32_t pxRampUpSampleCount = 64;
  int32_t pxNumberOfSamplesAhead = 1;
  int32_t set_prepared_bit = 0;
  int32_t create_samples = 0;

  std::array<ChannelState, MAX_CHANNELS> channels{};
  std::deque<std::unique_ptr<MixerSample>> available;
  std::deque<std::unique_ptr<MixerSample>> active;  // oldest first, in the device's order
  std::vector<uint8_t> work;

  int64_t pxVirtualSamplePos = 0;
  int64_t pxVirtualSampleStartTime = 0;
  bool paused = false;
  int32_t pause_count = 0;
  bool ramp_up_pending = false;
  uint32_t mixerCodeFlow = 0;
  int32_t busy = 0;
  int32_t reporting = 0;  // an end report is running
  int32_t last_time_stamp = 0;

  std::array<MixerEvent, kMixerEventCount> events{};
  int32_t event_index = -1;
  int32_t event_counter = 0;

  // The scaling tables of volumes other than 0 and 255.
  std::array<uint8_t, 255> volume_steps{};
  std::array<std::array<uint8_t, 256>, 8> scaled{};
};

// ---- Sound queue ----
inline constexpr int32_t kSoundQueSize = 10;
inline constexpr int32_t kSpeechSound = 1;
inline constexpr int32_t kChannelQueryBase = 10000;
inline constexpr int32_t kFirstMusicTrack = 4000;

// Request flags.
inline constexpr int32_t kRequestLoop = 1;
inline constexpr int32_t kRequestRepeat = 2;
inline constexpr int32_t kRequestSoftStart = 4;

struct SoundRequest {
  int32_t sound = 0;
  int32_t offset = 0;
  int32_t channel = 0;
  int32_t flags = 0;
};

struct PlaySound {
  int32_t sound = 0;
  int32_t channel = 0;
  int32_t type = 0;
  int32_t priority = 0;
};

// ---- Speech and music ----
inline constexpr size_t kMusicNameSize = 13;

struct MusicTrack {
  int32_t number = 0;
  int32_t offset = 0;
  int32_t size = 0;
  std::string name;
};

// What the end of speech does to the talk of the message printer and the actors; the
// subsystems that own the talk set these, unset ones do nothing.
struct SoundHooks {
  std::function<void()> talk_finished;    // talk state finished and talk timer 0
  std::function<void()> talk_timer_zero;  // talk timer 0
  std::function<void()> end_talk;         // the talking actor (variable 49) stops and the talk ends
};

struct SoundState {
  MixerState mixer;
  SoundHooks hooks;

  std::array<SoundRequest, kSoundQueSize> SoundQue{};
  int32_t SoundQuePointer = 0;
  std::array<PlaySound, MAX_CHANNELS> PlaySounds{};
  int32_t next_frequency = 0;
  int32_t in_callback = 0;

  // The request start-sound builds up.
  SoundRequest request;
  int32_t request_rate = 0;

  bool speech_flag = false;
  int32_t speech_file = -1;
  int32_t last_speech_offset = 0;

  std::vector<MusicTrack> music_table;
  int32_t music_stream = -1;                      // the music file, open for the whole run
  std::array<int32_t, MAX_CHANNELS> track_files{-1, -1, -1, -1};  // a separate track file per channel
};

}  // namespace zorbo
