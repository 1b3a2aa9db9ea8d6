// The wave-output device as the mixer drives it: 8-bit unsigned mono at 11025 samples a second,
// fed with buffers that it plays in the order they were written. A buffer is read only when the
// device reaches it, so the mixer may rewrite a queued buffer in place (inside HoldWhile) and the
// new bytes are what is heard. The device never calls back: the mixer learns that a buffer is
// finished by polling its done flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace zorbo {

inline constexpr uint32_t kWaveRate = 11025;
inline constexpr uint8_t kWaveSilence = 0x80;

// Header flags.
inline constexpr uint32_t kWaveDone = 0x01;      // the device has taken every byte of the buffer
inline constexpr uint32_t kWavePrepared = 0x02;  // prepared for the device
inline constexpr uint32_t kWaveInQueue = 0x10;   // written and not yet done

// The capability bit of the one format the mixer needs: 8-bit mono at 11.025 kHz.
inline constexpr uint32_t kWaveFormat8BitMono11k = 0x01;

// One buffer's header. The device changes the flags and the byte count from its own thread, so
// both are atomic; every other field belongs to the caller.
struct WaveHeader {
  uint8_t* lpData = nullptr;
  uint32_t dwBufferLength = 0;
  uint32_t dwBytesRecorded = 0;
  uintptr_t dwUser = 0;
  std::atomic<uint32_t> dwFlags{0};
  uint32_t dwLoops = 0;
  WaveHeader* lpNext = nullptr;
  std::atomic<uint32_t> reserved{0};  // the device's count of bytes taken from this buffer

  bool Done() const { return (dwFlags.load(std::memory_order_acquire) & kWaveDone) != 0; }
  uint32_t BytesTaken() const { return reserved.load(std::memory_order_acquire); }
};

class WaveDevice {
 public:
  virtual ~WaveDevice() = default;

  // The product name and the format capability bits (kWaveFormat8BitMono11k and others).
  virtual std::string Name() const = 0;
  virtual uint32_t Formats() const = 0;

  // Opens the device for 8-bit mono at 11025 Hz, running (not paused). False when it cannot be
  // had; LastError says why.
  virtual bool Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  // Every operation returns false on failure, with the reason in LastError.
  virtual bool Prepare(WaveHeader& header) = 0;
  virtual bool Unprepare(WaveHeader& header) = 0;
  // Appends a prepared buffer to the queue; its done flag and byte count are cleared.
  virtual bool Write(WaveHeader& header) = 0;
  // Stops playing, marks every queued buffer done and empties the queue. A paused device stays
  // paused.
  virtual bool Reset() = 0;
  virtual bool Pause() = 0;
  virtual bool Restart() = 0;

  // Runs rewrite while the device takes nothing from its queued buffers.
  virtual void HoldWhile(const std::function<void()>& rewrite) = 0;

  virtual std::string LastError() const = 0;
};

}  // namespace zorbo
