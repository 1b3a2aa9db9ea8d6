// The message box and the problem dialog as dialog descriptions of the widget set, so that every
// platform lays them out the same way.
#pragma once

#include "widgets/dialog_spec.h"
#include "zorbo/platform/platform.h"

namespace zorbo {

// The results of the problem dialog's buttons; a message box answers with its MessageBoxAnswer.
inline constexpr int kProblemOk = 0;
inline constexpr int kProblemHelp = 1;

inline constexpr const char* kCheckBoxLabel = "&Please don't show me this message again.";

// Laid out for the picture. The problem dialog's check box is named "check".
widgets::DialogSpec MessageBoxDialog(const MessageBoxSpec& spec);
widgets::DialogSpec ProblemDialog(const ProblemDialogSpec& spec);

}  // namespace zorbo
