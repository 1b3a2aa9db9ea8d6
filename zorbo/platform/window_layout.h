// Where the magnified picture lies in the window's client area, and the two mappings between
// client and picture coordinates that follow from it.
#pragma once

#include "zorbo/platform/platform.h"

namespace zorbo {

// The magnified picture: ImageWidth x ImageHeight.
Size ImageSize(const WindowLayout& layout);

// The image's place in the client area, in client coordinates (right and bottom exclusive). The
// offset is the negated (image - client) / 2 of the shell's mapping, truncated the same way, so
// that the two mappings below are exact inverses for every picture point.
Rect ImageDestination(const WindowLayout& layout);

// The shell's mapping of a client position to the picture: ((image - client) / 2 + x) * 640 / image,
// clamped to the picture.
void ClientToPicture(const WindowLayout& layout, int client_x, int client_y, int& picture_x,
                     int& picture_y);

// The client position of the top-left corner of a picture pixel's magnified block, which the
// mapping above takes back to that pixel.
void PictureToClient(const WindowLayout& layout, int picture_x, int picture_y, int& client_x,
                     int& client_y);

}  // namespace zorbo
