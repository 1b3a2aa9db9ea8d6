// rktool arc, implode and explode as an author runs them: a folder packed into parts of a given
// size comes back whole, and a hostile archive writes nothing outside the destination.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/atomic_file.h"
#include "common/byte_writer.h"
#include "tests/support/temp_dir.h"

// Passed to posix_spawn so rktool runs with this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs rktool with an argument vector; its standard output and error go to the files given.
int RunRktool(const std::vector<std::string>& arguments, const fs::path& output) {
  // The program path comes from the build through RKTOOL_PATH.
  std::vector<std::string> all = {RKTOOL_PATH};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // posix_spawn takes non-const char pointers, so they point into `all`, which has to outlive the
  // spawn.
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard output is opened on the output file, created or truncated.
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Standard error then becomes a copy of standard output, so both streams land in the same file
  // in the order they are written.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // Spawn or wait failures and abnormal termination all give -1; otherwise the exit status is
  // returned.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const fs::path& file) {
  const auto bytes = common::ReadWholeFile(file);
  // A file that cannot be read comes back as empty text.
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::vector<std::string> TreeOf(const fs::path& folder) {
  std::vector<std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    tree.push_back(fs::relative(entry.path(), folder).string() + (entry.is_regular_file() ? "=" + ReadText(entry.path()) : "/"));
  }
  // Sorted because directory iteration order is not fixed.
  std::sort(tree.begin(), tree.end());
  return tree;
}

TEST(ArchiveToolTest, SplitArchiveComesBackWhole) {
  test_support::TempDir temp;
  std::string long_text;
  for (int i = 0; i < 200; ++i) long_text += "line " + std::to_string(i * 7919 % 1000) + " of the readme\r\n";
  temp.Write("src/README.TXT", long_text);
  temp.Write("src/DATA/LEVEL1.DAT", std::string(5000, '\x01') + "end");
  temp.Write("src/DATA/EMPTY.DAT", "");
  fs::create_directories(temp.path() / "out");
  const fs::path log = temp.path() / "log.txt";
  ASSERT_EQ(RunRktool({"arc", "create", "-C", (temp.path() / "src").string(), "--part-size", "400", "--ascii",
                       (temp.path() / "out/GAME.ARC").string(), "README.TXT", "DATA"},
                      log),
            0)
      << ReadText(log);
  // A third part exists, so the 400-byte limit really split the archive.
  EXPECT_TRUE(fs::exists(temp.path() / "out/GAME.002"));
  for (const auto& entry : fs::directory_iterator(temp.path() / "out")) EXPECT_LE(fs::file_size(entry), 400u);
  // Parts are looked for without regard to case, as on a disk.
  fs::rename(temp.path() / "out/GAME.002", temp.path() / "out/game.002");

  ASSERT_EQ(RunRktool({"arc", "list", (temp.path() / "out/GAME.ARC").string()}, log), 0) << ReadText(log);
  const std::string listing = ReadText(log);
  // The listing must show all three files, README.TXT, LEVEL1.DAT and EMPTY.DAT, with DOS
  // separators in member paths.
  EXPECT_NE(listing.find("3 members"), std::string::npos);
  EXPECT_NE(listing.find("DATA\\LEVEL1.DAT"), std::string::npos);

  ASSERT_EQ(RunRktool({"arc", "extract", (temp.path() / "out/GAME.ARC").string(), (temp.path() / "back").string()}, log), 0)
      << ReadText(log);
  // Names, folders and contents must match the source tree exactly after extraction.
  EXPECT_EQ(TreeOf(temp.path() / "back"), TreeOf(temp.path() / "src"));
}

TEST(ArchiveToolTest, ImplodeAndExplodeRoundTrip) {
  test_support::TempDir temp;
  const fs::path plain = temp.Write("plain.txt", "AIAIAIAIAIAIA and some more text, more text, more text.");
  const fs::path log = temp.path() / "log.txt";
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"--ascii"}, {"--dict", "1024"}, {"--ascii", "--dict", "2048"}}) {
    std::vector<std::string> arguments = {"implode"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(plain.string());
    arguments.push_back((temp.path() / "packed.imp").string());
    ASSERT_EQ(RunRktool(arguments, log), 0) << ReadText(log);
    ASSERT_EQ(RunRktool({"explode", (temp.path() / "packed.imp").string(), (temp.path() / "back.txt").string()}, log), 0)
        << ReadText(log);
    EXPECT_EQ(ReadText(temp.path() / "back.txt"), ReadText(plain));
  }
  // An unsupported dictionary size exits with status 2, unlike the status 1 of a command that
  // fails while running.
  EXPECT_EQ(RunRktool({"implode", "--dict", "512", plain.string(), (temp.path() / "x").string()}, log), 2);
  EXPECT_EQ(RunRktool({"explode", plain.string(), (temp.path() / "y").string()}, log), 1);
  // A failed explode leaves no output file behind.
  EXPECT_FALSE(fs::exists(temp.path() / "y"));
  EXPECT_EQ(RunRktool({"arc", "--help"}, log), 0);
  EXPECT_NE(ReadText(log).find("usage: rktool arc"), std::string::npos);
}

TEST(ArchiveToolTest, StoreAppendsFilesToACopyOfTheProgram) {
  test_support::TempDir temp;
  const fs::path program = temp.Write("setup", "#!program bytes");
  fs::permissions(program, fs::perms::owner_all);
  const fs::path script = temp.Write("files/SETUP.CFG", "TITLE Demo\r\n");
  const fs::path readme = temp.Write("files/README.TXT", "read me");
  const fs::path log = temp.path() / "log.txt";
  const fs::path out = temp.path() / "setup-with-store";
  ASSERT_EQ(RunRktool({"store", program.string(), out.string(), script.string(), readme.string()}, log), 0)
      << ReadText(log);
  const std::string bytes = ReadText(out);
  const std::string original = ReadText(program);
  // Each stored file costs a 276-byte entry plus its contents, 12 bytes for SETUP.CFG and 7 for
  // README.TXT, and a 16-byte trailer ends the copy; with the 15-byte program that is 15 + 552 +
  // 19 + 16 = 602 bytes.
  ASSERT_EQ(bytes.size(), original.size() + 2 * 276 + 12 + 7 + 16);
  EXPECT_EQ(bytes.substr(0, original.size()), original);
  // The first entry starts where the program ended and points at the second.
  EXPECT_EQ(bytes.substr(original.size() + 20, 9), std::string("SETUP.CFG"));
  const auto u32_at = [&](size_t at) {
    uint32_t value = 0;
    // Assembles a 32-bit little-endian value, reading from its highest byte down to its lowest.
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return value;
  };
  // The first entry's leading value is the offset of the second entry: program size + 276 + 12.
  EXPECT_EQ(u32_at(original.size()), original.size() + 276 + 12);
  EXPECT_EQ(bytes.substr(bytes.size() - 16, 8), "[Oxtail]");
  // The trailer's last value leads back to where the first entry starts, the end of the original
  // program.
  EXPECT_EQ(u32_at(bytes.size() - 8), original.size());
  EXPECT_EQ(fs::status(out).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  // A missing input file makes the store fail with status 1.
  EXPECT_EQ(RunRktool({"store", program.string(), out.string(), (temp.path() / "missing").string()}, log), 1);
}

TEST(ArchiveToolTest, HostileArchiveWritesNothingOutside) {
  test_support::TempDir temp;
  // Builds by hand a single-part archive of two members, both holding the AIAI stream, with the
  // second member's path going up out of the destination.
  common::ByteWriter part;
  part.Zeros(14);
  part.U16LE(116);
  part.U16LE(2);
  part.U16LE(116);
  part.Zeros(38);
  const uint8_t aiai[] = {0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f};
  for (const char* path : {"OK.TXT", "..\\ESCAPED.TXT"}) {
    part.Text(path);
    part.Zeros(136 - std::string(path).size());
    part.U32LE(sizeof aiai);
    // 28 zero bytes cover the date, the time and the 20 reserved bytes of the member header.
    part.Zeros(28);
    part.Bytes(aiai);
  }
  const fs::path archive = temp.Write("disk/EVIL.ARC", std::string(part.bytes().begin(), part.bytes().end()));
  const fs::path log = temp.path() / "log.txt";
  EXPECT_EQ(RunRktool({"arc", "extract", archive.string(), (temp.path() / "dest").string()}, log), 1);
  EXPECT_NE(ReadText(log).find("Invalid compressed file ..\\ESCAPED.TXT"), std::string::npos) << ReadText(log);
  // The member before the hostile one is still extracted before the run stops with status 1.
  EXPECT_EQ(ReadText(temp.path() / "dest/OK.TXT"), "AIAIAIAIAIAIA");
  EXPECT_FALSE(fs::exists(temp.path() / "ESCAPED.TXT"));
  // The escaping member is written neither above the destination nor inside it.
  EXPECT_FALSE(fs::exists(temp.path() / "dest/ESCAPED.TXT"));
}

}  // namespace
