// The small dialogs of the game: the quit and restart confirmations, the parental-lock password
// dialogs and the one-line text input that scripts use. Each is a modal dialog of the platform,
// so a headless run answers it from the answers file.
//
// The parental-lock password is kept in "MyComputer" "Password" as a libsodium password hash
// (crypto_pwhash_str) of the password in lower case, so that the check ignores case as players
// expect. A value there that is not such a hash is a password an earlier version stored as text:
// it is compared as text once and, when it matches, stored again as a hash.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorbo {

struct Engine;

// Both the new and the entered password are limited to this many characters.
inline constexpr size_t kPasswordLength = 31;
// What the text input gives back at most.
inline constexpr size_t kInputTextLength = 126;

// The task-modal questions; true when the player answers Yes.
bool ConfirmQuitDialog(Engine& engine);
bool ConfirmRestartDialog(Engine& engine);

// True when no password is set; otherwise asks for it until it is given (true) or the player
// cancels (false). A wrong password is reported and asked again.
bool CheckPassword(Engine& engine);

// Asks for a new password twice and stores it; with ask_old_first, the present password must be
// given first. False when the player cancels.
bool NewPasswordDialog(Engine& engine, bool ask_old_first);

// The one-line text input: the text is shown first and, on OK, replaced by what the player typed
// (at most kInputTextLength characters). Cancel returns false and leaves the text alone.
bool InputDialog(Engine& engine, std::string_view title, std::string_view prompt, std::string& text);

// The password hash as stored; empty when hashing fails (out of memory).
std::string HashPassword(std::string_view password);
// Whether a password matches a stored value (a hash, or a plain text of an earlier version).
bool PasswordMatches(std::string_view stored, std::string_view password);
// Whether a stored value is a password hash rather than a plain text.
bool IsPasswordHash(std::string_view stored);

}  // namespace zorbo
