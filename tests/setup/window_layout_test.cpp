// The setup window without a display: bitmap files, the main window's picture and the layouts of
// the dialogs.
#include <gtest/gtest.h>

#include "setup/bitmap_file.h"
#include "setup/ui/main_window.h"
#include "setup/ui/setup_dialogs.h"
#include "tools/bitmap_writer.h"
#include "widgets/bitmap_font.h"
#include "widgets/form.h"

namespace setup_test {
namespace {

using widgets::Pixel;

std::optional<setup::Picture> Read(const std::vector<uint8_t>& bytes) { return setup::ReadBitmapFile(bytes); }

// A file and information header, as the format lays them out, followed by the given bytes.
std::vector<uint8_t> Bitmap(int32_t width, int32_t height, uint16_t bits, uint32_t colours,
                            const std::vector<uint8_t>& rest, uint32_t header_size = 40, uint32_t compression = 0) {
  std::vector<uint8_t> out = {'B', 'M'};
  auto put = [&](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  put(0, 4);  // file size: left 0, as some writers do
  put(0, 4);
  put(0, 4);  // bits offset 0: right after the colour table
  put(header_size, 4);
  put(static_cast<uint32_t>(width), 4);
  put(static_cast<uint32_t>(height), 4);
  put(1, 2);
  put(bits, 2);
  put(compression, 4);
  put(0, 4);  // image size 0: computed
  put(0, 4);
  put(0, 4);
  put(colours, 4);
  put(0, 4);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

TEST(BitmapFile, ReadsPalettedRowsInEitherOrder) {
  // 8 bits, 2 x 2, bottom row first; each row padded to 4 bytes. The table's entries are blue,
  // green, red, 0: red, then blue.
  auto eight = Read(Bitmap(2, 2, 8, 2, {0, 0, 255, 0, 255, 0, 0, 0, /*rows*/ 1, 0, 0, 0, 0, 1, 0, 0}));
  ASSERT_TRUE(eight);
  EXPECT_EQ(eight->pixels, (std::vector<uint32_t>{0xFF0000, 0x0000FF, 0x0000FF, 0xFF0000}));
  // 4 bits, 3 x 2, top row first (negative height): high nibble first; index 5 lies past the table.
  auto four = Read(Bitmap(3, -2, 4, 2, {1, 1, 1, 0, 2, 2, 2, 0, /*rows*/ 0x01, 0x50, 0, 0, 0x10, 0x00, 0, 0}));
  ASSERT_TRUE(four);
  EXPECT_EQ(four->pixels, (std::vector<uint32_t>{0x010101, 0x020202, 0, 0x020202, 0x010101, 0x010101}));
  // 1 bit, no colours stated: two. 9 pixels wide, so a row takes two bytes and two of padding.
  auto one = Read(Bitmap(9, 1, 1, 0, {0, 0, 0, 0, 255, 255, 255, 0, /*row*/ 0x80, 0x80, 0, 0}));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->pixels[0], 0xFFFFFFu);
  EXPECT_EQ(one->pixels[1], 0u);
  EXPECT_EQ(one->pixels[8], 0xFFFFFFu);
}

TEST(BitmapFile, WhatTheWriterWritesReadsBack) {
  std::vector<uint32_t> pixels;
  for (int i = 0; i < 5 * 3; ++i) pixels.push_back(static_cast<uint32_t>(i * 0x0A1B2C) & 0xFFFFFF);
  for (bool paletted : {false, true}) {
    auto picture = Read(rktool::WriteBitmapFile(5, 3, pixels, paletted));
    ASSERT_TRUE(picture) << paletted;
    EXPECT_EQ(picture->width, 5);
    EXPECT_EQ(picture->pixels, pixels) << paletted;
  }
}

TEST(BitmapFile, WhatIsNotSuchABitmapIsNoPicture) {
  const std::vector<uint8_t> table(8, 0);
  std::vector<uint8_t> row = table;
  row.insert(row.end(), {0, 0, 0, 0});
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> not_bm = Bitmap(1, 1, 8, 2, row);
  not_bm[1] = 'A';
  const Case cases[] = {
      {"not BM", not_bm},
      {"a 12-byte header", Bitmap(1, 1, 8, 2, row, 12)},
      {"run-length compression", Bitmap(1, 1, 8, 2, row, 40, 1)},
      {"16 bits", Bitmap(1, 1, 16, 0, {0, 0, 0, 0})},
      {"a row missing", Bitmap(1, 2, 8, 2, row)},
      {"no width", Bitmap(0, 1, 8, 2, row)},
      {"too large", Bitmap(16385, 1, 24, 0, std::vector<uint8_t>(49156, 0))},
      {"300 colours", Bitmap(1, 1, 8, 300, std::vector<uint8_t>(1204, 0))},
      {"cut in the header", std::vector<uint8_t>{'B', 'M', 0, 0}},
  };
  for (const Case& c : cases) EXPECT_FALSE(Read(c.bytes)) << c.name;
}

struct Surface {
  widgets::Size size;
  std::vector<Pixel> pixels;
  widgets::Canvas canvas;
  explicit Surface(widgets::Size s, Pixel fill = 0x123456)
      : size(s), pixels(static_cast<size_t>(s.width * s.height), fill), canvas(pixels, s) {}
  Pixel At(int x, int y) const { return pixels[static_cast<size_t>(y * size.width + x)]; }
};

TEST(MainWindow, BackgroundBandsMoveTowardsTheSecondColour) {
  Surface even({16, 40});
  setup::PaintBackground(even.canvas, {10, 20, 30}, {10, 20, 30});
  EXPECT_EQ(even.At(0, 0), 0x0A141Eu);
  EXPECT_EQ(even.At(15, 39), 0x0A141Eu);

  Surface bands({16, 40});  // five bands: blue steps by 255 / 5
  setup::PaintBackground(bands.canvas, {0, 0, 255}, {0, 0, 0});
  EXPECT_EQ(bands.At(0, 0), 255u);
  EXPECT_EQ(bands.At(5, 7), 255u);
  EXPECT_EQ(bands.At(5, 8), 204u);
  EXPECT_EQ(bands.At(15, 39), 51u);

  Surface rising({4, 24});  // three bands, each (10 - 250) / 3 = -80 away from the one above
  setup::PaintBackground(rising.canvas, {10, 0, 0}, {250, 0, 0});
  EXPECT_EQ(rising.At(0, 8), 0x5A0000u);
  EXPECT_EQ(rising.At(0, 16), 0xAA0000u);

  Surface short_window({4, 5});  // lower than one band: no division by zero
  setup::PaintBackground(short_window.canvas, {0, 0, 255}, {0, 0, 0});
  EXPECT_EQ(short_window.At(3, 4), 255u);
}

TEST(MainWindow, PicturePositions) {
  setup::Picture picture{4, 2, std::vector<uint32_t>(8, 0xFF0000)};
  picture.pixels[0] = 0x00FF00;  // its top-left pixel
  struct Case {
    int position;
    int x, y;  // where the top-left pixel lands on a 10 x 6 canvas
  };
  const Case cases[] = {{0, 3, 2}, {1, 0, 0}, {2, 3, 0}, {3, 6, 0}, {4, 6, 2},
                        {5, 6, 4}, {6, 3, 4}, {7, 0, 4}, {8, 0, 2}};
  for (const Case& c : cases) {
    Surface s({10, 6});
    EXPECT_FALSE(setup::PaintPicture(s.canvas, picture, c.position));
    EXPECT_EQ(s.At(c.x, c.y), 0x00FF00u) << c.position;
    EXPECT_EQ(s.At(c.x + 3, c.y + 1), 0xFF0000u) << c.position;
  }
  Surface tiled({10, 6});
  EXPECT_TRUE(setup::PaintPicture(tiled.canvas, picture, 9));
  EXPECT_EQ(tiled.At(8, 4), 0x00FF00u);
  Surface full({10, 6});
  EXPECT_FALSE(setup::PaintPicture(full.canvas, picture, 10));
  EXPECT_EQ(full.At(3, 2), 0x123456u);  // accepted, not drawn

  // A picture wider than the window shows its middle part, wherever it is placed.
  setup::Picture wide{12, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
  Surface cut({4, 3});
  setup::PaintPicture(cut.canvas, wide, 1);
  EXPECT_EQ(cut.At(0, 0), 5u);
  EXPECT_EQ(cut.At(3, 0), 8u);
  // A covering picture leaves no background.
  setup::MainWindowLook look;
  look.picture = setup::Picture{4, 3, std::vector<uint32_t>(12, 7)};
  Surface covered({4, 3});
  setup::PaintMainWindow(covered.canvas, look);
  EXPECT_EQ(covered.pixels, std::vector<Pixel>(12, 7));
}

TEST(MainWindow, TitleSizeAndShadow) {
  setup::TitleFont given;
  given.height = 24;
  EXPECT_EQ(setup::TitleScale("T", given, 640), 3);
  // Without a height: the largest of 40, 36, 32 ... pixels that fits in the width less 20.
  EXPECT_EQ(setup::TitleScale("Title", {}, 640), 5);
  EXPECT_EQ(setup::TitleScale(std::string(20, 'x'), {}, 640), 3);  // 20 x 8 x 3 + 1 = 481
  EXPECT_EQ(setup::TitleScale(std::string(200, 'x'), {}, 640), 1);
  setup::MainWindowLook look;
  look.title = "I";
  look.title_font.height = 8;
  look.title_colour = {255, 255, 0};
  Surface s({64, 48});
  setup::PaintMainWindow(s.canvas, look);
  // Each ink pixel of the glyph in the title colour at (20, 20), and in black 3 pixels to the right
  // and down wherever the coloured copy does not cover it.
  const widgets::GlyphRows& glyph = widgets::Glyph('I');
  auto ink = [&](int x, int y) { return x >= 0 && y >= 0 && x < 8 && y < 8 && (glyph[static_cast<size_t>(y)] & (0x80 >> x)) != 0; };
  int shadows = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (!ink(x, y)) continue;
      EXPECT_EQ(s.At(20 + x, 20 + y), 0xFFFF00u) << x << "," << y;
      if (!ink(x + 3, y + 3)) {
        EXPECT_EQ(s.At(23 + x, 23 + y), 0u) << x << "," << y;
        ++shadows;
      }
    }
  }
  EXPECT_GT(shadows, 0);
}

TEST(ScreenDialogs, WidthsButtonsAndIndentation) {
  setup::Screen screen;
  screen.lines = {"Welcome.", "", "   It  needs two disks."};
  widgets::DialogSpec spec = setup::ScreenDialog("first", screen, true, {"OK", "Cancel"});
  // At least 40 characters of 4 units, 2 pixels each, and a margin of 6 pixels on each side.
  EXPECT_EQ(spec.size.width, 40 * 4 * 2 + 12);
  EXPECT_EQ(spec.size.height, (3 * 8 + 16) * 3 / 2 + 12);
  const widgets::Control* ok = spec.Find("ok");
  const widgets::Control* cancel = spec.Find("cancel");
  ASSERT_TRUE(ok && cancel);
  EXPECT_EQ(ok->rect.left, 6 + (40 - 12) * 2);
  EXPECT_EQ(cancel->rect.left, 6 + (40 * 3 - 28) * 2);
  EXPECT_EQ(ok->rect.top, 6 + 3 * 8 * 3 / 2);
  // Spaces are kept: each run of characters stands at its column.
  std::vector<std::pair<std::string, int>> labels;
  for (const widgets::Control& control : spec.controls) {
    if (control.kind == widgets::ControlKind::Label) labels.emplace_back(control.text, control.rect.left);
  }
  EXPECT_EQ(labels, (std::vector<std::pair<std::string, int>>{{"Welcome.", 6}, {"It", 6 + 3 * 8}, {"needs", 6 + 7 * 8},
                                                                 {"two", 6 + 13 * 8}, {"disks.", 6 + 17 * 8}}));
  // A line longer than 40 characters widens the dialog to an even count and is kept whole.
  screen.lines = {std::string(301, 'w')};
  EXPECT_EQ(setup::ScreenDialog("last", screen, true, {}).size.width, 302 * 8 + 12);
  // The exit message has OK alone, in the middle.
  widgets::DialogSpec exit = setup::ScreenDialog("exit", {true, "", 10, {"Bye"}}, false, {});
  EXPECT_EQ(exit.Find("cancel"), nullptr);
  EXPECT_EQ(exit.Find("ok")->rect.left, 6 + (40 * 2 - 20) * 2);
}

TEST(ScreenDialogs, GroupChoices) {
  setup::GroupDialog dialog;
  dialog.exclusive = true;
  dialog.lines = {"Choose one:", "01 [X] Small", "  02 [X] Large", "03 [ ] None"};
  dialog.choices = {{1, true, " Small"}, {2, true, " Large"}, {3, false, " None"}};
  widgets::DialogSpec spec = setup::GroupChoiceDialog(dialog, {});
  // Only the first line marked [X] is chosen; each radio button stands at its bracket less 2.
  EXPECT_EQ(setup::CheckedGroups(spec, dialog), (std::vector<int>{1}));
  EXPECT_EQ(spec.Find("box1")->rect.left, 6 + (5 - 2) * 4 * 2);
  EXPECT_EQ(spec.Find("box1")->rect.top, 6 + 2 * 10 * 3 / 2);
  EXPECT_EQ(spec.size.height, (4 * 10 + 19) * 3 / 2 + 12);
  // Choosing another radio button reports it, and it alone stays chosen.
  widgets::Form form(spec, {640, 480});
  const widgets::Rect item = form.ItemRect("box2", 0);
  auto result = form.Handle(widgets::Input::Mouse(widgets::Input::Kind::MouseDown, item.left + 2, item.top + 2));
  ASSERT_TRUE(result);
  spec = form.spec();
  setup::ChooseOnly(spec, *result);
  EXPECT_EQ(setup::CheckedGroups(spec, dialog), (std::vector<int>{3}));

  dialog.exclusive = false;
  widgets::DialogSpec boxes = setup::GroupChoiceDialog(dialog, {});
  EXPECT_EQ(boxes.Find("box0")->kind, widgets::ControlKind::CheckBox);
  EXPECT_EQ(setup::CheckedGroups(boxes, dialog), (std::vector<int>{1, 2}));
}

TEST(ScreenDialogs, QuestionsLongerThan45CharactersTakeTwoLines) {
  using Split = std::pair<std::string, std::string>;
  const std::string sixty = "Please choose the folder where the game should go on your disk";
  EXPECT_EQ(setup::SplitQuestion(sixty), (Split{"Please choose the folder where the game", "should go on your disk"}));
  EXPECT_EQ(setup::SplitQuestion(std::string(45, 'a') + " bc"), (Split{std::string(45, 'a'), "bc"}));
  EXPECT_EQ(setup::SplitQuestion(std::string(50, 'a')), (Split{std::string(44, 'a'), std::string(6, 'a')}));
  EXPECT_EQ(setup::SplitQuestion("Short?"), (Split{"", "Short?"}));
  // The directory dialogs show the default by mode: directory only, drive only, both.
  auto field = [&](setup::DirectoryAsk mode) {
    widgets::DialogSpec spec = setup::DirectoryDialog("defaultdir", mode, sixty, "c:\\GAMES\\TUMBLE", {});
    EXPECT_EQ(spec.Find("301")->text, "Please choose the folder where the game");
    return spec.Find("204")->text;
  };
  EXPECT_EQ(field(setup::DirectoryAsk::DirectoryOnly), "GAMES\\TUMBLE");
  EXPECT_EQ(field(setup::DirectoryAsk::DriveOnly), "c");
  EXPECT_EQ(field(setup::DirectoryAsk::DriveAndDirectory), "c:\\GAMES\\TUMBLE");
}

}  // namespace
}  // namespace setup_test
