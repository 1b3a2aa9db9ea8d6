// rktool asm SOURCE OUT and rktool dis BLOCK [OUT]: scripts between assembly text and blocks.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "common/atomic_file.h"
#include "tools/commands.h"
#include "tools/script_asm.h"

namespace rktool {
namespace {

// The asm help text: it goes to standard output for a lone --help or -h, and to standard error,
// with status 2, for any argument count other than two.
constexpr const char* kAsmUsage =
    "usage: rktool asm SOURCE OUT\n"
    "Assembles a script source into its block: a global script (SCRP), a room-local script\n"
    "(.local N: LSCR), room entry or exit code (.entry, .exit) or object code (.verbs: VERB).\n"
    "The language is described at the top of tools/script_asm.h; 'rktool dis' writes it.\n";

constexpr const char* kDisUsage =
    "usage: rktool dis BLOCK [OUT]\n"
    "Writes a script block (SCRP, LSCR, ENCD, EXCD, VERB or any other) as assembly text that\n"
    "'rktool asm' turns back into the same bytes. Without OUT the text goes to the output.\n";

// Help counts only as the sole argument, so "asm --help x" is taken as an ordinary SOURCE and OUT.
bool WantsHelp(Arguments arguments) {
  return arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h");
}

// Reads the whole file in binary mode, so the disassembler receives the bytes unchanged. A file
// that cannot be opened throws, and the Run functions turn that into exit status 1.
std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& name, std::string_view bytes) {
  std::string error;
  if (!common::WriteFileAtomic(name, bytes, &error)) throw std::runtime_error("cannot write " + name + ": " + error);
}

}  // namespace

int RunAsm(Arguments arguments) {
  if (WantsHelp(arguments)) {
    std::fputs(kAsmUsage, stdout);
    return 0;
  }
  if (arguments.size() != 2) {
    std::fputs(kAsmUsage, stderr);
    return 2;
  }
  try {
    // The source path is passed along with its text. Anything AssembleScript throws ends in the
    // handler below with status 1, before OUT is written.
    const Bytes block = AssembleScript(ReadFile(arguments[0]), arguments[0]);
    WriteFile(arguments[1], std::string_view(reinterpret_cast<const char*>(block.data()), block.size()));
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rktool asm: %s\n", error.what());
    return 1;
  }
}

int RunDis(Arguments arguments) {
  if (WantsHelp(arguments)) {
    std::fputs(kDisUsage, stdout);
    return 0;
  }
  if (arguments.empty() || arguments.size() > 2) {
    std::fputs(kDisUsage, stderr);
    return 2;
  }
  try {
    const std::string bytes = ReadFile(arguments[0]);
    const std::string text = DisassembleScript(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    // With a single argument the text goes to standard output instead of to a file.
    if (arguments.size() == 2) {
      WriteFile(arguments[1], text);
    } else {
      std::fputs(text.c_str(), stdout);
    }
    return 0;
  } catch (const std::exception& error) {
    // The block's path is added to the message, since DisassembleScript receives only the bytes.
    std::fprintf(stderr, "rktool dis: %s: %s\n", arguments[0].c_str(), error.what());
    return 1;
  }
}

}  // namespace rktool
