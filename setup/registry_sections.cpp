// Registry sections: key actions, value operations and their record in the install log.
#include "setup/registry_sections.h"

#include <algorithm>
#include <optional>

#include "common/atomic_file.h"

namespace setup {

namespace {

// A renamed value is read into a buffer of this size first; a larger one cannot be read and stays.
constexpr size_t kMaxRenamedValue = 2040;

std::string ValueName(std::string name) { return EqualNoCase(name, "DEFAULT") ? std::string() : name; }

std::vector<uint8_t> FourBytes(uint32_t n) {
  return {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
          static_cast<uint8_t>(n >> 24)};
}

// The existing value as a 32-bit number: its first four bytes in the machine's order.
int32_t AsNumber(const RegistryValue& value) {
  uint32_t n = 0;
  for (size_t i = 0; i < 4 && i < value.data.size(); ++i) n |= static_cast<uint32_t>(value.data[i]) << (8 * i);
  return static_cast<int32_t>(n);
}

bool IsEmpty(const RegistryValue& value) {
  return value.data.empty() || (value.data.size() == 1 && value.data[0] == 0);
}

// The bytes that setting a value of the type writes; nothing for the link and resource types.
std::optional<std::vector<uint8_t>> DataBytes(int type, std::string_view data) {
  switch (type) {
    case kRegSz:
    case kRegExpandSz:
    case kRegMultiSz: {
      std::vector<uint8_t> bytes(data.begin(), data.end());
      bytes.push_back(0);
      return bytes;
    }
    case kRegBinary:
      return BinaryDigitBytes(data);
    case kRegDword:
    case kRegDword + 1:  // big-endian by its name, written in the machine's order all the same
      return FourBytes(RegistryNumber(data, 0));
    default:
      return std::nullopt;
  }
}

void ApplyValue(Registry& registry, int root, const std::string& key, const RegistryValueOp& op,
                const Variables& vars) {
  const std::string name = ValueName(ReplaceVariablesInValue(vars, op.name));
  const std::string data = ReplaceVariablesInValue(vars, op.data);
  const RegistryValue* found = registry.FindValue(root, key, name);
  std::optional<RegistryValue> existing;
  if (found != nullptr) existing = *found;
  auto set = [&] {
    if (auto bytes = DataBytes(op.type, data)) {
      registry.SetValue(root, key, RegistryValue{name, static_cast<uint32_t>(op.type), std::move(*bytes)});
    }
  };
  if (op.action == "NEW") {
    if (!existing || (name.empty() && IsEmpty(*existing))) set();
  } else if (op.action == "DELETE") {
    registry.DeleteValue(root, key, name);
  } else if (op.action == "REPLACE") {
    registry.DeleteValue(root, key, name);
    set();
  } else if (op.action == "RENAME") {
    // Renaming a value to its own name keeps it (writing it anew and then deleting the old name
    // would lose it).
    const std::string new_name = ValueName(data);
    if (!existing || existing->data.size() > kMaxRenamedValue || EqualNoCase(new_name, name)) return;
    existing->name = new_name;
    registry.SetValue(root, key, std::move(*existing));
    registry.DeleteValue(root, key, name);
  } else {
    // MAX, MIN and INCREMENT: 32-bit numbers; the data is read in binary when the existing value is.
    int base = existing && existing->type == kRegBinary ? 2 : 0;
    auto n = static_cast<int32_t>(RegistryNumber(data, base));
    int32_t current = existing ? AsNumber(*existing) : 0;
    uint32_t result = 0;
    if (op.action == "MAX") result = static_cast<uint32_t>(std::max(current, n));
    else if (op.action == "MIN") result = static_cast<uint32_t>(std::min(current, n));
    else result = existing ? static_cast<uint32_t>(current) + static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    uint32_t type = existing ? existing->type : static_cast<uint32_t>(op.type);
    registry.SetValue(root, key, RegistryValue{name, type, FourBytes(result)});
  }
}

}  // namespace

uint32_t RegistryNumber(std::string_view text, int base) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (base == 0) {
    base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
      base = 16;
      i += 2;
    } else if (i < text.size() && text[i] == '0') {
      base = 8;
    }
  }
  uint64_t value = 0;
  bool overflow = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'z') ? c - 'a' + 10 : (c >= 'A' && c <= 'Z') ? c - 'A' + 10 : 99;
    if (digit >= base) break;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFu) {
      overflow = true;
      value = 0xFFFFFFFFu;
    }
  }
  if (overflow) return 0xFFFFFFFFu;
  auto n = static_cast<uint32_t>(value);
  return negative ? 0u - n : n;
}

std::vector<uint8_t> BinaryDigitBytes(std::string_view digits) {
  std::vector<uint8_t> bytes;
  for (size_t start = 0; start < digits.size(); start += 8) {
    bytes.push_back(static_cast<uint8_t>(RegistryNumber(digits.substr(start, 8), 2)));
  }
  return bytes;
}

std::string ReplaceVariablesInValue(const Variables& vars, std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    auto var = text[i] == '$' ? VarAtStart(text.substr(i)) : std::nullopt;
    if (!var) {
      out += text[i++];
      continue;
    }
    out += vars[*var];
    i += VarName(*var).size();
  }
  return out;
}

std::vector<std::string> ApplyRegistrySection(Registry& registry, const RegistrySection& section,
                                              const Variables& vars) {
  std::vector<std::string> created;
  const int root = section.root_code;
  switch (section.key_action) {
    case 1: {  // NEW: every missing level is created
      std::string path;
      size_t start = 0;
      while (start <= section.key_path.size()) {
        size_t end = std::min(section.key_path.find('\\', start), section.key_path.size());
        if (end > start) {
          path += (path.empty() ? "" : "\\") + section.key_path.substr(start, end - start);
          if (registry.CreateKey(root, path)) created.push_back(path);
        }
        start = end + 1;
      }
      for (const RegistryValueOp& op : section.values) ApplyValue(registry, root, path, op, vars);
      break;
    }
    case 2:  // DELETE, with its subkeys; a root itself is never deleted
      if (section.key_path.find_first_not_of('\\') != std::string::npos) registry.DeleteKey(root, section.key_path);
      break;
    case 4:  // QUERY: the values of a key that exists
      if (registry.KeyExists(root, section.key_path)) {
        for (const RegistryValueOp& op : section.values) ApplyValue(registry, root, section.key_path, op, vars);
      }
      break;
    default:  // RENAME changes nothing
      break;
  }
  return created;
}

void ApplyRegistrySections(const common::WinRoot& root, const std::vector<RegistrySection>& sections,
                           const Variables& vars, InstallLog& log, FrontEnd& ui) {
  if (sections.empty()) return;
  const std::filesystem::path file = RegistryFile(root);
  // One installer at a time reads, changes and writes the file, so that none loses another's keys.
  common::FileLock lock(root.root(), common::LockOn::Folder);
  auto loaded = LoadRegistry(root);
  if (const auto* error = std::get_if<RegistryReadError>(&loaded)) {
    ui.Report("the registry file " + file.string() + " cannot be read (line " + std::to_string(error->line) +
              ": " + error->reason + "); its registry sections are not applied");
    return;
  }
  Registry& registry = std::get<Registry>(loaded);
  std::vector<std::vector<std::string>> created;
  for (const RegistrySection& section : sections) created.push_back(ApplyRegistrySection(registry, section, vars));
  std::string reason;
  if (!common::WriteFileAtomic(file, registry.ToRegedit4(), &reason)) {
    ui.Report("the registry file " + file.string() + " cannot be written: " + reason);
    return;
  }
  for (size_t i = 0; i < sections.size(); ++i) {
    for (auto it = created[i].rbegin(); it != created[i].rend(); ++it) {
      log.Write(LogRecord("REGKEY", {sections[i].root_name, *it}));
    }
  }
}

}  // namespace setup
