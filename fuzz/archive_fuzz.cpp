// Fuzz target for the installer archive reader. The input is cut into up to four parts: byte 0
// gives the number of cuts (0 to 3) and each cut is a 16-bit little-endian offset that follows it.
// Whatever the bytes, every member must be refused or unpacked within bounds, and no accepted
// member path may leave its destination.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "setup/archive.h"

namespace {

setup::OpenedPart MemoryPart(std::span<const uint8_t> bytes) {
  auto taken = std::make_shared<size_t>(0);
  setup::OpenedPart part;
  part.shown_path = "A:\\PART";
  part.read = [bytes, taken](std::span<uint8_t> buffer) -> std::optional<size_t> {
    const size_t count = std::min(buffer.size(), bytes.size() - *taken);
    if (count != 0) std::memcpy(buffer.data(), bytes.data() + *taken, count);
    *taken += count;
    return count;
  };
  return part;
}

std::vector<std::span<const uint8_t>> CutIntoParts(std::span<const uint8_t> data) {
  if (data.empty()) return {data};
  const size_t cuts = data[0] % 4;
  if (data.size() < 1 + 2 * cuts) return {data};
  std::vector<size_t> offsets;
  for (size_t i = 0; i < cuts; ++i) offsets.push_back(data[1 + 2 * i] | (size_t{data[2 + 2 * i]} << 8));
  const std::span<const uint8_t> body = data.subspan(1 + 2 * cuts);
  for (size_t& offset : offsets) offset = std::min(offset, body.size());
  std::sort(offsets.begin(), offsets.end());
  std::vector<std::span<const uint8_t>> parts;
  size_t start = 0;
  for (size_t offset : offsets) {
    parts.push_back(body.subspan(start, offset - start));
    start = offset;
  }
  parts.push_back(body.subspan(start));
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = CutIntoParts(std::span<const uint8_t>(data, size));
  size_t next = 1;
  setup::ArchiveReader reader(MemoryPart(parts[0]), [&](const std::string& name) -> std::optional<setup::OpenedPart> {
    if (!setup::IsPlainPartName(name)) std::abort();
    if (next == parts.size()) return std::nullopt;
    return MemoryPart(parts[next++]);
  });
  if (!reader.Open()) return 0;
  uint64_t written = 0;
  int member_index = 0;
  while (const auto member = reader.NextMember()) {
    const auto host = setup::MemberHostPath("/dest", member->path);
    if (!host || host->lexically_normal().string().rfind("/dest/", 0) != 0) std::abort();
    const auto write = [&](std::span<const uint8_t> bytes) {
      written += bytes.size();
      return written <= (uint64_t{4} << 20);
    };
    const bool ok = (member_index++ % 2 == 0) ? reader.Extract(write) : reader.Skip();
    if (!ok) break;
  }
  return 0;
}
