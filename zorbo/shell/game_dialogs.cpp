// The confirmations, the password dialogs and the text input.
#include "zorbo/shell/game_dialogs.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "widgets/dialog_spec.h"
#include "zorbo/engine.h"
#include "zorbo/shell/settings.h"

namespace zorbo {
namespace {

// Read and written in the "MyComputer" section of the settings.
constexpr std::string_view kPasswordKey = "Password";
// The results that ShowDialog returns for the OK and Cancel buttons made by AddOkCancel.
constexpr int kOk = 1;
constexpr int kCancel = 2;

// No is the default answer; only an explicit Yes returns true.
bool AskYesNo(Engine& engine, const char* caption, const char* text) {
  MessageBoxSpec spec;
  spec.caption = caption;
  spec.text = text;
  spec.buttons = MessageBoxButtons::YesNo;
  spec.default_answer = MessageBoxAnswer::No;
  spec.icon = MessageBoxIcon::Question;
  return engine.platform.ShowMessageBox(spec) == MessageBoxAnswer::Yes;
}

void ShowError(Engine& engine, const char* text) {
  MessageBoxSpec spec;
  spec.caption = "Error";
  spec.text = text;
  spec.icon = MessageBoxIcon::Error;
  spec.beep = true;
  engine.platform.ShowMessageBox(spec);
}

// Each byte goes through unsigned char so that bytes above 127 are not passed to tolower as
// negative values.
std::string Lowered(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

// A masked text field holding at most kPasswordLength characters.
widgets::Control PasswordField(std::string name, widgets::Rect rect) {
  widgets::Control field = widgets::MakeTextField(std::move(name), "", kPasswordLength, rect);
  field.password = true;
  return field;
}

// OK and Cancel at the bottom right of a dialog of that size; OK waits for the fields.
void AddOkCancel(widgets::DialogSpec& dialog, std::vector<std::string> needs_filled) {
  // In a 300 by 84 dialog, right is 290 and top is 52. OK then spans x 142 to 210 and Cancel spans
  // x 222 to 290.
  const int right = dialog.size.width - 10;
  const int top = dialog.size.height - 32;
  widgets::Control ok = widgets::MakeButton("ok", "OK", kOk, {right - 148, top, right - 80, top + 22});
  ok.needs_filled = std::move(needs_filled);
  dialog.controls.push_back(std::move(ok));
  dialog.controls.push_back(widgets::MakeButton("cancel", "Cancel", kCancel, {right - 68, top, right, top + 22}));
  dialog.default_button = "ok";
  dialog.cancel_button = "cancel";
}

widgets::DialogSpec VerifyPasswordDialog() {
  widgets::DialogSpec dialog;
  dialog.id = "verify-password";
  dialog.title = "Verify Password";
  dialog.size = {300, 84};
  dialog.controls.push_back(widgets::MakeLabel("&Password:", {10, 16, 90, 28}));
  dialog.controls.push_back(PasswordField("password", {94, 12, 290, 30}));
  AddOkCancel(dialog, {"password"});
  dialog.focus = "password";
  return dialog;
}

widgets::DialogSpec NewPasswordSpec() {
  widgets::DialogSpec dialog;
  dialog.id = "new-password";
  dialog.title = "New Password";
  dialog.size = {340, 110};
  dialog.controls.push_back(widgets::MakeLabel("&New Password:", {10, 16, 146, 28}));
  dialog.controls.push_back(PasswordField("new", {150, 12, 330, 30}));
  dialog.controls.push_back(widgets::MakeLabel("&Verify Password:", {10, 44, 146, 56}));
  dialog.controls.push_back(PasswordField("verify", {150, 40, 330, 58}));
  AddOkCancel(dialog, {"new", "verify"});
  dialog.focus = "new";
  return dialog;
}

std::string StoredPassword(Engine& engine) {
  // The empty default means no password is set, which CheckPassword treats as unlocked.
  return ReadSetting(engine.settings, kMyComputer, kPasswordKey, "");
}

}  // namespace

bool ConfirmQuitDialog(Engine& engine) {
  return AskYesNo(engine, "Confirm quit operation", "Are you sure you want to leave the game?");
}

bool ConfirmRestartDialog(Engine& engine) {
  return AskYesNo(engine, "Confirm restart operation", "Are you sure you want to restart the game?");
}

bool IsPasswordHash(std::string_view stored) {
  // Hashes written by crypto_pwhash_str under libsodium's default algorithm begin with this
  // prefix. Any other stored value counts as plain text.
  return stored.starts_with("$argon2");
}

std::string HashPassword(std::string_view password) {
  // libsodium must be initialised before hashing. A failure returns the empty string that callers
  // treat as not storable.
  if (sodium_init() < 0) return {};
  // The password is lower-cased before hashing so that the later check ignores case.
  const std::string lowered = Lowered(password);
  // crypto_pwhash_STRBYTES holds the whole hash string with its terminator.
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, lowered.data(), lowered.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return {};
  }
  return hash;
}

bool PasswordMatches(std::string_view stored, std::string_view password) {
  // The typed text is cut to 31 characters before lower-casing, as NewPasswordDialog cuts before
  // hashing. Anything typed past that is ignored.
  const std::string lowered = Lowered(password.substr(0, kPasswordLength));
  // A plain stored value is compared with case ignored, and the stored text itself is not cut.
  if (!IsPasswordHash(stored)) return lowered == Lowered(stored);
  if (sodium_init() < 0) return false;
  const std::string hash(stored);
  // The hash is copied into a std::string because c_str needs a terminator that a string_view need
  // not have.
  return crypto_pwhash_str_verify(hash.c_str(), lowered.data(), lowered.size()) == 0;
}

bool CheckPassword(Engine& engine) {
  const std::string stored = StoredPassword(engine);
  // An empty stored value means no password is set.
  if (stored.empty()) return true;
  widgets::DialogSpec dialog = VerifyPasswordDialog();
  for (;;) {
    widgets::Control* field = dialog.Find("password");
    // The field is emptied before each showing so that a wrong attempt is not offered again.
    field->text.clear();
    if (engine.platform.ShowDialog(dialog) != kOk) return false;
    const std::string typed = dialog.Find("password")->text;
    if (PasswordMatches(stored, typed)) {
      // A password an earlier version kept as text is kept as a hash from now on.
      if (!IsPasswordHash(stored)) {
        const std::string hash = HashPassword(typed);
        // If hashing fails, the plain value stays as it was and the player still passes.
        if (!hash.empty()) WriteSetting(engine.settings, kMyComputer, kPasswordKey, hash);
      }
      return true;
    }
    // The loop ends only on a match (true) or when the dialog is not closed with OK (false).
    ShowError(engine, "Old password was not verified");
  }
}

bool NewPasswordDialog(Engine& engine, bool ask_old_first) {
  if (ask_old_first && !CheckPassword(engine)) return false;
  widgets::DialogSpec dialog = NewPasswordSpec();
  for (;;) {
    if (engine.platform.ShowDialog(dialog) != kOk) return false;
    // Both entries are cut to 31 characters and compared with case ignored. "Abc" and "aBC" match
    // and are stored as the hash of "abc".
    const std::string typed = dialog.Find("new")->text.substr(0, kPasswordLength);
    const std::string verify = dialog.Find("verify")->text.substr(0, kPasswordLength);
    if (Lowered(typed) == Lowered(verify)) {
      const std::string hash = HashPassword(typed);
      // A hashing failure ends the dialog and leaves the stored password unchanged.
      if (hash.empty()) {
        ShowError(engine, "The password could not be stored");
        return false;
      }
      WriteSetting(engine.settings, kMyComputer, kPasswordKey, hash);
      return true;
    }
    ShowError(engine, "New password was not verified");
    // After a mismatch only the verify entry is cleared and focused; the new password stays typed.
    dialog.Find("verify")->text.clear();
    dialog.focus = "verify";
  }
}

bool InputDialog(Engine& engine, std::string_view title, std::string_view prompt, std::string& text) {
  widgets::DialogSpec dialog;
  dialog.id = "input";
  dialog.title = std::string(title);
  // The label is measured at 380 wide, its span from 10 to 390. The dialog adds 74 for the field,
  // placed 6 below the label, and for the buttons.
  const int prompt_height = widgets::LabelHeight(prompt, 380);
  dialog.size = {400, prompt_height + 74};
  widgets::Control label = widgets::MakeLabel(std::string(prompt), {10, 8, 390, 8 + prompt_height});
  label.plain_text = true;
  dialog.controls.push_back(std::move(label));
  const int top = prompt_height + 14;
  dialog.controls.push_back(
      widgets::MakeTextField("text", text.substr(0, kInputTextLength), kInputTextLength, {10, top, 390, top + 18}));
  AddOkCancel(dialog, {});
  dialog.focus = "text";
  // Placed as every dialog is by default: centred across, a quarter of the free height down.
  if (engine.platform.ShowDialog(dialog) != kOk) return false;
  // The typed text is cut to 126 characters before being handed back.
  text = dialog.Find("text")->text.substr(0, kInputTextLength);
  return true;
}

}  // namespace zorbo
