// Client and picture coordinates of a window layout.
#include "zorbo/platform/window_layout.h"

#include <algorithm>

namespace zorbo {

namespace {

// The image's offset into the client area along one axis, as the shell's mapping subtracts it.
int Shift(int image, int client) { return (image - client) / 2; }

// Maps one axis of a client position into the picture by adding the shift, scaling by
// picture/image in 64-bit arithmetic and clamping to 0..picture-1. For example, with image 1280,
// client 1000 and picture 640, the shift is 140, so client 0 maps to (140 + 0) * 640 / 1280 = 70.
int ToPicture(int position, int image, int client, int picture) {
  // A non-positive image size gives 0 instead of dividing by zero.
  if (image <= 0) return 0;
  const long long mapped = (static_cast<long long>(Shift(image, client)) + position) * picture / image;
  return static_cast<int>(std::clamp<long long>(mapped, 0, picture - 1));
}

}  // namespace

Size ImageSize(const WindowLayout& layout) {
  // Zoom factors below 1 count as 1, so the image is never smaller than the picture.
  return {kPictureWidth * std::max(1, layout.zoom_x), kPictureHeight * std::max(1, layout.zoom_y)};
}

Rect ImageDestination(const WindowLayout& layout) {
  const Size image = ImageSize(layout);
  const int left = -Shift(image.width, layout.client.width);
  const int top = -Shift(image.height, layout.client.height);
  return {left, top, left + image.width, top + image.height};
}

void ClientToPicture(const WindowLayout& layout, int client_x, int client_y, int& picture_x,
                     int& picture_y) {
  const Size image = ImageSize(layout);
  picture_x = ToPicture(client_x, image.width, layout.client.width, kPictureWidth);
  picture_y = ToPicture(client_y, image.height, layout.client.height, kPictureHeight);
}

void PictureToClient(const WindowLayout& layout, int picture_x, int picture_y, int& client_x,
                     int& client_y) {
  const Rect destination = ImageDestination(layout);
  // Continuing the example (zoom 2, client 1000), destination.left is -140, so picture x 70 maps
  // to -140 + 140 = 0, which ToPicture takes back to 70.
  client_x = destination.left + picture_x * std::max(1, layout.zoom_x);
  client_y = destination.top + picture_y * std::max(1, layout.zoom_y);
}

}  // namespace zorbo
