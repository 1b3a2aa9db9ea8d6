// rktool dump FILE: prints a data file as a block tree, and an index file's tables.
#include <cstdio>
#include <iostream>

#include "common/atomic_file.h"
#include "tools/commands.h"
#include "tools/data_dump.h"

namespace rktool {

int RunDump(Arguments arguments) {
  if (arguments.size() != 1 || arguments[0] == "--help" || arguments[0] == "-h") {
    std::fputs("usage: rktool dump FILE\n"
               "Prints any data file (index, data, room file; plain or scrambled) as a tree of blocks\n"
               "with offsets and lengths; for an index file also its maxima, room names, directories,\n"
               "room offsets and global arrays.\n",
               arguments.size() == 1 ? stdout : stderr);
    return arguments.size() == 1 ? 0 : 2;
  }
  const auto bytes = common::ReadWholeFile(arguments[0], uint64_t{1} << 31);
  if (!bytes) {
    std::fprintf(stderr, "rktool dump: cannot read '%s'\n", arguments[0].c_str());
    return 1;
  }
  return DumpDataFile(*bytes, std::cout) ? 0 : 1;
}

}  // namespace rktool
