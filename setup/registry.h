// The machine's registry: keys under six roots, each with named values of a type and bytes, kept
// in one file inside the root folder in the REGEDIT4 text format. The file lies beside drives.ini,
// outside every drive, so that no install script can copy over it or delete it as a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/win_path.h"

namespace setup {

// The roots by their registry codes as install scripts number them: 1 HKEY_CLASSES_ROOT, 2
// HKEY_USERS, 3 HKEY_LOCAL_MACHINE, 4 HKEY_CURRENT_USER, 5 HKEY_CURRENT_CONFIG, 6 HKEY_DYN_DATA.
// Each root is a tree of its own: the aliases of the Windows registry (the classes root inside the
// local machine's SOFTWARE\Classes, the current user inside the users) are not modelled.
inline constexpr int kClassesRoot = 1;
inline constexpr int kUsers = 2;
inline constexpr int kLocalMachine = 3;
inline constexpr int kCurrentUser = 4;
inline constexpr int kRegistryRootCount = 6;
std::optional<int> RegistryRootCode(std::string_view name);  // without regard to case
std::string_view RegistryRootName(int code);

// Registry value types by their platform codes.
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegMultiSz = 7;

struct RegistryValue {
  std::string name;  // "" is the key's default value
  uint32_t type = kRegSz;
  std::vector<uint8_t> data;
  bool operator==(const RegistryValue&) const = default;
};

// Keys are named by a root code and a path below it; empty path components are passed over, as
// opening a key by an empty name opens the same key again. Names match without regard to case and
// keep the case they were created with.
class Registry {
 public:
  // A machine's registry before anything was installed: the keys every Windows machine has
  // (SOFTWARE and SYSTEM of the local machine, the classes root's CLSID, the current user's
  // Software, the users' .DEFAULT), so that no installer records them as keys of its own, which an
  // uninstaller would remove with everything below them.
  static Registry Fresh();

  bool KeyExists(int root, std::string_view path) const;
  // Creates one key whose parent exists (every ancestor is created when missing); returns true when
  // the key was new.
  bool CreateKey(int root, std::string_view path);
  // Deletes the key with all its subkeys.
  void DeleteKey(int root, std::string_view path);

  // nullptr when the key or the value does not exist.
  const RegistryValue* FindValue(int root, std::string_view path, std::string_view name) const;
  // Sets a value of an existing key; false when the key does not exist.
  bool SetValue(int root, std::string_view path, RegistryValue value);
  void DeleteValue(int root, std::string_view path, std::string_view name);

  // The REGEDIT4 text: every key in path order (a parent before its children), its values in the
  // order they were first set; lines end in CR LF.
  std::string ToRegedit4() const;

 private:
  struct Key {
    std::string path;  // the root's name and the components as first created
    std::vector<RegistryValue> values;
  };
  // Orders paths so that the separator sorts before every other character: a key's subkeys follow
  // it directly.
  struct PathOrder {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  using Keys = std::map<std::string, Key, PathOrder>;

  Key* Find(int root, std::string_view path);
  const Key* Find(int root, std::string_view path) const;

  Keys keys_;  // by upper-cased full path
};

struct RegistryReadError {
  int line = 0;
  std::string reason;
};

// Reads a REGEDIT4 text: the header line, then key lines "[ROOT\path]" each followed by its value
// lines ("name"= or @= with "text", dword:, hex: or hex(type):, hex lists continued with a
// backslash at the end of the line). Blank lines and lines starting with ';' are passed over. A
// key's missing ancestors are created.
std::variant<Registry, RegistryReadError> ReadRegedit4(std::string_view text);

// The registry file of a machine root.
std::filesystem::path RegistryFile(const common::WinRoot& root);
// The registry as the file holds it: a fresh one when there is no file; an error when the file
// cannot be read or is damaged.
std::variant<Registry, RegistryReadError> LoadRegistry(const common::WinRoot& root);

}  // namespace setup
