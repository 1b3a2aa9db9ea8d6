// Fuzzes the reader of the store attached to the setup program: the input is the program file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "setup/attached_store.h"

namespace {

// A file in memory where the system offers it (rewritten for every input, it then costs no disk
// writes), removed when the process ends.
struct ScratchFile {
  ScratchFile() {
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : std::filesystem::temp_directory_path();
    path = folder / ("fuzz_setup_store_" + std::to_string(getpid()));
  }
  ~ScratchFile() {
    std::error_code error;
    std::filesystem::remove(path, error);
  }
  std::filesystem::path path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ScratchFile scratch;
  const std::filesystem::path& file = scratch.path;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  for (const setup::StoreEntry& entry : setup::ReadStoreEntries(file)) {
    if (entry.offset + entry.size > size) __builtin_trap();
  }
  return 0;
}
