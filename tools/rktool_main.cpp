// rktool: the authoring kit. Dispatches to the subcommand named by the first argument.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/commands.h"

namespace rktool {
namespace {

// One row per subcommand, in the order --help lists them.
constexpr std::array kCommands = {
    Command{"pack", "build a game's index and data files from a manifest", RunPack},  // store
    Command{"dump", "print a data file as blocks, and an index file's tables; --png: rooms and charsets; --sounds: sounds as WAV", RunDump},  // store
    Command{"arc", "create, list and extract setup's installer archives", RunArc},  // setup archive
    Command{"implode", "pack a file into one implode-format stream", RunImplode},  // setup archive
    Command{"explode", "unpack one implode-format stream", RunExplode},  // setup archive
    Command{"store", "append files to a copy of the setup program", RunStore},  // setup store
    Command{"asm", "assemble a script source into its block", RunAsm},  // script
    Command{"dis", "write a script block as assembly text", RunDis},  // script
};

// One line per command, with the name padded to ten columns, in kCommands order.
void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: rktool COMMAND [ARGUMENTS]\n"
               "The authoring kit: writes, reads and checks every data format.\n\n"
               "commands:\n");
  for (const Command& command : kCommands) std::fprintf(out, "  %-10s %s\n", command.name, command.summary);
  std::fprintf(out, "\n'rktool COMMAND --help' describes one command.\n");
}

}  // namespace
}  // namespace rktool

// Returns 2 when no command or an unknown one is given, with the usage on stderr, and 0 for help
// or version. Otherwise it returns whatever the command returns.
int main(int argc, char** argv) {
  using namespace rktool;
  if (argc < 2) {
    PrintUsage(stderr);
    return 2;
  }
  const std::string name = argv[1];
  // Help and version words are recognised only as the first argument; after a command name they go
  // to that command.
  if (name == "--help" || name == "-h" || name == "help") {
    PrintUsage(stdout);
    return 0;
  }
  if (name == "--version") {
    std::printf("rktool 0.1.0\n");
    return 0;
  }
  // The command sees only the words after its own name, without the program name.
  const std::vector<std::string> arguments(argv + 2, argv + argc);
  for (const Command& command : kCommands) {
    if (name == command.name) return command.run(arguments);
  }
  // Any unknown name lands here, including option-like words other than the help and version ones.
  std::fprintf(stderr, "rktool: unknown command '%s'\n", name.c_str());
  PrintUsage(stderr);
  return 2;
}
