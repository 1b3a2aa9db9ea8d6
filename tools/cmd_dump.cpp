// rktool dump FILE: prints a data file as a block tree, and an index file's tables.
// rktool dump --png GAME OUTDIR: writes each room's picture and z-planes, each charset's glyph
// sheet, each wiz image and each costume's cels as indexed PNGs.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/atomic_file.h"
#include "common/wav_file.h"
#include "tools/commands.h"
#include "tools/data_dump.h"
#include "tools/room_pictures.h"
#include "tools/sound_dump.h"

namespace rktool {
namespace {

constexpr const char* kUsage =
    "usage: rktool dump FILE\n"
    "       rktool dump --png GAME OUTDIR\n"
    "       rktool dump --sounds GAME [OUTDIR]\n"
    "The first form prints any data file (index, data, room file; plain or scrambled) as a tree\n"
    "of blocks with offsets and lengths; for an index file also its maxima, room names,\n"
    "directories, room offsets and global arrays; for a data file also each room's objects and\n"
    "walk boxes (every box set with its boxes and matrix).\n"
    "The second reads GAME.RK0 and GAME.RK1 (GAME may name either file) and writes, for every\n"
    "room with an image, OUTDIR/room-NNN.png (the picture as an indexed PNG with the room's\n"
    "palette 0), OUTDIR/room-NNN-zplane-K.png for its z-planes (index 1 where the plane is set)\n"
    "and OUTDIR/room-NNN-object-MMMMM-state-S.png for each state image of its objects; a room\n"
    "with walk boxes also gets OUTDIR/room-NNN-boxes.png, its picture with the boxes of its first\n"
    "box set tinted, outlined and numbered; for every charset OUTDIR/charset-NNN.png, its\n"
    "glyphs (codes 0 to 255, 16 to a row) with pixel value 1 white, 2 orange, 3 light blue on a\n"
    "dark background; for every wiz image OUTDIR/image-NNN.png in its own colours (else its\n"
    "room's palette 0), the pixels it leaves transparent in a colour of their own that the PNG\n"
    "marks transparent; and for every costume OUTDIR/costume-NNN-cel-MMMM.png for each of its\n"
    "cels, drawn as an actor facing right shows it at full size, in its room's palette 0, with\n"
    "its transparent pixels marked the same way.\n"
    "The third lists the sounds of GAME.RK1, the spoken lines of GAME.RK2 and the tracks of\n"
    "GAME.RK4 (when present), with their kind, priority, rate and length, and with OUTDIR writes\n"
    "each as an 8-bit mono WAV file there (sound-NNN.wav, speech-NNN-at-OFFSET-SIZE.wav,\n"
    "music-NNNN.wav).\n";

// Every file is read whole and capped at 2 GiB (1 << 31 bytes).
constexpr uint64_t kLargestFile = uint64_t{1} << 31;

// Exits with 1 when the file cannot be read or DumpDataFile reports failure, and with 0 otherwise.
int DumpTree(const std::string& file) {
  const auto bytes = common::ReadWholeFile(file, kLargestFile);
  if (!bytes) {
    std::fprintf(stderr, "rktool dump: cannot read '%s'\n", file.c_str());
    return 1;
  }
  return DumpDataFile(*bytes, std::cout) ? 0 : 1;
}

// GAME, GAME.RK0 or GAME.RK1 (any case) -> the path without the extension.
std::filesystem::path GamePrefix(std::filesystem::path game) {
  std::string extension = game.extension().string();
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (extension == ".RK0" || extension == ".RK1") game.replace_extension();
  return game;
}

// The room is padded to three digits: room 7 with the suffix "-zplane-1" gives
// room-007-zplane-1.png.
std::string RoomFileName(int32_t room, const std::string& suffix) {
  char name[64];
  std::snprintf(name, sizeof name, "room-%03d%s.png", room, suffix.c_str());
  return name;
}

// Object 42 in state 1 gives -object-00042-state-1.
std::string ObjectSuffix(int32_t object, int32_t state) {
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, "-object-%05d-state-%d", object, state);
  return suffix;
}

// The game's index and data files, or nothing when either cannot be read (which is said).
std::optional<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> ReadIndexAndData(const std::filesystem::path& prefix) {
  // Both files are read before either is checked. The message names the data file only when the
  // index was read; when both are missing it names the index file.
  const std::string index_file = prefix.string() + ".RK0";
  const std::string data_file = prefix.string() + ".RK1";
  auto index = common::ReadWholeFile(index_file, kLargestFile);
  auto data = common::ReadWholeFile(data_file, kLargestFile);
  if (!index || !data) {
    std::fprintf(stderr, "rktool dump: cannot read '%s'\n", (index ? data_file : index_file).c_str());
    return std::nullopt;
  }
  return std::pair{std::move(*index), std::move(*data)};
}

// Any exception from extraction or writing ends the dump with status 1. Files already written stay
// in OUT_DIR.
int DumpPictures(const std::string& game, const std::filesystem::path& out_dir) {
  const std::filesystem::path prefix = GamePrefix(game);
  const auto files = ReadIndexAndData(prefix);
  if (!files) return 1;
  const auto& [index, data] = *files;
  try {
    const std::vector<RoomPictures> rooms = ExtractRoomPictures(index, data);
    // The output folder is created only after every room has been extracted.
    std::filesystem::create_directories(out_dir);
    for (const RoomPictures& room : rooms) {
      WriteIndexedImage(out_dir / RoomFileName(room.room, ""), room.picture);
      for (size_t plane = 0; plane < room.zplanes.size(); ++plane) {
        // Z-planes are numbered from 1 in file names, while the index into zplanes starts at 0.
        WriteIndexedImage(out_dir / RoomFileName(room.room, "-zplane-" + std::to_string(plane + 1)),
                          IndexedImage{room.zplanes[plane], ZPlanePalette(), {}});
      }
      // Only rooms with walk boxes get a boxes picture.
      if (!room.boxes.empty()) WriteIndexedImage(out_dir / RoomFileName(room.room, "-boxes"), DrawBoxes(room.picture, room.boxes));
      size_t images = 0;
      for (const ObjectPictures& object : room.objects) {
        for (const auto& [state, image] : object.states) {
          WriteIndexedImage(out_dir / RoomFileName(room.room, ObjectSuffix(object.number, state)), image);
          ++images;
        }
      }
      std::printf("room %d: %d x %d, %zu colours, %zu z-planes, %zu objects with %zu state images, %zu walk boxes\n",
                  room.room, room.picture.picture.width, room.picture.picture.height, room.picture.palette.size(),
                  room.zplanes.size(), room.objects.size(), images, room.boxes.size());
    }
    // Charsets, wiz images and costumes are written after all rooms, each with its own summary
    // line.
    for (const CharsetSheet& charset : ExtractCharsetSheets(index, data)) {
      char name[32];
      std::snprintf(name, sizeof name, "charset-%03d.png", charset.charset);
      WriteIndexedImage(out_dir / name, charset.sheet);
      std::printf("charset %d: %d glyphs, %d bits per pixel\n", charset.charset, charset.glyphs, charset.bits);
    }
    for (const WizPicture& image : ExtractWizImages(index, data)) {
      char name[32];
      std::snprintf(name, sizeof name, "image-%03d.png", image.image);
      WriteIndexedImage(out_dir / name, image.picture);
      std::printf("image %d: %d x %d%s%s\n", image.image, image.picture.picture.width, image.picture.picture.height,
                  image.own_palette ? ", its own colours" : "", image.remap ? ", a remap table" : "");
    }
    for (const CostumeCels& costume : ExtractCostumeCels(index, data)) {
      for (size_t cel = 0; cel < costume.cels.size(); ++cel) {
        char name[48];
        // Cels are numbered from 0, padded to four digits.
        std::snprintf(name, sizeof name, "costume-%03d-cel-%04zu.png", costume.costume, cel);
        WriteIndexedImage(out_dir / name, costume.cels[cel]);
      }
      std::printf("costume %d: %zu cels, codec %d\n", costume.costume, costume.cels.size(), costume.codec);
    }
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rktool dump: %s\n", error.what());
    return 1;
  }
}

// Prints one summary line per sound. A WAV file is written only when an output folder was given,
// and a rate of 0 or less falls back to 11025 Hz. A failed write throws runtime_error, which
// DumpSounds catches.
void ListSound(const DumpedSound& sound, const std::optional<std::filesystem::path>& out_dir) {
  std::printf("%-28s %-5s priority %4d  %6d Hz  %8zu samples\n", sound.name.c_str(), sound.kind.c_str(), sound.priority,
              sound.rate, sound.samples.size());
  if (!out_dir) return;
  const std::vector<uint8_t> wav = common::MakeWav8Mono(sound.samples, static_cast<uint32_t>(sound.rate > 0 ? sound.rate : 11025));
  std::string error;
  const std::filesystem::path file = *out_dir / (sound.name + ".wav");
  if (!common::WriteFileAtomic(file, std::string_view(reinterpret_cast<const char*>(wav.data()), wav.size()), &error)) {
    throw std::runtime_error("cannot write " + file.string() + ": " + error);
  }
}

int DumpSounds(const std::string& game, const std::optional<std::filesystem::path>& out_dir) {
  const std::filesystem::path prefix = GamePrefix(game);
  const auto files = ReadIndexAndData(prefix);
  if (!files) return 1;
  const auto& [index, data] = *files;
  try {
    if (out_dir) std::filesystem::create_directories(*out_dir);
    for (const DumpedSound& sound : ReadGameSounds(index, data)) ListSound(sound, out_dir);
    // The speech and music files are optional, and one that cannot be read is skipped without a
    // message. Speech lines are read with the key DataKeyOf derives from the index.
    if (const auto speech = common::ReadWholeFile(prefix.string() + ".RK2", kLargestFile)) {
      for (const DumpedSound& line : ReadSpeechLines(*speech, DataKeyOf(index))) ListSound(line, out_dir);
    }
    if (const auto music = common::ReadWholeFile(prefix.string() + ".RK4", kLargestFile)) {
      for (const DumpedSound& track : ReadMusicTracks(*music)) ListSound(track, out_dir);
    }
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rktool dump: %s\n", error.what());
    return 1;
  }
}

}  // namespace

// Dispatches on the number and shape of the arguments: --png needs exactly three, --sounds needs
// two or three, and a lone argument not starting with '-' is dumped as a tree. Anything else
// prints usage to stderr with status 2.
int RunDump(Arguments arguments) {
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (arguments.size() == 3 && arguments[0] == "--png") return DumpPictures(arguments[1], arguments[2]);
  if ((arguments.size() == 2 || arguments.size() == 3) && arguments[0] == "--sounds") {
    return DumpSounds(arguments[1], arguments.size() == 3 ? std::optional<std::filesystem::path>(arguments[2]) : std::nullopt);
  }
  if (arguments.size() == 1 && !arguments[0].starts_with("-")) return DumpTree(arguments[0]);
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace rktool
