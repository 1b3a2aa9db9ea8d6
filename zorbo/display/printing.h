// Printing a picture: one page made as a PDF document, the picture scaled to the page and centred,
// handed to the platform's printing (a printer, or a folder of PDF files) after the printing
// dialog; the printer set-up dialog; and the print settings.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zorbo/display/print_state.h"
#include "zorbo/platform/picture.h"

namespace zorbo {

struct Engine;

// Start-up reads "PrintOrientation" (default 2) and "PrintBanding" (default 0) of "MyComputer";
// shutdown writes them back as they were read.
void InitPrinting(Engine& engine);
void ShutDownPrinting(Engine& engine);

// Prints the picture (width x height palette indexes, row by row from the top) in the palette's
// colours under the document name "Quillmoor". The printing dialog comes first; a print the player
// cancels is never handed on. A page the platform could not take is reported as a warning. True
// when the page was handed on.
bool PrintPicture(Engine& engine, std::span<const uint8_t> pixels, const PaletteColors& palette, int32_t width,
                  int32_t height);

// The printer set-up dialog: the printer, the orientation, the paper and printing in greys. Its
// Help opens the game's help file at the context. OK keeps the choice for the rest of the run.
void PrinterSetup(Engine& engine, int32_t help_context);

// How a picture is fitted to the page: the whole page, the page's width, or the picture's size
// multiplied by two factors.
enum class FitMode : int32_t { WholePage = 0, PageWidth = 1, Factors = 3 };

// A box on the page in device units.
struct PageBox {
  int64_t left = 0;
  int64_t top = 0;
  int64_t width = 0;
  int64_t height = 0;
  bool operator==(const PageBox&) const = default;
};

// Where a picture of width x height goes on a page of page_width x page_height device units with
// the given resolutions (units per inch), centred on the page.
PageBox PrintTargetBox(FitMode mode, int32_t width, int32_t height, int64_t page_width, int64_t page_height,
                       int32_t dpi_x, int32_t dpi_y, int32_t x_factor = 1, int32_t y_factor = 1);

// The colours as a monochrome printer shows them: each a grey of its luminance, entry 0 black and
// entry 255 white.
PaletteColors GreyColours(const PaletteColors& palette);

// The PDF document of one page in the choice's paper and orientation with the picture on it.
// Empty when the document cannot be made.
std::vector<uint8_t> MakePrintedPage(std::span<const uint8_t> pixels, const PaletteColors& colours, int32_t width,
                                     int32_t height, const PrinterChoice& choice, const std::string& title);

}  // namespace zorbo
