// The progress bar's percentage: by bytes when the script gives a byte total and nothing goes
// through an external extractor, else by FILE lines, with parts of a line adding ever smaller steps.
#pragma once

#include <cstdint>

namespace setup {

class Progress {
 public:
  Progress(uint64_t total_bytes, int file_lines, bool external_extraction)
      : total_(total_bytes), lines_(file_lines < 1 ? 1 : file_lines),
        by_bytes_(total_bytes > 0 && !external_extraction) {}

  bool by_bytes() const { return by_bytes_; }
  int percent() const { return percent_; }

  void Bytes(uint64_t count) {
    if (!by_bytes_) return;
    done_ += count;
    percent_ = done_ < total_ ? static_cast<int>(done_ / (total_ / 100 == 0 ? 1 : total_ / 100)) : 100;
    if (percent_ > 100) percent_ = 100;
  }
  void ItemStep() {
    if (by_bytes_) return;
    ++steps_;
    divisor_ = 1;
    percent_ = static_cast<int>(static_cast<int64_t>(steps_) * 100 / lines_);
    if (percent_ > 100) percent_ = 100;
  }
  void PartStep() {
    if (by_bytes_) return;
    divisor_ *= 2;
    int64_t share = static_cast<int64_t>(lines_) * divisor_;
    if (share < 0x3FFFFFFF) percent_ += static_cast<int>(100 / share);
    if (percent_ > 100) percent_ = 100;
  }
  void Finish() { percent_ = 100; }

 private:
  uint64_t total_;
  int lines_;
  bool by_bytes_;
  uint64_t done_ = 0;
  int steps_ = 0;
  int64_t divisor_ = 1;
  int percent_ = 0;
};

}  // namespace setup
