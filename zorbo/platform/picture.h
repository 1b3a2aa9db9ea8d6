// The picture the engine shows: 640 x 480 palette indexes and the 256 colours they stand for.
#pragma once

#include <array>
#include <cstdint>

namespace zorbo {

inline constexpr int kPictureWidth = 640;
inline constexpr int kPictureHeight = 480;

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

using PaletteColors = std::array<Rgb, 256>;

// A rectangle of picture pixels; right and bottom are exclusive.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const Rect&) const = default;
  bool Empty() const { return right <= left || bottom <= top; }
};

inline constexpr Rect kWholePicture{0, 0, kPictureWidth, kPictureHeight};

struct Picture {
  std::array<uint8_t, kPictureWidth * kPictureHeight> pixels{};
  PaletteColors palette{};

  uint8_t* Row(int y) { return pixels.data() + y * kPictureWidth; }
  const uint8_t* Row(int y) const { return pixels.data() + y * kPictureWidth; }
};

}  // namespace zorbo
