// Walk box geometry as tables of cases: points on every edge and corner of a box, nearest points
// of segments and boxes, the edges two boxes share, and the gate a walk takes into the next box.
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "zorbo/actors/box_geometry.h"

namespace {

using zorbo::BoxPoint;
using zorbo::BoxQuad;
using zorbo::NearestPoint;

// Corners clockwise on the screen: left top, right top, right bottom, left bottom.
constexpr BoxQuad kRect{{{{10, 10}, {50, 10}, {50, 30}, {10, 30}}}};
// A floor narrowing towards the horizon: slanted left and right edges.
constexpr BoxQuad kTrapezoid{{{{40, 100}, {60, 100}, {100, 140}, {0, 140}}}};

TEST(BoxGeometry, PointInBoxOnEveryEdgeAndCorner) {
  struct Case {
    BoxQuad box;
    BoxPoint point;
    bool inside;
  };
  constexpr BoxQuad kLine{{{{0, 0}, {0, 0}, {40, 30}, {40, 30}}}};
  constexpr BoxQuad kLineOtherPairing{{{{0, 0}, {40, 30}, {40, 30}, {0, 0}}}};
  constexpr BoxQuad kAnticlockwise{{{{10, 10}, {10, 30}, {50, 30}, {50, 10}}}};
  const Case cases[] = {
      {kRect, {10, 10}, true},  {kRect, {50, 10}, true},  {kRect, {50, 30}, true},  {kRect, {10, 30}, true},
      {kRect, {30, 10}, true},  {kRect, {50, 20}, true},  {kRect, {30, 30}, true},  {kRect, {10, 20}, true},
      {kRect, {30, 9}, false},  {kRect, {51, 20}, false}, {kRect, {30, 31}, false}, {kRect, {9, 20}, false},
      {kRect, {30, 20}, true},  {kRect, {9, 9}, false},
      // The slanted edges: (20, 120) and (80, 120) lie on them, one pixel outward does not.
      {kTrapezoid, {20, 120}, true},  {kTrapezoid, {19, 120}, false}, {kTrapezoid, {80, 120}, true},
      {kTrapezoid, {81, 120}, false}, {kTrapezoid, {40, 100}, true},  {kTrapezoid, {0, 140}, true},
      {kTrapezoid, {100, 140}, true}, {kTrapezoid, {30, 100}, false}, {kTrapezoid, {50, 141}, false},
      // A box collapsed to a line holds what lies within 2 pixels of it.
      {kLine, {20, 15}, true}, {kLine, {21, 16}, true}, {kLine, {20, 17}, true}, {kLine, {20, 18}, false},
      {kLineOtherPairing, {20, 16}, true}, {kLineOtherPairing, {17, 15}, false},
      // Corners that go the other way round leave every inner point on the wrong side of an edge.
      {kAnticlockwise, {30, 20}, false},
      // Far points outside the corners' range are refused before any product is formed.
      {kRect, {INT32_MIN, INT32_MIN}, false}, {kRect, {INT32_MAX, 20}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zorbo::PointInQuad(c.box, c.point), c.inside) << c.point.x << "," << c.point.y;
  }
}

TEST(BoxGeometry, NearestPointOfASegment) {
  struct Case {
    BoxPoint a, b, p;
    NearestPoint expected;
  };
  const Case cases[] = {
      {{10, 0}, {10, 100}, {30, 40}, {{10, 40}, 400}},    // vertical: straight across
      {{10, 0}, {10, 100}, {30, 130}, {{10, 100}, 1300}}, // beyond the end: the end
      {{0, 20}, {100, 20}, {-5, 25}, {{0, 20}, 50}},      // horizontal, before the start
      {{0, 0}, {10, 5}, {10, 0}, {{8, 4}, 20}},           // slanted, mostly along x
      {{0, 0}, {5, 10}, {0, 10}, {{4, 8}, 20}},           // slanted, mostly along y
      {{10, 5}, {0, 0}, {10, 0}, {{8, 4}, 20}},           // the same segment from its other end
      {{0, 0}, {10, 5}, {-20, -20}, {{0, 0}, 800}},
      {{0, 0}, {10, 5}, {30, 20}, {{10, 5}, 625}},
      {{5, 5}, {5, 5}, {8, 9}, {{5, 5}, 25}},              // a single point
      {{0, 0}, {0, 1000}, {256, 500}, {{0, 500}, 65535}},  // 256 or more away in x: far
      {{0, 0}, {0, 1000}, {255, 500}, {{0, 500}, 65025}},
      {{0, 0}, {0, 1000}, {200, 700}, {{0, 700}, 40000}},
      {{0, 0}, {1000, 0}, {181, 181}, {{181, 0}, 32761}},
      {{0, 0}, {0, 0}, {200, 200}, {{0, 0}, 65535}},      // the sum is capped
      // Coordinates at the ends of the 32-bit range give defined results.
      {{-32768, -32768}, {32767, 32000}, {INT32_MAX, INT32_MIN}, {{32767, 32000}, 65535}},
      {{-32768, 32767}, {32767, -32768}, {INT32_MIN, INT32_MIN}, {{-1, 0}, 65535}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zorbo::NearestPointOnSegment(c.a, c.b, c.p), c.expected) << c.p.x << "," << c.p.y;
  }
}

TEST(BoxGeometry, NearestPointOfABoxTakesTheNearestEdgeAndTheEarlierOneOnATie) {
  EXPECT_EQ(zorbo::NearestPointInQuad(kRect, {30, 0}), (NearestPoint{{30, 10}, 100}));
  EXPECT_EQ(zorbo::NearestPointInQuad(kRect, {60, 20}), (NearestPoint{{50, 20}, 100}));
  // (30, 20) is as near to the top edge as to the bottom one: the top edge (c0-c1) wins.
  EXPECT_EQ(zorbo::NearestPointInQuad(kRect, {30, 20}), (NearestPoint{{30, 10}, 100}));
  // Inside, the nearest edge point.
  EXPECT_EQ(zorbo::NearestPointInQuad(kRect, {47, 20}), (NearestPoint{{50, 20}, 9}));
  EXPECT_EQ(zorbo::NearestPointInQuad(kTrapezoid, {0, 100}), (NearestPoint{{20, 120}, 800}));
}

TEST(BoxGeometry, SharedEdges) {
  struct Case {
    const char* name;
    BoxQuad one, two;
    std::optional<zorbo::SharedEdge> expected;
  };
  constexpr BoxQuad kRightOfRect{{{{50, 0}, {90, 0}, {90, 20}, {50, 20}}}};
  constexpr BoxQuad kBelowRect{{{{30, 30}, {80, 30}, {80, 60}, {30, 60}}}};
  constexpr BoxQuad kCornerToCorner{{{{50, 30}, {70, 30}, {70, 50}, {50, 50}}}};
  constexpr BoxQuad kInLineBelow{{{{50, 40}, {70, 40}, {70, 60}, {50, 60}}}};
  constexpr BoxQuad kPointOnRectEdge{{{{50, 20}, {50, 20}, {70, 15}, {70, 25}}}};
  constexpr BoxQuad kApart{{{{60, 10}, {90, 10}, {90, 30}, {60, 30}}}};
  const Case cases[] = {
      {"side by side", kRect, kRightOfRect, zorbo::SharedEdge{true, 50, 10, 30, 0, 20}},
      {"one above the other", kRect, kBelowRect, zorbo::SharedEdge{false, 30, 10, 50, 30, 80}},
      {"only a corner in common", kRect, kCornerToCorner, std::nullopt},
      {"edges on one line, apart", kRect, kInLineBelow, std::nullopt},
      {"a single-point edge on the other's edge", kRect, kPointOnRectEdge, zorbo::SharedEdge{true, 50, 10, 30, 20, 20}},
      {"apart", kRect, kApart, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto edge = zorbo::FindSharedEdge(c.one, c.two);
    ASSERT_EQ(edge.has_value(), c.expected.has_value()) << c.name;
    if (!edge) continue;
    EXPECT_EQ((std::array{int{edge->vertical}, edge->at, edge->low1, edge->high1, edge->low2, edge->high2}),
              (std::array{int{c.expected->vertical}, c.expected->at, c.expected->low1, c.expected->high1, c.expected->low2,
                          c.expected->high2}))
        << c.name;
  }
}

TEST(BoxGeometry, PathStepThroughASharedEdge) {
  // Box one left of box two; their shared edge is x = 50 for y 10 to 20 (two reaches lower).
  constexpr BoxQuad kOne{{{{10, 0}, {50, 0}, {50, 20}, {10, 20}}}};
  constexpr BoxQuad kTwo{{{{50, 10}, {90, 10}, {90, 40}, {50, 40}}}};
  constexpr BoxQuad kAbove{{{{10, -30}, {50, -30}, {50, 0}, {10, 0}}}};
  constexpr BoxQuad kOverlapping{{{{40, 5}, {80, 5}, {80, 50}, {40, 50}}}};
  struct Case {
    const char* name;
    BoxQuad one, two;
    bool two_is_last;
    BoxPoint position, destination;
    zorbo::PathStep expected;
  };
  const Case cases[] = {
      {"gate level with the walk", kOne, kTwo, false, {20, 15}, {0, 0}, {false, {50, 15}}},
      {"gate clamped into both ranges", kOne, kTwo, false, {20, 2}, {0, 0}, {false, {50, 10}}},
      {"straight when the line crosses the edge", kOne, kTwo, true, {20, 12}, {80, 16}, {true, {80, 16}}},
      {"a gate where the line would miss it", kOne, kTwo, true, {20, 12}, {80, 40}, {false, {50, 20}}},
      // Standing on the edge's line, the crossing has a zero quotient and is taken one higher.
      {"a zero quotient on a vertical edge", kOne, kTwo, true, {50, 15}, {80, 30}, {true, {80, 30}}},
      {"a zero quotient against the range", kOne, kTwo, true, {50, 10}, {80, 30}, {false, {50, 10}}},
      {"horizontal edge", kOne, kAbove, true, {30, 10}, {20, -20}, {true, {20, -20}}},
      {"horizontal edge, clamped", kAbove, kOne, false, {0, -10}, {0, 0}, {false, {10, 0}}},
      {"no shared edge: the nearest point of the next box", kOne, kOverlapping, false, {20, 30}, {0, 0}, {false, {40, 30}}},
      {"no shared edge, already inside the next box", kOne, kOverlapping, false, {45, 10}, {0, 0}, {false, {45, 10}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zorbo::ComputePathStep(c.one, c.two, c.two_is_last, c.position, c.destination), c.expected) << c.name;
  }
}

}  // namespace
