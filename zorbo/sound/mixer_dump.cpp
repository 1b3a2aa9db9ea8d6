// The mixer's state dump for support: constants and switches, the live channels, the queued
// buffers with the channel states they were mixed from, the event ring, the sound queue and the
// script slots.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "zorbo/engine.h"
#include "zorbo/script/scheduler.h"
#include "zorbo/shell/settings.h"
#include "zorbo/sound/mixer.h"
#include "zorbo/sound/mixer_internal.h"
#include "zorbo/sound/sound_queue.h"
#include "zorbo/store/file_services.h"

namespace zorbo {
namespace {

// Appends printf-style text to a string. Each call formats into a 512-byte buffer, so longer
// output from one call is cut short.
class DumpWriter {
 public:
  explicit DumpWriter(std::string& out) : out_(out) {}
  // Argument 1 is the implicit this, so the format string is 2 and the variadic arguments start at
  // 3.
  void operator()(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    char buffer[512];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    out_ += buffer;
  }

 private:
  std::string& out_;
};

// Addresses are printed as the 32-bit values the dump's readers expect.
unsigned long Address32(const void* address) {
  // Keeps only the low 32 bits, so on a 64-bit build two addresses can print alike.
  return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address) & 0xFFFFFFFFu);
}

// Prints one channel's fields indented by p. An out-of-range globType, including a negative one
// that becomes a huge size_t, prints an empty type name. The file fields appear only for spooling
// channels.
void ChannelBlock(const Engine& engine, DumpWriter& w, const ChannelState& c, const char* p) {
  const auto type = static_cast<size_t>(c.globType);
  const std::string type_name = type < engine.store.types.size() ? std::string(engine.store.types[type].name) : "";
  w("%s--------------------------------------\n", p);
  w("%snumber           = %d\n", p, c.number);
  w("%svolume           = %d\n", p, c.volume);
  w("%sfrequency        = %d\n", p, c.frequency);
  w("%sglobType         = %s\n", p, type_name.c_str());
  w("%sglobNum          = %d\n", p, c.globNum);
  w("%scallbackID       = %d\n", p, c.callbackID);
  w("%sendSampleAdjustment = %d\n", p, c.endSampleAdjustment);
  w("%snextReadPosition = %d\n", p, c.nextReadPosition);
  w("%slastReadPosition = %d\n", p, c.lastReadPosition);
  w("%ssampleSize       = %d\n", p, c.sampleSize);
  w("%stimeStamp        = %d\n", p, c.timeStamp);
  w("%sdataOffset       = %d\n", p, c.dataOffset);
  w("%sflags            = 0x%08x\n", p, static_cast<unsigned>(c.flags));
  if ((c.flags & kChannelSpooling) == 0) return;
  w("%ssd.fileHandle              = %d\n", p, c.sd.fileHandle);
  w("%ssd.spoolSampleLen          = %d\n", p, c.sd.spoolSampleLen);
  w("%ssd.nextFileReadPos         = %d\n", p, c.sd.nextFileReadPos);
  w("%ssd.untilFileReadPos        = %d\n", p, c.sd.untilFileReadPos);
}

void Constants(const Engine& engine, DumpWriter& w) {
  const MixerState& m = engine.sound.mixer;
  w("Mixer state dump ------------------------------\n");
  // Labelled timeGetTime() but shows MixerNow.
  w("\ttimeGetTime() = %d\n", MixerNow(engine));
  w("\tMIXER_SAMPLE_RATE = %d\n", m.MIXER_SAMPLE_RATE);
  w("\tWAVEOUT_SAMPLE_SIZE = %d\n", m.WAVEOUT_SAMPLE_SIZE);
  w("\tMAX_WAVEOUT_SAMPLES = %d\n", m.MAX_WAVEOUT_SAMPLES);
  // Recomputed as a quarter of the buffer count, the value InitMyMixer starts with, not the
  // current target.
  w("\tDEFAULT_ACTIVE_SAMPLES = %d\n", m.MAX_WAVEOUT_SAMPLES / 4);
  w("\tSPOOL_CHUNK_COUNT = %d\n", m.SPOOL_CHUNK_COUNT);
  w("\tSPOOL_CHUNK_SIZE = %d\n", SPOOL_CHUNK_SIZE);
  // Derived here from the chunk count and size, e.g. 3 chunks give three times SPOOL_CHUNK_SIZE.
  w("\tSPOOL_BUFFER_SIZE = %d\n", m.SPOOL_CHUNK_COUNT * SPOOL_CHUNK_SIZE);
  w("\tSPOOL_START_LOAD_POSITION = %d\n", SPOOL_START_LOAD_POSITION);
  w("\tSPOOL_CRITICAL_LOAD_POSITION = %d\n", SPOOL_CRITICAL_LOAD_POSITION);
  w("\tpxDigitalOutHandle = 0x%08lx\n", Address32(m.pxDigitalOutHandle));
  w("\tpxMixerIsDisabled = %d\n", m.pxMixerIsDisabled);
  // The 64-bit positions and times are cut to 32 bits for printing.
  w("\tpxVirtualSamplePos = %d\n", static_cast<int32_t>(m.pxVirtualSamplePos));
  w("\tpxVirtualSampleStartTime = %d\n", static_cast<int32_t>(m.pxVirtualSampleStartTime));
  w("\tpxNumberOfSamplesAhead = %d\n", m.pxNumberOfSamplesAhead);
  w("\tpxDontResetSoundCardOnMix = %d\n", m.pxDontResetSoundCardOnMix);
  w("\tpxPauseAndRestartOnMix = %d\n", m.pxPauseAndRestartOnMix);
  w("\tpxAllwaysResetBeforeFirstMix = %d\n", m.pxAllwaysResetBeforeFirstMix);
  w("\tpxRampUpSampleCount = %d\n", m.pxRampUpSampleCount);
}

// For each queued buffer, prints its header fields and the channel states saved in it, skipping
// inactive channels. Free buffers are only counted.
void Samples(const Engine& engine, DumpWriter& w) {
  const MixerState& m = engine.sound.mixer;
  w("Active samples list ---------------------------\n");
  w("\tActive samples = %d\n", static_cast<int32_t>(m.active.size()));
  int32_t i = 0;
  for (const std::unique_ptr<MixerSample>& sample : m.active) {
    const WaveHeader& wh = sample->wh;
    w("\tSample %d\n", i++);
    w("\t\tmixerCodeFlow 0x%08lx\n", static_cast<unsigned long>(sample->mixerCodeFlow));
    w("\t\tvirtualSamplePos %d\n", static_cast<int32_t>(sample->virtualSamplePos));
    w("\t\tdone state %d\n", wh.Done() ? 1 : 0);
    w("\t\twh.lpData = 0x%08lx\n", Address32(wh.lpData));
    w("\t\twh.dwBufferLength = 0x%08lx\n", static_cast<unsigned long>(wh.dwBufferLength));
    w("\t\twh.dwBytesRecorded = 0x%08lx\n", static_cast<unsigned long>(wh.dwBytesRecorded));
    w("\t\twh.dwUser = 0x%08lx\n", static_cast<unsigned long>(wh.dwUser & 0xFFFFFFFFu));
    w("\t\twh.dwFlags = 0x%08lx\n", static_cast<unsigned long>(wh.dwFlags.load()));
    w("\t\twh.dwLoops = 0x%08lx\n", static_cast<unsigned long>(wh.dwLoops));
    w("\t\twh.lpNext = 0x%08lx\n", Address32(wh.lpNext));
    w("\t\twh.reserved = 0x%08lx\n", static_cast<unsigned long>(wh.reserved.load()));
    for (const ChannelState& state : sample->saved) {
      if ((state.flags & kChannelActive) != 0) ChannelBlock(engine, w, state, "\t\t");
    }
  }
  w("Available samples info ---------------------------\n");
  w("\tAvailable samples = %d\n", static_cast<int32_t>(m.available.size()));
}

// Lists the used event slots in ring order; an unknown kind prints as its number.
void Events(const MixerState& m, DumpWriter& w) {
  w("Mixer sound events -------------------------------\n");
  w("   TIME         Event   TYPE     CBID CBTYPE CHNL   SND   FLAGS\n");
  for (const MixerEvent& e : m.events) {
    if (e.used == 0) continue;
    w("   %8d", e.time);
    w("     %5d", e.number);
    switch (e.kind) {
      case kEventCallback: w("   CALLBACK"); break;
      case kEventNormal: w("   NORMAL"); break;
      case kEventSpooling: w("   SPOOLING"); break;
      default: w("   %8d", e.kind); break;
    }
    w(" %2d", e.callbackID);
    w("   %2d", e.callbackType);
    w("     %2d", e.channel);
    w("     %5d", e.sound);
    w(" 0x%08x\n", static_cast<unsigned>(e.flags));
  }
}

}  // namespace

// The sections are built in a fixed order: constants, live channels, queued buffers, events, then
// the sound queue and script text.
std::string MixerStateText(const Engine& engine) {
  std::string out;
  DumpWriter w(out);
  Constants(engine, w);
  w("Current channel states ------------------------\n");
  for (const ChannelState& state : engine.sound.mixer.channels) {
    if ((state.flags & kChannelActive) != 0) ChannelBlock(engine, w, state, "\t");
  }
  Samples(engine, w);
  Events(engine.sound.mixer, w);
  w("Other state info ---------------------------------\n");
  // Appended directly, so these sections are not limited by the writer's 512-byte buffer.
  out += SoundQueueStateLines(engine);
  out += DumpScripts(engine);
  w("Done! -----------------------------------------\n");
  return out;
}

// The file name comes from MixerDumpFilename. If the file cannot be opened nothing is written and
// nothing is reported; otherwise the whole text goes out in one write.
void DumpMixerState(Engine& engine) {
  const std::string name = ReadGameSetting(engine.settings, "MixerDumpFilename", "c:\\rkmixer.dmp");
  const int32_t file = OpenWindowsFile(engine, name, "wb");
  if (file < 0) return;
  const std::string text = MixerStateText(engine);
  FileWrite(engine.store, file, text.data(), text.size());
  FileClose(engine.store, file);
}

}  // namespace zorbo
