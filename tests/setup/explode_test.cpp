// Explode: the public vector, streams from an encoder written outside this project in all six
// modes, streaming through small reads and writes, and damaged streams.
#include "setup/explode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/temp_dir.h"

namespace setup {
namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> bytes;
  for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
  return bytes;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Unpack(const std::vector<uint8_t>& packed, ExplodeStatus expected = ExplodeStatus::kOk) {
  std::vector<uint8_t> out;
  const ExplodeResult result = ExplodeBuffer(packed, out);
  EXPECT_EQ(result.status, expected) << ExplodeStatusText(result.status);
  EXPECT_EQ(result.bytes_written, out.size());
  return std::string(out.begin(), out.end());
}

const std::vector<uint8_t> kPublicVector = Bytes({0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f});

TEST(ExplodeTest, PublicVector) { EXPECT_EQ(Unpack(kPublicVector), "AIAIAIAIAIAIA"); }

// Every fixture stream was packed by node-pkware; the plain file sits beside it.
TEST(ExplodeTest, DecodesForeignStreamsInAllSixModes) {
  const auto folder = test_support::SourceDir() / "tests/setup/fixtures/pkware";
  const char* plains[] = {"three.txt", "run.bin", "prose.txt", "mixed.bin"};
  const char* modes[] = {"binary-1024", "binary-2048", "binary-4096", "ascii-1024", "ascii-2048", "ascii-4096"};
  for (const char* plain_name : plains) {
    const std::vector<uint8_t> plain = ReadFile(folder / plain_name);
    ASSERT_FALSE(plain.empty()) << plain_name;
    for (const char* mode : modes) {
      const std::string stream_name = std::string(plain_name) + "." + mode + ".imp";
      const std::vector<uint8_t> packed = ReadFile(folder / stream_name);
      ASSERT_FALSE(packed.empty()) << stream_name;
      std::vector<uint8_t> out;
      const ExplodeResult result = ExplodeBuffer(packed, out);
      EXPECT_TRUE(result.ok()) << stream_name << ": " << ExplodeStatusText(result.status);
      EXPECT_TRUE(out == plain) << stream_name;
    }
  }
}

// Reads of one byte at a time and a large stream that passes many output blocks give the same
// bytes in the same order as one read of everything.
TEST(ExplodeTest, StreamsThroughSmallReadsAndManyWriteBlocks) {
  const auto folder = test_support::SourceDir() / "tests/setup/fixtures/pkware";
  const std::vector<uint8_t> packed = ReadFile(folder / "mixed.bin.ascii-4096.imp");
  const std::vector<uint8_t> plain = ReadFile(folder / "mixed.bin");
  size_t taken = 0;
  std::vector<uint8_t> out;
  int reads = 0;
  const ExplodeResult result = Explode(
      [&](std::span<uint8_t> buffer) -> std::optional<size_t> {
        ++reads;
        if (taken == packed.size()) return 0;
        buffer[0] = packed[taken++];
        return 1;
      },
      [&](std::span<const uint8_t> bytes) {
        out.insert(out.end(), bytes.begin(), bytes.end());
        return true;
      });
  ASSERT_TRUE(result.ok()) << ExplodeStatusText(result.status);
  EXPECT_TRUE(out == plain);
  EXPECT_GE(reads, static_cast<int>(packed.size()));

  // A run of 300000 equal bytes: a literal, then copies at distance 1, then the end code.
  // Length 518 is symbol 15 (code 0000000 inverted: 1111111) with extra 254; distance 1 is
  // symbol 0 ("11") with six low bits 0.
  std::vector<uint8_t> runs;
  std::vector<uint8_t> expected(1, 'x');
  uint64_t bits = 0;
  unsigned count = 0;
  auto put = [&](uint64_t value, unsigned n) {
    bits |= value << count;
    count += n;
    while (count >= 8) {
      runs.push_back(static_cast<uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
  };
  runs = {0, 6};
  put(uint64_t{'x'} << 1, 9);
  while (expected.size() + 518 <= 300000) {
    put(1, 1);
    put(0x00, 7);
    put(254, 8);
    put(0x3, 2);
    put(0, 6);
    expected.resize(expected.size() + 518, 'x');
  }
  put(1, 1);
  put(0x00, 7);
  put(255, 8);
  put(0, 7);
  EXPECT_EQ(Unpack(runs), std::string(expected.begin(), expected.end()));
}

TEST(ExplodeTest, DamagedStreamsFailCleanly) {
  struct Case {
    const char* name;
    std::vector<uint8_t> packed;
    ExplodeStatus status;
  };
  std::vector<uint8_t> cut = kPublicVector;
  cut.pop_back();
  const Case cases[] = {
      {"empty", {}, ExplodeStatus::kTruncated},
      {"one header byte", Bytes({0x00}), ExplodeStatus::kTruncated},
      {"literal mode 2", Bytes({0x02, 0x04, 0x82, 0x24}), ExplodeStatus::kBadHeader},
      {"dictionary bits 3", Bytes({0x00, 0x03, 0x82, 0x24}), ExplodeStatus::kBadHeader},
      {"dictionary bits 7", Bytes({0x01, 0x07, 0x82, 0x24}), ExplodeStatus::kBadHeader},
      {"no end code", cut, ExplodeStatus::kTruncated},
      {"header only", Bytes({0x00, 0x06}), ExplodeStatus::kTruncated},
      // A copy as the very first symbol reaches back before the data: flag 1, length 3 ("11"),
      // distance symbol 0 ("11"), six low bits.
      {"copy before start", Bytes({0x00, 0x06, 0x1F, 0x00}), ExplodeStatus::kDistanceTooFar},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    const ExplodeResult result = ExplodeBuffer(c.packed, out);
    EXPECT_EQ(result.status, c.status) << c.name << ": " << ExplodeStatusText(result.status);
  }
}

// Random damage anywhere in a real stream either decodes or fails; it never runs away.
TEST(ExplodeTest, FlippedBitsNeverRunAway) {
  const auto folder = test_support::SourceDir() / "tests/setup/fixtures/pkware";
  const std::vector<uint8_t> packed = ReadFile(folder / "prose.txt.ascii-2048.imp");
  uint32_t seed = 12345;
  for (int round = 0; round < 2000; ++round) {
    std::vector<uint8_t> damaged = packed;
    seed = seed * 1103515245u + 12345u;
    const size_t at = (seed >> 8) % damaged.size();
    damaged[at] ^= static_cast<uint8_t>(1u << ((seed >> 4) & 7));
    std::vector<uint8_t> out;
    const ExplodeResult result = ExplodeBuffer(damaged, out, 1 << 20);
    EXPECT_LE(out.size(), size_t{1} << 20);
    if (!result.ok()) {
      EXPECT_NE(result.status, ExplodeStatus::kWriteError);
    }
  }
}

TEST(ExplodeTest, ReportsReadWriteErrorsAndTheOutputLimit) {
  std::vector<uint8_t> out;
  EXPECT_EQ(ExplodeBuffer(kPublicVector, out, 12).status, ExplodeStatus::kOutputLimit);
  out.clear();
  EXPECT_EQ(ExplodeBuffer(kPublicVector, out, 13).status, ExplodeStatus::kOk);

  const ExplodeResult read_failure = Explode([](std::span<uint8_t>) { return std::optional<size_t>(); },
                                             [](std::span<const uint8_t>) { return true; });
  EXPECT_EQ(read_failure.status, ExplodeStatus::kReadError);

  size_t taken = 0;
  const ExplodeResult write_failure = Explode(
      [&](std::span<uint8_t> buffer) -> std::optional<size_t> {
        const size_t n = std::min(buffer.size(), kPublicVector.size() - taken);
        std::memcpy(buffer.data(), kPublicVector.data() + taken, n);
        taken += n;
        return n;
      },
      [](std::span<const uint8_t>) { return false; });
  EXPECT_EQ(write_failure.status, ExplodeStatus::kWriteError);
  EXPECT_EQ(write_failure.bytes_written, 0u);
}

}  // namespace
}  // namespace setup
