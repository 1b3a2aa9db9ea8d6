// The registry: its REGEDIT4 file, registry sections applied to it, and their install log records.
#include <gtest/gtest.h>

#include <variant>

#include "setup/registry.h"
#include "setup/registry_sections.h"
#include "tests/setup/script_fixture.h"

namespace setup_test {
namespace {

using setup::kLocalMachine;
using setup::Registry;
using setup::RegistryValue;

// Written by hand from the format: a header, keys, the four kinds of value lines, a comment and a
// hex list continued on the next line.
const char* const kRegFile =
    "REGEDIT4\r\n"
    "\r\n"
    "; a comment\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tumble]\r\n"
    "@=\"default\"\r\n"
    "\"Path\"=\"C:\\\\GAMES\\\\\\\"T\\\"\"\r\n"
    "\"Count\"=dword:0000001a\r\n"
    "\"Bytes\"=hex:00,ff,\\\r\n"
    "  10\r\n"
    "\"Expand\"=hex(2):25,00\r\n"
    "[hkey_classes_root\\CLSID]\r\n";

// Unwraps the reader's variant. On a RegistryReadError it records a non-fatal failure with the
// line and reason, then returns an empty Registry. The test goes on, so its later expectations
// fail instead of crashing.
Registry Read(std::string_view text) {
  auto read = setup::ReadRegedit4(text);
  if (const auto* error = std::get_if<setup::RegistryReadError>(&read)) {
    ADD_FAILURE() << "line " << error->line << ": " << error->reason;
    return Registry{};
  }
  return std::get<Registry>(read);
}

// Lookups ignore case for both key paths and value names, but the stored name keeps the file's
// spelling. Quoted strings get type 1, hex(2) gets 2, hex gets 3 and dword gets 4.
TEST(RegistryFile, ReadsEveryValueFormAndWritesItBackInPathOrder) {
  Registry registry = Read(kRegFile);
  // A failed lookup yields a value named "missing" with type 0. The EXPECT_EQ message then shows
  // the miss instead of dereferencing null.
  auto value = [&](const char* name) {
    const RegistryValue* found = registry.FindValue(kLocalMachine, "software\\TUMBLE", name);
    return found ? *found : RegistryValue{"missing", 0, {}};
  };
  // The "@" line is the value with the empty name. Quoted string data keeps a terminating zero
  // byte, so "default" (7 characters) becomes 8 bytes.
  EXPECT_EQ(value(""), (RegistryValue{"", 1, {'d', 'e', 'f', 'a', 'u', 'l', 't', 0}}));
  EXPECT_EQ(value("path"), (RegistryValue{"Path", 1, {'C', ':', '\\', 'G', 'A', 'M', 'E', 'S', '\\', '"', 'T', '"', 0}}));
  // A dword is stored little-endian, so 0000001a becomes 0x1a,0,0,0.
  EXPECT_EQ(value("Count"), (RegistryValue{"Count", 4, {0x1a, 0, 0, 0}}));
  // The trailing backslash after "ff," joins the indented "  10" line, so the list holds three
  // bytes.
  EXPECT_EQ(value("Bytes"), (RegistryValue{"Bytes", 3, {0x00, 0xff, 0x10}}));
  EXPECT_EQ(value("Expand"), (RegistryValue{"Expand", 2, {0x25, 0x00}}));
  EXPECT_TRUE(registry.KeyExists(kLocalMachine, "SOFTWARE"));  // an ancestor that no line names
  // Every key, including roots and ancestors that no line names, gets its own section followed by
  // a blank line. Keys are sorted by full path, so HKEY_CLASSES_ROOT comes before
  // HKEY_LOCAL_MACHINE, and lower-case root names come out in capitals. Values keep the order the
  // file gave them, not an order by name. The comment is dropped, and the continued hex list is
  // written on one line.
  EXPECT_EQ(registry.ToRegedit4(),
            "REGEDIT4\r\n\r\n"
            "[HKEY_CLASSES_ROOT]\r\n\r\n"
            "[HKEY_CLASSES_ROOT\\CLSID]\r\n\r\n"
            "[HKEY_LOCAL_MACHINE]\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tumble]\r\n"
            "@=\"default\"\r\n"
            "\"Path\"=\"C:\\\\GAMES\\\\\\\"T\\\"\"\r\n"
            "\"Count\"=dword:0000001a\r\n"
            "\"Bytes\"=hex:00,ff,10\r\n"
            "\"Expand\"=hex(2):25,00\r\n\r\n");
}

// Here the quoted and dword: forms would lose data, so the value is written as hex(N), with the
// value's own type number in the brackets.
TEST(RegistryFile, StringsThatTheQuotedFormCannotHoldAreWrittenAsHex) {
  Registry registry;
  registry.CreateKey(kLocalMachine, "A");
  // A type-1 string holding a newline cannot go in the quoted form.
  registry.SetValue(kLocalMachine, "A", {"two lines", 1, {'a', '\n', 'b', 0}});
  // Type-1 data without a terminating zero is also written as hex(1).
  registry.SetValue(kLocalMachine, "A", {"no end", 1, {'a'}});
  // Type-4 data that is not exactly four bytes cannot be written as dword:.
  registry.SetValue(kLocalMachine, "A", {"short dword", 4, {1, 2}});
  std::string text = registry.ToRegedit4();
  EXPECT_NE(text.find("\"two lines\"=hex(1):61,0a,62,00\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"no end\"=hex(1):61\r\n"), std::string::npos);
  EXPECT_NE(text.find("\"short dword\"=hex(4):01,02\r\n"), std::string::npos);
  // Reading hex(1) and hex(4) back restores the same type and bytes, so writing again reproduces
  // the text exactly.
  EXPECT_EQ(Read(text).ToRegedit4(), text);
}

TEST(RegistryFile, DamagedFilesAreRefusedAtTheirLine) {
  struct Case {
    const char* text;
    int line;
  };
  // The refused forms are: a header other than REGEDIT4, an unknown root, a key missing its "]", a
  // "[-" deletion key, a dword longer than eight hex digits, a three-digit hex byte, a broken
  // "hex(" type, an unclosed string, a "-" deletion value, a name with no "=", and plain text.
  const Case cases[] = {
      {"", 0},
      {"REGEDIT5\r\n", 1},
      {"REGEDIT4\r\n\"a\"=\"b\"\r\n", 2},                        // a value before any key
      {"REGEDIT4\r\n[HKEY_NOWHERE\\A]\r\n", 2},
      {"REGEDIT4\r\n[HKEY_USERS\\A\r\n", 2},
      {"REGEDIT4\r\n[-HKEY_USERS\\A]\r\n", 2},
      {"REGEDIT4\r\n[HKEY_USERS]\r\n\"a\"=dword:123456789\r\n", 3},
      {"REGEDIT4\r\n[HKEY_USERS]\r\n\"a\"=hex:1,2,345\r\n", 3},
      {"REGEDIT4\r\n[HKEY_USERS]\r\n\"a\"=hex(:01\r\n", 3},
      {"REGEDIT4\r\n[HKEY_USERS]\r\n\"a\"=\"open\r\n", 3},
      {"REGEDIT4\r\n[HKEY_USERS]\r\n\"a\"=-\r\n", 3},
      {"REGEDIT4\r\n[HKEY_USERS]\r\n\"a\"\r\n", 3},
      {"REGEDIT4\r\n[HKEY_USERS]\r\nplain text\r\n", 3},
  };
  for (const Case& c : cases) {
    auto read = setup::ReadRegedit4(c.text);
    const auto* error = std::get_if<setup::RegistryReadError>(&read);
    // This is an ASSERT, so a text that reads without error ends the test before the null error is
    // dereferenced.
    ASSERT_NE(error, nullptr) << c.text;
    EXPECT_EQ(error->line, c.line) << c.text << ": " << error->reason;
  }
}

// With base 0 the prefix picks the base: "0x" means 16 and a leading 0 means 8. Reading stops at
// the first bad digit ("12abc" gives 12, and base 2 "0x10" gives 0). Empty text gives 0. "-1"
// wraps to 0xFFFFFFFF, overflow saturates at 0xFFFFFFFF, and leading space and "+" are accepted.
TEST(RegistryNumbers, AsTheValueOperationsReadThem) {
  struct Case {
    const char* text;
    int base;
    uint32_t expected;
  };
  const Case cases[] = {
      {"16", 0, 16},          {"0x10", 0, 16},      {"010", 0, 8},        {"-1", 0, 0xFFFFFFFF},
      {"12abc", 0, 12},       {"", 0, 0},           {"99999999999", 0, 0xFFFFFFFF},
      {"101", 2, 5},          {"0x10", 2, 0},       {" +7", 0, 7},
  };
  for (const Case& c : cases) EXPECT_EQ(setup::RegistryNumber(c.text, c.base), c.expected) << c.text;
  // Digits are taken eight at a time from the left, and a short last group counts as a number of
  // its own. The 27 digits split as 00000001=1, 11111111=255, 00000000=0 and 101=5.
  EXPECT_EQ(setup::BinaryDigitBytes("000000011111111100000000101"), (std::vector<uint8_t>{1, 255, 0, 5}));
}

// HKLM\SOFTWARE exists from the start, so KEY NEW lines below it report only deeper keys as
// created. DefaultDir is set so that $DEFAULTDIR$ in value data has something to expand to.
struct SectionFixture : ScriptFixture {
  Registry registry;

  SectionFixture() {
    vars[setup::Var::DefaultDir] = "C:\\GAMES\\TUMBLE";
    registry.CreateKey(kLocalMachine, "SOFTWARE");
  }
  // Parses the script's registry sections and applies them; returns every section's created keys.
  std::vector<std::vector<std::string>> Apply(const std::string& script) {
    // The parser appends to plan.registry. Without this clear, a second Apply would run the
    // earlier sections again.
    plan.registry.clear();
    // A syntax error fails the test, but any sections read before it are still applied.
    EXPECT_EQ(ErrorLine(script), 0) << script;
    std::vector<std::vector<std::string>> created;
    // Sections are applied in script order to the same registry, so a later section sees the
    // changes of an earlier one.
    for (const auto& section : plan.registry) created.push_back(setup::ApplyRegistrySection(registry, section, vars));
    return created;
  }
  // A missing value returns the single byte '?', so it shows up as a data mismatch instead of a
  // null dereference.
  std::vector<uint8_t> Data(const char* key, const char* name) const {
    const RegistryValue* value = registry.FindValue(kLocalMachine, key, name);
    return value ? value->data : std::vector<uint8_t>{'?'};
  }
};

// Each entry in value_lines must end with its own newline, because the end marker is appended
// directly.
std::string Section(const std::string& key_line, const std::string& value_lines) {
  return "BEGINREGISTRY\n" + key_line + "\n" + value_lines + "ENDREGISTRY\n";
}

TEST(RegistrySections, KeyNewCreatesEveryMissingLevelAndSetsItsValues) {
  SectionFixture f;
  // The doubled separator in A\\B leaves no empty key level. Only the two new levels are reported,
  // shallowest first, and SOFTWARE is left out because it already existed.
  auto created = f.Apply(Section("KEY NEW \"HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\\\B\"",
                                 "REM a remark\n"
                                 "VALUE DWORD NEW \"Count\" \"0x10\"\n"
                                 "VALUE BINARY NEW \"Bytes\" \"0000000111111111\"\n"
                                 "VALUE BINARY NEW \"Zeros\" \"000000000000000100000000\"\n"
                                 "VALUE STRING NEW \"Path\" \"$DEFAULTDIR$\\$5.00\"\n"
                                 "VALUE STRING NEW \"DEFAULT\" \"$5.00\"\n"
                                 "VALUE REG_LINK NEW \"Link\" \"x\"\n"));
  EXPECT_EQ(created, (std::vector<std::vector<std::string>>{{"SOFTWARE\\A", "SOFTWARE\\A\\B"}}));
  EXPECT_EQ(f.Data("SOFTWARE\\A\\B", "Count"), (std::vector<uint8_t>{16, 0, 0, 0}));
  EXPECT_EQ(f.Data("SOFTWARE\\A\\B", "Bytes"), (std::vector<uint8_t>{1, 255}));
  // Binary digits keep their leading zero bytes: 24 digits always give three bytes, here 0,1,0.
  EXPECT_EQ(f.Data("SOFTWARE\\A\\B", "Zeros"), (std::vector<uint8_t>{0, 1, 0}));
  // $DEFAULTDIR$ is expanded, but $5.00 is not a variable and stays as written.
  std::string path = "C:\\GAMES\\TUMBLE\\$5.00";
  path.push_back('\0');
  EXPECT_EQ(f.Data("SOFTWARE\\A\\B", "Path"), std::vector<uint8_t>(path.begin(), path.end()));
  // The name "DEFAULT" writes the value with the empty name.
  EXPECT_EQ(f.Data("SOFTWARE\\A\\B", ""), (std::vector<uint8_t>{'$', '5', '.', '0', '0', 0}));
  EXPECT_EQ(f.registry.FindValue(kLocalMachine, "SOFTWARE\\A\\B", "Link"), nullptr);  // links write nothing
  // Again: nothing new is created and NEW leaves existing values as they are.
  f.registry.SetValue(kLocalMachine, "SOFTWARE\\A\\B", {"Count", 4, {5, 0, 0, 0}});
  // The section still yields an entry, but its list of created keys is empty.
  EXPECT_EQ(f.Apply(Section("KEY NEW \"HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B\"", "VALUE DWORD NEW \"Count\" \"0x10\"\n")),
            (std::vector<std::vector<std::string>>{{}}));
  EXPECT_EQ(f.Data("SOFTWARE\\A\\B", "Count"), (std::vector<uint8_t>{5, 0, 0, 0}));
}

// Each case starts from value "V" of SOFTWARE\K and checks it after one VALUE line. MAX on
// 0xffffffff reads it as -1, so 2 replaces it. INCREMENT on an absent value starts from 0.
// INCREMENT on type-3 data {1,0,0,0} reads 1, adds "11" read in base 2 (3), and stores 4, keeping
// type 3. REPLACE takes the line's type. DELETE matches "v" to "V" regardless of case. RENAME to
// "v" is the same name ignoring case, so the value stays under "V".
TEST(RegistrySections, ValueOperations) {
  struct Case {
    const char* name;
    std::optional<RegistryValue> before;  // of the value "V" of SOFTWARE\K
    const char* line;
    std::optional<RegistryValue> after;
  };
  using Bytes = std::vector<uint8_t>;
  const Case cases[] = {
      {"MAX on an absent value", std::nullopt, "VALUE DWORD MAX \"V\" \"3\"", RegistryValue{"V", 4, Bytes{3, 0, 0, 0}}},
      {"MAX keeps a larger value", RegistryValue{"V", 4, Bytes{5, 0, 0, 0}}, "VALUE DWORD MAX \"V\" \"3\"",
       RegistryValue{"V", 4, Bytes{5, 0, 0, 0}}},
      {"MAX compares signed", RegistryValue{"V", 4, Bytes{0xff, 0xff, 0xff, 0xff}}, "VALUE DWORD MAX \"V\" \"2\"",
       RegistryValue{"V", 4, Bytes{2, 0, 0, 0}}},
      {"MIN", RegistryValue{"V", 4, Bytes{5, 0, 0, 0}}, "VALUE DWORD MIN \"V\" \"3\"", RegistryValue{"V", 4, Bytes{3, 0, 0, 0}}},
      {"INCREMENT an absent value", std::nullopt, "VALUE DWORD INCREMENT \"V\" \"7\"", RegistryValue{"V", 4, Bytes{7, 0, 0, 0}}},
      {"INCREMENT keeps the existing type and reads binary data in base 2",
       RegistryValue{"V", 3, Bytes{1, 0, 0, 0}}, "VALUE DWORD INCREMENT \"V\" \"11\"", RegistryValue{"V", 3, Bytes{4, 0, 0, 0}}},
      {"REPLACE", RegistryValue{"V", 4, Bytes{5, 0, 0, 0}}, "VALUE STRING REPLACE \"V\" \"x\"", RegistryValue{"V", 1, Bytes{'x', 0}}},
      {"DELETE", RegistryValue{"V", 4, Bytes{5, 0, 0, 0}}, "VALUE DWORD DELETE \"v\"", std::nullopt},
      {"RENAME", RegistryValue{"V", 4, Bytes{5, 0, 0, 0}}, "VALUE DWORD RENAME \"V\" \"W\"", std::nullopt},
      {"RENAME to its own name keeps the value", RegistryValue{"V", 4, Bytes{5, 0, 0, 0}},
       "VALUE DWORD RENAME \"V\" \"v\"", RegistryValue{"V", 4, Bytes{5, 0, 0, 0}}},
  };
  // Each case gets a fresh fixture, so no case sees another case's values.
  for (const Case& c : cases) {
    SectionFixture f;
    f.registry.CreateKey(kLocalMachine, "SOFTWARE\\K");
    if (c.before) f.registry.SetValue(kLocalMachine, "SOFTWARE\\K", *c.before);
    // KEY QUERY creates nothing; the VALUE line acts on the key made just above.
    f.Apply(Section("KEY QUERY \"HKEY_LOCAL_MACHINE\\SOFTWARE\\K\"", std::string(c.line) + "\n"));
    const RegistryValue* after = f.registry.FindValue(kLocalMachine, "SOFTWARE\\K", "V");
    if (c.after) {
      // This is an ASSERT, so a missing value stops the case before it is dereferenced.
      ASSERT_NE(after, nullptr) << c.name;
      EXPECT_EQ(*after, *c.after) << c.name;
    } else {
      EXPECT_EQ(after, nullptr) << c.name;
    }
  }
  // Two operations in one section, and NEW on an empty default value, which counts as absent.
  SectionFixture renamed;
  renamed.registry.CreateKey(kLocalMachine, "SOFTWARE\\K");
  renamed.registry.SetValue(kLocalMachine, "SOFTWARE\\K", {"V", 4, {5, 0, 0, 0}});
  renamed.registry.SetValue(kLocalMachine, "SOFTWARE\\K", {"", 1, {0}});
  renamed.Apply(Section("KEY QUERY \"HKEY_LOCAL_MACHINE\\SOFTWARE\\K\"",
                        "VALUE DWORD RENAME \"V\" \"W\"\nVALUE STRING NEW \"default\" \"d\"\n"));
  // After the RENAME, W holds the data V had.
  EXPECT_EQ(renamed.Data("SOFTWARE\\K", "W"), (std::vector<uint8_t>{5, 0, 0, 0}));
  EXPECT_EQ(renamed.Data("SOFTWARE\\K", ""), (std::vector<uint8_t>{'d', 0}));
}

// KEY DELETE matches "OLD" to "Old" regardless of case and removes its subkey with it. KEY QUERY
// on a missing key neither creates it nor writes its value line.
TEST(RegistrySections, KeyActions) {
  SectionFixture f;
  f.registry.CreateKey(kLocalMachine, "SOFTWARE\\Old\\Sub");
  f.Apply(Section("KEY DELETE \"HKEY_LOCAL_MACHINE\\SOFTWARE\\OLD\"", "") +
          Section("KEY QUERY \"HKEY_LOCAL_MACHINE\\SOFTWARE\\Missing\"", "VALUE STRING NEW \"a\" \"b\"\n") +
          Section("KEY RENAME \"HKEY_LOCAL_MACHINE\\SOFTWARE\" \"Other\"", "") +
          Section("KEY DELETE \"HKEY_LOCAL_MACHINE\\\"", ""));
  EXPECT_FALSE(f.registry.KeyExists(kLocalMachine, "SOFTWARE\\Old"));
  EXPECT_FALSE(f.registry.KeyExists(kLocalMachine, "SOFTWARE\\Old\\Sub"));
  EXPECT_FALSE(f.registry.KeyExists(kLocalMachine, "SOFTWARE\\Missing"));
  EXPECT_TRUE(f.registry.KeyExists(kLocalMachine, "SOFTWARE"));  // a root is never deleted
}

// The registry file is read from the root folder, every section is applied, and the file is
// written back. In each section the created keys are logged deepest first. Sections are logged in
// script order, and each root name is spelled as the script wrote it.
TEST(RegistrySections, TheFileIsWrittenAndTheCreatedKeysLoggedDeepestFirst) {
  SectionFixture f;
  f.temp.Write("registry.reg", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n");
  // This makes the drive_c/GAME folder, which the log path C:\GAME\install.log resolves to.
  f.temp.Write("drive_c/GAME/.keep", "");
  setup::InstallLog log(f.root, true);
  log.SetPath("C:\\GAME\\install.log");
  ASSERT_EQ(f.ErrorLine(Section("KEY NEW \"hkey_local_machine\\SOFTWARE\\A\\B\"", "VALUE STRING NEW \"P\" \"x\"\n") +
                        Section("KEY NEW \"HKEY_CURRENT_USER\\C\"", "")),
            0);
  setup::ApplyRegistrySections(f.root, f.plan.registry, f.vars, log, f.ui);
  EXPECT_EQ(f.temp.Read("drive_c/GAME/install.log"),
            "REGKEY: \"hkey_local_machine\", \"SOFTWARE\\A\\B\"\r\n"
            "REGKEY: \"hkey_local_machine\", \"SOFTWARE\\A\"\r\n"
            "REGKEY: \"HKEY_CURRENT_USER\", \"C\"\r\n");
  Registry written = Read(f.temp.Read("registry.reg"));
  // This follows the first section's value into the file that was written back.
  EXPECT_EQ(written.FindValue(kLocalMachine, "SOFTWARE\\A\\B", "P")->data, (std::vector<uint8_t>{'x', 0}));
  EXPECT_TRUE(written.KeyExists(setup::kCurrentUser, "C"));

  // A damaged file is left as it is, and nothing is applied or logged.
  const std::string logged = f.temp.Read("drive_c/GAME/install.log");
  f.temp.Write("registry.reg", "not a registry\r\n");
  setup::ApplyRegistrySections(f.root, f.plan.registry, f.vars, log, f.ui);
  EXPECT_EQ(f.temp.Read("registry.reg"), "not a registry\r\n");
  // The message carries the read error's line number and reason.
  EXPECT_NE(f.transcript.str().find("(line 1: the file does not begin with REGEDIT4); its registry sections are not applied"),
            std::string::npos);
  EXPECT_EQ(f.temp.Read("drive_c/GAME/install.log"), logged);
}

}  // namespace
}  // namespace setup_test
