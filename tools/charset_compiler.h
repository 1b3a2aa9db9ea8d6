// Charset compilation: a charset description file (".charset") names a font and how to cut its
// glyphs, and becomes a charset block (CHAR). Fonts are read through FreeType: bitmap fonts (PCF,
// also gzip-compressed, and BDF, such as those of Debian's xfonts-base) at one of their sizes, or
// scalable fonts rendered at a pixel size; glyphs are one bit deep, drawn as pixel value 1.
//
// A description holds one statement per line ('#' starts a comment, blank lines are skipped):
//
//   font FILE            required: the font; a relative path is taken from the description's folder
//   size N               the pixel size (1 to 255): a bitmap font's size of that height, or the size
//                        a scalable font is rendered at; default: a bitmap font's first size
//   depth N              bits per pixel: 1 to 4, or 8 for run-length glyphs (default 1)
//   codes FIRST-LAST     character codes (0 to 255; a code is the Unicode character of that number,
//                        as in ISO 8859-1); any number of ranges, default 32-126; a code the font
//                        has no glyph for is left out
//   colors C1 C2 ...     the default colours of pixel values 1, 2, ... (up to 15 numbers, 0 to 255)
//   effect KIND          none (the default), outline (pixel value 2 around every glyph pixel) or
//                        shadow (value 2 one pixel right of and below every glyph pixel); an effect
//                        needs a depth of 2 or more and widens every glyph's advance by one pixel
//   line-height N        the line height (1 to 255); default: the font's ascent plus descent, two
//                        rows more with an outline, one with a shadow
//
// A glyph is placed as the font places it: its x offset is the font's left bearing and its width
// reaches to the advance (wider only when the picture is), so that the pen moves as far as the
// font's advance; its y offset puts the font's baseline at the font's ascent below the pen.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "tools/charset_writer.h"
#include "tools/manifest.h"

namespace rktool {

// A charset description error; the message begins with the description's name and line.
class CharsetSourceError : public SourceLineError {
 public:
  using SourceLineError::SourceLineError;
};

// Compiles description text whose font lies below base_dir (unless its path is absolute);
// name_for_errors begins messages.
CharsetSource CompileCharset(std::string_view description, const std::filesystem::path& base_dir,
                             std::string_view name_for_errors);
CharsetSource CompileCharsetFile(const std::filesystem::path& description_file);

// The converter `rktool pack` uses for charset descriptions (".charset").
std::vector<ConverterEntry> CharsetConverters();

}  // namespace rktool
