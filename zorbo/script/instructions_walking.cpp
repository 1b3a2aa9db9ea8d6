// Instructions of the walk boxes: changing box flags and switching the room's box set.
#include <array>

#include "zorbo/actors/walk_boxes.h"
#include "zorbo/engine.h"
#include "zorbo/script/instructions.h"
#include "zorbo/script/machine.h"

namespace zorbo::op {

void BoxFlags(Engine& engine) {
  const int32_t flags = zorbo::Pop(engine);
  std::array<int32_t, 65> boxes{};
  const int32_t count = PopList(engine, boxes);
  for (int32_t i = 0; i < count; ++i) SetBoxFlags(engine, boxes[static_cast<size_t>(i)], flags);
}

void SelectBoxSet(Engine& engine) { zorbo::SelectBoxSet(engine, zorbo::Pop(engine)); }

}  // namespace zorbo::op
