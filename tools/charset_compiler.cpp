// The charset compiler: reads a charset description and its font, and builds the charset.
#include "tools/description_text.h"
#include "tools/charset_compiler.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <sstream>
#include <string>

#include "common/atomic_file.h"

namespace rktool {
namespace {

// Upper bound on a description file's size, handed to ReadDescriptionFile.
constexpr uint64_t kLargestDescription = 1u << 20;

enum class Effect { None, Outline, Shadow };

// Gathered from the description's statements before anything is rendered; later 'size', 'depth',
// 'effect', 'line-height' and 'colors' statements overwrite earlier ones.
struct Settings {
  std::filesystem::path font;
  // Line of the 'font' statement, which font, size and glyph errors report.
  int font_line = 0;
  // Required for a scalable font; for a bitmap font it picks the strike of that height.
  std::optional<int32_t> size;
  int32_t depth = 1;
  // Inclusive code ranges from 'codes', in statement order; Run adds 32 to 126 when none are
  // given.
  std::vector<std::pair<int32_t, int32_t>> ranges;
  // Filled from the front by 'colors'; entries not given stay 0.
  std::array<uint8_t, 15> colours{};
  Effect effect = Effect::None;
  std::optional<int32_t> line_height;
};

// A glyph's picture as the font places it: values 0 and 1 (2 for an effect), its left bearing and
// top (pixels above the baseline) and its advance.
struct Picture {
  int32_t width = 0;
  int32_t rows = 0;
  int32_t left = 0;
  int32_t top = 0;
  int32_t advance = 0;
  std::vector<uint8_t> pixels;

  // Returns 0 outside the picture, so the effect passes can read neighbours past the edges without
  // checks.
  uint8_t At(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= rows) return 0;
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// Owns the FreeType library and one face, releasing the face before the library; the face is valid
// only while this object lives.
class FreeTypeFont {
 public:
  FreeTypeFont() = default;
  FreeTypeFont(const FreeTypeFont&) = delete;
  FreeTypeFont& operator=(const FreeTypeFont&) = delete;
  ~FreeTypeFont() {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }

  // Empty when it worked, else why not.
  std::string Open(const std::filesystem::path& file) {
    if (FT_Init_FreeType(&library_) != 0) return "FreeType could not be started";
    if (FT_New_Face(library_, file.c_str(), 0, &face_) != 0) return "'" + file.string() + "' is not a font FreeType reads";
    return {};
  }

  FT_Face face() const { return face_; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// Grows the picture one pixel on every side and moves left and top so the glyph's own pixels stay
// put relative to the origin. An empty pixel with any set pixel among its eight neighbours becomes
// 2, so a one-pixel glyph becomes a 3x3 picture with 1 in the middle and 2 all round.
Picture WithOutline(const Picture& glyph) {
  Picture out = glyph;
  out.width = glyph.width + 2;
  out.rows = glyph.rows + 2;
  out.left = glyph.left - 1;
  out.top = glyph.top + 1;
  out.advance = glyph.advance + 1;
  out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.rows), 0);
  for (int32_t y = 0; y < out.rows; ++y) {
    for (int32_t x = 0; x < out.width; ++x) {
      uint8_t value = glyph.At(x - 1, y - 1);
      for (int32_t dy = -1; dy <= 1 && value == 0; ++dy) {
        for (int32_t dx = -1; dx <= 1 && value == 0; ++dx) {
          if (glyph.At(x - 1 + dx, y - 1 + dy) != 0) value = 2;
        }
      }
      out.pixels[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] = value;
    }
  }
  return out;
}

// Adds one column on the right and one row below; an empty pixel whose upper-left neighbour is set
// becomes 2, so the shadow falls down and to the right. The bearing and top stay as they were.
Picture WithShadow(const Picture& glyph) {
  Picture out = glyph;
  out.width = glyph.width + 1;
  out.rows = glyph.rows + 1;
  out.advance = glyph.advance + 1;
  out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.rows), 0);
  for (int32_t y = 0; y < out.rows; ++y) {
    for (int32_t x = 0; x < out.width; ++x) {
      uint8_t value = glyph.At(x, y);
      if (value == 0 && glyph.At(x - 1, y - 1) != 0) value = 2;
      out.pixels[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] = value;
    }
  }
  return out;
}

// Run feeds each statement to Statement, then checks that a font was named, fills in the default
// range and calls Build, which opens the font and renders every code. line_ is handed to
// ForEachDescriptionLine and is the line Fail reports.
class Compiler {
 public:
  Compiler(const std::filesystem::path& base_dir, std::string_view name) : base_dir_(base_dir), name_(name) {}

  CharsetSource Run(std::string_view text) {
    ForEachDescriptionLine(text, line_, [this](const std::vector<std::string>& words) { Statement(words); });
    if (settings_.font.empty()) Fail(line_, "no 'font' statement");
    if (settings_.ranges.empty()) settings_.ranges.emplace_back(32, 126);
    return Build();
  }

 private:
  // Every error becomes a CharsetSourceError of the form "name:line: message".
  [[noreturn]] void Fail(int line, const std::string& message) const {
    throw CharsetSourceError(std::string(name_) + ":" + std::to_string(line) + ": " + message);
  }
  [[noreturn]] void Fail(const std::string& message) const { Fail(line_, message); }

  // The whole text must be a decimal int32 (from_chars takes no spaces or '+'), and the value must
  // lie in low to high inclusive.
  int32_t Number(const std::string& text, int32_t low, int32_t high) const {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) Fail("'" + text + "' is not a number");
    if (value < low || value > high) {
      Fail(std::to_string(value) + " is outside " + std::to_string(low) + " to " + std::to_string(high));
    }
    return value;
  }

  void Statement(const std::vector<std::string>& words) {
    const std::string& keyword = words[0];
    // 'colors' is handled before the two-word check because it takes up to fifteen values.
    if (keyword == "colors") return Colours(words);
    if (words.size() != 2) Fail("usage: " + keyword + " VALUE");
    const std::string& value = words[1];
    if (keyword == "font") {
      // Only 'font' may not repeat; the path is taken relative to the description's directory.
      if (!settings_.font.empty()) Fail("a second 'font'");
      settings_.font = base_dir_ / value;
      settings_.font_line = line_;
      return;
    }
    if (keyword == "size") {
      settings_.size = Number(value, 1, 255);
      return;
    }
    if (keyword == "depth") {
      settings_.depth = Number(value, 1, 8);
      // Depths 5, 6 and 7 pass the range check but are rejected here.
      if (settings_.depth > 4 && settings_.depth != 8) Fail("depth is 1, 2, 3, 4 or 8");
      return;
    }
    if (keyword == "codes") return Codes(value);
    if (keyword == "effect") {
      if (value == "none") settings_.effect = Effect::None;
      else if (value == "outline") settings_.effect = Effect::Outline;
      else if (value == "shadow") settings_.effect = Effect::Shadow;
      else Fail("effect is 'none', 'outline' or 'shadow', not '" + value + "'");
      return;
    }
    if (keyword == "line-height") {
      settings_.line_height = Number(value, 1, 255);
      return;
    }
    Fail("unknown statement '" + keyword + "'");
  }

  void Colours(const std::vector<std::string>& words) {
    // One to fifteen values, so two to sixteen words with the keyword.
    if (words.size() < 2 || words.size() > 16) Fail("usage: colors C1 [C2 ... C15]");
    for (size_t i = 1; i < words.size(); ++i) settings_.colours[i - 1] = static_cast<uint8_t>(Number(words[i], 0, 255));
  }

  // Splits at the first dash, so "65-90" adds codes 65 to 90; "-5" fails because its first half is
  // empty. Overlapping ranges are allowed, and a code met twice is rendered again into the same
  // map entry.
  void Codes(const std::string& value) {
    const size_t dash = value.find('-');
    if (dash == std::string::npos) Fail("usage: codes FIRST-LAST");
    const int32_t first = Number(value.substr(0, dash), 0, 255);
    const int32_t last = Number(value.substr(dash + 1), 0, 255);
    if (last < first) Fail("the range " + value + " is empty");
    settings_.ranges.emplace_back(first, last);
  }

  // Picks the size: a bitmap font's size of the asked height (or its first), or the pixel size a
  // scalable font is rendered at.
  void SetSize(FT_Face face) const {
    const int line = settings_.font_line;
    // The bitmap path is taken when the face has fixed sizes and is either not scalable or has no
    // 'size'; with no size the first strike is used.
    if (face->num_fixed_sizes > 0 && (!FT_IS_SCALABLE(face) || !settings_.size)) {
      int index = 0;
      if (settings_.size) {
        std::string sizes;
        index = -1;
        for (int i = 0; i < face->num_fixed_sizes; ++i) {
          // Looks for an exact height match, the last match winning, and lists every height for
          // the error.
          if (face->available_sizes[i].height == *settings_.size) index = i;
          sizes += (sizes.empty() ? "" : ", ") + std::to_string(face->available_sizes[i].height);
        }
        if (index < 0) Fail(line, "the font has no size " + std::to_string(*settings_.size) + " (it has " + sizes + ")");
      }
      if (FT_Select_Size(face, index) != 0) Fail(line, "the font's size cannot be chosen");
      return;
    }
    if (!settings_.size) Fail(line, "a scalable font needs a 'size'");
    // A width of 0 tells FreeType to use the same value as the height.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(*settings_.size)) != 0) {
      Fail(line, "the font cannot be set to size " + std::to_string(*settings_.size));
    }
  }

  std::optional<Picture> Render(FT_Face face, int32_t code) const {
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
    // Codes the font has no glyph for are skipped, not errors.
    if (index == 0) return std::nullopt;
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
      Fail(settings_.font_line, "the glyph of code " + std::to_string(code) + " cannot be rendered");
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    // Only 1-bit and 8-bit grey bitmaps with rows stored top-down are read.
    if ((!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) || bitmap.pitch < 0) {
      Fail(settings_.font_line, "the glyph of code " + std::to_string(code) + " has a bitmap layout this compiler does not read");
    }
    Picture picture;
    picture.width = static_cast<int32_t>(bitmap.width);
    picture.rows = static_cast<int32_t>(bitmap.rows);
    picture.left = slot->bitmap_left;
    picture.top = slot->bitmap_top;
    // The advance is 26.6 fixed point, rounded to whole pixels: 576 + 32 = 608, shifted right by
    // 6, gives 9.
    picture.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.rows));
    for (int32_t y = 0; y < picture.rows; ++y) {
      const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
      for (int32_t x = 0; x < picture.width; ++x) {
        // Mono rows hold eight pixels per byte, most significant bit first; grey pixels count as
        // set from 128 up.
        const bool set = mono ? (row[x / 8] & (0x80 >> (x % 8))) != 0 : row[x] >= 128;
        picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)] = set ? 1 : 0;
      }
    }
    if (settings_.effect == Effect::Outline) return WithOutline(picture);
    if (settings_.effect == Effect::Shadow) return WithShadow(picture);
    return picture;
  }

  // y_offset counts rows from the top of the line to the picture's top: with ascent 10 and top 7
  // it is 3. The width covers the advance measured from the bearing, so the cell reaches where the
  // next glyph starts; pixels beyond the picture stay 0.
  CharsetGlyph Place(const Picture& picture, int32_t ascent, int32_t code) const {
    CharsetGlyph glyph;
    glyph.x_offset = picture.left;
    glyph.y_offset = ascent - picture.top;
    glyph.width = std::max(picture.advance - picture.left, picture.width);
    glyph.height = picture.rows;
    // The limits are those of an unsigned byte for the size and a signed byte for the offsets.
    if (glyph.width > 255 || glyph.height > 255 || glyph.x_offset < -128 || glyph.x_offset > 127 ||
        glyph.y_offset < -128 || glyph.y_offset > 127) {
      Fail(settings_.font_line, "the glyph of code " + std::to_string(code) + " is too large for a charset");
    }
    glyph.pixels.assign(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height), 0);
    for (int32_t y = 0; y < picture.rows; ++y) {
      for (int32_t x = 0; x < picture.width; ++x) {
        glyph.pixels[static_cast<size_t>(y) * static_cast<size_t>(glyph.width) + static_cast<size_t>(x)] = picture.At(x, y);
      }
    }
    return glyph;
  }

  CharsetSource Build() const {
    // Effect pixels have value 2, which needs at least two bits per pixel.
    if (settings_.effect != Effect::None && settings_.depth < 2) Fail(line_, "an effect needs a depth of 2 or more");
    FreeTypeFont font;
    if (const std::string problem = font.Open(settings_.font); !problem.empty()) Fail(settings_.font_line, problem);
    const FT_Face face = font.face();
    SetSize(face);
    // Ascender and descender are 26.6 fixed point and rounded; the descender is negative below the
    // baseline, hence the negation.
    const int32_t ascent = static_cast<int32_t>((face->size->metrics.ascender + 32) >> 6);
    const int32_t descent = static_cast<int32_t>((-face->size->metrics.descender + 32) >> 6);

    CharsetSource charset;
    charset.bits = settings_.depth;
    charset.colours = settings_.colours;
    const int32_t effect_rows = settings_.effect == Effect::Outline ? 2 : settings_.effect == Effect::Shadow ? 1 : 0;
    // Without 'line-height', the line is ascent plus descent plus the rows an effect adds (2 for
    // an outline, 1 for a shadow), kept within 0 to 255.
    charset.line_height = settings_.line_height.value_or(std::clamp(ascent + descent + effect_rows, 0, 255));
    for (const auto& [first, last] : settings_.ranges) {
      for (int32_t code = first; code <= last; ++code) {
        if (const auto picture = Render(face, code)) charset.glyphs[code] = Place(*picture, ascent, code);
      }
    }
    // A charset must end with at least one glyph.
    if (charset.glyphs.empty()) Fail(settings_.font_line, "the font has no glyph for any of the codes");
    return charset;
  }

  std::filesystem::path base_dir_;
  std::string_view name_;
  int line_ = 0;
  Settings settings_;
};

}  // namespace

// base_dir resolves the font path; name_for_errors only appears in error messages.
CharsetSource CompileCharset(std::string_view description, const std::filesystem::path& base_dir,
                             std::string_view name_for_errors) {
  return Compiler(base_dir, name_for_errors).Run(description);
}

CharsetSource CompileCharsetFile(const std::filesystem::path& description_file) {
  // A file that cannot be read, or presumably one over the size limit, gives no text and becomes
  // an error.
  const std::optional<std::string> text = ReadDescriptionFile(description_file, kLargestDescription);
  if (!text) throw CharsetSourceError("cannot read '" + description_file.string() + "'");
  return CompileCharset(*text, description_file.parent_path(), description_file.filename().string());
}

// Registers the ".charset" description format; its output is accepted only in the Charsets
// directory, and anything else throws.
std::vector<ConverterEntry> CharsetConverters() {
  return {ConverterEntry{".charset", [](const std::filesystem::path& source, Directory directory) {
                           if (directory != Directory::Charsets) {
                             throw std::runtime_error("a charset description makes only a charset");
                           }
                           return BuildCharset(CompileCharsetFile(source));
                         }}};
}

}  // namespace rktool
