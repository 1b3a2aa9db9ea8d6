// The private-profile semantics of the ini code: lookups, integer reading, byte-exact edits and
// locked, atomic rewrites of the file by several processes at once.
#include "common/ini_profile.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace common {
namespace {

using test_support::TempDir;

// Input for the lookup and round-trip tests: CRLF and LF lines mixed, a key before any section,
// two sections whose names differ only in case, lines with no usable key, a commented-out key, a
// header followed by other words, a header with no closing bracket, and a last line with no line
// ending.
constexpr std::string_view kSample =
    "; settings of the machine\r\n"
    "stray=before any section\r\n"
    "[Game]\r\n"
    "  HeapSize =  2048  \r\n"
    "Empty=\r\n"
    "Blank =   \r\n"
    "heapsize=4096\r\n"
    "Path=C:\\GAME=1\r\n"
    "Quoted=\"a b\"\r\n"
    "Half=\"a b\r\n"
    "garbage line\r\n"
    "=no key\r\n"
    ";HeapSize=1\r\n"
    "[ MyComputer ] trailing words\n"
    "DisplayAPI=-1\n"
    "[game]\r\n"
    "HeapSize=999\r\n"
    "Later=only in the second copy\r\n"
    "[Unclosed\r\n"
    "Orphan=1";

TEST(IniDocument, LooksUpWithPrivateProfileRules) {
  const auto document = IniDocument::Parse(kSample);
  // Each case pairs a section and key with what Get must return. std::nullopt means the key counts
  // as absent, which differs from a present key whose value is empty, as Empty and Blank show.
  struct Case {
    std::string_view section, key;
    std::optional<std::string> value;
  } const cases[] = {
      {"Game", "HeapSize", "2048"},          // blanks around key and value are not part of them
      {"GAME", "heapSIZE", "2048"},          // case of section and key does not matter; first key wins
      {"Game", "Empty", ""},                 // present with an empty value
      {"Game", "Blank", ""},
      {"Game", "Path", "C:\\GAME=1"},        // the first "=" splits
      {"Game", "Quoted", "a b"},             // a pair of quotes is dropped
      {"Game", "Half", "\"a b"},             // a lone quote is kept
      {"Game", "Later", std::nullopt},       // only the first section of a name counts
      {"Game", "garbage line", std::nullopt},
      {"Game", "", std::nullopt},
      {"Game", ";HeapSize", std::nullopt},   // comments are not keys
      {"", "stray", std::nullopt},           // keys before any section belong to none
      {"MyComputer", "DisplayAPI", "-1"},    // the section name is trimmed, text after "]" ignored
      {"Unclosed", "Orphan", std::nullopt},  // "[" without "]" opens no section
      {"Missing", "HeapSize", std::nullopt},
  };
  for (const auto& c : cases) {
    // All cases share one assertion, so the streamed section/key pair names the failing case in
    // the output.
    EXPECT_EQ(document.Get(c.section, c.key), c.value) << c.section << "/" << c.key;
  }
  // Sections lists a name once, spelled as in its first header, so the second copy "[game]" adds
  // nothing. The header without "]" is not a section.
  EXPECT_EQ(document.Sections(), (std::vector<std::string>{"Game", "MyComputer"}));
  // Keys reads only the first section named Game, in file order and first spelling. "heapsize"
  // repeats HeapSize. The comment, the line without "=" and "=no key" are not keys. Later belongs
  // to the second copy.
  EXPECT_EQ(document.Keys("game"),
            (std::vector<std::string>{"HeapSize", "Empty", "Blank", "Path", "Quoted", "Half"}));
  EXPECT_TRUE(document.HasSection("mycomputer"));
  // A byte order mark in front of the first section does not hide it.
  EXPECT_EQ(IniDocument::Parse("\xEF\xBB\xBF[Game]\r\nA=1\r\n").Get("Game", "A"), "1");
  EXPECT_FALSE(document.HasSection("Unclosed"));
}

// Leading blanks are skipped and reading stops at the first non-digit. Text without digits gives
// 0. One leading minus is taken, but a plus or a second minus ends the number at once. Overflow
// wraps modulo 2^32: 4294967297 is 2^32 + 1 and gives 1, and 10^41 - 1 gives -1 because 10^41 is a
// multiple of 2^32. A minus negates the wrapped value, so the two 20-digit cases are each other's
// negation.
TEST(ParseProfileInt, ReadsLikeTheProfile) {
  const std::pair<std::string_view, int32_t> cases[] = {
      {"0", 0},
      {"2048", 2048},
      {"-1", -1},
      {"-1234", -1234},
      {" 12abc", 12},
      {"\t7", 7},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"--5", 0},
      {"+5", 0},
      {"1 2", 1},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", INT32_MIN},  // wraps to 32 bits
      {"4294967297", 1},
      {"12345678901234567890", -350287150},
      {"-12345678901234567890", 350287150},
      {"99999999999999999999999999999999999999999", -1},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ParseProfileInt(text), value) << text;
}

// Parsing and then serializing without an edit must give back the same bytes. This holds for an
// empty text, bare CR endings, LF followed by CR, a missing final newline and a byte order mark.
TEST(IniDocument, UneditedDocumentsSerializeByteExactly) {
  const std::string_view documents[] = {
      "", "\n", "\r", "\r\n", "\n\r", "a", "[S]\r\nk=v", "[S]\nk=v\n", "x\r\r\n\n\r=\0y\r\n\xff",
      kSample, "\xEF\xBB\xBF[S]\r\n",
  };
  for (const auto& bytes : documents) EXPECT_EQ(IniDocument::Parse(bytes).Serialize(), bytes);
}

// One edit test: a document's text, the change applied to its parse, and the exact text Serialize
// must give afterwards. name is printed when the case fails.
struct EditCase {
  const char* name;
  std::string_view before;
  std::function<void(IniDocument&)> edit;
  std::string_view after;
};

TEST(IniDocument, EditsChangeOnlyWhatTheyEdit) {
  // Replacing a value keeps the key's spelling and the blanks around "=". A new key goes after the
  // section's last key, ahead of blank lines and comments. A new section follows one blank line
  // and takes the ending most lines use: three LF against one CRLF gives LF. An empty document
  // gets CRLF, and a missing final newline stays missing. Remove drops every copy of the key, but
  // only in the first section of that name. RemoveSection drops all sections of the name.
  const EditCase cases[] = {
      {"replace keeps spelling, blanks and other lines", "; c\r\n[S]\r\nA = 1\r\nb=2\r\n",
       [](IniDocument& d) { d.Set("s", "a", "10"); }, "; c\r\n[S]\r\nA = 10\r\nb=2\r\n"},
      {"replace in LF file", "[S]\nA=1\n", [](IniDocument& d) { d.Set("S", "A", ""); }, "[S]\nA=\n"},
      {"new key goes after the section's last key", "[S]\r\nA=1\r\n\r\n; next\r\n[T]\r\n",
       [](IniDocument& d) { d.Set("S", "B", "2"); }, "[S]\r\nA=1\r\nB=2\r\n\r\n; next\r\n[T]\r\n"},
      {"new key in an empty section", "[S]\n[T]\n", [](IniDocument& d) { d.Set("S", "B", "2"); },
       "[S]\nB=2\n[T]\n"},
      {"the first of two sections is edited", "[S]\nA=1\n[s]\nB=1\n",
       [](IniDocument& d) { d.Set("S", "B", "2"); }, "[S]\nA=1\nB=2\n[s]\nB=1\n"},
      {"new section uses the dominant ending", "[S]\nA=1\n[T]\r\nB=1\n",
       [](IniDocument& d) { d.Set("U", "C", "3"); }, "[S]\nA=1\n[T]\r\nB=1\n\n[U]\nC=3\n"},
      {"missing final newline stays missing", "[S]\r\nA=1", [](IniDocument& d) { d.Set("S", "B", "2"); },
       "[S]\r\nA=1\r\nB=2"},
      {"new section after a last line without ending", "[S]\r\nA=1",
       [](IniDocument& d) { d.Set("T", "B", "2"); }, "[S]\r\nA=1\r\n\r\n[T]\r\nB=2"},
      {"new file uses CRLF", "", [](IniDocument& d) { d.Set("S", "A", "1"); }, "[S]\r\nA=1\r\n"},
      {"CR-only file", "[S]\rA=1\r", [](IniDocument& d) { d.Set("S", "B", "2"); }, "[S]\rA=1\rB=2\r"},
      {"remove every copy in the first section", "[S]\r\nA=1\r\nx\r\na=2\r\n[S]\r\nA=3\r\n",
       [](IniDocument& d) { EXPECT_TRUE(d.Remove("S", "A")); }, "[S]\r\nx\r\n[S]\r\nA=3\r\n"},
      {"remove the last line keeps a missing final newline", "[S]\nA=1\nB=2",
       [](IniDocument& d) { d.Remove("S", "b"); }, "[S]\nA=1"},
      {"remove of a missing key changes nothing", "[S]\nA=1\n",
       [](IniDocument& d) { EXPECT_FALSE(d.Remove("S", "Z")); }, "[S]\nA=1\n"},
      {"remove sections", "a\n[S]\nA=1\n[T]\nB=2\n[s]\nC=3\n",
       [](IniDocument& d) { EXPECT_TRUE(d.RemoveSection("S")); }, "a\n[T]\nB=2\n"},
      {"unstorable texts change nothing", "[S]\nA=1\n",
       [](IniDocument& d) {
         // Each refused Set returns false and leaves the text as it was. The refused inputs are a
         // newline in the value, a key that holds "=", starts with ";" or is only blanks, and a
         // section name holding "]". The parse rules above would read each of these back
         // differently.
         EXPECT_FALSE(d.Set("S", "A", "1\n[Evil]"));
         EXPECT_FALSE(d.Set("S", "A=B", "1"));
         EXPECT_FALSE(d.Set("S", ";A", "1"));
         EXPECT_FALSE(d.Set("S", " ", "1"));
         EXPECT_FALSE(d.Set("S]", "A", "1"));
       },
       "[S]\nA=1\n"},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh parse, so edits of earlier cases do not carry over.
    auto document = IniDocument::Parse(c.before);
    c.edit(document);
    EXPECT_EQ(document.Serialize(), c.after) << c.name;
  }
}

// The same key is set again and again; the first Set also creates section Other. Blanks around a
// value are trimmed on reading. An "=" inside a value survives because only the first one on a
// line splits key from value. A leading "[" or ";" in a value does not turn its line into a header
// or a comment.
TEST(IniDocument, SetValuesReadBack) {
  auto document = IniDocument::Parse("[S]\nA=1\n");
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""}, {"x=y", "x=y"}, {"  padded ", "padded"}, {"-1234", "-1234"},
      {"[not a section]", "[not a section]"}, {";not a comment", ";not a comment"},
  };
  for (const auto& [value, read] : cases) {
    ASSERT_TRUE(document.Set("Other", "Key", value));
    EXPECT_EQ(document.Get("other", "KEY"), std::string(read)) << value;
  }
}

TEST(ProfileFile, WritesCreateReadAndKeepTheRest) {
  TempDir dir;
  const auto file = dir.path() / "rkgames.ini";
  // Reading a file that does not exist gives no value rather than an error.
  EXPECT_EQ(ReadProfileString(file, "S", "A"), std::nullopt);
  // Writing to a missing file creates it, with a header and CRLF endings like a new document.
  ASSERT_TRUE(WriteProfileString(file, "Game", "HeapSize", "2048"));
  EXPECT_EQ(dir.Read("rkgames.ini"), "[Game]\r\nHeapSize=2048\r\n");
  // Over an existing file only the value changes; the comment, the key's first spelling and the LF
  // endings stay.
  dir.Write("rkgames.ini", "; keep\n[Game]\nHeapSize=1\n");
  ASSERT_TRUE(WriteProfileString(file, "game", "heapsize", "-1"));
  EXPECT_EQ(dir.Read("rkgames.ini"), "; keep\n[Game]\nHeapSize=-1\n");
  EXPECT_EQ(ParseProfileInt(ReadProfileString(file, "Game", "HeapSize").value()), -1);
  // Writing std::nullopt removes the key and leaves the now empty section header in place.
  ASSERT_TRUE(WriteProfileString(file, "Game", "HeapSize", std::nullopt));
  EXPECT_EQ(dir.Read("rkgames.ini"), "; keep\n[Game]\n");
  // A write the document refuses returns false and leaves the file's bytes untouched.
  EXPECT_FALSE(WriteProfileString(file, "Game", "Bad", "two\nlines"));
  EXPECT_EQ(dir.Read("rkgames.ini"), "; keep\n[Game]\n");
  // The folder is not created: a write to a wrong place fails instead.
  EXPECT_FALSE(WriteProfileString(dir.path() / "missing" / "x.ini", "S", "A", "1"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

// Four processes each write 40 keys, one call per key, half into a shared section and half into
// their own. Each call reads the whole file, edits it and writes it back. The final check holds
// only if no two calls interleave, since a rewrite made from a stale copy would drop keys other
// writers had added.
TEST(ProfileFile, ConcurrentWritersLoseNoKey) {
  TempDir dir;
  const auto file = dir.path() / "shared.ini";
  constexpr int kWriters = 4;
  constexpr int kKeysEach = 40;
  std::vector<pid_t> children;
  for (int writer = 0; writer < kWriters; ++writer) {
    const pid_t child = fork();
    // A failed fork stops the test here, in the parent.
    ASSERT_GE(child, 0);
    if (child == 0) {
      bool ok = true;
      for (int key = 0; key < kKeysEach; ++key) {
        const std::string name = "W" + std::to_string(writer) + "K" + std::to_string(key);
        // Each writer uses its own section half the time, so new sections race as well.
        const std::string section = key % 2 == 0 ? "Shared" : "Writer" + std::to_string(writer);
        // The && stops writing after the first failure, so ok records whether every write
        // succeeded.
        ok = ok && WriteProfileString(file, section, name, std::to_string(key));
      }
      // _exit skips the exit handlers and buffered output the child inherited, so only the parent
      // reports test results. The status tells it whether all writes returned true.
      _exit(ok ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Every child must exit normally with status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto document = ReadProfileFile(file);
  ASSERT_TRUE(document.has_value());
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int key = 0; key < kKeysEach; ++key) {
      const std::string section = key % 2 == 0 ? "Shared" : "Writer" + std::to_string(writer);
      EXPECT_EQ(document->Get(section, "W" + std::to_string(writer) + "K" + std::to_string(key)),
                std::to_string(key));
    }
  }
  // One Shared section plus one per writer makes 5 in all, so sections created by racing writers
  // are never duplicated.
  EXPECT_EQ(document->Sections().size(), 1u + kWriters);
}

}  // namespace
}  // namespace common
