// The present stand-in for registry sections, program groups and the setup window: it applies
// nothing and reports that these features are not built yet.
#include "setup/later_features.h"

#include <string>

namespace setup {

void NotBuiltYet::ShowSetupWindow(const InstallPlan& plan) {
  if (!plan.intro_screen.empty() || !plan.screen_graphic.empty()) {
    ui_.Report("the setup window is not built yet: its pictures are not shown");
  }
}

void NotBuiltYet::ApplyRegistry(const std::vector<RegistrySection>& sections, const Variables&,
                                InstallLog&) {
  if (sections.empty()) return;
  ui_.Report("registry sections are not built yet: " + std::to_string(sections.size()) +
             " section(s) not applied");
}

void NotBuiltYet::MakeProgramGroups(const std::vector<WinItemEntry>& items, const Variables&,
                                    InstallLog&) {
  if (items.empty()) return;
  ui_.Report("program groups are not built yet: " + std::to_string(items.size()) +
             " item(s) not made");
}

}  // namespace setup
