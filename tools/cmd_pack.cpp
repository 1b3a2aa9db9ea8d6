// rktool pack [--key K] [--mask M] MANIFEST OUTDIR: builds a game's index (.RK0) and data (.RK1)
// files.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "tools/commands.h"
#include "tools/charset_compiler.h"
#include "tools/costume_compiler.h"
#include "tools/manifest.h"
#include "tools/room_compiler.h"
#include "tools/script_asm.h"
#include "tools/sound_writer.h"
#include "tools/wiz_writer.h"

namespace rktool {
namespace {

// The help text: it goes to standard output for a lone --help or -h, and to standard error when
// the arguments do not parse.
constexpr const char* kUsage =
    "usage: rktool pack [--key K] [--mask M] MANIFEST OUTDIR\n"
    "Builds NAME.RK0 (index), NAME.RK1 (data) and NAME.RK2 (speech) in OUTDIR from the rooms and\n"
    "resources the manifest lists, and NAME.RK4 (music) when it names music tracks.\n"
    "  --key K    the data key every byte of the files is combined with (0-255, decimal or 0x..;\n"
    "             default 0x69); the interpreter learns it from the index file\n"
    "  --mask M   the mask the room names in the index are combined with (default 0xff)\n"
    "Manifest lines ('#' starts a comment):\n"
    "  game NAME                  output names (default: the manifest's name in capitals)\n"
    "  maxima KEY=N ...           counts given outright (variables, bit-variables, room-objects,\n"
    "                             arrays, verbs, flobjects, inventory, rooms, scripts, sounds,\n"
    "                             charsets, costumes, objects, images)\n"
    "  room N NAME                starts room N (1-255); the resource lines below belong to it\n"
    "    data SOURCE | image SOURCE\n"
    "    script|sound|costume|charset|wiz N SOURCE\n"
    "    sound N SOURCE [priority=P] [kind=digi|talk]   priority 0-255 (default 50)\n"
    "    compile DESCRIPTION.room   the room and its image from a room description\n"
    "  object N [state=S] [owner=O] [room=R] [class=C]\n"
    "  array VARIABLE a=A b=B kind=K\n"
    "  speech SOURCE              the next spoken line (numbered from 1); pack prints each line's\n"
    "                             token for messages, @T<offset>,<size>@\n"
    "  music N SOURCE [file=NAME] music track N (4000 or more), in NAME.RK4 or a file of its own\n"
    "Sound files (.wav, .aif, .aiff, .au, .flac, .ogg) become 8-bit unsigned mono at 11025 Hz: the\n"
    "channels averaged, the rate changed by the SoX resampler at high quality (linear phase, 20-bit\n"
    "precision, pass band to 91% of Nyquist), then rounded to 8 bits without dither.\n"
    "A SOURCE is a file holding one ready-made block (a sound: its DIGI, TALK or MIDI block),\n"
    "or a script source (.rks), which is assembled as 'rktool asm' does, a room description\n"
    "(.room) for a data or image line, a charset description (.charset) for a charset line, a\n"
    "costume description (.costume) for a costume line, or an indexed PNG (.png) for a wiz line:\n"
    "the picture in the smallest row codes with its palette (RGBS) and a remap table (RMAP); the\n"
    "colour its tRNS chunk makes fully transparent is left out, so that what lies under it shows.\n"
    "A room description has one statement per line:\n"
    "  picture FILE.png       required: the background, an 8-bit indexed PNG, width a multiple\n"
    "                         of 8 (up to 2560); its palette is the room's palette 0\n"
    "  palette FILE.png       palettes 1, 2, ...: the palettes of further indexed PNGs\n"
    "  zplane FILE.png        z-planes 1 to 3: masks of the picture's size, index 0 = behind\n"
    "  transparent N          the transparent colour (0-255)\n"
    "  entry FILE.rks | exit FILE.rks | local FILE.rks   entry and exit code, local scripts\n"
    "  storage strips|bitmap  8-pixel strips (default) or one BMAP picture (640 wide rooms)\n"
    "  view-height N          the room view's height (default 480); the picture is at least as high\n"
    "  box N X1 Y1 X2 Y2 X3 Y3 X4 Y4 [OPTION ...]   walk box N (1, 2, ...), corners clockwise on\n"
    "                         the screen; options zplane=Z, scale=S or scale=slot:K, rule=R (0-6),\n"
    "                         reverse-lr, reverse-fb, closed, closed-31\n"
    "  route FROM LOW HIGH NEXT   a box matrix entry (without any, pack computes the matrix)\n"
    "  box-set                the boxes and routes below form the next box set\n"
    "  scale-slot K S1 Y1 S2 Y2   scale slot K (1-4): scale S1 at line Y1, S2 at Y2\n"
    "  object N               starts an object; the statements below describe it:\n"
    "    name TEXT            its name\n"
    "    at X Y               its left top corner (room pixels, multiples of 8; required)\n"
    "    size W H             its box (multiples of 8; default: its pictures' size)\n"
    "    state S FILE.png     the picture of state S (0-15), an indexed PNG of its size\n"
    "    initial-state S      its state at the start (default 1 with a state 1 picture, else 0)\n"
    "    hotspot X Y          where actors walk to, from its corner; direction D: 0-3\n"
    "    class C ...          its classes (1-32) at the start\n"
    "    parent P S           its parent object and state\n"
    "    verbs FILE.rks       its verb code (.verbs)\n"
    "    polygon X1 Y1 ... X4 Y4   a hit polygon, defined when the room is entered\n"
    "A charset description names a font FreeType reads (PCF, BDF, or a scalable font):\n"
    "  font FILE              required: the font, e.g. one of Debian's /usr/share/fonts/X11/misc\n"
    "  size N                 a bitmap font's size of that height, or a scalable font's pixel size\n"
    "  depth 1|2|3|4|8        bits per pixel (default 1; 8: run-length glyphs)\n"
    "  codes FIRST-LAST       character codes (default 32-126); any number of ranges\n"
    "  colors C1 C2 ...       default colours of pixel values 1 to 15\n"
    "  effect none|outline|shadow   pixel value 2 around or below each glyph (depth 2 or more)\n"
    "  line-height N          default: the font's ascent and descent (and the effect's rows)\n"
    "A costume description cuts cels from frame sheets and gives the layers' programs:\n"
    "  sheet FILE.png W H     cels of W x H from an indexed PNG, left to right, top to bottom;\n"
    "                         the cels of all sheets are numbered 0, 1, ...\n"
    "  transparent C          the sheets' transparent colour (default 0; before the sheets)\n"
    "  hotspot CEL X Y        the cel's pixel at the actor's feet (default: bottom row, middle)\n"
    "  codec smallest|1|16|32 the cel codec (default smallest; 1: at most 63 colours,\n"
    "                         16: cels up to 255 x 255, 32: run sequences and mirror no only)\n"
    "  mirror yes|no          cels mirrored when the actor faces left (default yes)\n"
    "  aux FILE.png X Y       an aux frame (0, 1, ...) painted at X, Y from the actor; its tRNS\n"
    "                         colour leaves the view alone; erased when the actor moves on\n"
    "  sequence NAME          the program below, one instruction a line; LABEL: names a place\n"
    "    cel N | blank | jump L | set V X | add V X | take V L | jump-if V OP X L\n"
    "    random V MIN MAX | animate N | speak N | jump-talking L | jump-silent L\n"
    "    zplane N | remove | aux-frame N   (V: actor variable 0-16; OP: == != < <= > >=)\n"
    "  cue ANIMATION DIRECTION|all LAYER loop|hold|run|silent SEQUENCE\n"
    "                         loop and hold step over cels only; run and silent run programs,\n"
    "                         which must show a cel or blank in every step\n";

// Accepts only ASCII letters, digits, '_' and '-'. A name such as "../x" or "a b" is refused
// before it is joined to the output directory, and so is an empty name.
bool PlainName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '_' || c == '-';
  });
}

bool WriteOutput(const std::filesystem::path& file, const Bytes& bytes) {
  std::string error;
  // The byte vector is viewed as characters through a string_view, without a copy. On failure the
  // path and the error text that WriteFileAtomic reports go to standard error, and the caller
  // stops with exit status 1.
  if (common::WriteFileAtomic(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &error)) {
    return true;
  }
  std::fprintf(stderr, "rktool pack: cannot write %s: %s\n", file.c_str(), error.c_str());
  return false;
}

// A byte in decimal or with 0x in hexadecimal.
std::optional<uint8_t> ParseByte(const std::string& text) {
  // A 0x or 0X prefix counts only when at least one character follows it. "0x" alone is read as
  // decimal and then rejected, because 'x' is not a decimal digit.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  // At most three digits keeps the value below 4096 in hexadecimal and below 1000 in decimal, so
  // the unsigned accumulator cannot overflow before the range check.
  if (digits.empty() || digits.size() > 3) return std::nullopt;
  unsigned value = 0;
  for (const char c : digits) {
    // Letters count only in hexadecimal: "1a" is rejected, while "0x1a" gives 1*16+10 = 26. Signs
    // and spaces also fall through to -1.
    const int digit = std::isdigit(static_cast<unsigned char>(c)) != 0 ? c - '0'
                      : hex && std::isxdigit(static_cast<unsigned char>(c)) != 0 ? std::tolower(c) - 'a' + 10
                                                                                  : -1;
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<unsigned>(digit);
  }
  // Three digits can still exceed a byte. "256", "999" and "0xfff" pass the length test and are
  // refused here.
  if (value > 255) return std::nullopt;
  return static_cast<uint8_t>(value);
}

// The parsed command line: the key and mask bytes, starting from DataKeys' own defaults, and the
// positional arguments in the order given.
struct PackOptions {
  DataKeys keys;
  std::vector<std::string> paths;
};

// Options and positional arguments may come in any order, and a repeated --key or --mask keeps its
// last value. Example: "--key 0x20 m.txt out" gives data_key 32 and the paths m.txt and out.
std::optional<PackOptions> ParsePackOptions(Arguments arguments) {
  PackOptions options;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--key" || argument == "--mask") {
      // The option always consumes the following argument, even when it is not a number. So "--key
      // --mask" fails on "--mask" instead of reading it as an option, and a trailing "--key" fails
      // for want of a value.
      const std::optional<uint8_t> value = i + 1 < arguments.size() ? ParseByte(arguments[++i]) : std::nullopt;
      if (!value) {
        std::fprintf(stderr, "rktool pack: %s needs a number from 0 to 255\n", argument.c_str());
        return std::nullopt;
      }
      (argument == "--key" ? options.keys.data_key : options.keys.name_mask) = *value;
    } else {
      options.paths.push_back(argument);
    }
  }
  // There must be exactly two positional arguments, the manifest and the output directory.
  // Anything else makes RunPack print the usage and return 2.
  if (options.paths.size() != 2) return std::nullopt;
  return options;
}

}  // namespace

// Exit status is 0 on success, 2 for unusable arguments and 1 for any failure while building or
// writing. Help counts only as the sole argument: in "pack --help m out", --help is taken as a
// third path and the usage error follows.
int RunPack(Arguments arguments) {
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const std::optional<PackOptions> options = ParsePackOptions(arguments);
  if (!options) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    // The converters of every source kind are gathered into one list for ReadManifest, in this
    // order: scripts, rooms, charsets, wiz pictures, costumes.
    std::vector<ConverterEntry> converters = ScriptConverters();
    for (ConverterEntry& entry : RoomConverters()) converters.push_back(std::move(entry));
    for (ConverterEntry& entry : CharsetConverters()) converters.push_back(std::move(entry));
    for (ConverterEntry& entry : WizConverters()) converters.push_back(std::move(entry));
    for (ConverterEntry& entry : CostumeConverters()) converters.push_back(std::move(entry));
    Manifest manifest = ReadManifest(options->paths[0], converters);
    // Checked before anything is built or written, because the name becomes part of every output
    // file name.
    if (!PlainName(manifest.game_name)) {
      std::fprintf(stderr, "rktool pack: game name '%s' is not a plain file name\n", manifest.game_name.c_str());
      return 1;
    }
    // The command line's key and mask replace whatever the manifest's game held. They must be set
    // before BuildGameFiles, which receives the game together with them.
    manifest.game.keys = options->keys;
    const GameFiles files = BuildGameFiles(manifest.game);
    const std::filesystem::path out_dir = options->paths[1];
    // Succeeds when the directory already exists and also makes missing parents. A failure throws
    // and is reported by the handler below.
    std::filesystem::create_directories(out_dir);
    // The files are written one by one and the first failure returns 1, so any file written before
    // it stays in place.
    if (!WriteOutput(out_dir / (manifest.game_name + ".RK0"), files.index)) return 1;
    if (!WriteOutput(out_dir / (manifest.game_name + ".RK1"), files.data)) return 1;
    // The speech file uses the same data key as the index and data files. Its line table yields
    // the tokens printed below.
    const SpeechFile speech = MakeSpeechFile(manifest.speech, options->keys.data_key);
    if (!WriteOutput(out_dir / (manifest.game_name + ".RK2"), speech.bytes)) return 1;
    for (size_t i = 0; i < speech.lines.size(); ++i) {
      std::printf("speech line %zu: @T%u,%u@\n", i + 1, speech.lines[i].offset, speech.lines[i].size);
    }
    // NAME.RK4 and the separately named music files are written only when the manifest names at
    // least one track.
    if (!manifest.music.empty()) {
      const MusicFiles music = MakeMusicFiles(manifest.music);
      if (!WriteOutput(out_dir / (manifest.game_name + ".RK4"), music.music)) return 1;
      for (const auto& [name, bytes] : music.separate) {
        // Each separate file takes the name MakeMusicFiles gives it, joined to the output
        // directory.
        if (!WriteOutput(out_dir / name, bytes)) return 1;
      }
    }
    std::printf("%s: %zu rooms, index %zu bytes, data %zu bytes\n", manifest.game_name.c_str(), manifest.game.rooms.size(),
                files.index.size(), files.data.size());
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rktool pack: %s\n", error.what());
    return 1;
  }
}

}  // namespace rktool
