// The game manifest that `rktool pack` reads: a text file naming the game's rooms and the source
// of every resource. Format, one statement per line ('#' starts a comment, blank lines are skipped,
// words are separated by blanks; paths are relative to the manifest's folder and may not contain
// blanks):
//
//   game NAME                     the output file names NAME.RK0 and NAME.RK1 (default: the
//                                 manifest's name without extension, in capitals)
//   maxima KEY=N ...              counts given outright (variables, bit-variables, room-objects,
//                                 arrays, verbs, flobjects, inventory, rooms, scripts, sounds,
//                                 charsets, costumes, objects, images); the others are the highest
//                                 number used plus one, or a default
//   room N NAME                   starts room N (1 to 255) named NAME (at most 8 characters);
//                                 the resource lines below belong to it
//     data SOURCE                 the room (an RMDA block)
//     image SOURCE                the room image (an RMIM block)
//     script N SOURCE             global script N (SCRP)
//     sound N SOURCE [priority=P] [kind=digi|talk]
//                                 sound N (a DIGI, TALK or MIDI block, or a sound file that pack
//                                 converts; pack puts it in a SOUN block); priority 0 to 255
//                                 (default 50) and the kind apply to converted sound files
//     costume N SOURCE            costume N (AKOS)
//     charset N SOURCE            charset N (CHAR)
//     wiz N SOURCE                image N (AWIZ; an indexed PNG is converted, tools/wiz_writer.h)
//     compile DESCRIPTION.room    the room and its image, compiled from a room description: a
//                                 picture (indexed PNG) with its palette, more palettes, z-plane
//                                 masks, the transparent colour, entry and exit code, local
//                                 scripts and the room's objects, whose master list entries it
//                                 sets (the format is described in tools/room_compiler.h)
//   object N [state=S] [owner=O] [room=R] [class=C]   a global object's master list entries
//                                 (for an object a room description defined, only the keys named
//                                 change)
//   array VARIABLE a=A b=B kind=K                     a global array (kind 1: bytes)
//   speech SOURCE                 the next spoken line of the speech file (NAME.RK2), from a sound
//                                 file; lines are numbered from 1 in the order given
//   music N SOURCE [file=NAME]    music track N (4000 or more) from a sound file, in the music file
//                                 (NAME.RK4) or, with file=, in a file of its own of that 8.3 name
//
// A SOURCE is turned into its block by the converter registered for its extension; a file whose
// extension has no converter is a ready-made block and is taken as it is. `rktool pack` registers
// the script assembler (".rks"), the room compiler (".room", for data and image resources) and the
// wiz image writer (".png", for wiz resources).
#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/game_writer.h"
#include "tools/sound_writer.h"

namespace rktool {

struct Manifest {
  std::string game_name;
  GameSource game;
  std::vector<Bytes> speech;                  // the samples of each spoken line, in order
  std::vector<MusicTrackSource> music;
};

// A manifest error names the file and line.
class ManifestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A converter's error whose message already names the source file and line; the manifest puts
// only its own file and line in front.
class SourceLineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Turns a source file into the resource's block; throws std::runtime_error with a reason.
using SourceConverter = std::function<Bytes(const std::filesystem::path& source, Directory directory)>;

// A source that makes a whole room at once ('compile'): both halves and the master list entries
// of the objects it defines (the manifest gives them the room's number).
struct WholeRoom {
  Bytes data;   // RMDA
  Bytes image;  // RMIM
  std::vector<ObjectSource> objects;
};
using RoomSourceCompiler = std::function<WholeRoom(const std::filesystem::path& source)>;

struct ConverterEntry {
  const char* extension;  // lower case, with the dot
  SourceConverter convert;
  RoomSourceCompiler compile_room{};  // set for sources that 'compile' takes
};

// Reads the manifest and every source it names.
Manifest ReadManifest(const std::filesystem::path& manifest_file, const std::vector<ConverterEntry>& converters = {});
// The same for manifest text whose sources lie below base_dir; name_for_errors prefixes messages.
Manifest ParseManifest(std::string_view text, const std::filesystem::path& base_dir, std::string_view name_for_errors,
                       const std::vector<ConverterEntry>& converters = {});

}  // namespace rktool
