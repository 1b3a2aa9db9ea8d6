// The virtual wave-output device of the headless platform.
#include "zorbo/platform/headless/virtual_wave_device.h"

#include <algorithm>

namespace zorbo {

bool VirtualWaveDevice::Fail(const std::string& reason) {
  error_ = reason;
  return false;
}

bool VirtualWaveDevice::Open() {
  // Opening twice fails and leaves the reason for LastError; open_ms_ and played_ are not reset,
  // so a device opened again carries on the same recording time line.
  if (open_) return Fail("The device is already open.");
  open_ = true;
  paused_ = false;
  return true;
}

void VirtualWaveDevice::Close() {
  // Reset marks every queued buffer done before the device is closed, so no header is left flagged
  // as in the queue once the device has dropped its pointer to it.
  Reset();
  open_ = false;
}

bool VirtualWaveDevice::Prepare(WaveHeader& header) {
  if (header.lpData == nullptr) return Fail("The buffer has no data.");
  header.dwFlags.fetch_or(kWavePrepared);
  return true;
}

bool VirtualWaveDevice::Unprepare(WaveHeader& header) {
  // A buffer still in the queue keeps its prepared flag, because the device still holds a pointer
  // to it.
  if ((header.dwFlags.load() & kWaveInQueue) != 0) return Fail("The buffer is still playing.");
  header.dwFlags.fetch_and(~kWavePrepared);
  return true;
}

bool VirtualWaveDevice::Write(WaveHeader& header) {
  if (!open_) return Fail("The device is not open.");
  if ((header.dwFlags.load() & kWavePrepared) == 0) return Fail("The buffer is not prepared.");
  // reserved counts the bytes of this buffer that Take has already played; each write starts it at
  // 0 and clears the done flag.
  header.reserved.store(0);
  header.dwFlags.store((header.dwFlags.load() & ~kWaveDone) | kWaveInQueue);
  queue_.push_back(&header);
  return true;
}

bool VirtualWaveDevice::Reset() {
  for (WaveHeader* header : queue_) header->dwFlags.store((header->dwFlags.load() & ~kWaveInQueue) | kWaveDone);
  queue_.clear();
  return true;
}

bool VirtualWaveDevice::Pause() {
  if (!open_) return Fail("The device is not open.");
  paused_ = true;
  return true;
}

bool VirtualWaveDevice::Restart() {
  if (!open_) return Fail("The device is not open.");
  paused_ = false;
  return true;
}

void VirtualWaveDevice::AdvanceTo(uint64_t now_ms) {
  // A clock that goes backwards gives no elapsed time and never moves clock_ms_ back.
  const uint64_t elapsed = now_ms > clock_ms_ ? now_ms - clock_ms_ : 0;
  clock_ms_ = std::max(clock_ms_, now_ms);
  if (!open_) return;
  // The recording follows the speaker's time line from the first opening on; a paused card is
  // silent while time goes on.
  open_ms_ += elapsed;
  // At 11025 bytes a second, one second open gives a target of 11025 + 4096 = 15121 bytes; if
  // 15000 have been played, 121 more are played now.
  const uint64_t target = open_ms_ * kWaveRate / 1000 + kVirtualDriverLead;
  if (played_ >= target) return;
  const uint64_t count = target - played_;
  // While paused, the queue is left untouched and silence fills the time, so played_ still keeps
  // pace with the clock.
  if (paused_) {
    Play(nullptr, count);
  } else {
    Take(count);
  }
}

void VirtualWaveDevice::Play(const uint8_t* bytes, uint64_t count) {
  played_ += count;
  // played_ moves on even when nothing is kept, so the pacing does not depend on KeepRecording.
  if (!keep_recording_) return;
  if (bytes == nullptr) {
    recording_.insert(recording_.end(), count, kWaveSilence);
  } else {
    recording_.insert(recording_.end(), bytes, bytes + count);
  }
}

// The driver takes count bytes from the queue, silence where the queue runs dry.
void VirtualWaveDevice::Take(uint64_t count) {
  while (count > 0 && !queue_.empty()) {
    WaveHeader& header = *queue_.front();
    const uint32_t done = header.reserved.load();
    // With 4096 bytes wanted and a 3000-byte buffer that has 1000 already taken, the piece is
    // 2000; that finishes the buffer and leaves 2096 for the next one.
    const auto piece = static_cast<uint32_t>(std::min<uint64_t>(count, header.dwBufferLength - done));
    Play(header.lpData + done, piece);
    header.reserved.store(done + piece);
    count -= piece;
    if (done + piece == header.dwBufferLength) {
      header.dwFlags.store((header.dwFlags.load() & ~kWaveInQueue) | kWaveDone);
      queue_.pop_front();
    }
  }
  // Whatever count is left once the queue runs dry is played as silence.
  Play(nullptr, count);
}

}  // namespace zorbo
