// The walk box statements of a room description (see tools/room_compiler.h for the whole format):
//
//   box N X1 Y1 X2 Y2 X3 Y3 X4 Y4 [OPTION ...]
//                        walk box N (1, 2, ... in order) with its four corners in room pixels,
//                        clockwise as the screen shows them; the box must be convex (a box whose
//                        corners pair up into a line, X1 Y1 X1 Y1 X2 Y2 X2 Y2, is a walkable line).
//                        Options: zplane=Z (0-3: actors standing in it are behind z-plane Z and
//                        below), scale=S (0-255, 255 full size, 0 draws nothing) or
//                        scale=slot:K (the scale follows scale slot K by the actor's y), rule=R
//                        (0-6, the facing rule: 1 only left or right, 2 only front or back,
//                        3-6 always left, right, back, front), reverse-lr, reverse-fb (left and
//                        right, front and back exchanged), closed (never walked into), closed-31
//                        (closed to actors of class 31 only)
//   route FROM LOW HIGH NEXT
//                        a box matrix entry: from box FROM, walks to boxes LOW to HIGH enter box
//                        NEXT first. Without route lines the matrix is computed: boxes sharing
//                        a vertical or horizontal stretch of edge are neighbours, and walks take
//                        the shortest way between box centres
//   box-set              the boxes and routes below form the room's next box set (scripts switch
//                        sets with select-box-set; the first set is the one a room starts with)
//   scale-slot K SCALE1 Y1 SCALE2 Y2
//                        scale slot K (1-4): scale SCALE1 (1-255) at room line Y1, SCALE2 at Y2
//                        (0-479, Y1 and Y2 differ), straight in between and held beyond
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/walk_box_writer.h"

namespace rktool {

// A walk box statement that cannot be taken; line is the statement's line.
class WalkBoxSourceError : public std::invalid_argument {
 public:
  WalkBoxSourceError(int line_in, const std::string& message) : std::invalid_argument(message), line(line_in) {}
  int line;
};

class WalkBoxSource {
 public:
  // Takes the statement when it is one of the walk box statements; false for any other.
  bool Take(const std::vector<std::string>& words, int line);
  // The room's blocks: every set's BOXD and BOXM, then SCAL when a scale slot is given. Nothing
  // for a room without boxes and slots.
  std::vector<Bytes> Blocks() const;

 private:
  struct BoxSet {
    std::vector<WalkBoxSpec> boxes;
    std::vector<std::pair<int, std::array<int32_t, 4>>> routes;  // line, from, low, high, next
  };
  void Box(const std::vector<std::string>& words, int line);
  void Option(WalkBoxSpec& box, const std::string& option, int line);
  void Route(const std::vector<std::string>& words, int line);
  void Slot(const std::vector<std::string>& words, int line);

  std::vector<BoxSet> sets_{BoxSet{}};
  std::array<std::optional<ScaleSlot>, 4> slots_{};
  std::vector<std::pair<int, int>> slot_uses_;  // line, slot
};

}  // namespace rktool
