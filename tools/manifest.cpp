// The manifest reader of `rktool pack`.
#include "tools/description_text.h"
#include "tools/manifest.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

#include "common/atomic_file.h"
#include "tools/sound_convert.h"

namespace rktool {
namespace {

// The byte cap for a source file taken as a ready-made block, and for the manifest text itself in
// ReadManifest: 64 MiB.
constexpr uint64_t kLargestSource = 64u << 20;

// Maps a resource keyword to its directory. When numbered is false the line has no NUMBER word and
// the resource takes the current room's number.
struct ResourceWord {
  const char* word;
  Directory directory;
  bool numbered;  // false: numbered by the room
};
// Statement searches this list after its fixed keywords. Resource sends "sound" on to Sound, so
// that entry's flags are not used for sound lines.
constexpr std::array<ResourceWord, 7> kResourceWords = {{
    {"data", Directory::Rooms, false},
    {"image", Directory::RoomImages, false},
    {"script", Directory::Scripts, true},
    {"sound", Directory::Sounds, true},
    {"costume", Directory::Costumes, true},
    {"charset", Directory::Charsets, true},
    {"wiz", Directory::Images, true},
}};

// One parser builds one Manifest. Each statement line is dispatched by Statement, and resource and
// compile lines append to the last room started. line_number_ is the counter handed to
// ForEachDescriptionLine, so every Fail reports the line that counter holds.
class Parser {
 public:
  Parser(const std::filesystem::path& base_dir, std::string_view name, const std::vector<ConverterEntry>& converters)
      : base_dir_(base_dir), name_(name), converters_(converters) {}

  // The game name must be non-empty once all lines are read: either DefaultName set it or a game
  // line did. manifest_ is moved out, so Parse is for a single call.
  Manifest Parse(std::string_view text) {
    ForEachDescriptionLine(text, line_number_, [this](const std::vector<std::string>& words) { Statement(words); });
    if (manifest_.game_name.empty()) Fail("no 'game' line and no name to default to");
    return std::move(manifest_);
  }

  void DefaultName(std::string name) { manifest_.game_name = std::move(name); }

 private:
  // Messages take the form "NAME:LINE: message", for example "tent.txt:12: unknown key 'x'".
  [[noreturn]] void Fail(const std::string& message) const {
    throw ManifestError(std::string(name_) + ":" + std::to_string(line_number_) + ": " + message);
  }

  // Text is decimal, or hex after a lowercase "0x": "0x1F" gives 31. Empty text, a bare "0x",
  // trailing characters as in "12a", and values too large for int64 are all reported as not a
  // number. A value that parses but lies outside the range gets its own message.
  int64_t Number(std::string_view text, int64_t low, int64_t high) const {
    int64_t value = 0;
    const int base = text.starts_with("0x") ? 16 : 10;
    if (base == 16) text.remove_prefix(2);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) Fail("'" + std::string(text) + "' is not a number");
    if (value < low || value > high) Fail(std::to_string(value) + " is outside " + std::to_string(low) + " to " + std::to_string(high));
    return value;
  }

  // KEY=VALUE words into a map; every key must be one of the allowed ones.
  std::map<std::string, int64_t> Settings(const std::vector<std::string>& words, size_t first,
                                          const std::vector<std::string>& allowed, int64_t high) const {
    // Keys go into a std::map, so a repeated key keeps its last value, and iteration runs in key
    // order rather than line order. Every value must lie between 0 and high.
    std::map<std::string, int64_t> values;
    for (size_t i = first; i < words.size(); ++i) {
      const size_t equals = words[i].find('=');
      if (equals == std::string::npos) Fail("'" + words[i] + "' is not KEY=VALUE");
      const std::string key = words[i].substr(0, equals);
      if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) Fail("unknown key '" + key + "'");
      values[key] = Number(std::string_view(words[i]).substr(equals + 1), 0, high);
    }
    return values;
  }

  void Statement(const std::vector<std::string>& words) {
    const std::string& keyword = words[0];
    if (keyword == "game") return Game(words);
    if (keyword == "maxima") return Maxima(words);
    if (keyword == "room") return Room(words);
    if (keyword == "object") return Object(words);
    if (keyword == "array") return Array(words);
    if (keyword == "compile") return Compile(words);
    if (keyword == "speech") return Speech(words);
    if (keyword == "music") return Music(words);
    for (const ResourceWord& word : kResourceWords) {
      if (keyword == word.word) return Resource(word, words);
    }
    Fail("unknown statement '" + keyword + "'");
  }

  // A later game line replaces an earlier one, and any game line replaces the default name.
  void Game(const std::vector<std::string>& words) {
    if (words.size() != 2) Fail("usage: game NAME");
    manifest_.game_name = words[1];
  }

  // The allowed keys are all sixteen stored names, "unused-2" and "unused-6" among them. A key's
  // position in that list is its index in maxima, so "rooms=40" sets maxima[9].
  void Maxima(const std::vector<std::string>& words) {
    std::vector<std::string> allowed;
    for (const char* name : kMaximaNames) allowed.emplace_back(name);
    for (const auto& [key, value] : Settings(words, 1, allowed, 65535)) {
      const auto index = static_cast<size_t>(std::find(allowed.begin(), allowed.end(), key) - allowed.begin());
      manifest_.game.maxima[index] = static_cast<uint16_t>(value);
    }
  }

  // Room numbers run from 1 to 255, and a name may have at most 8 bytes. Each room line starts a
  // new RoomSource that later resource lines append to.
  void Room(const std::vector<std::string>& words) {
    if (words.size() != 3) Fail("usage: room NUMBER NAME");
    const auto number = static_cast<int32_t>(Number(words[1], 1, 255));
    if (words[2].size() > 8) Fail("room name '" + words[2] + "' is longer than 8 characters");
    manifest_.game.rooms.push_back(RoomSource{number, words[2], {}});
  }

  // Sound lines are handed on before the word-count check, because they may carry optional words.
  // Numbered resources take 1 to 65534; data and image lines take the room's own number.
  void Resource(const ResourceWord& word, const std::vector<std::string>& words) {
    if (manifest_.game.rooms.empty()) Fail(std::string("'") + word.word + "' before the first 'room'");
    if (word.directory == Directory::Sounds) return Sound(words);
    RoomSource& room = manifest_.game.rooms.back();
    const size_t expected = word.numbered ? 3 : 2;
    if (words.size() != expected) Fail(std::string("usage: ") + word.word + (word.numbered ? " NUMBER SOURCE" : " SOURCE"));
    const int32_t number = word.numbered ? static_cast<int32_t>(Number(words[1], 1, 65534)) : room.number;
    room.resources.push_back(ResourceSource{word.directory, number, Convert(words.back(), word.directory)});
  }

  // A sound file is converted into a sound block of the kind and priority given; a ready-made
  // block is taken as it is.
  void Sound(const std::vector<std::string>& words) {
    // Sound numbers stop at 3999 because music tracks start at 4000. Options may come in any order
    // after the source, and a repeated option keeps its last value.
    if (words.size() < 3) Fail("usage: sound NUMBER SOURCE [priority=P] [kind=digi|talk]");
    const auto number = static_cast<int32_t>(Number(words[1], 1, 3999));
    int64_t priority = 50;
    std::string kind = "DIGI";
    for (size_t i = 3; i < words.size(); ++i) {
      if (words[i].starts_with("priority=")) {
        priority = Number(std::string_view(words[i]).substr(9), 0, 255);
      } else if (words[i] == "kind=digi" || words[i] == "kind=talk") {
        kind = words[i] == "kind=talk" ? "TALK" : "DIGI";
      } else {
        Fail("'" + words[i] + "' is not priority=P or kind=digi|talk");
      }
    }
    const std::string& source = words[2];
    // Priority and kind are used only for a sound file. Any other source goes through Convert, and
    // the options given with it are ignored.
    Bytes block = IsSoundFile(source)
                      ? MakeSoundBlock(kind, static_cast<uint8_t>(priority), kSoundRate, Samples(source))
                      : Convert(source, Directory::Sounds);
    manifest_.game.rooms.back().resources.push_back(ResourceSource{Directory::Sounds, number, std::move(block)});
  }

  void Speech(const std::vector<std::string>& words) {
    if (words.size() != 2) Fail("usage: speech SOURCE");
    // The speech line's number is its position in this vector plus one.
    manifest_.speech.push_back(Samples(words[1]));
  }

  void Music(const std::vector<std::string>& words) {
    if (words.size() != 3 && words.size() != 4) Fail("usage: music NUMBER SOURCE [file=NAME]");
    MusicTrackSource track;
    // The heap keeps spool buffers while a sound number of 4000 or more plays.
    track.number = static_cast<int32_t>(Number(words[1], 4000, 0x7FFFFFFF));
    for (const MusicTrackSource& other : manifest_.music) {
      if (other.number == track.number) Fail("music track " + words[1] + " twice");
    }
    if (words.size() == 4) {
      if (!words[3].starts_with("file=")) Fail("'" + words[3] + "' is not file=NAME");
      track.file_name = words[3].substr(5);
      // The name must have 1 to 12 characters, each a letter, a digit, '.', '_' or '-'.
      if (track.file_name.empty() || track.file_name.size() > 12 || !PlainFileName(track.file_name)) {
        Fail("'" + track.file_name + "' is not an 8.3 file name");
      }
    }
    track.samples = Samples(words[2]);
    manifest_.music.push_back(std::move(track));
  }

  // The extension is compared in lower case, so "Theme.OGG" counts as a sound file.
  static bool IsSoundFile(const std::string& source) {
    std::string extension = std::filesystem::path(source).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* known : {".wav", ".aif", ".aiff", ".au", ".flac", ".ogg"}) {
      if (extension == known) return true;
    }
    return false;
  }

  static bool PlainFileName(const std::string& name) {
    return std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) != 0 || c == '.' || c == '_' || c == '-'; });
  }

  // Fail is [[noreturn]], so the catch needs no return. A reader error becomes a manifest error
  // with this file and line.
  Bytes Samples(const std::string& source) const {
    if (!IsSoundFile(source)) Fail("'" + source + "' is not a sound file (.wav, .aif, .aiff, .au, .flac, .ogg)");
    try {
      return ReadSoundFile(base_dir_ / source);
    } catch (const std::exception& error) {
      Fail(error.what());
    }
  }

  // Both halves of a room from one room description.
  void Compile(const std::vector<std::string>& words) {
    // When no converter gives a room compiler for the source, the same file is converted twice
    // through Convert, once for each half. Otherwise it is compiled once, and each object it
    // defines is stamped with this room's number and appended to the global list.
    if (manifest_.game.rooms.empty()) Fail("'compile' before the first 'room'");
    if (words.size() != 2) Fail("usage: compile SOURCE");
    if (!words[1].ends_with(".room")) Fail("'compile' takes a room description (.room)");
    RoomSource& room = manifest_.game.rooms.back();
    const RoomSourceCompiler* compiler = RoomCompilerFor(words[1]);
    if (compiler == nullptr) {
      room.resources.push_back(ResourceSource{Directory::Rooms, room.number, Convert(words[1], Directory::Rooms)});
      room.resources.push_back(ResourceSource{Directory::RoomImages, room.number, Convert(words[1], Directory::RoomImages)});
      return;
    }
    WholeRoom whole = Guarded(words[1], [&] { return (*compiler)(base_dir_ / words[1]); });
    room.resources.push_back(ResourceSource{Directory::Rooms, room.number, std::move(whole.data)});
    room.resources.push_back(ResourceSource{Directory::RoomImages, room.number, std::move(whole.image)});
    for (ObjectSource& object : whole.objects) {
      object.room = static_cast<uint8_t>(room.number);
      manifest_.game.objects.push_back(object);
    }
  }

  // The first converter that has compile_room set and whose extension ends the source name wins.
  // The suffix match is case-sensitive here, unlike the lowercased lookup in Convert.
  const RoomSourceCompiler* RoomCompilerFor(const std::string& source) const {
    for (const ConverterEntry& converter : converters_) {
      if (converter.compile_room && source.ends_with(converter.extension)) return &converter.compile_room;
    }
    return nullptr;
  }

  // Runs a converter, giving its errors this manifest's file and line.
  template <typename Call>
  auto Guarded(const std::string& source, Call call) const -> decltype(call()) {
    // A ManifestError already carries this file and line and passes through unchanged. A
    // SourceLineError gets only the manifest's position in front. Any other error also gets the
    // source name, for example "tent.txt:7: hall.png: ...".
    try {
      return call();
    } catch (const ManifestError&) {
      throw;
    } catch (const SourceLineError& error) {
      Fail(error.what());
    } catch (const std::exception& error) {
      Fail(source + ": " + error.what());
    }
  }

  // The lowercased extension must match a converter's extension exactly, and the first match wins.
  // With no match the file is read whole as a ready-made block; Fail inside the lambda throws a
  // ManifestError, which Guarded passes on.
  Bytes Convert(const std::string& source, Directory directory) const {
    const std::filesystem::path path = base_dir_ / source;
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return Guarded(source, [&]() -> Bytes {
      for (const ConverterEntry& converter : converters_) {
        if (extension == converter.extension) return converter.convert(path, directory);
      }
      auto bytes = common::ReadWholeFile(path, kLargestSource);
      if (!bytes) Fail("cannot read '" + path.string() + "'");
      return std::move(*bytes);
    });
  }

  // Object numbers run from 1 to 65534. A line for an object already in the list only overwrites
  // the keys it names, so "object 12 state=1" after a compile keeps that object's room. Only class
  // may go above 255, up to 0xFFFFFFFF.
  void Object(const std::vector<std::string>& words) {
    if (words.size() < 2) Fail("usage: object NUMBER [state=S] [owner=O] [room=R] [class=C]");
    const auto number = static_cast<int32_t>(Number(words[1], 1, 65534));
    std::vector<ObjectSource>& objects = manifest_.game.objects;
    // An object a room description defined keeps what this line does not name.
    auto object = std::find_if(objects.begin(), objects.end(), [number](const ObjectSource& o) { return o.number == number; });
    if (object == objects.end()) object = objects.insert(objects.end(), ObjectSource{number});
    for (const auto& [key, value] : Settings(words, 2, {"state", "owner", "room", "class"}, 0xFFFFFFFF)) {
      if (key != "class" && value > 255) Fail(key + " must be below 256");
      if (key == "state") object->state = static_cast<uint8_t>(value);
      if (key == "owner") object->owner = static_cast<uint8_t>(value);
      if (key == "room") object->room = static_cast<uint8_t>(value);
      if (key == "class") object->classes = static_cast<uint32_t>(value);
    }
  }

  void Array(const std::vector<std::string>& words) {
    if (words.size() < 2) Fail("usage: array VARIABLE a=A b=B kind=K");
    ArrayEntry entry;
    entry.variable = static_cast<uint16_t>(Number(words[1], 1, 65535));
    // A key the line leaves out reads as 0, because the map's operator[] inserts a zero value.
    auto values = Settings(words, 2, {"a", "b", "kind"}, 65535);
    entry.upper_a = static_cast<uint16_t>(values["a"]);
    entry.upper_b = static_cast<uint16_t>(values["b"]);
    entry.kind = static_cast<uint16_t>(values["kind"]);
    manifest_.game.arrays.push_back(entry);
  }

  // converters_ refers to the caller's vector, and name_ views the caller's string; both must
  // outlive the parser.
  std::filesystem::path base_dir_;
  std::string_view name_;
  const std::vector<ConverterEntry>& converters_;
  Manifest manifest_;
  int line_number_ = 0;
};

}  // namespace

Manifest ParseManifest(std::string_view text, const std::filesystem::path& base_dir, std::string_view name_for_errors,
                       const std::vector<ConverterEntry>& converters) {
  Parser parser(base_dir, name_for_errors, converters);
  // The default name is the stem of name_for_errors in capitals: "games/tent.txt" gives "TENT".
  std::string stem = std::filesystem::path(name_for_errors).stem().string();
  std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::toupper(c); });
  parser.DefaultName(stem);
  return parser.Parse(text);
}

Manifest ReadManifest(const std::filesystem::path& manifest_file, const std::vector<ConverterEntry>& converters) {
  const std::optional<std::string> text = ReadDescriptionFile(manifest_file, kLargestSource);
  if (!text) throw ManifestError("cannot read '" + manifest_file.string() + "'");
  // Sources are resolved against the manifest's folder, and messages begin with its full path.
  return ParseManifest(*text, manifest_file.parent_path(), manifest_file.string(), converters);
}

}  // namespace rktool
