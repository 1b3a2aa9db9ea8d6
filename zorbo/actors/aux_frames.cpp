// Auxiliary frames: reading AUXD blocks, painting their rows and the two queues.
//
// AUXD holds (little-endian, offsets from each block's start): AXFD, 8: codec, 10: x offset,
// 12: y offset (both signed), 14: width, 16: height, from 18: the picture rows; AXUR, 8: a count,
// then that many rectangles of four signed 16-bit values x1, y1, x2, y2; AXER, 8: one such
// rectangle. Codec 1 rows: a 16-bit byte count, then codes: c with bit 0 set skips c >> 1 pixels;
// otherwise (c >> 2) + 1 pixels are painted with the next byte (bit 1 set) or copied from the
// background (bit 1 clear).
#include "zorbo/actors/aux_frames.h"

#include <algorithm>
#include <climits>

#include "common/byte_reader.h"
#include "common/data_format.h"
#include "zorbo/actors/actors.h"
#include "zorbo/actors/costume.h"
#include "zorbo/display/room_strips.h"
#include "zorbo/display/virtual_screens.h"
#include "zorbo/engine.h"
#include "zorbo/shell/errors.h"
#include "zorbo/shell/problems.h"
#include "zorbo/store/blocks.h"

namespace zorbo {
namespace {

constexpr common::BlockId kIdAuxFrames = common::MakeBlockId("AKAX");
constexpr common::BlockId kIdAuxFrame = common::MakeBlockId("AUXD");
constexpr common::BlockId kIdAuxPicture = common::MakeBlockId("AXFD");
constexpr common::BlockId kIdAuxUpdated = common::MakeBlockId("AXUR");
constexpr common::BlockId kIdAuxErase = common::MakeBlockId("AXER");

constexpr size_t kPictureHeader = 10;  // codec, offsets, width and height

[[noreturn]] void DamagedFrame(int32_t actor) {
  ReportError("RKFlushAuxQueue():Damaged aux frame block actor %d", actor);
}

std::span<const uint8_t> Payload(std::span<const uint8_t> block) { return block.subspan(common::kBlockHeaderSize); }

AuxRect ReadRect(common::ByteReader& reader) {
  AuxRect rect;
  rect.x1 = reader.S16LE();
  rect.y1 = reader.S16LE();
  rect.x2 = reader.S16LE();
  rect.y2 = reader.S16LE();
  return rect;
}

// Coordinates of the room view plus a frame's offsets, held within 32 bits.
int32_t Moved(int32_t value, int32_t by) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} + by, INT32_MIN, INT32_MAX));
}

AuxRect MovedRect(const AuxRect& rect, int32_t x, int32_t y) {
  return {Moved(rect.x1, x), Moved(rect.y1, y), Moved(rect.x2, x), Moved(rect.y2, y)};
}

// Frame n of the actor's costume: the n-th numbered block of the AKAX block's WRAP group.
std::span<const uint8_t> FindAuxFrameBlock(Engine& engine, const Actor& actor, const AuxFrameEntry& entry) {
  std::optional<std::span<const uint8_t>> frames;
  if (actor.costume != 0) {
    const std::span<const uint8_t> costume = CostumeGlob(engine, actor.costume);
    if (costume.size() >= common::kBlockHeaderSize) frames = FindChildBlock(Payload(costume), kIdAuxFrames);
  }
  if (!frames) ReportError("RKFlushAuxQueue():NO AKAX block actor %d!", entry.actor);
  const uint8_t* block = findWrappedBlock(engine, const_cast<uint8_t*>(frames->data()), entry.frame);
  if (block == nullptr || common::ReadBlockId(block) != kIdAuxFrame) {
    ReportError("RKFlushAuxQueue():NO AUXD block actor %d!", entry.actor);
  }
  return {block, common::ReadBlockLength(block)};
}

}  // namespace

AuxFrame ReadAuxFrame(std::span<const uint8_t> auxd_block, int32_t actor) {
  AuxFrame frame;
  if (auxd_block.size() < common::kBlockHeaderSize) DamagedFrame(actor);
  const std::span<const uint8_t> payload = Payload(auxd_block);
  if (const auto picture = FindChildBlock(payload, kIdAuxPicture)) {
    common::ByteReader reader(Payload(*picture));
    frame.has_picture = true;
    frame.codec = reader.U16LE();
    frame.x_offset = reader.S16LE();
    frame.y_offset = reader.S16LE();
    frame.width = reader.U16LE();
    frame.height = reader.U16LE();
    if (reader.failed()) DamagedFrame(actor);
    frame.rows = Payload(*picture).subspan(kPictureHeader);
  }
  if (const auto updated = FindChildBlock(payload, kIdAuxUpdated)) {
    common::ByteReader reader(Payload(*updated));
    const uint16_t count = reader.U16LE();
    for (uint16_t i = 0; i < count && !reader.failed(); ++i) frame.updated.push_back(ReadRect(reader));
    if (reader.failed()) DamagedFrame(actor);
    if (const auto erase = FindChildBlock(payload, kIdAuxErase)) {
      common::ByteReader erase_reader(Payload(*erase));
      frame.erase = ReadRect(erase_reader);
      if (erase_reader.failed()) DamagedFrame(actor);
    }
  }
  return frame;
}

// The frame's declared width bounds each row as well as the view does: codes that run past it
// belong to no pixel of the frame and are consumed without painting.
void PaintAuxRows(ScreenState& screens, const AuxFrame& frame, int32_t left, int32_t top, int32_t actor) {
  VirtualScreen& view = screens.screens[kMainScreen];
  const size_t needed = static_cast<size_t>(view.x_start) + static_cast<size_t>(std::max(view.height, 0)) * kScreenWidth;
  if (view.height <= 0 || view.front.size() < needed) return;
  const bool can_copy = view.back.size() >= needed;
  common::ByteReader rows(frame.rows);
  for (int32_t row = 0; row < frame.height; ++row) {
    const int64_t y = int64_t{top} + row;
    if (y >= view.height) break;
    const uint16_t count = rows.U16LE();
    common::ByteReader codes(rows.Bytes(count));
    if (rows.failed()) DamagedFrame(actor);
    if (y < 0) continue;
    const size_t line = static_cast<size_t>(view.x_start) + static_cast<size_t>(y) * kScreenWidth;
    int32_t column = 0;
    while (!codes.at_end() && column < frame.width) {
      const uint8_t code = codes.U8();
      if ((code & 1) != 0) {
        column += code >> 1;
        continue;
      }
      const int32_t run = (code >> 2) + 1;
      const bool paint = (code & 2) != 0;
      const uint8_t colour = paint ? codes.U8() : 0;
      if (codes.failed()) DamagedFrame(actor);
      const int32_t end = std::min(column + run, frame.width);
      for (; column < end; ++column) {
        const int64_t x = int64_t{left} + column;
        if (x < 0) continue;
        if (x >= kScreenWidth) break;
        const size_t at = line + static_cast<size_t>(x);
        if (paint) {
          view.front[at] = colour;
        } else if (can_copy) {
          view.front[at] = view.back[at];
        }
      }
      column = std::max(column, end);
    }
  }
}

std::optional<AuxRect> DrawAuxFrame(Engine& engine, const AuxFrame& frame, int32_t x, int32_t y, int32_t actor) {
  if (!frame.has_picture) {
    ReportProblem(engine, "RKFlushAuxQueue():NO AXFD block actor %d RECOMPILE IT!", actor);
    return std::nullopt;
  }
  if (frame.codec == kAuxCodecRuns) {
    PaintAuxRows(engine.screens, frame, Moved(x, frame.x_offset), Moved(y, frame.y_offset), actor);
  } else if (frame.codec == kAuxCodecUnimplemented) {
    ReportError("Unimplemented compression type actor %d!", actor);
  }
  if (frame.updated.empty() && !frame.erase) return std::nullopt;
  for (const AuxRect& area : frame.updated) {
    // The areas are inclusive like the erase area, so the row at y2 is marked too.
    const AuxRect moved = MovedRect(area, x, y);
    MarkDirtyBox(engine.screens, kMainScreen, moved.x1, moved.x2, moved.y1, Moved(moved.y2, 1), 0);
  }
  if (!frame.erase) return std::nullopt;
  return MovedRect(*frame.erase, x, y);
}

void RKQueueAnimAuxFrame(Engine& engine, int32_t actor, int32_t frame) {
  AuxFrameState& aux = engine.aux_frames;
  if (aux.frame_count >= kAuxQueueSize) {
    ReportProblem(engine, "RKQueueAnimAuxFrame():Queue full.");
    return;
  }
  aux.frames[static_cast<size_t>(aux.frame_count++)] = {actor, frame};
}

void QueueAuxErase(Engine& engine, int32_t actor, const AuxRect& area) {
  AuxFrameState& aux = engine.aux_frames;
  if (aux.erase_count >= kAuxQueueSize) {
    ReportProblem(engine, "RKQueueEraseAuxActor():Queue full.");
    return;
  }
  aux.erases[static_cast<size_t>(aux.erase_count++)] = {actor, area};
}

void FlushAuxEraseQueue(Engine& engine) {
  AuxFrameState& aux = engine.aux_frames;
  for (int32_t i = 0; i < aux.erase_count; ++i) {
    const AuxRect& area = aux.erases[static_cast<size_t>(i)].area;
    if (area.y1 <= area.y2) RestoreBackgroundBox(engine.screens, area.x1, area.y1, area.x2, area.y2);
  }
  aux.erase_count = 0;
}

void RKQueueEraseAuxActor(Engine& engine, int32_t number) {
  const Actor& actor = ActorAt(engine, number);
  if (actor.aux_erase_pending == 0) return;
  const ClipRect& area = actor.aux_erase;
  QueueAuxErase(engine, number, {area.left, area.top, area.right, area.bottom});
}

void RKFlushAuxQueue(Engine& engine) {
  AuxFrameState& aux = engine.aux_frames;
  for (int32_t i = 0; i < aux.frame_count; ++i) {
    const AuxFrameEntry entry = aux.frames[static_cast<size_t>(i)];
    Actor& actor = ActorAt(engine, entry.actor);
    const int32_t x = Moved(Moved(actor.x, actor.draw_offset_x), -engine.screens.first_visible_strip * kStripWidth);
    const int32_t y = Moved(Moved(actor.y, actor.draw_offset_y), -actor.elevation);
    const std::span<const uint8_t> auxd = FindAuxFrameBlock(engine, actor, entry);
    const std::optional<AuxRect> erase = DrawAuxFrame(engine, ReadAuxFrame(auxd, entry.actor), x, y, entry.actor);
    if (erase) {
      actor.aux_erase_pending = 1;
      actor.aux_erase = {erase->x1, erase->y1, erase->x2, erase->y2};
    }
  }
  aux.frame_count = 0;
}

}  // namespace zorbo
