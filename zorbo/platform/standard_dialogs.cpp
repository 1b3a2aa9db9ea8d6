// The message box and the problem dialog as widget dialogs.
#include "zorbo/platform/standard_dialogs.h"

#include "widgets/message_dialog.h"

namespace zorbo {

namespace {

constexpr int kProblemWidth = 360;
// The picture size that the widget layouts are placed in.
constexpr widgets::Size kPicture{kPictureWidth, kPictureHeight};

// Maps each problem kind to the widget icon of the same name; the last return covers values
// outside the enum.
widgets::Icon ProblemIcon(ProblemKind kind) {
  switch (kind) {
    case ProblemKind::Sound: return widgets::Icon::Sound;
    case ProblemKind::Memory: return widgets::Icon::Memory;
    case ProblemKind::General: return widgets::Icon::General;
    case ProblemKind::System: return widgets::Icon::System;
    case ProblemKind::Disk: return widgets::Icon::Disk;
  }
  return widgets::Icon::General;
}

// Same mapping for message-box icons, falling back to no icon.
widgets::Icon MessageIcon(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::None: return widgets::Icon::None;
    case MessageBoxIcon::Information: return widgets::Icon::Information;
    case MessageBoxIcon::Warning: return widgets::Icon::Warning;
    case MessageBoxIcon::Error: return widgets::Icon::Error;
    case MessageBoxIcon::Question: return widgets::Icon::Question;
  }
  return widgets::Icon::None;
}

// The button's result is the MessageBoxAnswer as an int, so the dialog's result casts straight
// back to an answer.
widgets::MessageButton Answer(const char* name, const char* text, MessageBoxAnswer answer) {
  return {name, text, static_cast<int>(answer)};
}

}  // namespace

widgets::DialogSpec MessageBoxDialog(const MessageBoxSpec& spec) {
  widgets::MessageDialog message;
  message.id = "messagebox";
  message.title = spec.caption;
  message.text = spec.text;
  message.icon = MessageIcon(spec.icon);
  switch (spec.buttons) {
    case MessageBoxButtons::Ok:
      message.buttons = {Answer("ok", "OK", MessageBoxAnswer::Ok)};
      // A lone OK is also the cancelling button, so Escape and closing the window answer Ok.
      message.cancel_button = "ok";
      break;
    case MessageBoxButtons::OkCancel:
      message.buttons = {Answer("ok", "OK", MessageBoxAnswer::Ok), Answer("cancel", "Cancel", MessageBoxAnswer::Cancel)};
      message.cancel_button = "cancel";
      break;
    case MessageBoxButtons::YesNo:
      // Without a cancelling button, Escape and the window's close do nothing.
      message.buttons = {Answer("yes", "Yes", MessageBoxAnswer::Yes), Answer("no", "No", MessageBoxAnswer::No)};
      break;
  }
  // Starts with the first button, then takes the one whose result equals default_answer. With
  // YesNo and a default of No the default is "no"; when nothing matches, the first button stays
  // the default.
  message.default_button = message.buttons.front().name;
  for (const widgets::MessageButton& button : message.buttons) {
    if (button.result == static_cast<int>(spec.default_answer)) message.default_button = button.name;
  }
  return widgets::MakeMessageDialog(message, kPicture);
}

widgets::DialogSpec ProblemDialog(const ProblemDialogSpec& spec) {
  widgets::MessageDialog message;
  message.id = "problem";
  message.title = spec.title.empty() ? "A problem has occurred" : spec.title;
  message.text = spec.text;
  message.icon = ProblemIcon(spec.kind);
  // Their results are kProblemOk and kProblemHelp, which the caller compares against.
  message.buttons = {{"ok", "OK", kProblemOk}, {"help", "Help", kProblemHelp}};
  message.default_button = "ok";
  // OK doubles as cancel, so Escape or closing the window yields kProblemOk.
  message.cancel_button = "ok";
  // The check box appears only when the spec asks for it.
  if (spec.with_check_box) message.check_box = kCheckBoxLabel;
  message.width = kProblemWidth;
  return widgets::MakeMessageDialog(message, kPicture);
}

}  // namespace zorbo
