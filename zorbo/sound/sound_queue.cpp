// The sound queue and sound resources.
//
// A sound resource in memory begins at its sound block: the kind ("DIGI", "TALK" or "MIDI") at 0,
// the priority at 18, the rate at 22 and, at 32, the header of the sample data block, whose
// big-endian length at 36 counts its own 8 bytes; the samples follow at 40. A length that claims
// more bytes than the glob holds plays only what it holds.
#include "zorbo/sound/sound_queue.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/data_format.h"
#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/sound/mixer.h"
#include "zorbo/sound/speech_music.h"
#include "zorbo/store/blocks.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace {

// The header size is the offset of the first sample byte, and also the smallest glob
// ReadSoundHeader accepts.
constexpr int32_t kSoundHeaderSize = 40;
// Every hurried start uses this same temp glob number.
constexpr int32_t kHurriedSpeechGlob = 8;  // temp glob: the compacted copy of hurried speech

int32_t& Var(Engine& engine, int32_t n) { return engine.script.TarskVariables[static_cast<size_t>(n)]; }

int32_t SoundCount(const Engine& engine) { return engine.store.types[kTypeSound].count; }

// Sound numbers at or past the count of sound resources are music tracks, which go to StartMusic.
bool IsMusic(const Engine& engine, int32_t sound) { return sound >= SoundCount(engine); }

bool ValidChannel(int32_t channel) { return channel >= 0 && channel < MAX_CHANNELS; }

void WarnChannel(Engine& engine, int32_t channel) {
  ReportProblem(engine, "Sound channel %d out of range (min 0, max %d)", channel, MAX_CHANNELS - 1);
}

// The bytes 00 00 10 08, for example, read as 4104, which ReadSoundHeader turns into 4096 sample
// bytes.
uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// What the digital start reads from a sound resource.
struct SoundHeader {
  common::BlockId kind = 0;
  int32_t length = 0;  // bytes of samples, at most what the glob holds
  uint8_t priority = 0;
  int32_t rate = 0;
};

// The length is the block length minus its own 8 bytes, clamped to between 0 and the bytes the
// glob holds after the header. A claimed 4104 in a 3000-byte glob gives 4096, clamped to 2960. The
// sum is done in 64 bits so a huge claim can't overflow. The rate is a little-endian 16-bit value
// at 22.
SoundHeader ReadSoundHeader(Engine& engine, int32_t sound) {
  const uint8_t* glob = GetGlobAddr(engine, kTypeSound, sound);
  const int64_t size = GetGlobHeapSize(engine, kTypeSound, sound);
  if (glob == nullptr || size < kSoundHeaderSize) ReportError("Sound %d is damaged", sound);
  SoundHeader header;
  header.kind = common::ReadBlockId(glob);
  const int64_t claimed = int64_t{BigEndian32(glob + 36)} - 8;
  header.length = static_cast<int32_t>(std::clamp<int64_t>(claimed, 0, size - kSoundHeaderSize));
  header.priority = glob[18];
  header.rate = glob[22] | (glob[23] << 8);
  return header;
}

// Hurried speech plays every second byte of the run from offset on. The bytes are compacted into
// a copy, so the cached resource (and any other channel playing it) stays as it was.
int32_t HurrySpeech(Engine& engine, int32_t sound, int32_t offset, int32_t run) {
  // An odd run drops its last byte. A run of 1 gives 0, the allocation still asks for 1 byte, and
  // DigitalStart then refuses the empty run.
  const int32_t half = run / 2;
  uint8_t* copy = AllocateGlob(engine, kTypeTemp, kHurriedSpeechGlob, std::max(half, 1));
  const uint8_t* samples = GetGlobAddr(engine, kTypeSound, sound) + kSoundHeaderSize + offset;
  for (int32_t i = 0; i < half; ++i) copy[i] = samples[2 * i];
  return half;
}

// Returns 1 when the mixer took the sound, 0 when it was refused.
int32_t DigitalStart(Engine& engine, int32_t sound, int32_t offset, int32_t channel, int32_t flags) {
  SoundState& state = engine.sound;
  if (!state.mixer.sound_available) return 0;
  PlaySound& playing = state.PlaySounds[static_cast<size_t>(channel)];
  if (playing.sound == kSpeechSound && sound != kSpeechSound) return 0;
  ContextScope context(engine.errors, 3);
  const SoundHeader header = ReadSoundHeader(engine, sound);
  // An offset outside the sample data starts from the beginning.
  if (offset < 0 || offset >= header.length) offset = 0;
  int32_t rate = header.rate;
  // The one-shot frequency is used up here even if the start is then refused.
  if (state.next_frequency != 0) {
    rate = state.next_frequency;
    state.next_frequency = 0;
  }
  const bool may_take = playing.sound == 0 || playing.sound == kSpeechSound || sound == kSpeechSound ||
                        header.priority >= playing.priority;
  if (!may_take) return 0;
  int32_t mixer_flags = kChannelActive;
  if ((flags & kRequestLoop) != 0) mixer_flags |= kChannelLoop;
  if ((flags & kRequestSoftStart) != 0) mixer_flags |= kChannelSoftStart;
  int32_t glob_type = kTypeSound;
  int32_t glob_number = sound;
  int32_t data_offset = kSoundHeaderSize + offset;
  int32_t run = header.length - offset;
  int32_t early_end = 0;
  // On the speech channel the early end is the scale factor times the samples per frame, that is,
  // frame jiffies × rate / 60. With 3 jiffies, a rate of 22050 and a scale of 2, that is 1102 × 2
  // = 2204. The result is clamped to the 32-bit range.
  if (channel == Var(engine, kSpeechChannel)) {
    if (engine.platform.ControlHeld()) {
      run = HurrySpeech(engine, sound, offset, run);
      glob_type = kTypeTemp;
      glob_number = kHurriedSpeechGlob;
      data_offset = 0;
    }
    mixer_flags |= kChannelEarlyEnd;
    const int64_t per_frame = int64_t{Var(engine, kFrameJiffies)} * rate / 60;
    early_end = static_cast<int32_t>(std::clamp<int64_t>(int64_t{Var(engine, kSoundScaleFactor)} * per_frame,
                                                         INT32_MIN, INT32_MAX));
  }
  if (run <= 0) return 0;
  // The channel number doubles as the callback ID, which SoundChannelCallback checks as a channel.
  if (StartChannel(engine, channel, glob_type, glob_number, data_offset, run, rate, 255, channel, mixer_flags,
                   early_end) == 0) {
    return 0;
  }
  // The channel's entry is claimed only once the mixer has accepted the start.
  playing.sound = sound;
  playing.priority = header.priority;
  return 1;
}

// Stops what channel k plays and frees its entry.
void StopChannelSound(Engine& engine, int32_t k) {
  PlaySound& entry = engine.sound.PlaySounds[static_cast<size_t>(k)];
  StopChannel(engine, k);
  entry = PlaySound{};
}

void FinishTalk(Engine& engine) {
  if (engine.sound.hooks.talk_finished) engine.sound.hooks.talk_finished();
}

// Stops sound s where it plays first, by number.
void StopByNumber(Engine& engine, int32_t s) {
  SoundState& state = engine.sound;
  if (s == kSpeechSound) FinishTalk(engine);
  for (int32_t k = 0; k < MAX_CHANNELS; ++k) {
    if (state.PlaySounds[static_cast<size_t>(k)].sound != s) continue;
    StopChannelSound(engine, k);
    return;
  }
}

void ClearTalkTimer(Engine& engine) {
  if (engine.sound.hooks.talk_timer_zero) engine.sound.hooks.talk_timer_zero();
}

}  // namespace

// A channel of -1 takes the script's default channel. An invalid channel is reported and the
// request dropped. Without kRequestRepeat, a sound already queued on any channel is not queued
// again. A full queue drops the request without a report.
void QueueSound(Engine& engine, int32_t sound, int32_t offset, int32_t channel, int32_t flags) {
  SoundState& state = engine.sound;
  // The default channel of the start-sound instruction, which a restart sets to 1.
  if (channel == -1) channel = Var(engine, kDefaultSoundChannel);
  if (!ValidChannel(channel)) {
    WarnChannel(engine, channel);
    return;
  }
  if ((flags & kRequestRepeat) == 0) {
    for (int32_t i = 0; i < state.SoundQuePointer; ++i) {
      if (state.SoundQue[static_cast<size_t>(i)].sound == sound) return;
    }
  }
  if (state.SoundQuePointer >= kSoundQueSize) return;
  state.SoundQue[static_cast<size_t>(state.SoundQuePointer++)] = SoundRequest{sound, offset, channel, flags};
}

void StartSound(Engine& engine, int32_t sound, int32_t offset, int32_t channel, int32_t flags) {
  Var(engine, kLastSoundStarted) = sound;
  QueueSound(engine, sound, offset, channel, flags);
}

void ProcessSoundQue(Engine& engine) {
  SoundState& state = engine.sound;
  ContextScope context(engine.errors, 10);
  // Entries whose sound was zeroed by StopSound are skipped. Only the pointer is reset afterwards,
  // so old slots keep their contents.
  for (int32_t i = 0; i < state.SoundQuePointer; ++i) {
    const SoundRequest request = state.SoundQue[static_cast<size_t>(i)];
    if (request.sound != 0) PlaySoundNow(engine, request.sound, request.offset, request.channel, request.flags);
  }
  state.SoundQuePointer = 0;
}

// An invalid channel is ignored without a report. MIDI sounds are accepted and nothing is played,
// and any other kind of sound is an error.
void PlaySoundNow(Engine& engine, int32_t sound, int32_t offset, int32_t channel, int32_t flags) {
  if (!ValidChannel(channel)) return;
  if (IsMusic(engine, sound)) {
    StartMusic(engine, sound, channel);
    return;
  }
  ContextScope context(engine.errors, 2);
  const uint8_t* glob = GetGlobAddr(engine, kTypeSound, sound);
  if (glob == nullptr || GetGlobHeapSize(engine, kTypeSound, sound) < 4) ReportError("Sound %d is damaged", sound);
  const common::BlockId kind = common::ReadBlockId(glob);
  if (kind == common::MakeBlockId("DIGI") || kind == common::MakeBlockId("TALK")) {
    DigitalStart(engine, sound, offset, channel, flags);
  } else if (kind != common::MakeBlockId("MIDI")) {
    ReportError("Illegal sound %d type %s", sound, blockIdText(kind).c_str());
  }
}

void StopSound(Engine& engine, int32_t n) {
  SoundState& state = engine.sound;
  // Numbers from kChannelQueryBase up name channel n − kChannelQueryBase, and lower numbers name a
  // sound. The subtraction is done in 64 bits so a large n can't overflow.
  if (n >= kChannelQueryBase) {
    const int64_t k = int64_t{n} - kChannelQueryBase;
    if (k >= MAX_CHANNELS) {
      WarnChannel(engine, static_cast<int32_t>(std::min<int64_t>(k, INT32_MAX)));
      return;
    }
    // Channel k itself stops, also when the same sound plays on a lower channel too.
    const int32_t held = state.PlaySounds[static_cast<size_t>(k)].sound;
    if (held == kSpeechSound) FinishTalk(engine);
    if (held != 0) StopChannelSound(engine, static_cast<int32_t>(k));
    for (int32_t i = 0; i < state.SoundQuePointer; ++i) {
      if (state.SoundQue[static_cast<size_t>(i)].channel == k) state.SoundQue[static_cast<size_t>(i)].sound = 0;
    }
    if (k == Var(engine, kSpeechChannel)) ClearTalkTimer(engine);
    return;
  }
  // StopByNumber, and with it talk_finished for speech, runs only when the sound actually plays.
  // Queued copies are cancelled on every channel either way.
  const bool held = std::any_of(state.PlaySounds.begin(), state.PlaySounds.end(),
                                [n](const PlaySound& entry) { return entry.sound == n; });
  if (held) StopByNumber(engine, n);
  for (int32_t i = 0; i < state.SoundQuePointer; ++i) {
    if (state.SoundQue[static_cast<size_t>(i)].sound == n) state.SoundQue[static_cast<size_t>(i)].sound = 0;
  }
  if (n == kSpeechSound) ClearTalkTimer(engine);
}

void StopAllSounds(Engine& engine) {
  // Each channel is stopped through StopSound, so speech hooks run, and then every queue slot is
  // cleared, not just the pointer.
  for (int32_t k = 0; k < MAX_CHANNELS; ++k) StopSound(engine, kChannelQueryBase + k);
  engine.sound.SoundQuePointer = 0;
  engine.sound.SoundQue.fill(SoundRequest{});
}

int32_t IsSoundRunning(Engine& engine, int32_t n) {
  const SoundState& state = engine.sound;
  // The search returns the first queued request that matches.
  const auto queued = [&state](auto matches) -> std::optional<int32_t> {
    for (int32_t i = 0; i < state.SoundQuePointer; ++i) {
      const SoundRequest& request = state.SoundQue[static_cast<size_t>(i)];
      if (matches(request)) return request.sound;
    }
    return std::nullopt;
  };
  // A channel query returns the sound playing there, else the first sound queued for that channel,
  // else 0.
  if (n >= kChannelQueryBase) {
    const int64_t k = int64_t{n} - kChannelQueryBase;
    if (k >= MAX_CHANNELS) {
      WarnChannel(engine, static_cast<int32_t>(std::min<int64_t>(k, INT32_MAX)));
      return 0;
    }
    const int32_t held = state.PlaySounds[static_cast<size_t>(k)].sound;
    if (held != 0) return held;
    return queued([k](const SoundRequest& r) { return r.channel == k; }).value_or(0);
  }
  // Sound 0 marks free entries and cancelled requests, so it is never reported as running.
  if (n == 0) return 0;
  if (queued([n](const SoundRequest& r) { return r.sound == n; })) return n;
  for (const PlaySound& entry : state.PlaySounds) {
    if (entry.sound == n) return n;
  }
  return 0;
}

// Reports the position on the lowest channel playing the sound, or -1 when it is not playing or is
// 0.
int32_t GetSoundPosition(Engine& engine, int32_t sound) {
  if (sound == 0) return -1;
  for (int32_t k = 0; k < MAX_CHANNELS; ++k) {
    if (engine.sound.PlaySounds[static_cast<size_t>(k)].sound == sound) return GetChannelPosition(engine, k);
  }
  return -1;
}

// A music track gives its size, or 0 when no track is found. Numbers below 1 give 0, and other
// sounds give their clamped sample length.
int32_t GetSoundLength(Engine& engine, int32_t sound) {
  if (IsMusic(engine, sound)) {
    const MusicTrack* track = FindMusicTrack(engine, sound);
    return track != nullptr ? track->size : 0;
  }
  if (sound < 1) return 0;
  ContextScope context(engine.errors, 4);
  return ReadSoundHeader(engine, sound).length;
}

void SetNextSoundFrequency(Engine& engine, int32_t hz) { engine.sound.next_frequency = hz; }

void StopSpeechSound(Engine& engine) {
  // Inside a channel callback nothing is stopped, so a hook run from SoundChannelCallback can call
  // this without stopping speech in the middle of the callback.
  if (engine.sound.in_callback == 0) StopSound(engine, kSpeechSound);
}

// The callback ID is the channel number DigitalStart passed. Reasons 1 and 2 free the channel's
// entry, and a speech end first runs the talk hooks. The in_callback count brackets the whole
// call.
void SoundChannelCallback(Engine& engine, int32_t reason, int32_t callbackID) {
  SoundState& state = engine.sound;
  if (!ValidChannel(callbackID)) return;
  ++state.in_callback;
  if (reason == 1 || reason == 2) {
    PlaySound& entry = state.PlaySounds[static_cast<size_t>(callbackID)];
    if (entry.sound == kSpeechSound) {
      if (state.hooks.talk_finished) state.hooks.talk_finished();
      if (state.hooks.end_talk) state.hooks.end_talk();
    }
    entry = PlaySound{};
  }
  --state.in_callback;
}

// A sound glob is in use while its sound plays or is queued. A spool glob, numbered channel + 1 as
// StartSpoolingChannel assigns, is in use while that channel plays a music track, or while any
// music track is queued on any channel.
bool SoundGlobInUse(Engine& engine, int32_t type, int32_t number) {
  const SoundState& state = engine.sound;
  if (type == kTypeSound) return IsSoundRunning(engine, number) != 0;
  if (type != kTypeSpoolBuffer) return false;
  const int64_t channel = int64_t{number} - 1;
  if (channel >= 0 && channel < MAX_CHANNELS && state.PlaySounds[static_cast<size_t>(channel)].sound >= kFirstMusicTrack) {
    return true;
  }
  for (int32_t i = 0; i < state.SoundQuePointer; ++i) {
    if (state.SoundQue[static_cast<size_t>(i)].sound >= kFirstMusicTrack) return true;
  }
  return false;
}

std::string SoundQueueStateLines(const Engine& engine) {
  const SoundState& state = engine.sound;
  std::string out = FormatText("SoundQuePointer=%d\n", state.SoundQuePointer);
  // Every queue slot is listed, including those past the pointer, which may still hold old
  // requests.
  for (int32_t i = 0; i < kSoundQueSize; ++i) {
    const SoundRequest& r = state.SoundQue[static_cast<size_t>(i)];
    out += FormatText("SoundQue %d, sound %d, offset %d, channel %d, flags %d\n", i, r.sound, r.offset, r.channel,
                      r.flags);
  }
  for (int32_t i = 0; i < MAX_CHANNELS; ++i) {
    const PlaySound& p = state.PlaySounds[static_cast<size_t>(i)];
    out += FormatText("PlaySounds %d, sound %d, channel %d, type %d, priority %d\n", i, p.sound, p.channel, p.type,
                      p.priority);
  }
  return out;
}

}  // namespace zorbo
