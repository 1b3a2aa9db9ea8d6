// Extracting pictures from a game's index and data files, as `rktool dump --png` writes them: each
// room's background decoded with the interpreter's strip decoders and shown with the room's
// palette 0, each z-plane as a mask, each charset's glyphs drawn by the interpreter's glyph
// drawing into a sheet, each wiz image decoded by the interpreter's row decoder, and each
// costume's cels drawn by the interpreter's cel decoders. Both files
// are outside data: every offset, length and count is checked, and damage is an error naming the
// room, charset or image.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "tools/indexed_png.h"
#include "tools/walk_box_dump.h"

namespace rktool {

// The images of one room object, one per state it has an image for, each in the room's palette 0.
// Pixels the image leaves to the room (the transparent colour) come back in that colour.
struct ObjectPictures {
  int32_t number = 0;
  std::vector<std::pair<int32_t, IndexedImage>> states;  // state, picture
};

struct RoomPictures {
  int32_t room = 0;
  IndexedImage picture;                 // its palette is the room's palette 0 (padded with black
                                        // when the picture uses indexes beyond it)
  std::vector<IndexedPicture> zplanes;  // planes 1 to 3: 1 where the plane is set, else 0
  std::vector<ObjectPictures> objects;  // in the order of the room's image blocks
  std::vector<DumpedBox> boxes;         // the walk boxes of the room's first box set
};

class RoomPictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The rooms in data file order; rooms without a room image or room data are left out. The files
// may be scrambled with the data key or plain. Throws RoomPictureError for damaged files.
std::vector<RoomPictures> ExtractRoomPictures(std::span<const uint8_t> index_file, std::span<const uint8_t> data_file);

// A charset's glyph sheet: codes 0 to 255 in 16 rows of 16 cells, each glyph drawn at its offsets
// from the cell's pen position, its pixel values as indexes of a fixed palette (0 the background,
// 1 white, 2 orange, 3 light blue, 4 to 15 colours of their own, from 16 on a grey ramp).
struct CharsetSheet {
  int32_t charset = 0;
  int32_t bits = 0;
  int32_t glyphs = 0;
  IndexedImage sheet;
};

// The charsets of the charset directory, by number.
std::vector<CharsetSheet> ExtractCharsetSheets(std::span<const uint8_t> index_file, std::span<const uint8_t> data_file);

// A wiz image: the pixels its rows draw, and those they skip in the lowest colour index no drawn
// pixel uses, which the PNG marks transparent (when every index is drawn, skipped pixels are 0 and
// nothing is marked). Its colours are its own (RGBS), else those of palette 0 of the room whose
// region holds it, else a grey ramp.
struct WizPicture {
  int32_t image = 0;
  bool own_palette = false;  // an RGBS block
  bool remap = false;        // an RMAP block
  IndexedImage picture;
};

// The images of the images directory, by number.
std::vector<WizPicture> ExtractWizImages(std::span<const uint8_t> index_file, std::span<const uint8_t> data_file);

// A costume's cels, each decoded by the interpreter's decoder of the costume's codec as the actor
// facing right shows it (unmirrored, unscaled, the costume's own palette), the pixels it leaves
// transparent in the lowest colour index no drawn pixel uses, which the PNG marks transparent.
// Colours are those of palette 0 of the room whose region holds the costume, else a grey ramp.
// Cels wider than the screen (640) are cut to it, as the interpreter can never show more; cels
// higher than 4096 are refused.
struct CostumeCels {
  int32_t costume = 0;
  int32_t codec = 0;
  std::vector<IndexedImage> cels;  // by cel number; a cel the cel table names no data for is 1 x 1
};

// The costumes of the costume directory, by number.
std::vector<CostumeCels> ExtractCostumeCels(std::span<const uint8_t> index_file, std::span<const uint8_t> data_file);

// The palette of a z-plane mask picture: 0 black, 1 white.
std::vector<PaletteEntry> ZPlanePalette();

}  // namespace rktool
