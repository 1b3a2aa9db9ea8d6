// The dialog icons as text art, four 16 x 16 icons to a block, drawn at twice their size.
// Colours: k black, w white, g light grey, d dark grey, y yellow, r red, b blue, c cyan;
// '.' leaves the dialog face showing. Parsed at compile time like the font.
#include <array>
#include <string_view>

#include "widgets/canvas.h"

namespace widgets {

namespace {

// Block 1: warning triangle, stop sign, information, question. Block 2: speaker, memory chip,
// monitor, floppy disk.
constexpr std::string_view kIconArt = R"(
.......kk....... .....kkkkkk..... .....kkkkkk..... .....kkkkkk.....
......kyyk...... ...kkrrrrrrkk... ...kkbbbbbbkk... ...kkbbbbbbkk...
......kyyk...... ..krrrrrrrrrrk.. ..kbbbbwwbbbbk.. ..kbbbwwwwbbbk..
.....kyyyyk..... .krrwrrrrrrwrrk. .kbbbbbwwbbbbbk. .kbbbwwbbwwbbbk.
.....kykkyk..... .krwwwrrrrwwwrk. .kbbbbbbbbbbbbk. .kbbbbbbbwwbbbk.
....kyykkyyk.... krrrwwwrrwwwrrrk kbbbbbwwwbbbbbbk kbbbbbbbwwbbbbbk
....kyykkyyk.... krrrrwwwwwwrrrrk kbbbbbbwwbbbbbbk kbbbbbbwwbbbbbbk
...kyyykkyyyk... krrrrrwwwwrrrrrk kbbbbbbwwbbbbbbk kbbbbbbwwbbbbbbk
...kyyykkyyyk... krrrrrwwwwrrrrrk kbbbbbbwwbbbbbbk kbbbbbbwwbbbbbbk
..kyyyykkyyyyk.. krrrrwwwwwwrrrrk kbbbbbbwwbbbbbbk kbbbbbbbbbbbbbbk
..kyyyyyyyyyyk.. krrrwwwrrwwwrrrk kbbbbbbwwbbbbbbk kbbbbbbwwbbbbbbk
.kyyyyykkyyyyyk. .krwwwrrrrwwwrk. .kbbbbbwwwwbbbk. .kbbbbbbwwbbbbk.
.kyyyyykkyyyyyk. .krrwrrrrrrwrrk. .kbbbbbbbbbbbbk. .kbbbbbbbbbbbbk.
kyyyyyyyyyyyyyyk ..krrrrrrrrrrk.. ..kbbbbbbbbbbk.. ..kbbbbbbbbbbk..
kkkkkkkkkkkkkkkk ...kkrrrrrrkk... ...kkbbbbbbkk... ...kkbbbbbbkk...
................ .....kkkkkk..... .....kkkkkk..... .....kkkkkk.....

................ ....k.k.k.k.k... kkkkkkkkkkkkkkk. kkkkkkkkkkkkkkk.
.......k.....k.. ....k.k.k.k.k... kgggggggggggggk. kbbkwwwwwwwkbbk.
......kk......k. ..kkkkkkkkkkkk.. kgkkkkkkkkkkkgk. kbbkwwwwwwwkbbk.
.....kdk...k..k. ..kddddddddddk.. kgkbbbbbbbbbkgk. kbbkwwwwwwwkbbk.
kkkkkddk....k.k. kkkddddddddddkkk kgkbbcbbbbbbkgk. kbbkwwwwwwwkbbk.
kgggkddk.k..k..k ..kddwwwdddddk.. kgkbcbbbbbbbkgk. kbbkkkkkkkkkbbk.
kgggkddk..k.k..k kkkddwwwdddddkkk kgkbbbbbbbbbkgk. kbbbbbbbbbbbbbk.
kgggkddk..k.k..k ..kddddddddddk.. kgkbbbbbbbbbkgk. kbbkkkkkkkkkbbk.
kgggkddk..k.k..k kkkddddddddddkkk kgkbbbbbbbbbkgk. kbbkgggggggkbbk.
kgggkddk.k..k..k ..kddddddddddk.. kgkkkkkkkkkkkgk. kbbkgggkkggkbbk.
kkkkkddk....k.k. ..kkkkkkkkkkkk.. kgggggggggggggk. kbbkgggkkggkbbk.
.....kdk...k..k. ....k.k.k.k.k... kkkkkkkkkkkkkkk. kbbkgggkkggkbbk.
......kk......k. ....k.k.k.k.k... ......kgk....... kbbkgggggggkbbk.
.......k.....k.. ................ ....kkkkkkk..... kkkkkkkkkkkkkkk.
................ ................ ...kgggggggk.... ................
................ ................ ...kkkkkkkkk.... ................
)";

constexpr int kIconsPerBlock = 4;
constexpr int kArtIcons = 8;
using IconArt = std::array<std::array<char, kIconSize>, kIconSize>;

// The art is parsed here. Because kIcons is constexpr, any throw below stops compilation, so badly
// shaped art fails the build rather than the program.
constexpr std::array<IconArt, kArtIcons> ParseIcons(std::string_view art) {
  std::array<IconArt, kArtIcons> icons{};
  // Start at 1 to skip the line break that directly follows the raw string's opening delimiter.
  size_t pos = 1;  // after the raw string's first line break
  for (int block = 0; block < kArtIcons / kIconsPerBlock; ++block) {
    // Each block after the first must start with an empty line. That is one '\n' right after the
    // newline that ended the previous block's last row.
    if (block > 0) {
      if (art[pos] != '\n') throw "a blank line must separate the blocks";
      ++pos;
    }
    for (int row = 0; row < kIconSize; ++row) {
      // A row is the text up to the next line break. The closing delimiter sits on its own line,
      // so the last row of the art also ends with one.
      const size_t end = art.find('\n', pos);
      const std::string_view line = art.substr(pos, end - pos);
      pos = end + 1;
      // Four icons sit side by side, separated by single spaces. With the art's 16-column icons, a
      // row is 4 × 17 − 1 = 67 characters.
      if (line.size() != kIconsPerBlock * (kIconSize + 1) - 1) throw "an icon row has the wrong width";
      for (int icon = 0; icon < kIconsPerBlock; ++icon) {
        for (int column = 0; column < kIconSize; ++column) {
          // Icon i of a row starts at character i × (kIconSize + 1), which skips the separating
          // spaces. For example, icon 2 starts at character 34.
          const char c = line[static_cast<size_t>(icon * (kIconSize + 1) + column)];
          // Only '.' and the legend letters pass. '.' is skipped when drawing, so ArtColor's
          // default case only ever receives 'k'.
          if (std::string_view(".kwgdyrbc").find(c) == std::string_view::npos) throw "unknown icon colour";
          // Icons are numbered block by block, left to right. The second block holds indices 4 to
          // 7, which is what ArtIndex returns for its icons.
          icons[static_cast<size_t>(block * kIconsPerBlock + icon)][static_cast<size_t>(row)]
               [static_cast<size_t>(column)] = c;
        }
      }
    }
  }
  // The last row's line break must be the final character, so nothing may follow the second block.
  if (pos != art.size()) throw "text after the last block";
  return icons;
}

constexpr auto kIcons = ParseIcons(kIconArt);

// Maps a legend letter to its pixel. 'k' falls through to the default case and becomes black.
Pixel ArtColor(char c) {
  switch (c) {
    case 'w': return colors::kWhite;
    case 'g': return 0xE0E0E0;
    case 'd': return colors::kShadow;
    case 'y': return 0xFFFF00;
    case 'r': return 0xE00000;
    case 'b': return 0x0040C0;
    case 'c': return 0x80FFFF;
    default: return colors::kBlack;
  }
}

// Which art each icon uses; -1 for none.
int ArtIndex(Icon icon) {
  // General shares the warning art. None gives -1, which makes DrawIcon draw nothing.
  switch (icon) {
    case Icon::General:
    case Icon::Warning: return 0;
    case Icon::Error: return 1;
    case Icon::Information: return 2;
    case Icon::Question: return 3;
    case Icon::Sound: return 4;
    case Icon::Memory: return 5;
    case Icon::System: return 6;
    case Icon::Disk: return 7;
    case Icon::None: break;
  }
  return -1;
}

}  // namespace

// Each art cell becomes a filled 2 × 2 square, so an icon covers twice kIconSize pixels each way
// from (x, y). '.' cells are skipped, leaving whatever the canvas already holds there.
void Canvas::DrawIcon(Icon icon, int x, int y) {
  const int index = ArtIndex(icon);
  if (index < 0) return;
  const IconArt& art = kIcons[static_cast<size_t>(index)];
  for (int row = 0; row < kIconSize; ++row) {
    for (int column = 0; column < kIconSize; ++column) {
      const char c = art[static_cast<size_t>(row)][static_cast<size_t>(column)];
      if (c == '.') continue;
      // For example, the cell at row 3, column 5 fills x+10 to x+12 and y+6 to y+8, with the right
      // and bottom edges exclusive.
      Fill({x + column * 2, y + row * 2, x + column * 2 + 2, y + row * 2 + 2}, ArtColor(c));
    }
  }
}

}  // namespace widgets
