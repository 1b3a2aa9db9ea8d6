// SDL's audio output playing our queue of wave buffers.
#include "zorbo/platform/sdl/sdl_wave_device.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

namespace zorbo {
namespace {

// Bytes SDL asks for at a time: about 46 ms, a driver buffer of the size the mixer measures.
constexpr Uint16 kCallbackBytes = 512;

// Keeps only pointers to caller-owned headers in queue_. Write appends them, the audio callback
// drains them in order on SDL's thread, and Reset or Close marks whatever is left done. A header
// must therefore stay alive until it is done or reset.
class SdlWaveDevice final : public WaveDevice {
 public:
  SdlWaveDevice() = default;
  // Closing here resets the queue, so no header keeps a pointer into a destroyed device.
  ~SdlWaveDevice() override { Close(); }
  SdlWaveDevice(const SdlWaveDevice&) = delete;
  SdlWaveDevice& operator=(const SdlWaveDevice&) = delete;

  std::string Name() const override;
  uint32_t Formats() const override { return kWaveFormat8BitMono11k; }
  bool Open() override;
  void Close() override;
  bool IsOpen() const override { return device_ != 0; }
  bool Prepare(WaveHeader& header) override;
  bool Unprepare(WaveHeader& header) override;
  bool Write(WaveHeader& header) override;
  bool Reset() override;
  bool Pause() override;
  bool Restart() override;
  void HoldWhile(const std::function<void()>& rewrite) override;
  std::string LastError() const override { return error_; }

 private:
  static void Callback(void* self, Uint8* stream, int length);
  void Play(Uint8* stream, size_t length);
  bool Fail(const std::string& reason);

  // Zero means not open; IsOpen and every operation except Prepare and Unprepare test it first.
  SDL_AudioDeviceID device_ = 0;
  // Records that this object started SDL's audio subsystem, so Close quits it only after a
  // matching start.
  bool subsystem_ = false;
  std::deque<WaveHeader*> queue_;  // touched by the callback: only under the device lock
  std::string error_;
};

// Stores the reason for LastError and returns false, so each check can end with return Fail(...).
bool SdlWaveDevice::Fail(const std::string& reason) {
  error_ = reason;
  return false;
}

// With a current driver named "alsa" the result is "SDL audio (alsa)"; with no driver it is just
// "SDL audio".
std::string SdlWaveDevice::Name() const {
  const char* driver = SDL_GetCurrentAudioDriver();
  return std::string("SDL audio") + (driver != nullptr ? std::string(" (") + driver + ")" : std::string());
}

bool SdlWaveDevice::Open() {
  if (device_ != 0) return Fail("The sound device is already open.");
  // The subsystem stays started after a failed device open, so a retry does not start it a second
  // time.
  if (!subsystem_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return Fail(std::string("No sound output: ") + SDL_GetError());
    subsystem_ = true;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(kWaveRate);
  wanted.format = AUDIO_U8;
  wanted.channels = 1;
  // For AUDIO_U8 mono one sample is one byte, so this is also the byte count of each callback.
  wanted.samples = kCallbackBytes;
  wanted.callback = &SdlWaveDevice::Callback;
  // The static Callback gets this pointer back to reach the object.
  wanted.userdata = this;
  SDL_AudioSpec got{};
  // SDL converts to whatever the hardware takes, so the callback always sees our format.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
  if (device_ == 0) return Fail(std::string("The sound device cannot be opened: ") + SDL_GetError());
  // SDL opens devices paused; unpausing here makes Open return a running device, as the interface
  // promises.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlWaveDevice::Close() {
  if (device_ != 0) {
    // Marks the queued buffers done before the device goes, so a mixer polling Done does not wait
    // on buffers that will never play.
    Reset();
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
}

bool SdlWaveDevice::Prepare(WaveHeader& header) {
  // Only checks for data and sets the flag; nothing is copied, so the bytes are read when playback
  // reaches them.
  if (header.lpData == nullptr) return Fail("The buffer has no data.");
  header.dwFlags.fetch_or(kWavePrepared);
  return true;
}

bool SdlWaveDevice::Unprepare(WaveHeader& header) {
  // A buffer still in the queue is refused, because the callback still holds its pointer.
  if ((header.dwFlags.load() & kWaveInQueue) != 0) return Fail("The buffer is still playing.");
  header.dwFlags.fetch_and(~kWavePrepared);
  return true;
}

bool SdlWaveDevice::Write(WaveHeader& header) {
  if (device_ == 0) return Fail("The sound device is not open.");
  if ((header.dwFlags.load() & kWavePrepared) == 0) return Fail("The buffer is not prepared.");
  // The device lock keeps the callback out while the queue, byte count and flags change together.
  SDL_LockAudioDevice(device_);
  header.reserved.store(0);
  // Clears done and sets in-queue, keeping the prepared bit, so a rewritten buffer can be queued
  // again and plays from byte 0.
  header.dwFlags.store((header.dwFlags.load() & ~kWaveDone) | kWaveInQueue);
  queue_.push_back(&header);
  SDL_UnlockAudioDevice(device_);
  return true;
}

bool SdlWaveDevice::Reset() {
  if (device_ == 0) return Fail("The sound device is not open.");
  SDL_LockAudioDevice(device_);
  // Dropped buffers count as done, so pollers see them finished. Their unplayed bytes are
  // discarded, and the pause state is left as it was.
  for (WaveHeader* header : queue_) header->dwFlags.store((header->dwFlags.load() & ~kWaveInQueue) | kWaveDone);
  queue_.clear();
  SDL_UnlockAudioDevice(device_);
  return true;
}

bool SdlWaveDevice::Pause() {
  if (device_ == 0) return Fail("The sound device is not open.");
  // Stops the callbacks; the queue and each buffer's position are kept, so Restart resumes where
  // playback stopped.
  SDL_PauseAudioDevice(device_, 1);
  return true;
}

bool SdlWaveDevice::Restart() {
  if (device_ == 0) return Fail("The sound device is not open.");
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlWaveDevice::HoldWhile(const std::function<void()>& rewrite) {
  // A closed device runs no callback, so the rewrite needs no lock.
  if (device_ == 0) {
    rewrite();
    return;
  }
  // This is the lock SDL holds around the callback, so Play cannot read a buffer halfway through
  // the rewrite.
  SDL_LockAudioDevice(device_);
  rewrite();
  SDL_UnlockAudioDevice(device_);
}

void SdlWaveDevice::Callback(void* self, Uint8* stream, int length) {
  // A negative length is treated as zero, so the conversion to size_t cannot wrap to a huge count.
  static_cast<SdlWaveDevice*>(self)->Play(stream, static_cast<size_t>(std::max(length, 0)));
}

// On SDL's audio thread, with the device lock held by SDL: the queued buffers in order, then
// silence.
void SdlWaveDevice::Play(Uint8* stream, size_t length) {
  // Example: 512 bytes wanted and a 1000-byte front buffer with 800 taken gives a piece of 200.
  // That buffer is then done and popped, and the next buffer supplies the other 312 bytes.
  while (length > 0 && !queue_.empty()) {
    WaveHeader& header = *queue_.front();
    const uint32_t done = header.reserved.load();
    const size_t piece = std::min<size_t>(length, header.dwBufferLength - done);
    std::memcpy(stream, header.lpData + done, piece);
    stream += piece;
    length -= piece;
    header.reserved.store(done + static_cast<uint32_t>(piece));
    if (done + piece == header.dwBufferLength) {
      // The release store pairs with the acquire load in Done, so a poller that sees done also
      // sees the final byte count.
      header.dwFlags.store((header.dwFlags.load() & ~kWaveInQueue) | kWaveDone, std::memory_order_release);
      queue_.pop_front();
    }
  }
  // Whatever the queue could not fill is silence; when length is 0 nothing is written.
  std::memset(stream, kWaveSilence, length);
}

}  // namespace

// Only probes for an output and quits the subsystem again; the returned device starts the
// subsystem itself in Open.
std::unique_ptr<WaveDevice> MakeSdlWaveDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  // -1: the driver cannot list its devices, but it has its default one.
  const bool present = SDL_GetNumAudioDevices(0) != 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (!present) return nullptr;
  return std::make_unique<SdlWaveDevice>();
}

}  // namespace zorbo
