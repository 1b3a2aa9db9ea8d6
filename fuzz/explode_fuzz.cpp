// Fuzz target for explode: any bytes as a packed stream must decode or fail cleanly, the same way
// whether the input comes in one block or a byte at a time. The bytes as plain data must also come
// back unchanged through our implode and explode.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "setup/explode.h"
#include "tools/implode.h"

namespace {

constexpr uint64_t kMaxOutput = uint64_t{1} << 16;

void CheckDecode(std::span<const uint8_t> data) {
  std::vector<uint8_t> whole;
  const setup::ExplodeResult first = setup::ExplodeBuffer(data, whole, kMaxOutput);
  if (whole.size() > kMaxOutput) std::abort();

  size_t taken = 0;
  std::vector<uint8_t> trickled;
  const setup::ExplodeResult second = setup::Explode(
      [&](std::span<uint8_t> buffer) -> std::optional<size_t> {
        if (taken == data.size() || buffer.empty()) return 0;
        buffer[0] = data[taken++];
        return 1;
      },
      [&](std::span<const uint8_t> bytes) {
        trickled.insert(trickled.end(), bytes.begin(), bytes.end());
        return true;
      },
      kMaxOutput);
  if (first.status != second.status) std::abort();
  if (first.ok() && whole != trickled) std::abort();
}

void CheckRoundTrip(std::span<const uint8_t> data) {
  const auto mode = data.empty() ? 0u : data[0] % 6u;
  rktool::ImplodeOptions options;
  options.literal_mode = mode < 3 ? setup::LiteralMode::kBinary : setup::LiteralMode::kAscii;
  options.dictionary_size = 1024u << (mode % 3);
  const std::vector<uint8_t> packed = rktool::Implode(data, options);
  std::vector<uint8_t> out;
  if (!setup::ExplodeBuffer(packed, out).ok()) std::abort();
  if (!std::equal(out.begin(), out.end(), data.begin(), data.end())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  CheckDecode(bytes);
  CheckRoundTrip(bytes);
  return 0;
}
