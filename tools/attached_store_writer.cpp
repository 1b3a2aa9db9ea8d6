// Appending a file store to a copy of the setup program.
#include "tools/attached_store_writer.h"

#include <limits>
#include <stdexcept>

namespace rktool {
namespace {

// Five 32-bit little-endian fields (next entry's offset, attribute, time, date, size) followed by
// the NUL-padded name field.
constexpr size_t kEntryHeaderSize = 276;
constexpr size_t kNameField = 256;
constexpr uint32_t kArchiveAttribute = 0x20;

void Put32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Offsets and sizes are all written as 32 bits, so a larger value throws.
uint32_t Offset(size_t value) {
  if (value > std::numeric_limits<uint32_t>::max()) throw std::invalid_argument("the store does not fit 4 GB");
  return static_cast<uint32_t>(value);
}

}  // namespace

std::string AppendStore(std::string program, const std::vector<StoredFile>& files) {
  // Offset of the first entry in the returned bytes, or 0 when no files are given.
  const uint32_t first = files.empty() ? 0 : Offset(program.size());
  for (size_t i = 0; i < files.size(); ++i) {
    const StoredFile& file = files[i];
    if (file.name.empty() || file.name.size() >= kNameField) {
      throw std::invalid_argument("stored file name '" + file.name + "' must have 1 to 255 characters");
    }
    // end is where the next entry's header will start; the last entry stores 0 there instead.
    const size_t end = program.size() + kEntryHeaderSize + file.bytes.size();
    Put32(program, i + 1 < files.size() ? Offset(end) : 0);
    Put32(program, kArchiveAttribute);
    Put32(program, file.dos_time);
    Put32(program, file.dos_date);
    Put32(program, Offset(file.bytes.size()));
    std::string name = file.name;
    // Names are shorter than the field, so at least one NUL follows each.
    name.resize(kNameField, '\0');
    program += name;
    program += file.bytes;
  }
  // The trailer: the tag, the first entry's offset, then a zero word.
  program += "[Oxtail]";
  Put32(program, first);
  Put32(program, 0);
  return program;
}

}  // namespace rktool
