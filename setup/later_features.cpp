// The present stand-in for the setup window: it shows nothing and reports that it is not built yet.
#include "setup/later_features.h"

namespace setup {

void NotBuiltYet::ShowSetupWindow(const InstallPlan& plan) {
  if (!plan.intro_screen.empty() || !plan.screen_graphic.empty()) {
    ui_.Report("the setup window is not built yet: its pictures are not shown");
  }
}

}  // namespace setup
