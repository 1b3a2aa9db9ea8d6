// Fuzzes the reader of the store attached to the setup program: the input is the program file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "setup/attached_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("fuzz_setup_store_" + std::to_string(getpid()));
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  for (const setup::StoreEntry& entry : setup::ReadStoreEntries(file)) {
    if (entry.offset + entry.size > size) __builtin_trap();
  }
  return 0;
}
