// The subcommands of rktool. Each takes the arguments after its own name and returns the exit status.
#pragma once

#include <span>
#include <string>

namespace rktool {

using Arguments = std::span<const std::string>;

struct Command {
  const char* name;
  const char* summary;
  int (*run)(Arguments arguments);
};

int RunPack(Arguments arguments);  // pack MANIFEST OUTDIR: the index and data files of a game
int RunDump(Arguments arguments);  // dump FILE: block tree and index tables
int RunArc(Arguments arguments);      // arc create|list|extract: setup's installer archives
int RunImplode(Arguments arguments);  // implode [--ascii] [--dict N] IN OUT: one packed stream
int RunExplode(Arguments arguments);  // explode IN OUT: unpack one stream
int RunStore(Arguments arguments);    // store PROGRAM OUTPUT FILE...: files appended to a copy of setup
int RunAsm(Arguments arguments);      // asm SOURCE OUT: a script block from assembly text
int RunDis(Arguments arguments);      // dis BLOCK [OUT]: a script block as assembly text

}  // namespace rktool
