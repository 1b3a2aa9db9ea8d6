// Printing: where the picture goes on the page, the greys of a monochrome printer, printed pages
// saved as numbered files, the print spooler's commands and outside programs, and a whole headless
// game printing an image, checked with the PDF tools.
#include "zorbo/display/printing.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/game_writer.h"
#include "tools/script_asm.h"
#include "tools/wiz_writer.h"
#include "zorbo/platform/child_process.h"
#include "zorbo/platform/page_output.h"
#include "zorbo/platform/scripted_input.h"
#include "zorbo/shell/main_loop.h"

namespace {

namespace fs = std::filesystem;
using zorbo::FitMode;
using zorbo::PageBox;

TEST(Printing, ThePictureIsFittedToThePageAndCentred) {
  struct Case {
    const char* name;
    FitMode mode;
    int32_t width, height;
    int64_t page_width, page_height;
    int32_t dpi_x, dpi_y, x_factor, y_factor;
    PageBox expected;
  };
  // PageBox reads {x, y, width, height}: 2400 × 480 / 640 = 1800 tall, centred at (3300 - 1800) /
  // 2 = 750; with dpi_y 400 the height grows by 400 / 300 to 2400 at y 450; 100 × 400 fitted to
  // the height is 3300 × 100 / 400 = 825 wide at (2400 - 825) / 2 = 787; factors 2 and 3 give 1280
  // × 1440 at 560, 930.
  const std::vector<Case> cases = {
      {"640 x 480 on 2400 x 3300 at 300 dpi", FitMode::PageWidth, 640, 480, 2400, 3300, 300, 300, 1, 1, {0, 750, 2400, 1800}},
      {"the resolutions' ratio counts", FitMode::PageWidth, 640, 480, 2400, 3300, 300, 400, 1, 1, {0, 450, 2400, 2400}},
      {"too tall for the page at its width: fitted to the height", FitMode::PageWidth, 100, 400, 2400, 3300, 300, 300, 1, 1, {787, 0, 825, 3300}},
      {"factors", FitMode::Factors, 640, 480, 2400, 3300, 300, 300, 2, 3, {560, 930, 1280, 1440}},
      {"the whole page", FitMode::WholePage, 640, 480, 2400, 3300, 300, 300, 1, 1, {0, 0, 2400, 3300}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zorbo::PrintTargetBox(c.mode, c.width, c.height, c.page_width, c.page_height, c.dpi_x, c.dpi_y, c.x_factor,
                                    c.y_factor),
              c.expected)
        << c.name;
  }
}

TEST(Printing, AMonochromePrinterGetsGreys) {
  zorbo::PaletteColors palette{};
  // Entries 0 and 255 do not follow their colours: 0 becomes black and 255 white, as entries 1 and
  // 2 show by contrast.
  palette[0] = {255, 255, 255};
  palette[1] = {255, 255, 255};
  palette[2] = {0, 0, 0};
  // Luminance 251 would give 252 by the formula below, but the test expects pure white.
  palette[3] = {251, 251, 251};
  palette[4] = {100, 100, 100};  // luminance 100: 127 + 68 x 128 / 223 = 166.03
  palette[5] = {0, 0, 40};       // luminance 4: 4 x 127 / 31 = 16.39
  palette[6] = {255, 0, 0};      // luminance 76: 127 + 44 x 128 / 223 = 152.26
  palette[255] = {0, 0, 0};
  const zorbo::PaletteColors greys = zorbo::GreyColours(palette);
  const std::vector<std::pair<size_t, uint8_t>> expected = {{0, 0},   {1, 255}, {2, 0},   {3, 255},
                                                            {4, 166}, {5, 16},  {6, 152}, {255, 255}};
  for (const auto& [index, grey] : expected) EXPECT_EQ(greys[index], (zorbo::Rgb{grey, grey, grey})) << "entry " << index;
}

TEST(Printing, PagesAreSavedUnderTheFirstFreeNumber) {
  test_support::TempDir dir;
  dir.Write("pages/Quillmoor-001.pdf", "taken");
  zorbo::PrintJob job;
  job.title = "Quillmoor";
  job.document = {'%', 'P', 'D', 'F'};
  const zorbo::PrintOutcome first = zorbo::SaveDocumentInFolder(dir.path() / "pages", job);
  ASSERT_TRUE(first.printed) << first.note;
  // 001 exists, so the first free number is 002, and note holds the path written.
  EXPECT_EQ(first.note, (dir.path() / "pages" / "Quillmoor-002.pdf").string());
  EXPECT_EQ(dir.Read("pages/Quillmoor-001.pdf"), "taken") << "an existing file is never replaced";
  EXPECT_EQ(dir.Read("pages/Quillmoor-002.pdf"), "%PDF");
  job.title = "../a b";
  // Each of '.', '.', '/' and ' ' in "../a b" becomes '_'.
  EXPECT_EQ(zorbo::SaveDocumentInFolder(dir.path() / "pages", job).note, (dir.path() / "pages" / "___a_b-001.pdf").string())
      << "a title is made a plain file name";
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path() / "pages")) ++files;
  // 001, 002 and ___a_b-001 are the only files.
  EXPECT_EQ(files, 3u) << "no temporary file is left behind";
}

TEST(Printing, TheSpoolersCommands) {
  // One name per line; empty lines are dropped.
  EXPECT_EQ(zorbo::ParsePrinterNames("office\nlabel-printer\n\n"), (std::vector<std::string>{"office", "label-printer"}));
  EXPECT_EQ(zorbo::ParseDefaultPrinter("system default destination: office\n"), "office");
  EXPECT_EQ(zorbo::ParseDefaultPrinter("no system default destination\n"), "");
  // Monochrome only when the starred (default) choice of the ColorModel line is Gray; a starred
  // RGB or no ColorModel line gives false.
  EXPECT_TRUE(zorbo::ParseMonochrome("PageSize/Media Size: *A4 Letter\nColorModel/Color Mode: *Gray RGB\n"));
  EXPECT_FALSE(zorbo::ParseMonochrome("ColorModel/Color Mode: Gray *RGB\n"));
  EXPECT_FALSE(zorbo::ParseMonochrome("PageSize/Media Size: *A4 Letter\n"));

  zorbo::PrintJob job;
  job.title = "Quillmoor";
  job.paper = "Letter";
  // With no printer set, no -d is passed; -t gives the title and -o media= the paper.
  EXPECT_EQ(zorbo::LpArguments(job), (std::vector<std::string>{"lp", "-t", "Quillmoor", "-o", "media=Letter"}));
  job.printer = "office; rm -rf ~";
  EXPECT_EQ(zorbo::LpArguments(job),
            (std::vector<std::string>{"lp", "-d", "office; rm -rf ~", "-t", "Quillmoor", "-o", "media=Letter"}))
      << "a name is one argument, never read by a shell";
}

TEST(Printing, OutsideProgramsRunWithTheirInputAndATimeLimit) {
  std::vector<uint8_t> input(1 << 20);
  // A pattern of i × 7 so that a lost or reordered chunk of the 1 MiB would show in the
  // comparison.
  for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i * 7);
  const zorbo::ChildResult copied = zorbo::RunChild({"cat"}, input, 10000);
  EXPECT_TRUE(copied.started);
  EXPECT_EQ(copied.status, 0);
  EXPECT_TRUE(copied.output == std::string(input.begin(), input.end())) << "a large input and output both flow";

  // head closes its input after three bytes while most of the input is still unwritten.
  const zorbo::ChildResult early = zorbo::RunChild({"head", "-c", "3"}, input, 10000);
  EXPECT_EQ(early.output.size(), 3u) << "a program that stops reading does not stop the game";

  const zorbo::ChildResult locale = zorbo::RunChild({"sh", "-c", "echo $LC_ALL; exit 3"}, {}, 10000);
  // The child sees LC_ALL=C, and its exit code comes back as status.
  EXPECT_EQ(locale.output, "C\n");
  EXPECT_EQ(locale.status, 3);

  EXPECT_FALSE(zorbo::RunChild({"no-such-program-anywhere"}, {}, 1000).started);
  // The limit of 100 ends a ten-second sleep, reported as status -1.
  const zorbo::ChildResult slow = zorbo::RunChild({"sleep", "10"}, {}, 100);
  EXPECT_TRUE(slow.started);
  EXPECT_EQ(slow.status, -1) << "killed at the time limit";
}

TEST(Printing, TheDocumentsFolderComesFromTheUsersFolders) {
  test_support::TempDir dir;
  const char* old_home = std::getenv("HOME");
  const char* old_config = std::getenv("XDG_CONFIG_HOME");
  const std::string saved_home = old_home != nullptr ? old_home : "";
  const std::optional<std::string> saved_config = old_config != nullptr ? std::optional<std::string>(old_config) : std::nullopt;
  // HOME and XDG_CONFIG_HOME point into the temporary folder, and both are put back at the end.
  setenv("HOME", dir.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
  EXPECT_EQ(zorbo::DocumentsFolder(), dir.path()) << "no documents folder: the home folder";
  fs::create_directories(dir.path() / "Documents");
  EXPECT_EQ(zorbo::DocumentsFolder(), dir.path() / "Documents");
  // The documents entry in user-dirs.dirs wins over ~/Documents, with $HOME replaced by the home
  // folder.
  dir.Write("config/user-dirs.dirs", "# written by a tool\nXDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n");
  EXPECT_EQ(zorbo::DocumentsFolder(), dir.path() / "Papiere");
  setenv("HOME", saved_home.c_str(), 1);
  if (saved_config) {
    setenv("XDG_CONFIG_HOME", saved_config->c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

// A rendered page: width x height RGB pixels from a binary PPM.
struct Rendered {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  std::array<uint8_t, 3> At(int x, int y) const {
    // Three bytes per pixel, rows of width pixels from the top.
    const size_t at = 3 * (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
  }
};

// Reads the P6 header (magic, width, height, maximum) and then one byte per component, which holds
// only for a maximum of 255 or less.
Rendered ReadPpm(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int maximum = 0;
  Rendered page;
  in >> magic >> page.width >> page.height >> maximum;
  // Skips the single whitespace byte that separates the header from the binary pixels.
  in.get();
  page.rgb.resize(3 * static_cast<size_t>(page.width) * static_cast<size_t>(page.height));
  in.read(reinterpret_cast<char*>(page.rgb.data()), static_cast<std::streamsize>(page.rgb.size()));
  return page;
}

// The value pdfinfo gives for a key, blanks around it taken away.
std::string PdfInfo(const fs::path& file, const std::string& key) {
  // The leading newline lets the first line match "\nkey:" like every other line.
  const std::string info = "\n" + test_support::RunProgram("/usr/bin/pdfinfo", {file.string()}).output;
  const size_t at = info.find("\n" + key + ":");
  // The whole output goes into the result so that a failed comparison shows what pdfinfo printed.
  if (at == std::string::npos) return "(no " + key + " in: " + info + ")";
  // at points at the newline; key.size() + 2 steps past the newline, the key and the colon.
  const size_t start = info.find_first_not_of(' ', at + key.size() + 2);
  return info.substr(start, info.find('\n', start) - start);
}

void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A game whose boot script prints image 1 three times: printed as it comes, printed after the
// set-up chose portrait Letter paper, and cancelled.
TEST(Printing, AHeadlessGamePrintsItsImageAsAPdfPage) {
  test_support::TempDir pages;
  test_support::EngineFixtureOptions options;
  options.write_game = false;
  options.headless.print_to = pages.path();
  // Three prints are asked for: the first with the defaults, the second after a set-up with
  // orientation=0 and paper=1, which the checks below show as portrait Letter, and the third
  // cancelled.
  options.headless.answers = zorbo::ParseAnswers(
      "dialog printing print\n"
      "dialog printing setup\n"
      "dialog print-setup ok orientation=0 paper=1\n"
      "dialog printing print\n"
      "dialog printing cancel\n",
      "answers");
  test_support::EngineFixture fixture(options);
  rktool::GameSource game;
  game.maxima[zorbo::kMaxVariables] = 200;
  game.rooms.push_back(rktool::RoomSource{1, "PARK", {}});
  rktool::WizImageSpec image;
  image.picture = {64, 48, {}};
  // Pixels with x below 32 use colour 1 and the rest colour 2; the script sets these two entries,
  // which render as red and blue below.
  for (int32_t i = 0; i < 64 * 48; ++i) image.picture.pixels.push_back(i % 64 < 32 ? 1 : 2);
  game.rooms[0].resources.push_back({rktool::Directory::Images, 1, rktool::BuildWizImage(image)});
  game.rooms[0].resources.push_back({rktool::Directory::Scripts, 1, rktool::AssembleScript(R"(
  push-byte 255
  push-byte 0
  push-byte 0
  push-byte 1
  room-command palette-entry
  push-byte 0
  push-byte 0
  push-byte 255
  push-byte 2
  room-command palette-entry
  push-byte 1
  draw-image-at-origin
  push-byte 1
  draw-image-at-origin
  push-byte 1
  draw-image-at-origin
  end-script
)")});
  const rktool::GameFiles files = rktool::BuildGameFiles(game);
  // The game files are written here by hand, since write_game is false.
  const fs::path prefix = fixture.game_folder() / "PARK1";
  WriteBytes(prefix.string() + ".RK0", files.index);
  WriteBytes(prefix.string() + ".RK1", files.data);
  WriteBytes(prefix.string() + ".RK2", std::vector<uint8_t>(4096, 0));
  // Two frames are enough for the boot script to draw the image three times.
  fixture.engine().config.frame_limit = 2;
  ASSERT_EQ(zorbo::RunGame(fixture.engine()), 0) << fixture.dialog_log();

  const fs::path first = pages.path() / "Quillmoor-001.pdf";
  const fs::path second = pages.path() / "Quillmoor-002.pdf";
  ASSERT_TRUE(fs::exists(first)) << fixture.dialog_log();
  ASSERT_TRUE(fs::exists(second)) << fixture.dialog_log();
  // The cancelled third print leaves no 003 file.
  EXPECT_FALSE(fs::exists(pages.path() / "Quillmoor-003.pdf")) << "a cancelled print is never handed on";
  EXPECT_EQ(PdfInfo(first, "Pages"), "1");
  EXPECT_EQ(PdfInfo(first, "Page size"), "841.89 x 595.28 pts (A4)") << "landscape A4 by default";
  EXPECT_EQ(PdfInfo(first, "Title"), "Quillmoor");
  EXPECT_EQ(PdfInfo(second, "Pages"), "1");
  EXPECT_EQ(PdfInfo(second, "Page size"), "612 x 792 pts (letter)");

  // At 72 dots per inch the 64 x 48 picture fills the page's height inside the half-inch margins
  // (523 points of 595), about 698 points wide, centred.
  const fs::path rendered = pages.path() / "first";
  // -singlefile writes one page to rendered.ppm with no page number in the name.
  ASSERT_EQ(test_support::RunProgram("/usr/bin/pdftoppm", {"-r", "72", "-singlefile", first.string(), rendered.string()}).status, 0);
  const Rendered page = ReadPpm(rendered.string() + ".ppm");
  // A landscape A4 page at 72 dpi is 842 × 595 pixels.
  ASSERT_GE(page.width, 842);
  ASSERT_GE(page.height, 595);
  using Colour = std::array<uint8_t, 3>;
  // Height 595 - 2 × 36 = 523 and width 523 × 64 / 48 = 697 give x from about 72 to 769, the red
  // half ending near 421, and y from 36 to 559; each point lies on the right side of these edges.
  EXPECT_EQ(page.At(10, 10), (Colour{255, 255, 255})) << "the margin is blank";
  EXPECT_EQ(page.At(60, 297), (Colour{255, 255, 255})) << "left of the picture";
  EXPECT_EQ(page.At(80, 40), (Colour{255, 0, 0})) << "the picture's left half, at its top";
  EXPECT_EQ(page.At(400, 297), (Colour{255, 0, 0}));
  EXPECT_EQ(page.At(440, 555), (Colour{0, 0, 255})) << "its right half, at its bottom";
  EXPECT_EQ(page.At(780, 297), (Colour{255, 255, 255})) << "right of the picture";
}

}  // namespace
