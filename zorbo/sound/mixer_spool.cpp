// Spooled channels: music streamed from an open file through a ring of SPOOL_CHUNK_COUNT chunks
// of 64 KiB (the spool buffer glob of the channel), refilled in the time left over in each frame.
// Every read seeks to its place first; a file that ends early (short or damaged) ends the track
// there, cleanly, as if the track were that long.
#include <algorithm>
#include <string>

#include "zorbo/engine.h"
#include "zorbo/shell/clock.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/sound/mixer.h"
#include "zorbo/sound/mixer_internal.h"
#include "zorbo/store/file_services.h"
#include "zorbo/store/resource_table.h"

namespace zorbo {
namespace {

// Spooling and Active test single bits of the channel flags, so a channel can be active without
// spooling (a plain sample) and the loops below skip those.
bool Spooling(const ChannelState& state) { return (state.flags & kChannelSpooling) != 0; }
bool Active(const ChannelState& state) { return (state.flags & kChannelActive) != 0; }

// The ring holds SPOOL_CHUNK_COUNT whole chunks, and a track position always maps to the same ring
// slot, the position modulo this size. For example, with a 262144-byte ring, track position 300000
// lands at ring offset 37856.
int32_t SpoolBufferSize(const MixerState& mixer) { return mixer.SPOOL_CHUNK_COUNT * SPOOL_CHUNK_SIZE; }

// Reads count bytes at the track position into the ring at ring_offset; the bytes got.
size_t ReadAt(Engine& engine, const ChannelState& channel, uint8_t* ring, int32_t ring_offset, int32_t position,
              int32_t count) {
  StoreState& store = engine.store;
  // The position is measured from the track's first data byte, which the start recorded with
  // FileTell. A failed seek counts as zero bytes got, so SpoolRead then ends the track at that
  // point.
  if (FileSeek(store, channel.sd.fileHandle, int64_t{channel.sd.fileDataStart} + position, 0) < 0) return 0;
  return FileRead(store, channel.sd.fileHandle, ring + ring_offset, static_cast<size_t>(count));
}

}  // namespace

// Reads may wrap past the end of the ring and are then done in two parts. With a 262144-byte ring,
// nextFileReadPos 250000 and size 65536, the first part reads 12144 bytes at ring offset 250000,
// and the second reads 53392 bytes at ring offset 0 from track position 262144.
void SpoolRead(Engine& engine, ChannelState& channel, int32_t size) {
  MixerState& mixer = engine.sound.mixer;
  // The request never goes past the track's length. When nothing is left to read, or size is zero
  // or negative, the ring and the read position stay untouched.
  size = std::min(size, channel.sd.spoolSampleLen - channel.sd.nextFileReadPos);
  if (size <= 0) return;
  const int32_t ring_size = SpoolBufferSize(mixer);
  uint8_t* ring = GetRawGlobAddr(engine, kTypeSpoolBuffer, channel.globNum);
  // The ring is looked up again on every read and must still be at least a full ring in size
  // before any bytes are written into it.
  if (ring == nullptr || GetGlobHeapSize(engine, kTypeSpoolBuffer, channel.globNum) < ring_size) {
    ReportError("Lost music buffer channel %d", channel.number);
  }
  const int32_t offset = channel.sd.nextFileReadPos % ring_size;
  const int32_t first = std::min(size, ring_size - offset);
  size_t got = ReadAt(engine, channel, ring, offset, channel.sd.nextFileReadPos, first);
  // The wrapped part is read only when the first part came back whole. Otherwise the ring would
  // get bytes after a gap of unread ones.
  if (got == static_cast<size_t>(first) && first < size) {
    got += ReadAt(engine, channel, ring, 0, channel.sd.nextFileReadPos + first, size - first);
  }
  // A short read lowers spoolSampleLen to the last byte actually got. From then on the clamp at
  // the top of this function yields nothing, and the track ends there.
  if (got < static_cast<size_t>(size)) {
    DebugPrintf("Music read failure wanted %d bytes got %d\n", size, static_cast<int32_t>(got));
    // The track ends where its file does.
    channel.sd.spoolSampleLen = channel.sd.nextFileReadPos + static_cast<int32_t>(got);
  }
  // The read position moves only by the bytes got, so it never runs ahead of the data in the ring.
  channel.sd.nextFileReadPos += static_cast<int32_t>(got);
}

// Returns 0 and starts nothing when there is no output device, the channel is out of range, the
// mixer is reporting, the length is not positive, the buffer glob can't be allocated, or the first
// read gets no bytes. Whatever was live on the channel has already been ended and the event logged
// before the length check.
int32_t StartSpoolingChannel(Engine& engine, int32_t channel, int32_t fileHandle, int32_t length, int32_t frequency,
                             int32_t volume, int32_t callbackID, int32_t flags) {
  MixerState& mixer = engine.sound.mixer;
  if (mixer.pxDigitalOutHandle == nullptr) return 0;
  if (!ChannelInRange(channel) || mixer.reporting != 0) return 0;
  ChannelState& live = mixer.channels[static_cast<size_t>(channel)];
  // The earlier start on this channel is reported ended with reason 1 before it is replaced.
  if (live.flags != 0) ReportChannelEnd(engine, live, 1, "StartSpoolingChannel");
  LogMixerEvent(engine, kEventSpooling, channel, fileHandle, flags, 0, 0);
  if (length <= 0) return 0;
  ChannelState state;
  state.number = channel;
  state.flags = flags | kChannelSpooling;
  state.volume = std::clamp(volume, 0, 255);
  state.frequency = frequency;
  state.callbackID = callbackID;
  state.globType = kTypeSpoolBuffer;
  // Each channel has its own spool glob, numbered channel + 1. SoundGlobInUse subtracts 1 to find
  // the channel again.
  state.globNum = channel + 1;
  state.sampleSize = SpoolBufferSize(mixer);
  state.timeStamp = NextTimeStamp(engine);
  if (AllocateGlob(engine, kTypeSpoolBuffer, state.globNum, state.sampleSize) == nullptr) return 0;
  if (GetRawGlobAddr(engine, kTypeSpoolBuffer, state.globNum) == nullptr) {
    ReportError("Spooling buffer (%s %d) not on heap", "spool buffer", state.globNum);
  }
  state.sd.fileHandle = fileHandle;
  state.sd.spoolSampleLen = length;
  // The data start is wherever the file stands now, so the caller must leave the file at the
  // track's first byte.
  state.sd.fileDataStart = static_cast<int32_t>(FileTell(engine.store, fileHandle));
  // The first chunk is read at once so the mixer has data from the start. Setting untilFileReadPos
  // equal to the read position leaves no background target pending.
  SpoolRead(engine, state, SPOOL_CHUNK_SIZE);
  state.sd.untilFileReadPos = state.sd.nextFileReadPos;
  // A first read that got nothing has set spoolSampleLen to 0, so the start is refused.
  if (state.sd.spoolSampleLen <= 0) return 0;
  return StartChannelLowLevel(engine, channel, state);
}

// Works by how far the file read is ahead of playback. A channel below SPOOL_START_LOAD_POSITION
// is read up to the next chunk boundary at once, whatever the budget. Otherwise, while time
// remains, a loading channel reads a slice sized by the loader's rate, and a channel below
// SPOOL_CRITICAL_LOAD_POSITION is put into loading for later calls. Returns true when any channel
// was acted on.
bool ServiceSpooling(Engine& engine, int64_t budget_ms) {
  MixerState& mixer = engine.sound.mixer;
  if (mixer.pxDigitalOutHandle == nullptr || mixer.paused) return false;
  const int64_t deadline = TimeNow(engine) + budget_ms;
  const double rate = engine.store.loader.rate_bytes_per_ms;
  bool worked = false;
  for (ChannelState& channel : mixer.channels) {
    if (!Active(channel) || !Spooling(channel)) continue;
    const int32_t ahead = channel.sd.nextFileReadPos - channel.nextReadPosition;
    if (ahead < SPOOL_START_LOAD_POSITION) {
      // This reads up to the next chunk boundary. With 65536-byte chunks, nextFileReadPos 70000
      // reads 61072 bytes, to 131072; on an exact boundary it reads a whole chunk.
      SpoolRead(engine, channel, SPOOL_CHUNK_SIZE - channel.sd.nextFileReadPos % SPOOL_CHUNK_SIZE);
      channel.flags &= ~kChannelLoading;
      worked = true;
      continue;
    }
    // The deadline is checked again for each channel, so once it has passed only the urgent reads
    // above still happen.
    const int64_t left_ms = deadline - TimeNow(engine);
    if (left_ms <= 0) continue;
    if ((channel.flags & kChannelLoading) != 0) {
      const int32_t left = channel.sd.untilFileReadPos - channel.sd.nextFileReadPos;
      if (left <= 0) {
        channel.flags &= ~kChannelLoading;
      } else {
        // The slice is the milliseconds left times the measured bytes per millisecond, clamped to
        // between 1 and the bytes still wanted. For example, 3 ms at 2000 bytes/ms reads 6000
        // bytes.
        const auto allowed = static_cast<int64_t>(static_cast<double>(left_ms) * rate);
        SpoolRead(engine, channel, static_cast<int32_t>(std::clamp<int64_t>(allowed, 1, left)));
      }
      worked = true;
    } else if (ahead < SPOOL_CRITICAL_LOAD_POSITION) {
      channel.flags |= kChannelLoading;
      // The target is half the ring's chunks past the chunk now being read, capped at the track
      // length. With 8 chunks of 65536 bytes and nextFileReadPos 200000, this is (4 + 3) × 65536 =
      // 458752. Nothing is read in this call.
      const int64_t until = int64_t{mixer.SPOOL_CHUNK_COUNT / 2 + channel.sd.nextFileReadPos / SPOOL_CHUNK_SIZE} * SPOOL_CHUNK_SIZE;
      channel.sd.untilFileReadPos = static_cast<int32_t>(std::min<int64_t>(until, channel.sd.spoolSampleLen));
      FileProbe(engine.store, channel.sd.fileHandle, int64_t{channel.sd.fileDataStart} + channel.sd.nextFileReadPos);
      worked = true;
    }
  }
  return worked;
}

// Fills each spooling ring as far as it can without overwriting bytes that may still be played.
// The guard is the position saved with the first queued buffer the device hasn't finished, or the
// live position when all are done. With 65536-byte chunks, a 262144-byte ring and a guard at
// 70000, reading runs to 65536 + 262143 = 327679, which is ring offset 65535, one byte short of
// the guard's chunk.
bool FillSpoolBuffers(Engine& engine) {
  MixerState& mixer = engine.sound.mixer;
  if (mixer.pxDigitalOutHandle == nullptr) return false;
  bool read = false;
  for (int32_t j = 0; j < MAX_CHANNELS; ++j) {
    ChannelState& channel = mixer.channels[static_cast<size_t>(j)];
    if (!Active(channel) || !Spooling(channel)) continue;
    int32_t position = channel.nextReadPosition;
    for (const std::unique_ptr<MixerSample>& sample : mixer.active) {
      if (!sample->wh.Done()) {
        position = sample->saved[static_cast<size_t>(j)].nextReadPosition;
        break;
      }
    }
    const int64_t target = std::min<int64_t>(int64_t{position / SPOOL_CHUNK_SIZE} * SPOOL_CHUNK_SIZE +
                                                 SpoolBufferSize(mixer) - 1,
                                             channel.sd.spoolSampleLen);
    if (target <= channel.sd.nextFileReadPos) continue;
    SpoolRead(engine, channel, static_cast<int32_t>(target - channel.sd.nextFileReadPos));
    // A full ring ends any pending background load.
    channel.flags &= ~kChannelLoading;
    read = true;
  }
  return read;
}

}  // namespace zorbo
