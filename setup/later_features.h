// The parts of an installation that a later version builds: registry sections, program groups,
// and the setup window with its pictures. The run calls them through this interface; the present
// implementation applies nothing and says so plainly.
#pragma once

#include <vector>

#include "setup/front_end.h"
#include "setup/install_log.h"
#include "setup/install_plan.h"
#include "setup/variables.h"

namespace setup {

class LaterFeatures {
 public:
  virtual ~LaterFeatures() = default;
  // Shows the setup window (title, colours, picture) and the intro picture, when the script has them.
  virtual void ShowSetupWindow(const InstallPlan& plan) = 0;
  virtual void ApplyRegistry(const std::vector<RegistrySection>& sections, const Variables& vars,
                             InstallLog& log) = 0;
  virtual void MakeProgramGroups(const std::vector<WinItemEntry>& items, const Variables& vars,
                                 InstallLog& log) = 0;
};

class NotBuiltYet : public LaterFeatures {
 public:
  explicit NotBuiltYet(FrontEnd& ui) : ui_(ui) {}
  void ShowSetupWindow(const InstallPlan& plan) override;
  void ApplyRegistry(const std::vector<RegistrySection>& sections, const Variables& vars,
                     InstallLog& log) override;
  void MakeProgramGroups(const std::vector<WinItemEntry>& items, const Variables& vars,
                         InstallLog& log) override;

 private:
  FrontEnd& ui_;
};

}  // namespace setup
