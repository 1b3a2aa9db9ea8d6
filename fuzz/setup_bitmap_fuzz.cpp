// Fuzzes the reader of the setup window's bitmap files, and drawing what it reads at every position.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "setup/bitmap_file.h"
#include "setup/ui/main_window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto picture = setup::ReadBitmapFile(std::span<const uint8_t>(data, size));
  if (!picture) return 0;
  if (picture->pixels.size() != static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height)) __builtin_trap();
  constexpr widgets::Size kCanvas{64, 48};
  std::vector<widgets::Pixel> pixels(static_cast<size_t>(kCanvas.width * kCanvas.height));
  widgets::Canvas canvas(pixels, kCanvas);
  for (int position = 0; position <= 10; ++position) setup::PaintPicture(canvas, *picture, position);
  return 0;
}
