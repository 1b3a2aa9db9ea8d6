// The z-plane strip codec and its three ways of combining with a plane.
#include "zorbo/display/zplane_codecs.h"

#include <algorithm>

#include "common/byte_reader.h"

namespace zorbo {
namespace {

// Yields the bytes of one z-plane stream row by row.
class ZPlaneStream {
 public:
  // rows_left_ starts at the strip's row count and caps every group, so a stream never yields more
  // bytes than the strip has rows.
  ZPlaneStream(std::span<const uint8_t> source, int32_t rows) : in_(source), rows_left_(rows) {}

  // The next row's byte; false when the data ends first.
  bool Next(uint8_t& value) {
    // A new control byte is read only when the current group is used up; a failed read there ends
    // the stream.
    if (group_left_ == 0 && !StartGroup()) return false;
    // A literal group reads a fresh byte for each row, while a run keeps the value that StartGroup
    // read.
    if (!repeat_) value_ = in_.U8();
    // The reader's failed state is checked after the read, so a byte read past the source is never
    // handed out.
    if (in_.failed()) return false;
    value = value_;
    --group_left_;
    --rows_left_;
    return true;
  }

 private:
  bool StartGroup() {
    const uint8_t control = in_.U8();
    repeat_ = (control & 0x80) != 0;
    int32_t count = control & 0x7F;
    // Example: control 0x85 with 3 rows left is a run of 5 cut to 3, and control 0x00 or 0x80
    // covers all 3 rows.
    if (count == 0 || count > rows_left_) count = rows_left_;
    group_left_ = count;
    if (repeat_) value_ = in_.U8();
    return !in_.failed();
  }

  common::ByteReader in_;
  int32_t rows_left_;
  int32_t group_left_ = 0;
  bool repeat_ = false;
  uint8_t value_ = 0;
};

}  // namespace

bool ColumnFits(const PlaneColumn& column) {
  if (column.rows <= 0) return true;
  if (column.pitch <= 0) return false;
  // The index of the last byte touched is computed in 64 bits so that a large offset or pitch
  // cannot wrap. Offset 3, 4 rows and pitch 80 give 243, which needs a plane of at least 244
  // bytes.
  const uint64_t last = uint64_t{column.offset} + uint64_t(column.rows - 1) * uint64_t(column.pitch);
  return last < column.plane.size();
}

DecodeResult DecodeZPlaneStrip(std::span<const uint8_t> source, const PlaneColumn& column, ZPlaneMode mode) {
  if (!ColumnFits(column)) return DecodeResult::OutsideTarget;
  ZPlaneStream stream(source, column.rows);
  size_t at = column.offset;
  for (int32_t row = 0; row < column.rows; ++row, at += static_cast<size_t>(column.pitch)) {
    uint8_t value = 0;
    // Rows already written stay changed when the data ends early.
    if (!stream.Next(value)) return DecodeResult::DataEnds;
    if (mode == ZPlaneMode::Or) {
      column.plane[at] |= value;
    } else {
      column.plane[at] = value;
    }
  }
  return DecodeResult::Ok;
}

DecodeResult DecodeZPlaneStripMerged(std::span<const uint8_t> zplane, std::span<const uint8_t> mask,
                                     const PlaneColumn& column) {
  if (!ColumnFits(column)) return DecodeResult::OutsideTarget;
  ZPlaneStream z_stream(zplane, column.rows);
  ZPlaneStream m_stream(mask, column.rows);
  size_t at = column.offset;
  for (int32_t row = 0; row < column.rows; ++row, at += static_cast<size_t>(column.pitch)) {
    uint8_t z = 0;
    uint8_t m = 0;
    if (!z_stream.Next(z) || !m_stream.Next(m)) return DecodeResult::DataEnds;
    // The mask's bits pick z's bits and the rest keep the plane's: plane 0xF0, m 0x0F and z 0x05
    // give 0xF5.
    column.plane[at] = static_cast<uint8_t>((column.plane[at] & ~m) | (z & m));
  }
  return DecodeResult::Ok;
}

}  // namespace zorbo
