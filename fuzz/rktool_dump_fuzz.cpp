// Fuzzes rktool dump's reader: any bytes, plain or scrambled, as a block tree and index tables.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "tools/data_dump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ostringstream out;
  rktool::DumpDataFile({data, size}, out);
  return 0;
}
