// The picture-to-client mapping of the headless platform must be undone exactly by the shell's
// client-to-picture mapping, at every zoom and client size, including odd centring offsets.
#include "zorbo/platform/window_layout.h"

#include <gtest/gtest.h>

namespace zorbo {
namespace {

TEST(WindowLayout, PictureToClientIsUndoneByClientToPicture) {
  const WindowLayout layouts[] = {
      {WindowMode::Windowed, {640, 480}, 1, 1},
      {WindowMode::FullScreen, {1280, 1024}, 1, 1},
      {WindowMode::FullScreen, {1280, 1024}, 2, 2},
      {WindowMode::FullScreen, {1366, 769}, 1, 1},  // odd centring offsets
      {WindowMode::Windowed, {1920, 1440}, 3, 3},
  };
  for (const WindowLayout& layout : layouts) {
    for (int y = 0; y < kPictureHeight; y += 7) {
      for (int x = 0; x < kPictureWidth; x += 13) {
        int client_x = 0;
        int client_y = 0;
        PictureToClient(layout, x, y, client_x, client_y);
        int back_x = -1;
        int back_y = -1;
        ClientToPicture(layout, client_x, client_y, back_x, back_y);
        ASSERT_EQ(back_x, x) << layout.client.width << " zoom " << layout.zoom_x;
        ASSERT_EQ(back_y, y) << layout.client.height << " zoom " << layout.zoom_y;
      }
    }
  }
}

TEST(WindowLayout, CentresTheImageAndClampsOutsidePositions) {
  const WindowLayout layout{WindowMode::FullScreen, {1280, 1024}, 1, 1};
  EXPECT_EQ(ImageDestination(layout), (Rect{320, 272, 960, 752}));
  int x = 0;
  int y = 0;
  ClientToPicture(layout, 0, 0, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  ClientToPicture(layout, 1279, 1023, x, y);
  EXPECT_EQ(x, 639);
  EXPECT_EQ(y, 479);
  const WindowLayout zoomed{WindowMode::FullScreen, {1280, 1024}, 2, 2};
  EXPECT_EQ(ImageDestination(zoomed), (Rect{0, 32, 1280, 992}));
}

}  // namespace
}  // namespace zorbo
