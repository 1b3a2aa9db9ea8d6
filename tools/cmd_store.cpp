// rktool store: appends files to a copy of the setup program, where setup finds them at run time.
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "tools/attached_store_writer.h"
#include "tools/commands.h"

namespace rktool {
namespace {

// 2^31 bytes: the size limit handed to ReadWholeFile for the program and for each stored file.
constexpr uint64_t kLargestStoredFile = uint64_t{1} << 31;

void PrintStoreUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: rktool store PROGRAM OUTPUT FILE...\n"
               "Writes OUTPUT: a copy of PROGRAM (the setup program) with the FILEs stored at its\n"
               "end under their file names, with their modification times. setup reads its install\n"
               "script and the files it names from there when they are not on the disk.\n");
}

// The file's modification time as DOS date and time words (local time, two-second steps).
void DosTime(const std::filesystem::path& file, StoredFile& stored) {
  struct stat info {};
  // When stat fails or the time falls before 1980 (tm_year below 80), the StoredFile's date and
  // time are left as they were.
  if (stat(file.c_str(), &info) != 0) return;
  std::tm local{};
  if (localtime_r(&info.st_mtime, &local) == nullptr || local.tm_year < 80) return;
  // The year since 1980 goes in bits 9-15, the month 1-12 in bits 5-8, and the day in bits 0-4.
  stored.dos_date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  // The hour goes in bits 11-15, the minute in bits 5-10, and the halved seconds in bits 0-4. For
  // example, 13:45:31 gives (13<<11)|(45<<5)|15 = 28079.
  stored.dos_time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

bool ReadInto(const std::filesystem::path& file, std::string& bytes) {
  const auto data = common::ReadWholeFile(file, kLargestStoredFile);
  if (!data) {
    std::fprintf(stderr, "rktool store: cannot read %s\n", file.c_str());
    return false;
  }
  bytes.assign(data->begin(), data->end());
  return true;
}

}  // namespace

int RunStore(Arguments arguments) {
  // Help is recognised whenever it is the first argument, whatever follows it.
  if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
    PrintStoreUsage(stdout);
    return 0;
  }
  // PROGRAM and OUTPUT are required. With no FILEs, AppendStore is still called, with an empty
  // list.
  if (arguments.size() < 2) {
    PrintStoreUsage(stderr);
    return 2;
  }
  std::string program;
  if (!ReadInto(arguments[0], program)) return 1;
  std::vector<StoredFile> files;
  for (size_t i = 2; i < arguments.size(); ++i) {
    const std::filesystem::path path = arguments[i];
    StoredFile stored;
    // Only the final path component is stored, so dir/a.txt and other/a.txt both get the name
    // a.txt.
    stored.name = path.filename().string();
    if (!ReadInto(path, stored.bytes)) return 1;
    DosTime(path, stored);
    files.push_back(std::move(stored));
  }
  std::string error;
  try {
    // AppendStore reports unusable input with std::invalid_argument, which is caught below;
    // nothing is written in that case.
    if (!common::WriteFileAtomic(arguments[1], AppendStore(std::move(program), files), &error)) {
      std::fprintf(stderr, "rktool store: cannot write %s: %s\n", arguments[1].c_str(), error.c_str());
      return 1;
    }
  } catch (const std::invalid_argument& problem) {
    std::fprintf(stderr, "rktool store: %s\n", problem.what());
    return 1;
  }
  // The copy is a program like the original.
  std::filesystem::permissions(arguments[1], std::filesystem::status(arguments[0]).permissions());
  std::printf("%s: %zu file(s) stored\n", arguments[1].c_str(), files.size());
  return 0;
}

}  // namespace rktool
