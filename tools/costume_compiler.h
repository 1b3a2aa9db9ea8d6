// Costume compilation: a costume description file (".costume") cuts cels from indexed PNG frame
// sheets, places their hot spots and gives the layers' animation programs in a small text form;
// it becomes a costume block (AKOS).
//
// A description holds one statement per line ('#' starts a comment, blank lines are skipped):
//
//   sheet FILE.png W H     cels cut from an indexed PNG, W x H pixels each, left to right and top
//                          to bottom; the cels of all sheets are numbered 0, 1, ... in order
//   transparent C          the sheets' transparent colour index (default 0)
//   hotspot CEL X Y        the cel's pixel that stands on the actor's position (default: the middle
//                          of its bottom row, X = W / 2, Y = H - 1)
//   codec smallest|1|16|32 the cel codec (default: whichever makes the smallest costume)
//   mirror yes|no          whether cels are mirrored when the actor faces left (default yes)
//   aux FILE.png X Y       an aux frame (numbered 0, 1, ... in order): the picture is painted into
//                          the room view with its top-left corner X, Y from the actor's position,
//                          its transparent colour (tRNS) leaving the view alone; the whole picture
//                          is restored from the background when the actor moves on
//   sequence NAME          starts a sequence: the instructions below, one a line, form its program
//   cue ANIMATION DIRECTION LAYER MODE SEQUENCE
//                          animation ANIMATION (0-255), facing DIRECTION (0-3, or "all") starts
//                          the sequence on layer LAYER (0-15) in MODE: loop (cels only, over and
//                          over), hold (cels only, then the last one stays), run (the program) or
//                          silent (the program, drawing nothing)
//
// Sequence instructions (LABEL: names the position of the next instruction; VAR is an actor
// variable 0-16; values are signed 16-bit numbers):
//   cel N                    show cel N
//   blank                    show nothing
//   jump LABEL               go on at LABEL
//   set VAR V | add VAR V    VAR = V, VAR += V
//   take VAR LABEL           when VAR is non-zero: set it to 0 and go on at LABEL
//   jump-if VAR OP V LABEL   go on at LABEL when VAR OP V holds (OP: == != < <= > >=)
//   random VAR MIN MAX       VAR = a random number from MIN to MAX
//   animate N                start animation N
//   speak N                  speak talk line N (1-15)
//   jump-talking LABEL       go on at LABEL while the actor talks
//   jump-silent LABEL        go on at LABEL while it does not
//   aux-frame N              show no cel; once the program moves on, paint aux frame N
//   zplane N                 draw the actor on z-plane N
//   remove                   take the actor out of its room
// A program must show a cel or blank between any two returns to its start, or the engine stops
// the game.
//
// Cels of codec 32 are never mirrored, so that codec needs "mirror no" (and "smallest" passes it over
// otherwise). They are drawn only as parts of multi-cel frames, so with codec 32 every "cel N" is
// written as a frame of that one cel at its hot spot; the programs' positions follow.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "tools/costume_writer.h"
#include "tools/manifest.h"

namespace rktool {

// A costume description error; the message begins with the description's name and line.
class CostumeSourceError : public SourceLineError {
 public:
  using SourceLineError::SourceLineError;
};

// Compiles description text whose sheets lie below base_dir (unless their paths are absolute);
// name_for_errors begins messages.
CostumeSource CompileCostume(std::string_view description, const std::filesystem::path& base_dir,
                             std::string_view name_for_errors);
Bytes CompileCostumeFile(const std::filesystem::path& description_file);

// The converter `rktool pack` uses for costume descriptions (".costume").
std::vector<ConverterEntry> CostumeConverters();

}  // namespace rktool
