// Machine facts from the running Linux machine.
#include "setup/machine_facts.h"

#include <sys/sysinfo.h>

namespace setup {

MachineFacts ReadMachineFacts() {
  MachineFacts facts;
  // Every processor Linux runs this program on is at least a Pentium-class one.
  facts.processor = 586;
  struct sysinfo info {};
  if (sysinfo(&info) == 0) {
    facts.memory_bytes = static_cast<uint64_t>(info.totalram) * info.mem_unit;
  }
  return facts;
}

}  // namespace setup
