// The headless wave-output device: a virtual sound card paced by the virtual clock. While it is
// open and running it takes 11025 bytes a second from its queue, a fixed lead ahead of what is
// heard, as a driver fills its own buffer ahead of the speaker; when the queue is empty it plays
// silence. Everything it plays, silence included, is kept as the recording, so that a run's
// sound is the same on every run, byte for byte; a run that wants no recording keeps none, so
// that its memory does not grow with its length (11025 bytes a second of game time).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "zorbo/platform/wave_device.h"

namespace zorbo {

// Bytes the virtual driver takes ahead of the speaker: a card with a 4 KiB DMA buffer, which the
// mixer's measurement at start-up finds within a millisecond of the virtual clock.
inline constexpr uint64_t kVirtualDriverLead = 4096;

class VirtualWaveDevice final : public WaveDevice {
 public:
  std::string Name() const override { return "Virtual wave device"; }
  uint32_t Formats() const override { return kWaveFormat8BitMono11k; }

  bool Open() override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  bool Prepare(WaveHeader& header) override;
  bool Unprepare(WaveHeader& header) override;
  bool Write(WaveHeader& header) override;
  bool Reset() override;
  bool Pause() override;
  bool Restart() override;
  void HoldWhile(const std::function<void()>& rewrite) override { rewrite(); }
  std::string LastError() const override { return error_; }

  // The virtual clock has reached now_ms: the device plays what that time allows.
  void AdvanceTo(uint64_t now_ms);

  const std::vector<uint8_t>& recording() const { return recording_; }
  // Whether what is played from now on is kept in the recording (it is by default).
  void KeepRecording(bool keep) { keep_recording_ = keep; }

 private:
  bool Fail(const std::string& reason);
  void Take(uint64_t count);
  // The speaker plays count bytes (silence when bytes is null).
  void Play(const uint8_t* bytes, uint64_t count);

  bool open_ = false;
  bool paused_ = false;
  uint64_t clock_ms_ = 0;  // the virtual clock as last seen
  uint64_t open_ms_ = 0;   // time spent open, paused or running
  uint64_t played_ = 0;    // bytes the speaker played since the first opening
  bool keep_recording_ = true;
  std::deque<WaveHeader*> queue_;
  std::vector<uint8_t> recording_;
  std::string error_;
};

}  // namespace zorbo
