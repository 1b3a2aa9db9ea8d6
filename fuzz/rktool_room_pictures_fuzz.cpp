// Fuzzes the picture extraction of rktool dump --png: rooms, charsets, wiz images and costume
// cels. The input is an index file and a data file: a 16-bit little-endian length of the index,
// the index, then the data file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "tools/room_pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::span<const uint8_t> input(data, size);
  const size_t index_size = std::min<size_t>(input[0] | (input[1] << 8), size - 2);
  const auto index = input.subspan(2, index_size);
  const auto files = input.subspan(2 + index_size);
  try {
    rktool::ExtractRoomPictures(index, files);
  } catch (const rktool::RoomPictureError&) {
  }
  try {
    rktool::ExtractCharsetSheets(index, files);
  } catch (const rktool::RoomPictureError&) {
  }
  try {
    rktool::ExtractWizImages(index, files);
  } catch (const rktool::RoomPictureError&) {
  }
  try {
    rktool::ExtractCostumeCels(index, files);
  } catch (const rktool::RoomPictureError&) {
  }
  return 0;
}
