// The part of an installation that a later version builds: the setup window with its pictures.
// The run calls it through this interface; the present implementation shows nothing and says so
// plainly.
#pragma once

#include "setup/front_end.h"
#include "setup/install_plan.h"

namespace setup {

class LaterFeatures {
 public:
  virtual ~LaterFeatures() = default;
  // Shows the setup window (title, colours, picture) and the intro picture, when the script has them.
  virtual void ShowSetupWindow(const InstallPlan& plan) = 0;
};

class NotBuiltYet : public LaterFeatures {
 public:
  explicit NotBuiltYet(FrontEnd& ui) : ui_(ui) {}
  void ShowSetupWindow(const InstallPlan& plan) override;

 private:
  FrontEnd& ui_;
};

}  // namespace setup
