// Whole-file reads with a cap, atomic replacement that never loses the previous copy, and locks.
#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace common {
namespace {

using test_support::TempDir;

// Sorted, so the comparisons do not depend on the order the directory lists its entries in.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReadWholeFile, ReadsWithinTheCapOnly) {
  TempDir dir;
  const auto file = dir.Write("data.bin", std::string("ab\0cd", 5));
  EXPECT_EQ(ReadWholeFile(file), (std::vector<uint8_t>{'a', 'b', 0, 'c', 'd'}));
  // A cap equal to the file size is accepted; one byte less gives nullopt.
  EXPECT_EQ(ReadWholeFile(file, 5)->size(), 5u);
  EXPECT_EQ(ReadWholeFile(file, 4), std::nullopt);
  EXPECT_EQ(ReadWholeFile(dir.path() / "missing"), std::nullopt);
  // Both a missing path and a directory give nullopt, while an empty file gives an empty vector.
  EXPECT_EQ(ReadWholeFile(dir.path()), std::nullopt);
  EXPECT_EQ(ReadWholeFile(dir.Write("empty", "")), std::vector<uint8_t>{});
  // A FIFO in place of a file is refused at once instead of waiting for a writer.
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(ReadWholeFile(dir.path() / "fifo"), std::nullopt);
}

TEST(WriteFileAtomic, ReplacesKeepingModeAndLinks) {
  TempDir dir;
  const auto file = dir.path() / "game.sav";
  ASSERT_TRUE(WriteFileAtomic(file, "first"));
  EXPECT_EQ(dir.Read("game.sav"), "first");
  // The mode set between writes must survive the replacement, as checked below.
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileAtomic(file, "second"));
  EXPECT_EQ(dir.Read("game.sav"), "second");
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  std::filesystem::create_symlink("game.sav", dir.path() / "link.sav");
  // Writing through the link replaces the target's contents while the link itself stays a link.
  ASSERT_TRUE(WriteFileAtomic(dir.path() / "link.sav", "third"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.sav"));
  EXPECT_EQ(dir.Read("game.sav"), "third");
  // No temporary file may be left behind after the writes.
  EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"game.sav", "link.sav"}));
}

TEST(WriteFileAtomic, FailureKeepsThePreviousCopy) {
  TempDir dir;
  const auto file = dir.Write("game.sav", "previous");
  std::string error;
  EXPECT_FALSE(WriteFileAtomic(dir.path() / "no such folder" / "x", "data", &error));
  // The error text names the path that could not be written.
  EXPECT_NE(error.find("no such folder"), std::string::npos) << error;
  // Replacing a directory with a file must fail.
  EXPECT_FALSE(WriteFileAtomic(dir.path(), "data", &error));
  // A folder without write permission (root writes anyway, so only checked for other users).
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    EXPECT_FALSE(WriteFileAtomic(file, "new", &error));
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    EXPECT_EQ(dir.Read("game.sav"), "previous");
  }

  // A write that fails half-way (the file size limit stands in for a full disk).
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Ignoring SIGXFSZ makes the oversized write return an error instead of killing the child.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    // The child exits with 0 only when WriteFileAtomic reports the failure.
    _exit(WriteFileAtomic(file, std::string(100000, 'x')) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(dir.Read("game.sav"), "previous");
  // Besides keeping the old content, the failed write must leave no partial temporary file.
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"game.sav"});
}

TEST(FileLock, ExcludesOtherHoldersUntilReleased) {
  TempDir dir;
  const auto lock_file = dir.path() / "x.lock";
  // A fresh open gives its own open file description, so flock conflicts with the held lock even
  // within this process.
  auto try_lock = [&] {
    const int fd = open(lock_file.c_str(), O_RDWR);
    const bool got = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return got;
  };
  {
    FileLock lock(lock_file);
    ASSERT_TRUE(lock.locked());
    EXPECT_FALSE(try_lock());
  }
  EXPECT_TRUE(try_lock());
  // A lock in a folder that does not exist reports not locked rather than creating the folder.
  EXPECT_FALSE(FileLock(dir.path() / "missing" / "x.lock").locked());
}

}  // namespace
}  // namespace common
