// Printing a picture on a page made with cairo as a PDF document, the printing and printer set-up
// dialogs, and the print settings.
//
// Choices where the behaviour is open, or where this edition differs from a printer driver's page:
// - The page is a PDF document in the chosen paper (A4 or Letter) and orientation. A margin of half
//   an inch on every side stands for the border a printer cannot print on; the picture is fitted to
//   the width inside it and centred. A picture too tall for the page at that width is fitted to
//   the page's height instead, so that none of it is cut off.
// - The page image is 32 bits a pixel (cairo's RGB24), its rows the 4-byte-aligned stride cairo
//   gives and filled with zeros before the picture's colours are written; the picture is scaled
//   with nearest-neighbour sampling, so its pixels stay sharp as a colour-on-colour stretch keeps
//   them.
// - "PrintBanding" is kept but does nothing: a PDF page is made whole, there are no bands.
//   "PrintOrientation" 1 is portrait and any other value landscape.
// - The printing dialog is shown before the page is made, with Print, Cancel and Setup (which
//   opens the printer set-up); the player can cancel there, and a cancelled print is never handed
//   on. The platform's printing answers quickly (a page handed to the spooler or saved as a file),
//   so there is no dialog to keep open while it works.
// - A page the platform could not take is reported as a warning naming the reason, so that the
//   player learns the print failed.
#include "zorbo/display/printing.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "widgets/dialog_spec.h"
#include "zorbo/engine.h"
#include "zorbo/shell/problems.h"
#include "zorbo/shell/settings.h"

namespace zorbo {
namespace {

constexpr const char* kDocumentName = "Quillmoor";
constexpr double kMarginPoints = 36.0;
constexpr int32_t kUnitsPerPoint = 10;  // the target box is worked out in tenths of a point
constexpr int32_t kUnitsPerInch = 720;
// The help the printer set-up opens from the printing dialog: that of the options dialog, from
// which the set-up is otherwise reached.
constexpr int32_t kPrinterSetupHelpContext = 1013;

enum DialogResult : int { kPrint = 1, kCancel = 2, kSetup = 3, kOk = 4, kHelp = 5 };

struct PaperSize {
  const char* name;
  double width_points;
  double height_points;
};
constexpr PaperSize kPapers[] = {{"A4", 595.28, 841.89}, {"Letter", 612.0, 792.0}};

const PaperSize& PaperOf(const std::string& name) {
  for (const PaperSize& paper : kPapers) {
    if (name == paper.name) return paper;
  }
  return kPapers[0];
}

// Rounds to the nearest integer, halves upward.
int32_t Nearest(int64_t numerator, int64_t denominator) {
  return static_cast<int32_t>((2 * numerator + denominator) / (2 * denominator));
}

uint8_t GreyOf(Rgb colour) {
  if (colour == Rgb{251, 251, 251}) colour = {255, 255, 255};
  const int32_t luminance = (30 * colour.r + 59 * colour.g + 11 * colour.b) / 100;
  const int32_t grey = luminance < 32 ? Nearest(int64_t{luminance} * 127, 31) : 127 + Nearest(int64_t{luminance - 32} * 128, 223);
  return static_cast<uint8_t>(std::clamp(grey, 0, 255));
}

cairo_status_t AppendToVector(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// The picture in its colours as a cairo image: 0x00RRGGBB words, rows of cairo's stride.
std::vector<uint8_t> PageImage(std::span<const uint8_t> pixels, const PaletteColors& colours, int32_t width,
                               int32_t height, int32_t stride) {
  std::vector<uint8_t> image(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* row = image.data() + static_cast<size_t>(y) * static_cast<size_t>(stride);
    const uint8_t* source = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int32_t x = 0; x < width; ++x) {
      const Rgb& colour = colours[source[x]];
      const uint32_t word = (uint32_t{colour.r} << 16) | (uint32_t{colour.g} << 8) | colour.b;
      std::memcpy(row + 4 * static_cast<size_t>(x), &word, sizeof word);
    }
  }
  return image;
}

// The first print uses the machine's default printer as the settings orient it.
PrinterChoice& Choice(Engine& engine, const PrinterList& printers) {
  PrintState& print = engine.print;
  if (!print.choice) {
    PrinterChoice choice;
    choice.orientation = print.PrintOrientation == 1 ? PageOrientation::Portrait : PageOrientation::Landscape;
    if (!printers.default_paper.empty()) choice.paper = printers.default_paper;
    for (const PrinterInfo& printer : printers.printers) {
      if (printer.name == printers.default_printer) choice.greys = printer.monochrome;
    }
    print.choice = choice;
  }
  return *print.choice;
}

// What the printing dialog says about where the page goes.
std::string Destination(const PrinterChoice& choice, const PrinterList& printers) {
  const std::string printer = choice.printer.empty() ? printers.default_printer : choice.printer;
  if (!printer.empty()) return "The picture will be printed on " + printer + ".";
  if (!printers.without_printer.empty()) {
    return "No printer is set up: the picture will be saved as a PDF file in " + printers.without_printer + ".";
  }
  return "There is no printer to print the picture on.";
}

widgets::DialogSpec PrintingDialog(const PrinterChoice& choice, const PrinterList& printers) {
  widgets::DialogSpec dialog;
  dialog.id = "printing";
  dialog.title = "Print";
  dialog.size = {320, 96};
  widgets::Control text = widgets::MakeLabel(Destination(choice, printers), {10, 10, 310, 58});
  text.plain_text = true;
  dialog.controls.push_back(text);
  dialog.controls.push_back(widgets::MakeButton("print", "&Print", kPrint, {10, 66, 100, 88}));
  dialog.controls.push_back(widgets::MakeButton("setup", "&Setup...", kSetup, {115, 66, 205, 88}));
  dialog.controls.push_back(widgets::MakeButton("cancel", "Cancel", kCancel, {220, 66, 310, 88}));
  dialog.default_button = "print";
  dialog.cancel_button = "cancel";
  return dialog;
}

std::vector<std::string> PrinterItems(const PrinterList& printers) {
  std::vector<std::string> items;
  for (const PrinterInfo& printer : printers.printers) items.push_back(printer.name);
  return items;
}

widgets::DialogSpec SetupDialog(const PrinterChoice& choice, const PrinterList& printers) {
  widgets::DialogSpec dialog;
  dialog.id = "print-setup";
  dialog.title = "Print Setup";
  dialog.size = {360, 176};
  const std::vector<std::string> items = PrinterItems(printers);
  const std::string& current = choice.printer.empty() ? printers.default_printer : choice.printer;
  const auto found = std::find(items.begin(), items.end(), current);
  const int selected = found == items.end() ? -1 : static_cast<int>(found - items.begin());
  dialog.controls.push_back(widgets::MakeLabel("P&rinter:", {10, 10, 230, 22}));
  if (items.empty()) {
    widgets::Control none = widgets::MakeLabel(Destination(choice, printers), {10, 26, 230, 98});
    none.plain_text = true;
    dialog.controls.push_back(none);
  } else {
    dialog.controls.push_back(widgets::MakeListBox("printer", items, selected, {10, 26, 230, 98}));
  }
  dialog.controls.push_back(widgets::MakeGroupBox("Orientation", {240, 6, 350, 56}));
  dialog.controls.push_back(widgets::MakeRadioGroup(
      "orientation", {"P&ortrait", "&Landscape"}, choice.orientation == PageOrientation::Portrait ? 0 : 1,
      {250, 24, 340, 48}));
  dialog.controls.push_back(widgets::MakeGroupBox("Paper", {240, 62, 350, 112}));
  dialog.controls.push_back(
      widgets::MakeRadioGroup("paper", {"&A4", "L&etter"}, choice.paper == "Letter" ? 1 : 0, {250, 80, 340, 104}));
  dialog.controls.push_back(widgets::MakeCheckBox("greys", "Print in &greys", choice.greys, {10, 106, 230, 120}));
  dialog.controls.push_back(widgets::MakeButton("ok", "OK", kOk, {10, 144, 100, 166}));
  dialog.controls.push_back(widgets::MakeButton("cancel", "Cancel", kCancel, {135, 144, 225, 166}));
  dialog.controls.push_back(widgets::MakeButton("help", "&Help", kHelp, {260, 144, 350, 166}));
  dialog.default_button = "ok";
  dialog.cancel_button = "cancel";
  return dialog;
}

void TakeSetup(const widgets::DialogSpec& dialog, const PrinterList& printers, PrinterChoice& choice) {
  if (const widgets::Control* printer = dialog.Find("printer"); printer != nullptr && printer->selected >= 0 &&
                                                                 static_cast<size_t>(printer->selected) < printer->items.size()) {
    const std::string& name = printer->items[static_cast<size_t>(printer->selected)];
    choice.printer = name == printers.default_printer ? "" : name;
  }
  choice.orientation = dialog.Find("orientation")->selected == 0 ? PageOrientation::Portrait : PageOrientation::Landscape;
  choice.paper = dialog.Find("paper")->selected == 1 ? "Letter" : "A4";
  choice.greys = dialog.Find("greys")->checked;
}

}  // namespace

void InitPrinting(Engine& engine) {
  engine.print.PrintOrientation = ReadSettingInt(engine.settings, kMyComputer, "PrintOrientation", 2);
  engine.print.PrintBanding = ReadSettingInt(engine.settings, kMyComputer, "PrintBanding", 0);
}

void ShutDownPrinting(Engine& engine) {
  WriteSettingInt(engine.settings, kMyComputer, "PrintOrientation", engine.print.PrintOrientation);
  WriteSettingInt(engine.settings, kMyComputer, "PrintBanding", engine.print.PrintBanding);
}

PageBox PrintTargetBox(FitMode mode, int32_t width, int32_t height, int64_t page_width, int64_t page_height,
                       int32_t dpi_x, int32_t dpi_y, int32_t x_factor, int32_t y_factor) {
  PageBox box{0, 0, page_width, page_height};
  if (mode == FitMode::PageWidth && width > 0 && height > 0 && dpi_x > 0 && dpi_y > 0) {
    const int64_t across = int64_t{width} * dpi_x;
    const int64_t down = int64_t{height} * dpi_y;
    box.width = page_width;
    box.height = page_width * down / across;
    if (box.height > page_height) {
      box.height = page_height;
      box.width = page_height * across / down;
    }
  } else if (mode == FitMode::Factors) {
    box.width = int64_t{width} * x_factor;
    box.height = int64_t{height} * y_factor;
  }
  box.left = (page_width - box.width) / 2;
  box.top = (page_height - box.height) / 2;
  return box;
}

PaletteColors GreyColours(const PaletteColors& palette) {
  PaletteColors greys{};
  for (size_t i = 0; i < palette.size(); ++i) {
    const uint8_t grey = GreyOf(palette[i]);
    greys[i] = {grey, grey, grey};
  }
  greys.front() = {0, 0, 0};
  greys.back() = {255, 255, 255};
  return greys;
}

std::vector<uint8_t> MakePrintedPage(std::span<const uint8_t> pixels, const PaletteColors& colours, int32_t width,
                                     int32_t height, const PrinterChoice& choice, const std::string& title) {
  if (width < 1 || height < 1 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return {};
  const PaperSize& paper = PaperOf(choice.paper);
  const bool landscape = choice.orientation == PageOrientation::Landscape;
  const double page_width = landscape ? paper.height_points : paper.width_points;
  const double page_height = landscape ? paper.width_points : paper.height_points;
  const auto printable_width = static_cast<int64_t>((page_width - 2 * kMarginPoints) * kUnitsPerPoint);
  const auto printable_height = static_cast<int64_t>((page_height - 2 * kMarginPoints) * kUnitsPerPoint);
  const PageBox box = PrintTargetBox(FitMode::PageWidth, width, height, printable_width, printable_height, kUnitsPerInch,
                                     kUnitsPerInch);

  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
  if (stride <= 0) return {};
  std::vector<uint8_t> image = PageImage(pixels, choice.greys ? GreyColours(colours) : colours, width, height, stride);
  std::vector<uint8_t> document;
  cairo_surface_t* picture = cairo_image_surface_create_for_data(image.data(), CAIRO_FORMAT_RGB24, width, height, stride);
  cairo_surface_t* page = cairo_pdf_surface_create_for_stream(AppendToVector, &document, page_width, page_height);
  cairo_pdf_surface_set_metadata(page, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(page, CAIRO_PDF_METADATA_CREATOR, kDocumentName);
  cairo_t* cr = cairo_create(page);
  cairo_translate(cr, kMarginPoints + static_cast<double>(box.left) / kUnitsPerPoint,
                  kMarginPoints + static_cast<double>(box.top) / kUnitsPerPoint);
  cairo_scale(cr, static_cast<double>(box.width) / kUnitsPerPoint / width,
              static_cast<double>(box.height) / kUnitsPerPoint / height);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_fill(cr);
  cairo_show_page(cr);
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_finish(page);
  const bool finished = cairo_surface_status(page) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(page);
  cairo_surface_destroy(picture);
  if (!drawn || !finished) document.clear();
  return document;
}

void PrinterSetup(Engine& engine, int32_t help_context) {
  const PrinterList printers = engine.platform.ListPrinters();
  PrinterChoice choice = Choice(engine, printers);
  widgets::DialogSpec dialog = SetupDialog(choice, printers);
  for (;;) {
    const int result = engine.platform.ShowDialog(dialog);
    if (result == kHelp) {
      OpenHelpFile(engine, help_context);
      continue;
    }
    if (result != kOk) return;
    TakeSetup(dialog, printers, choice);
    engine.print.choice = choice;
    return;
  }
}

bool PrintPicture(Engine& engine, std::span<const uint8_t> pixels, const PaletteColors& palette, int32_t width,
                  int32_t height) {
  PrinterList printers = engine.platform.ListPrinters();
  for (;;) {
    widgets::DialogSpec dialog = PrintingDialog(Choice(engine, printers), printers);
    const int result = engine.platform.ShowDialog(dialog);
    if (result == kPrint) break;
    if (result != kSetup) return false;
    PrinterSetup(engine, kPrinterSetupHelpContext);
  }
  const PrinterChoice& choice = *engine.print.choice;
  PrintJob job;
  job.printer = choice.printer;
  job.title = kDocumentName;
  job.paper = choice.paper;
  job.document = MakePrintedPage(pixels, palette, width, height, choice, job.title);
  if (job.document.empty()) {
    ReportProblem(engine, "The picture could not be printed: its page could not be made");
    return false;
  }
  const PrintOutcome outcome = engine.platform.PrintDocument(job);
  if (!outcome.printed) ReportProblem(engine, "The picture could not be printed: %s", outcome.note.c_str());
  return outcome.printed;
}

}  // namespace zorbo
