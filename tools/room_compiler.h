// Room compilation: a room description file (".room") and the art and scripts it names become
// the room (an RMDA block) and its image (an RMIM block).
//
// A description holds one statement per line ('#' starts a comment, blank lines are skipped);
// paths are relative to the description's folder:
//
//   picture FILE.png     required, once: the background, an indexed (palette) PNG whose width is
//                        a multiple of 8 (8 to 2560) and whose height is at least the view height;
//                        its palette becomes the room's palette 0
//   palette FILE.png     palettes 1, 2, ... in order: the palette of another indexed PNG
//   zplane FILE.png      z-planes 1 to 3 in order: an indexed PNG of the picture's size; pixels
//                        of any index but 0 lie in front of actors on that plane
//   transparent N        the room's transparent colour (TRNS, 0 to 255; without it the engine
//                        uses 255)
//   entry FILE.rks       the entry code: an assembler source with the .entry directive (ENCD)
//   exit FILE.rks        the exit code: a source with the .exit directive (EXCD)
//   local FILE.rks       a local script: a source with .local N (LSCR, N from 200 to 255, each
//                        number once); any number of them
//   storage KIND         how the picture is stored: strips (the default: 8-pixel strips, each in
//                        its smallest codec) or bitmap (one whole-screen BMAP picture, for rooms
//                        640 pixels wide that do not scroll)
//   view-height N        the height of the room view the game uses (1 to 480, default 480: the
//                        whole screen); the picture must be at least this tall
//
// Walk boxes, their box matrix and box sets, and the scale slots boxes follow are described by the
// statements box, route, box-set and scale-slot (see tools/walk_box_source.h); they may come
// anywhere in the description.
//
// Objects follow, each beginning with its own line; the statements after it describe it:
//
//   object N             starts object N (1 to 65534, each number once in the room)
//   name TEXT            its name: the rest of the line
//   at X Y               its left and top edge in room pixels, multiples of 8 (required)
//   size W H             its box in pixels, multiples of 8; by default the size of its pictures.
//                        The box is where clicks find it and where its pictures are drawn
//   state S FILE.png     the picture of state S (0 to 15): an indexed PNG of the object's size,
//                        drawn in the room's palette (the PNG's own palette is not used); pixels
//                        of the room's transparent colour leave the room visible
//                        A picture verb (verb-command image) shows an object's state 1 picture,
//                        copied from the object's room: an object of class 32 with initial state 0
//                        is a picture for verbs alone, never drawn in its room nor under a click
//   initial-state S      its state when the game starts (default 1 when it has a picture of
//                        state 1, else 0; state 0 is not drawn)
//   hotspot X Y          where an actor walks to, from the object's corner (default 0 0)
//   direction D          the direction an actor then faces: 0 left, 1 right, 2 front, 3 back
//   class C ...          classes it has when the game starts (1 to 32; 32: never under a click)
//   parent P S           its parent object and the parent's state (stored for the game)
//   verbs FILE.rks       its verb code: an assembler source with the .verbs directive
//   polygon X1 Y1 X2 Y2 X3 Y3 X4 Y4   a hit polygon (room pixels), which the room's entry code
//                        defines before its own code runs; any number of them
//
// The room's header (RMHD) gets the picture's width and height and the number of objects; each
// object gets a code block (OBCD) and an image block (OBIM), and its master list entries (owner:
// in the room; room, initial state and classes) go to the game. Mind that the
// interpreter, when it loads a room palette, keeps its current colour for every entry from 16 on
// whose red, green and blue are all 252 or more: draw near-whites from 16 on with a component
// of at most 251.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "tools/block_writer.h"
#include "tools/manifest.h"

namespace rktool {

// A room description error; the message begins with the description's name and line.
class RoomSourceError : public SourceLineError {
 public:
  using SourceLineError::SourceLineError;
};

using CompiledRoom = WholeRoom;

// Compiles description text whose files lie below base_dir; name_for_errors begins messages.
CompiledRoom CompileRoom(std::string_view description, const std::filesystem::path& base_dir,
                         std::string_view name_for_errors);
CompiledRoom CompileRoomFile(const std::filesystem::path& description_file);

// The converter `rktool pack` uses for room descriptions (".room"): the whole room for 'compile',
// the room's RMDA for a data resource, its RMIM for an image resource.
std::vector<ConverterEntry> RoomConverters();

}  // namespace rktool
