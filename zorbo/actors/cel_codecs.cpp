// The cel codecs.
//
// Placement: a cel drawn as stored covers screen columns x + offset x to x + offset x + width - 1
// and rows from y + offset y; mirrored it is the reflection about the actor's x: columns
// x - offset x - width + 1 to x - offset x, the cel's first column rightmost.
//
// Choices where the behaviour is open:
// - Clip rectangles are inclusive on all four sides, for every codec.
// - Clipping never moves a pixel: a cut cel shows exactly the part of the uncut cel that lies in
//   the clip rectangle, for every codec, scaled or not, mirrored or not. A mirrored cel cut at the
//   left edge of the screen therefore loses the columns it stores last.
// - Scaled cels. Table indexes wrap modulo 256 (the table's steps repeat), so no offset or cel
//   size ever reads outside it. The cel's own offset is scaled by the entries from 128 - |offset|
//   upwards, for a mirrored cel too, so that it is the reflection of the unmirrored one; columns
//   and rows use the entries from the same index upwards. A column whose entry is not below the
//   scale shares its screen column with the next one, so the cel's last column can land one
//   column beyond those counted as its width: the reported area includes it.
// - The bit-packed codec reads its fields from the low end of the bit buffer, a field of several
//   bits as one number whose lowest bit is the first taken. A repeat count n gives n - 1 further
//   pixels without codes; counts 0 and 1 repeat the colour to the end of the cel.
#include "zorbo/actors/cel_codecs.h"

#include <algorithm>
#include <optional>

namespace zorbo {
namespace {

constexpr std::array<uint8_t, 128> kLowSteps = {
    0xFF, 0xFD, 0x7D, 0xBD, 0x3D, 0xDD, 0x5D, 0x9D, 0x1D, 0xED, 0x6D, 0xAD, 0x2D, 0xCD, 0x4D, 0x8D,
    0x0D, 0xF5, 0x75, 0xB5, 0x35, 0xD5, 0x55, 0x95, 0x15, 0xE5, 0x65, 0xA5, 0x25, 0xC5, 0x45, 0x85,
    0x05, 0xF9, 0x79, 0xB9, 0x39, 0xD9, 0x59, 0x99, 0x19, 0xE9, 0x69, 0xA9, 0x29, 0xC9, 0x49, 0x89,
    0x09, 0xF1, 0x71, 0xB1, 0x31, 0xD1, 0x51, 0x91, 0x11, 0xE1, 0x61, 0xA1, 0x21, 0xC1, 0x41, 0x81,
    0x01, 0xFB, 0x7B, 0xBB, 0x3B, 0xDB, 0x5B, 0x9B, 0x1B, 0xEB, 0x6B, 0xAB, 0x2B, 0xCB, 0x4B, 0x8B,
    0x0B, 0xF3, 0x73, 0xB3, 0x33, 0xD3, 0x53, 0x93, 0x13, 0xE3, 0x63, 0xA3, 0x23, 0xC3, 0x43, 0x83,
    0x03, 0xF7, 0x77, 0xB7, 0x37, 0xD7, 0x57, 0x97, 0x17, 0xE7, 0x67, 0xA7, 0x27, 0xC7, 0x47, 0x87,
    0x07, 0xEF, 0x6F, 0xAF, 0x2F, 0xCF, 0x4F, 0x8F, 0x0F, 0xDF, 0x5F, 0x9F, 0x1F, 0xBF, 0x3F, 0x7F,
};

constexpr std::array<uint8_t, 256> MakeScaleSteps() {
  std::array<uint8_t, 256> steps{};
  for (int i = 0; i < 128; ++i) {
    steps[static_cast<size_t>(i)] = kLowSteps[static_cast<size_t>(i)];
    uint8_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if ((i >> bit) & 1) reversed = static_cast<uint8_t>(reversed | (0x80 >> bit));
    }
    steps[static_cast<size_t>(128 + i)] = reversed;
  }
  return steps;
}

// The screen rectangle of an unscaled cel, within the clip rectangle.
struct Visible {
  int64_t left = 0;  // the whole cel
  int64_t top = 0;
  int32_t l = 0;     // its visible part
  int32_t r = 0;
  int32_t t = 0;
  int32_t b = 0;
  bool empty = true;
  bool whole = false;
};

Visible Place(const ClipRect& clip, int64_t left, int64_t top, int32_t width, int32_t height) {
  Visible v;
  v.left = left;
  v.top = top;
  if (width <= 0 || height <= 0) return v;
  const int64_t right = left + width - 1;
  const int64_t bottom = top + height - 1;
  const int64_t l = std::max<int64_t>(left, clip.left);
  const int64_t r = std::min<int64_t>(right, clip.right);
  const int64_t t = std::max<int64_t>(top, clip.top);
  const int64_t b = std::min<int64_t>(bottom, clip.bottom);
  if (l > r || t > b) return v;
  v.l = static_cast<int32_t>(l);
  v.r = static_cast<int32_t>(r);
  v.t = static_cast<int32_t>(t);
  v.b = static_cast<int32_t>(b);
  v.empty = false;
  v.whole = l == left && r == right && t == top && b == bottom;
  return v;
}

int64_t PlacedLeft(const CelPlacement& placement, int32_t width) {
  return placement.mirrored ? int64_t{placement.x} - placement.offset_x - width + 1
                            : int64_t{placement.x} + placement.offset_x;
}

CelDrawResult Result(int32_t status, const Visible& v) {
  CelDrawResult result;
  result.status = status;
  result.drawn = true;
  result.area = {v.l, v.t, v.r, v.b};
  return result;
}

CelDrawResult Damaged(CelDrawResult result) {
  result.damaged = true;
  return result;
}

// The mask bit over screen pixel (x, y) in any of the canvas's planes.
class MaskTest {
 public:
  explicit MaskTest(const CelCanvas& canvas) : canvas_(canvas) {}
  bool any() const { return canvas_.mask_count > 0; }
  bool Masked(int32_t x, int32_t y) const {
    const size_t at = static_cast<size_t>(y) * kMaskPitch + static_cast<size_t>(x >> 3);
    const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
    for (int32_t i = 0; i < canvas_.mask_count; ++i) {
      if ((canvas_.masks[canvas_.mask_origin[static_cast<size_t>(i)] + at] & bit) != 0) return true;
    }
    return false;
  }

 private:
  const CelCanvas& canvas_;
};

// The runs of the column codec: a byte holds a colour and a length, a length of 0 is in the
// next byte, and runs go on from one column into the next.
class ColumnRuns {
 public:
  ColumnRuns(std::span<const uint8_t> data, int32_t palette_size) : data_(data) {
    if (palette_size == 32) {
      shift_ = 3;
    } else if (palette_size == 64) {
      shift_ = 2;
    }
    mask_ = static_cast<uint8_t>((1 << shift_) - 1);
  }

  // A run under way, or false when the data ended.
  bool Fill() {
    while (left_ == 0) {
      if (at_ >= data_.size()) return false;
      const uint8_t code = data_[at_++];
      colour_ = static_cast<uint8_t>(code >> shift_);
      left_ = code & mask_;
      if (left_ == 0) {
        if (at_ >= data_.size()) return false;
        left_ = data_[at_++];
      }
    }
    return true;
  }

  bool Skip(int64_t pixels) {
    while (pixels > 0) {
      if (!Fill()) return false;
      const int64_t taken = std::min<int64_t>(pixels, left_);
      left_ -= static_cast<int32_t>(taken);
      pixels -= taken;
    }
    return true;
  }

  uint8_t colour() const { return colour_; }
  int32_t left() const { return left_; }
  void Take(int32_t pixels) { left_ -= pixels; }

 private:
  std::span<const uint8_t> data_;
  size_t at_ = 0;
  int32_t shift_ = 4;
  uint8_t mask_ = 15;
  uint8_t colour_ = 0;
  int32_t left_ = 0;
};

// Draws rows pixels of the column runs down from screen pixel (x, y); false when the data ended.
bool DrawColumnRuns(const CelCanvas& canvas, const MaskTest& masks, ColumnRuns& runs, const CelPalette& palette,
                    int32_t x, int32_t y, int32_t rows) {
  uint8_t* pixel = canvas.pixels.data() + canvas.origin + static_cast<size_t>(y) * kCanvasPitch + static_cast<size_t>(x);
  while (rows > 0) {
    if (!runs.Fill()) return false;
    const int32_t count = std::min(rows, runs.left());
    const uint8_t colour = runs.colour();
    if (colour != 0) {
      const uint8_t value = palette.colours[colour];
      if (!masks.any()) {
        for (int32_t i = 0; i < count; ++i) pixel[static_cast<ptrdiff_t>(i) * kCanvasPitch] = value;
      } else {
        for (int32_t i = 0; i < count; ++i) {
          if (!masks.Masked(x, y + i)) pixel[static_cast<ptrdiff_t>(i) * kCanvasPitch] = value;
        }
      }
    }
    runs.Take(count);
    pixel += static_cast<ptrdiff_t>(count) * kCanvasPitch;
    y += count;
    rows -= count;
  }
  return true;
}

// How a scale keeps the entries of the step table: counts of kept entries over index ranges.
class ScaleWalk {
 public:
  explicit ScaleWalk(int32_t scale) {
    for (size_t i = 0; i < 256; ++i) before_[i + 1] = before_[i] + (kScaleSteps[i] < scale ? 1 : 0);
  }
  static bool Keeps(int32_t scale, int64_t index) { return kScaleSteps[static_cast<size_t>(index & 255)] < scale; }
  // Kept entries among count entries from index start upwards (wrapping).
  int64_t Kept(int64_t start, int64_t count) const {
    const int64_t per_round = before_[256];
    int64_t kept = (count / 256) * per_round;
    const int64_t rest = count % 256;
    const int64_t from = start & 255;
    if (from + rest <= 256) {
      kept += before_[static_cast<size_t>(from + rest)] - before_[static_cast<size_t>(from)];
    } else {
      kept += per_round - before_[static_cast<size_t>(from)] + before_[static_cast<size_t>(from + rest - 256)];
    }
    return kept;
  }

 private:
  std::array<int64_t, 257> before_{};
};

// Where a scaled offset moves the cel: the start index of its rows or columns and the first
// screen row or column (before mirroring).
struct ScaledStart {
  int64_t index = 0;
  int64_t first = 0;
};

ScaledStart ScaledOffset(const ScaleWalk& walk, int64_t position, int64_t offset) {
  const int64_t magnitude = offset < 0 ? -offset : offset;
  const int64_t index = 128 - magnitude;
  const int64_t kept = walk.Kept(index, magnitude);
  return {index, offset >= 0 ? position + kept : position - kept};
}

// The pixels of the bit-packed codec in row order.
class BitPacked {
 public:
  explicit BitPacked(std::span<const uint8_t> data) : data_(data) {
    if (data.size() < 4 || data[0] > 8) {
      broken_ = true;
      return;
    }
    bits_per_colour_ = data[0];
    colour_ = data[1];
    buffer_ = static_cast<uint32_t>(data[2] | (data[3] << 8));
    available_ = 8 * static_cast<int64_t>(data.size() - 2);
  }

  // The next pixel. The code that follows a pixel is read when the pixel after it is asked for,
  // so that nothing is read after the last one.
  uint8_t Next() {
    if (started_) Advance();
    started_ = true;
    return colour_;
  }

  void Skip(int64_t pixels) {
    for (int64_t i = 0; i < pixels && ok(); ++i) Next();
  }

  // False once a code took bits the data does not hold.
  bool ok() const { return !broken_ && consumed_ <= available_; }

 private:
  void Advance() {
    if (repeating_) {
      if (--repeat_ == 0) repeating_ = false;
      return;
    }
    if (Take(1) == 0) return;
    if (Take(1) == 0) {
      colour_ = static_cast<uint8_t>(Take(bits_per_colour_));
      return;
    }
    const uint32_t d = Take(3);
    if (d == 4) {
      repeat_ = Take(8) - 1;
      repeating_ = true;
    } else {
      colour_ = static_cast<uint8_t>(colour_ + d - 4);
    }
  }

  uint32_t Take(int32_t count) {
    while (filled_ <= 8) {
      const uint32_t byte = at_ < data_.size() ? data_[at_] : 0;
      ++at_;
      buffer_ |= byte << filled_;
      filled_ += 8;
    }
    const uint32_t value = buffer_ & ((1u << count) - 1);
    buffer_ >>= count;
    filled_ -= count;
    consumed_ += count;
    return value;
  }

  std::span<const uint8_t> data_;
  size_t at_ = 4;
  uint32_t buffer_ = 0;
  int32_t filled_ = 16;
  int64_t consumed_ = 0;
  int64_t available_ = 0;
  int32_t bits_per_colour_ = 0;
  uint8_t colour_ = 0;
  bool started_ = false;
  bool repeating_ = false;
  uint32_t repeat_ = 0;
  bool broken_ = false;
};

}  // namespace

const std::array<uint8_t, 256> kScaleSteps = MakeScaleSteps();

CelDrawResult DrawColumnCel(const CelCanvas& canvas, int32_t width, int32_t height, std::span<const uint8_t> data,
                            const CelPlacement& placement, const CelPalette& palette) {
  const Visible v = Place(canvas.clip, PlacedLeft(placement, width), int64_t{placement.y} + placement.offset_y, width,
                          height);
  if (v.empty) return CelDrawResult{1};
  CelDrawResult result = Result(v.whole ? 2 : 1, v);
  const int32_t first = v.l - static_cast<int32_t>(v.left);   // visible columns of the cel's rectangle
  const int32_t last = v.r - static_cast<int32_t>(v.left);
  const int32_t first_row = v.t - static_cast<int32_t>(v.top);
  const int32_t rows = v.b - v.t + 1;
  const int32_t stream_column = placement.mirrored ? width - 1 - last : first;
  const int32_t step = placement.mirrored ? -1 : 1;
  int32_t x = placement.mirrored ? v.r : v.l;
  ColumnRuns runs(data, palette.size);
  const MaskTest masks(canvas);
  if (!runs.Skip(first_row + int64_t{height} * stream_column)) return Damaged(result);
  const int32_t columns = last - first + 1;
  for (int32_t column = 0; column < columns; ++column, x += step) {
    if (!DrawColumnRuns(canvas, masks, runs, palette, x, v.t, rows)) return Damaged(result);
    if (column + 1 < columns && !runs.Skip(height - rows)) return Damaged(result);
  }
  return result;
}

CelDrawResult DrawScaledColumnCel(const CelCanvas& canvas, int32_t width, int32_t height,
                                  std::span<const uint8_t> data, const CelPlacement& placement,
                                  const CelPalette& palette) {
  if (width < 1 || height < 1 || width > 255 || height > 255) return {};
  const int32_t scale_x = placement.scale_x;
  const int32_t scale_y = placement.scale_y;
  const ScaledStart across = ScaledOffset(ScaleWalk(scale_x), placement.x, placement.offset_x);
  const ScaledStart down = ScaledOffset(ScaleWalk(scale_y), placement.y, placement.offset_y);

  // Screen columns of the source columns as stored, then reflected about x when mirrored.
  std::array<int64_t, 256> column_at{};
  int64_t column = across.first;
  for (int32_t c = 0; c < width; ++c) {
    column_at[static_cast<size_t>(c)] = placement.mirrored ? 2 * int64_t{placement.x} - column : column;
    if (ScaleWalk::Keeps(scale_x, across.index + c)) ++column;
  }
  // Screen rows of the kept source rows; -1 for rows left out.
  std::array<int64_t, 256> row_at{};
  int64_t row = down.first;
  for (int32_t r = 0; r < height; ++r) {
    row_at[static_cast<size_t>(r)] = ScaleWalk::Keeps(scale_y, down.index + r) ? row++ : -1;
  }
  if (row == down.first) return {};

  const int64_t span_left = std::min(column_at[0], column_at[static_cast<size_t>(width - 1)]);
  const int64_t span_right = std::max(column_at[0], column_at[static_cast<size_t>(width - 1)]);
  const ClipRect& clip = canvas.clip;
  Visible v;
  v.l = static_cast<int32_t>(std::max<int64_t>(span_left, clip.left));
  v.r = static_cast<int32_t>(std::min<int64_t>(span_right, clip.right));
  v.t = static_cast<int32_t>(std::max<int64_t>(down.first, clip.top));
  v.b = static_cast<int32_t>(std::min<int64_t>(row - 1, clip.bottom));
  if (span_left > clip.right || span_right < clip.left || down.first > clip.bottom || row - 1 < clip.top) return {};
  CelDrawResult result = Result(span_left < clip.left || span_right > clip.right ? 1 : 2, v);

  int32_t first = 0;
  while (column_at[static_cast<size_t>(first)] < v.l || column_at[static_cast<size_t>(first)] > v.r) ++first;
  int32_t last = width - 1;
  while (column_at[static_cast<size_t>(last)] < v.l || column_at[static_cast<size_t>(last)] > v.r) --last;
  ColumnRuns runs(data, palette.size);
  const MaskTest masks(canvas);
  if (!runs.Skip(int64_t{height} * first)) return Damaged(result);
  for (int32_t c = first; c <= last; ++c) {
    const auto x = static_cast<int32_t>(column_at[static_cast<size_t>(c)]);
    for (int32_t r = 0; r < height;) {
      if (!runs.Fill()) return Damaged(result);
      const int32_t count = std::min(height - r, runs.left());
      const uint8_t colour = runs.colour();
      for (int32_t i = r; colour != 0 && i < r + count; ++i) {
        const int64_t y = row_at[static_cast<size_t>(i)];
        if (y < v.t || y > v.b || masks.Masked(x, static_cast<int32_t>(y))) continue;
        canvas.pixels[canvas.origin + static_cast<size_t>(y) * kCanvasPitch + static_cast<size_t>(x)] =
            palette.colours[colour];
      }
      runs.Take(count);
      r += count;
    }
  }
  return result;
}

CelDrawResult DrawBitPackedCel(const CelCanvas& canvas, int32_t width, int32_t height, std::span<const uint8_t> data,
                               const CelPlacement& placement, uint8_t transparent) {
  width &= 0xFF;
  height &= 0xFF;
  const Visible v = Place(canvas.clip, PlacedLeft(placement, width), int64_t{placement.y} + placement.offset_y, width,
                          height);
  if (v.empty) return {};
  CelDrawResult result = Result(2, v);
  const int32_t first = v.l - static_cast<int32_t>(v.left);
  const int32_t last = v.r - static_cast<int32_t>(v.left);
  const int32_t visible = last - first + 1;
  const int32_t stream_column = placement.mirrored ? width - 1 - last : first;
  BitPacked pixels(data);
  pixels.Skip(stream_column + int64_t{width} * (v.t - static_cast<int32_t>(v.top)));
  const MaskTest masks(canvas);
  std::array<uint8_t, 256> line{};
  for (int32_t y = v.t; y <= v.b; ++y) {
    for (int32_t i = 0; i < visible; ++i) line[static_cast<size_t>(i)] = pixels.Next();
    if (!pixels.ok()) return Damaged(result);
    for (int32_t i = 0; i < visible; ++i) {
      const int32_t x = placement.mirrored ? v.r - i : v.l + i;
      const uint8_t value = line[static_cast<size_t>(i)];
      if (value == transparent || masks.Masked(x, y)) continue;
      canvas.pixels[canvas.origin + static_cast<size_t>(y) * kCanvasPitch + static_cast<size_t>(x)] = value;
    }
    if (y < v.b) pixels.Skip(width - visible);
  }
  return result;
}

CelDrawResult DrawRowRunLengthCel(const CelCanvas& canvas, int32_t width, int32_t height,
                                  std::span<const uint8_t> data, const CelPlacement& placement) {
  const Visible v = Place(canvas.clip, int64_t{placement.x} + placement.offset_x,
                          int64_t{placement.y} + placement.offset_y, width, height);
  if (v.empty) return {};
  CelDrawResult result = Result(2, v);
  size_t at = 0;
  const auto next_row = [&]() -> std::optional<std::span<const uint8_t>> {
    if (data.size() - at < 2) return std::nullopt;
    const size_t count = data[at] | (data[at + 1] << 8);
    at += 2;
    if (data.size() - at < count) return std::nullopt;
    const auto codes = data.subspan(at, count);
    at += count;
    return codes;
  };
  for (int64_t skipped = v.top; skipped < v.t; ++skipped) {
    if (!next_row()) return Damaged(result);
  }
  const int32_t first = v.l - static_cast<int32_t>(v.left);
  const auto visible = static_cast<size_t>(v.r - v.l + 1);
  for (int32_t y = v.t; y <= v.b; ++y) {
    const auto codes = next_row();
    if (!codes) return Damaged(result);
    const size_t row = canvas.origin + static_cast<size_t>(y) * kCanvasPitch + static_cast<size_t>(v.l);
    if (!DecodeRowRunLength(*codes, first, canvas.pixels.subspan(row, visible))) return Damaged(result);
  }
  return result;
}

bool DecodeRowRunLength(std::span<const uint8_t> codes, int32_t first_column, std::span<uint8_t> destination,
                        const uint8_t* colour_table) {
  const int64_t end = int64_t{first_column} + static_cast<int64_t>(destination.size());
  const auto put = [&](int64_t column, uint8_t value) {
    if (column >= first_column && column < end) {
      destination[static_cast<size_t>(column - first_column)] = colour_table != nullptr ? colour_table[value] : value;
    }
  };
  int64_t column = 0;
  size_t at = 0;
  while (column < end && at < codes.size()) {
    const uint8_t code = codes[at++];
    if ((code & 1) != 0) {
      column += code >> 1;
      continue;
    }
    const int32_t count = (code >> 2) + 1;
    if ((code & 2) != 0) {
      if (at >= codes.size()) return false;
      const uint8_t value = codes[at++];
      for (int32_t i = 0; i < count; ++i) put(column + i, value);
    } else {
      if (codes.size() - at < static_cast<size_t>(count)) return false;
      for (int32_t i = 0; i < count; ++i) put(column + i, codes[at + static_cast<size_t>(i)]);
      at += static_cast<size_t>(count);
    }
    column += count;
  }
  return true;
}

}  // namespace zorbo
