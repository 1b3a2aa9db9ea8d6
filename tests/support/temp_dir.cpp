// Temporary folders and build locations for tests.
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_support {

// mkdtemp swaps the trailing XXXXXX for a unique suffix in place and creates the folder, so the
// pattern must live in a writable buffer; std::string::data() gives one, and path_ takes the
// rewritten name.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qmtest-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload of remove_all reports failure instead of throwing, so the destructor
  // never throws while a failing test unwinds.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::Write(std::string_view relative, std::string_view bytes) const {
  const auto file = path_ / relative;
  // create_directories lets a relative name with folders, such as "game/GAME.RK0", be written in
  // one call.
  std::filesystem::create_directories(file.parent_path());
  // Binary mode with trunc stores the bytes unchanged and replaces any earlier content of the same
  // file.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file;
}

std::string TempDir::Read(std::string_view relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  std::ostringstream text;
  // Streaming the file buffer copies the whole file into the string in one step.
  text << in.rdbuf();
  return text.str();
}

// The build passes both folders in.
std::filesystem::path SourceDir() { return QM_BUILT_SOURCE_DIR; }
std::filesystem::path BinDir() { return QM_BUILT_BIN_DIR; }

}  // namespace test_support
