// The mixer's device: choosing and opening it, measuring how much its driver takes ahead of
// playing, the switches from the settings, the output buffers, and shutting it down.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "zorbo/engine.h"
#include "zorbo/shell/clock.h"
#include "zorbo/shell/problems.h"
#include "zorbo/shell/settings.h"
#include "zorbo/sound/mixer.h"
#include "zorbo/sound/mixer_internal.h"

namespace zorbo {
namespace {

constexpr int32_t kHelpSoundCard = 1001;
constexpr int32_t kHelpBadSoundCard = 1208;
constexpr int32_t kDmaHeaders = 64;
constexpr uint32_t kDmaHeaderBytes = 64;
constexpr int64_t kDmaFirstWaitMs = 5000;
constexpr int64_t kDmaLastWaitMs = 2000;
constexpr int32_t kDefaultSampleSize = 2048;

struct FormatName {
  uint32_t bit;
  const char* name;
};
constexpr std::array<FormatName, 12> kFormats = {{
    {0x001, "8-bit mono at 11.025 kHz"},  {0x002, "8-bit stereo at 11.025 kHz"},
    {0x004, "16-bit mono at 11.025 kHz"}, {0x008, "16-bit stereo at 11.025 kHz"},
    {0x010, "8-bit mono at 22.05 kHz"},   {0x020, "8-bit stereo at 22.05 kHz"},
    {0x040, "16-bit mono at 22.05 kHz"},  {0x080, "16-bit stereo at 22.05 kHz"},
    {0x100, "8-bit mono at 44.1 kHz"},    {0x200, "8-bit stereo at 44.1 kHz"},
    {0x400, "16-bit mono at 44.1 kHz"},   {0x800, "16-bit stereo at 44.1 kHz"},
}};

// Reads an integer from the game's section of the settings, falling back to default_value.
int32_t GameInt(const Engine& engine, std::string_view key, int32_t default_value) {
  return ReadGameSettingInt(engine.settings, key, default_value);
}

// Writes one YES or NO entry per kFormats row into a settings section named after the device, from
// whether that row's bit is set in the device's format mask.
void WriteFormatReport(const Engine& engine, const WaveDevice& device) {
  const std::string name = device.Name();
  for (const FormatName& format : kFormats) {
    WriteSetting(engine.settings, name, format.name, (device.Formats() & format.bit) != 0 ? "YES" : "NO");
  }
}

// The platform offers one device, its default output: searching finds it when it can play our
// format, and the default is used either way.
void ChooseDevice(Engine& engine, WaveDevice& device) {
  // A value of 1 writes the YES/NO format table, but only while searching and only for a named
  // device; a value of 2 writes the raw capability fields, with the format mask as the only
  // measured value.
  const int32_t report = GameInt(engine, "DumpSoundCardInfo", 0);
  // The machine's section wins; the game's section only supplies its default.
  const int32_t search = ReadSettingInt(engine.settings, kMyComputer, "SearchForSoundCard",
                                        GameInt(engine, "SearchForSoundCard", 0));
  WriteSetting(engine.settings, kMyComputer, "LastSoundCardName", device.Name());
  if (search != 0 && report == 1 && !device.Name().empty()) WriteFormatReport(engine, device);
  if (report == 2) {
    const std::string name = device.Name();
    WriteSettingInt(engine.settings, name, "wMid", 0);
    WriteSettingInt(engine.settings, name, "wPid", 0);
    WriteSettingInt(engine.settings, name, "vDriverVersion", 0);
    WriteSettingInt(engine.settings, name, "dwFormats", static_cast<int32_t>(device.Formats()));
    WriteSettingInt(engine.settings, name, "wChannels", 1);
    WriteSettingInt(engine.settings, name, "dwSupport", 0);
  }
}

// Builds two tables: volume_steps maps a volume to a step (i / 8, so 37 gives 4), and scaled[r][u]
// pulls an unsigned 8-bit sample toward the 128 midpoint by r/8. For r = 4, u = 200 gives 128 +
// 288/8 = 164, and u = 0 gives 128 - 64 = 64. Step 0 gives 128 for every u, and step 7 at most
// 239. Division truncates toward zero, so negative offsets round toward 128.
void BuildScalingTables(MixerState& mixer) {
  for (size_t i = 0; i < mixer.volume_steps.size(); ++i) mixer.volume_steps[i] = static_cast<uint8_t>(i / 8);
  for (int32_t r = 0; r < 8; ++r) {
    for (int32_t u = 0; u < 256; ++u) {
      mixer.scaled[static_cast<size_t>(r)][static_cast<size_t>(u)] = static_cast<uint8_t>(128 + (r * (u - 128)) / 8);
    }
  }
}

void Wait(Engine& engine) { engine.platform.SleepMs(1); }

}  // namespace

// Reports from the opened device when there is one, otherwise from the platform's output. The
// device's last error text, cut to 255 characters, is kept in the machine's section before the
// problem is shown and the engine bails out.
[[noreturn]] void FatalSoundError(Engine& engine, int32_t message, int32_t code) {
  const WaveDevice* device = engine.sound.mixer.pxDigitalOutHandle != nullptr ? engine.sound.mixer.pxDigitalOutHandle
                                                                               : engine.platform.WaveOutput();
  std::string text = device != nullptr ? device->LastError() : std::string();
  if (text.size() > 255) text.resize(255);
  WriteSetting(engine.settings, kMyComputer, "LastSoundErrorString", text);
  ShowProblem(engine, ProblemKind::Sound, message, std::nullopt, code, false);
  bail_out(engine);
}

// Can run before the device is open, as InitMyMixer does. There the ramp-up is limited to half the
// default 2048-byte buffer, 1024 bytes, and InitMyMixer limits it again once the real size is
// known.
void ReadSoundOptions(Engine& engine) {
  MixerState& mixer = engine.sound.mixer;
  mixer.pxDontResetSoundCardOnMix = GameInt(engine, "NoResetOnMix", 0);
  mixer.pxPauseAndRestartOnMix = GameInt(engine, "PauseAndRestartOnMix", 0);
  mixer.pxAllwaysResetBeforeFirstMix = GameInt(engine, "ResetBeforeFirstMix", 1);
  mixer.allow_soft_remix = GameInt(engine, "AllowSoftRemix", 1);
  // Before the measurement the buffer size is the default one.
  const int32_t size = mixer.pxDigitalOutHandle != nullptr ? mixer.WAVEOUT_SAMPLE_SIZE : kDefaultSampleSize;
  mixer.pxRampUpSampleCount = std::clamp(GameInt(engine, "RampUpSampleCount", 64), 0, size / 2);
  mixer.pxNumberOfSamplesAhead = GameInt(engine, "DMAAheadSampleCount", 1);
}

// Allocates one output buffer filled with silence and prepares its header on the device. dwUser
// points back at the sample, so a finished header leads to its buffer. The caller takes ownership
// of the returned pointer. A failed prepare is fatal.
MixerSample* CreateSample(Engine& engine) {
  MixerState& mixer = engine.sound.mixer;
  auto sample = std::make_unique<MixerSample>();
  sample->bytes.assign(static_cast<size_t>(mixer.WAVEOUT_SAMPLE_SIZE), kWaveSilence);
  sample->wh.lpData = sample->bytes.data();
  sample->wh.dwBufferLength = static_cast<uint32_t>(mixer.WAVEOUT_SAMPLE_SIZE);
  sample->wh.dwUser = reinterpret_cast<uintptr_t>(sample.get());
  if (!mixer.pxDigitalOutHandle->Prepare(sample->wh)) FatalSoundError(engine, 401, 1201);
  sample->prepared = true;
  // With SetPreparedBit on, the prepared flag is also set by hand after a successful Prepare.
  if (mixer.set_prepared_bit != 0) sample->wh.dwFlags.fetch_or(kWavePrepared);
  return sample.release();
}

// Takes ownership, so the sample is freed on return unless unpreparing fails.
void DestroySample(Engine& engine, MixerSample& sample) {
  std::unique_ptr<MixerSample> owned(&sample);
  if (sample.prepared && !engine.sound.mixer.pxDigitalOutHandle->Unprepare(sample.wh)) {
    // Freeing memory the device may still read is avoided by giving up ownership before the fatal
    // report.
    owned.release();  // the device still holds it
    FatalSoundError(engine, 402, 1202);
  }
}

// Returns the setting when one is stored. Otherwise it queues 64 silent 64-byte headers on the
// paused device, restarts it and waits up to 5 s for the first to finish. It counts the leading
// finished headers n and returns (n + 1) * 64, kept within 1024..4096. For n = 20 that gives 1344;
// n = 0 gives 1024; n = 64 gives 4160, cut to 4096.
int32_t FindDMABufferSize(Engine& engine) {
  WaveDevice& device = *engine.sound.mixer.pxDigitalOutHandle;
  const int32_t disable = ReadSettingInt(engine.settings, kMyComputer, "DisableBadDMACheck", 0);
  // The measurement is kept in the machine's section and used from there on; a negative value,
  // there or in the game's section, is a size given outright.
  const int32_t guess =
      ReadSettingInt(engine.settings, kMyComputer, "DMABufferGuess", GameInt(engine, "DMABufferGuess", 0));
  // A negative guess such as -3000 is a size of 3000 used without measuring.
  if (guess < 0) return -guess;
  // A positive guess is the stored measurement, so the device is measured only until a value is
  // written at the line that stores it.
  if (guess > 0) return guess;
  // All 64 headers play the same silent buffer.
  std::vector<uint8_t> silence(kDmaHeaderBytes, kWaveSilence);
  std::vector<WaveHeader> headers(kDmaHeaders);
  // Pausing first lets every header be queued before any plays, so the count reflects the driver
  // and not the time spent writing.
  if (!device.Pause()) FatalSoundError(engine, 405, 1205);
  int32_t written = 0;
  for (WaveHeader& header : headers) {
    header.lpData = silence.data();
    header.dwBufferLength = kDmaHeaderBytes;
    if (!device.Prepare(header)) FatalSoundError(engine, 403, 1203);
    if (!device.Write(header)) FatalSoundError(engine, 404, 1204);
    if (engine.sound.mixer.set_prepared_bit != 0) header.dwFlags.fetch_or(kWavePrepared);
    ++written;
  }
  WriteSettingInt(engine.settings, kMyComputer, "TestedDMASamplesCount", written);
  int32_t size = kDefaultSampleSize;
  if (!device.Restart()) FatalSoundError(engine, 405, 1205);
  // The device is watched in short sleeps: a real one plays meanwhile, a virtual one needs its
  // clock to move.
  const int64_t start = TimeNow(engine);
  while (!headers[0].Done() && TimeNow(engine) - start < kDmaFirstWaitMs) Wait(engine);
  // The number of leading headers already finished at the moment the wait ended.
  const auto done = static_cast<int32_t>(std::find_if(headers.begin(), headers.end(),
                                                      [](const WaveHeader& h) { return !h.Done(); }) -
                                         headers.begin());
  // With DisableBadDMACheck set, a first header that never finished gives n = 0 and so the 1024
  // minimum.
  if (disable == 0 && !headers[0].Done()) {
    ShowProblem(engine, ProblemKind::Sound, kMsgBadSoundCard, std::nullopt, kHelpBadSoundCard, false);
    bail_out(engine);
  }
  // Stored in the machine's section, so later start-ups take the early return above.
  size = std::clamp((done + 1) * static_cast<int32_t>(kDmaHeaderBytes), 1024, 4096);
  WriteSettingInt(engine.settings, kMyComputer, "DMABufferGuess", size);
  const int64_t last_start = TimeNow(engine);
  // The device must play all 4096 queued bytes within 2 s after the measurement, or start-up stops
  // with the no-sound-card problem.
  while (!headers.back().Done()) {
    if (TimeNow(engine) - last_start >= kDmaLastWaitMs) {
      ShowProblem(engine, ProblemKind::Sound, kMsgNoSoundCard, std::nullopt, kHelpSoundCard, false);
      bail_out(engine);
    }
    Wait(engine);
  }
  // Reset returns every header before they are unprepared, last to first.
  if (!device.Reset()) FatalSoundError(engine, 406, 1206);
  for (auto header = headers.rbegin(); header != headers.rend(); ++header) {
    if (!device.Unprepare(*header)) FatalSoundError(engine, 407, 1207);
  }
  return size;
}

// Returns 1 to continue and 0 only when the device cannot be opened and IgnoreNoSoundCardError is
// off. Without a device the mixer is marked disabled and start-up continues silently.
int32_t InitMyMixer(Engine& engine) {
  MixerState& mixer = engine.sound.mixer;
  if (GameInt(engine, "DisableMixerSystem", 0) == 1) {
    mixer.pxMixerIsDisabled = 1;
    return 1;
  }
  mixer.set_prepared_bit = GameInt(engine, "SetPreparedBit", 0);
  mixer.pxMixerIsDisabled = GameInt(engine, "NoMixer", 0);
  WaveDevice* device = engine.platform.WaveOutput();
  if (device == nullptr) {
    if (GameInt(engine, "DontWarnAboutNoSoundCard", 0) == 0 &&
        ShowProblem(engine, ProblemKind::Sound, kMsgNoSoundCard, std::nullopt, kHelpSoundCard, true)) {
      WriteGameSettingInt(engine.settings, "DontWarnAboutNoSoundCard", 1);
    }
    mixer.pxMixerIsDisabled = 1;
    return 1;
  }
  ChooseDevice(engine, *device);
  ReadSoundOptions(engine);
  if (!device->Open()) {
    // Continues with no device handle and without marking the mixer disabled.
    if (GameInt(engine, "IgnoreNoSoundCardError", 0) != 0) return 1;
    ShowProblem(engine, ProblemKind::Sound, kMsgSoundCardBusy, std::nullopt, kHelpSoundCard, false);
    return 0;
  }
  mixer.pxDigitalOutHandle = device;
  mixer.MIXER_SAMPLE_RATE = kMixerSampleRate;
  mixer.WAVEOUT_SAMPLE_SIZE = kDefaultSampleSize;
  mixer.MAX_WAVEOUT_SAMPLES = 32;
  // Each game setting below defaults to the value just found, so setting one replaces the
  // measurement, still within its range.
  mixer.WAVEOUT_SAMPLE_SIZE = std::clamp(FindDMABufferSize(engine), 1024, 4096);
  mixer.MIXER_SAMPLE_RATE = std::clamp(GameInt(engine, "MixerOutputSampleRate", mixer.MIXER_SAMPLE_RATE), 11025, 44100);
  mixer.WAVEOUT_SAMPLE_SIZE = std::clamp(GameInt(engine, "MixerOutputSampleSize", mixer.WAVEOUT_SAMPLE_SIZE), 1024, 4096);
  mixer.MAX_WAVEOUT_SAMPLES = std::clamp(GameInt(engine, "MixerOutputSampleCount", mixer.MAX_WAVEOUT_SAMPLES), 4, 64);
  // The spool ring needs two chunks at least: one playing while the next one loads.
  mixer.SPOOL_CHUNK_COUNT = std::clamp(GameInt(engine, "MusicBufferCacheElements", 3), 2, 64);
  // A quarter of the buffer count, e.g. 8 of the default 32.
  mixer.active_sample_target = mixer.MAX_WAVEOUT_SAMPLES / 4;
  mixer.pxRampUpSampleCount = std::clamp(mixer.pxRampUpSampleCount, 0, mixer.WAVEOUT_SAMPLE_SIZE / 2);
  mixer.work.assign(static_cast<size_t>(mixer.WAVEOUT_SAMPLE_SIZE), kWaveSilence);
  mixer.create_samples = GameInt(engine, "CreateSamples", 0);
  // With CreateSamples left at 0, all buffers are made now; otherwise none are created here.
  if (mixer.create_samples == 0) {
    for (int32_t i = 0; i < mixer.MAX_WAVEOUT_SAMPLES; ++i) mixer.available.emplace_back(CreateSample(engine));
  }
  BuildScalingTables(mixer);
  mixer.channels = {};
  // Every channel starts from the zeroed state through StopChannel.
  for (int32_t c = 0; c < MAX_CHANNELS; ++c) StopChannel(engine, c);
  // Set only after every step succeeded.
  mixer.sound_available = true;
  return 1;
}

void CloseMixer(Engine& engine) {
  MixerState& mixer = engine.sound.mixer;
  if (mixer.pxDigitalOutHandle == nullptr) return;
  // Reset first, so the device has given back every buffer before any is unprepared.
  mixer.pxDigitalOutHandle->Reset();
  for (auto* list : {&mixer.available, &mixer.active}) {
    while (!list->empty()) {
      // The list's pointer is released before popping, so DestroySample's owner is the only one
      // that frees it.
      MixerSample* sample = list->front().release();
      list->pop_front();
      DestroySample(engine, *sample);
    }
  }
  mixer.pxDigitalOutHandle->Close();
  mixer.pxDigitalOutHandle = nullptr;
  mixer.sound_available = false;
}

}  // namespace zorbo
