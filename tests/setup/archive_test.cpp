// The installer archive reader: members across parts (written by rktool's writer and assembled by
// hand), hostile member paths, damaged and missing parts, and unpacking into host files.
#include "setup/archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "common/byte_writer.h"
#include "tests/support/temp_dir.h"
#include "tools/archive_writer.h"
#include "tools/implode.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

// An eight-byte packed stream that the tests expect to unpack to the 13 characters
// "AIAIAIAIAIAIA"; the damaged-archive cases cut it short, change its first byte or declare it
// shorter than it is.
const std::vector<uint8_t> kAiaiStream = {0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f};

std::vector<uint8_t> Text(std::string_view text) { return {text.begin(), text.end()}; }

// An in-memory part that hands out its bytes in reads of at most `step` bytes.
OpenedPart MemoryPart(std::vector<uint8_t> bytes, std::string shown, size_t step = 1000) {
  // The bytes and the read position sit behind shared pointers, so every copy of the read callback
  // advances one shared position.
  auto data = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
  auto taken = std::make_shared<size_t>(0);
  OpenedPart part;
  part.shown_path = std::move(shown);
  part.read = [data, taken, step](std::span<uint8_t> buffer) -> std::optional<size_t> {
    // Each read is bounded by the buffer, the bytes left and `step`; for example, with step 77 a
    // 200-byte part comes back as 77, 77, 46 and then 0, the 0 marking the end.
    const size_t count = std::min({buffer.size(), data->size() - *taken, step});
    if (count != 0) std::memcpy(buffer.data(), data->data() + *taken, count);
    *taken += count;
    return count;
  };
  return part;
}

// Parts by name, as on the disks; records which names were asked for.
struct PartShelf {
  // Continuation parts keyed by the name a part header asks for; the first part is never put here
  // but handed to the reader directly.
  std::map<std::string, std::vector<uint8_t>> parts;
  // Every name requested, in order, including names that are not on the shelf.
  std::vector<std::string> asked;
  NextPartRequest Request() {
    // The callback captures `this`, so the shelf must outlive any reader given this request.
    return [this](const std::string& name) -> std::optional<OpenedPart> {
      asked.push_back(name);
      auto found = parts.find(name);
      if (found == parts.end()) return std::nullopt;
      // Parts found here are shown as "A:\" plus their name and read 77 bytes at a time, so reads
      // cross member and header boundaries.
      return MemoryPart(found->second, "A:\\" + name, 77);
    };
  }
};

struct Unpacked {
  std::vector<MemberHeader> members;
  std::vector<std::string> contents;
};

// Walks members with NextMember and Extract until either fails; a member whose extraction fails is
// left out of the result, so callers check failed() and error() for why the walk ended.
Unpacked UnpackAll(ArchiveReader& reader) {
  Unpacked out;
  while (auto member = reader.NextMember()) {
    std::string content;
    const bool ok = reader.Extract([&](std::span<const uint8_t> bytes) {
      content.append(bytes.begin(), bytes.end());
      return true;
    });
    if (!ok) break;
    out.members.push_back(*member);
    out.contents.push_back(content);
  }
  return out;
}

// Builds a 58-byte part header: a 14-byte zero-padded next-part name (empty when no part follows),
// then 116, the member count, the part kind and 38 zero bytes; the name must fit in 14 bytes. In
// these tests kind 116 opens an archive and 117 is taken as a continuation.
std::vector<uint8_t> PartHeaderBytes(std::string_view next, int16_t count, uint16_t kind) {
  common::ByteWriter out;
  out.Text(next);
  out.Zeros(14 - next.size());
  out.U16LE(116);
  out.U16LE(static_cast<uint16_t>(count));
  out.U16LE(kind);
  out.Zeros(38);
  return out.bytes();
}

// Builds a 168-byte member header: a 136-byte zero-padded path, then the packed size, DOS date and
// DOS time each as 32-bit little-endian values, then 20 zero bytes; the path must fit in 136
// bytes.
std::vector<uint8_t> MemberHeaderBytes(std::string_view path, uint32_t packed_size, uint16_t date = 0,
                                       uint16_t time = 0) {
  common::ByteWriter out;
  out.Text(path);
  out.Zeros(136 - path.size());
  out.U32LE(packed_size);
  out.U32LE(date);
  out.U32LE(time);
  out.Zeros(20);
  return out.bytes();
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> pieces) {
  std::vector<uint8_t> out;
  for (const auto& piece : pieces) out.insert(out.end(), piece.begin(), piece.end());
  return out;
}

// A first part assembled by hand from the documented layout, independent of our writer.
TEST(ArchiveTest, ReadsAHandAssembledArchive) {
  const uint16_t date = (16 << 9) | (7 << 5) | 4;  // 1996-07-04
  // DOS time keeps seconds halved, so 13:37 with 21 stands for 13:37:42; the host-file test checks
  // those 42 seconds after conversion.
  const uint16_t time = (13 << 11) | (37 << 5) | 21;
  const auto part = Concat({PartHeaderBytes("", 2, 116), MemberHeaderBytes("AIAI.TXT", 8, date, time),
                            kAiaiStream, MemberHeaderBytes("SUB\\EMPTY.DAT", 0)});
  // With no next-part request the archive must be whole in this one part.
  ArchiveReader reader(MemoryPart(part, "A:\\DATA.ARC"), nullptr);
  ASSERT_TRUE(reader.Open());
  EXPECT_EQ(reader.member_count(), 2);
  const Unpacked unpacked = UnpackAll(reader);
  EXPECT_FALSE(reader.failed()) << reader.error();
  ASSERT_EQ(unpacked.members.size(), 2u);
  EXPECT_EQ(unpacked.members[0].path, "AIAI.TXT");
  EXPECT_EQ(unpacked.members[0].dos_date, date);
  EXPECT_EQ(unpacked.members[0].dos_time, time);
  EXPECT_EQ(unpacked.contents[0], "AIAIAIAIAIAIA");
  EXPECT_EQ(unpacked.members[1].path, "SUB\\EMPTY.DAT");
  EXPECT_EQ(unpacked.contents[1], "");
}

// Members written by our writer in parts of several sizes come back whole; the data of a member
// runs on into later parts and every part is asked for once, in order.
TEST(ArchiveTest, MembersRunOnAcrossPartsOfEverySize) {
  std::vector<rktool::ArchiveMemberInput> inputs;
  std::vector<std::string> plains = {"first member, a little text", "", std::string(3000, 'z'),
                                     "the last one \"quoted\" and done"};
  for (size_t i = 0; i < plains.size(); ++i) {
    rktool::ArchiveMemberInput input;
    input.path = i == 2 ? "DIR\\SUB\\FILE" + std::to_string(i) : "FILE" + std::to_string(i);
    input.packed = rktool::Implode(Text(plains[i]), {LiteralMode::kAscii, 1024});
    input.dos_date = static_cast<uint16_t>(0x2000 + i);
    inputs.push_back(input);
  }
  // A part header and a member header together take 58 + 168 = 226 bytes, so sizes 227 and 228
  // leave room for only one or two data bytes after the first member header; size 0 is exempt from
  // the bound check below.
  for (uint64_t part_size : {0u, 227u, 228u, 300u, 1000u}) {
    SCOPED_TRACE(part_size);
    auto parts = rktool::WriteArchive(inputs, part_size, [](size_t i) { return "DATA.A" + std::to_string(i); });
    if (part_size != 0) {
      for (const auto& part : parts) EXPECT_LE(part.bytes.size(), part_size);
    }
    PartShelf shelf;
    // Part 0 is opened directly, so the shelf only ever answers requests for parts 1 onward.
    for (size_t i = 1; i < parts.size(); ++i) shelf.parts[parts[i].name] = parts[i].bytes;
    // Reads of 5 bytes make every header and data run arrive in many pieces.
    ArchiveReader reader(MemoryPart(parts[0].bytes, "A:\\DATA.A0", 5), shelf.Request());
    ASSERT_TRUE(reader.Open());
    const Unpacked unpacked = UnpackAll(reader);
    EXPECT_FALSE(reader.failed()) << reader.error();
    ASSERT_EQ(unpacked.contents.size(), plains.size());
    for (size_t i = 0; i < plains.size(); ++i) {
      EXPECT_EQ(unpacked.contents[i], plains[i]);
      EXPECT_EQ(unpacked.members[i].path, inputs[i].path);
      EXPECT_EQ(unpacked.members[i].dos_date, inputs[i].dos_date);
    }
    // One request per continuation part shows no part was asked for twice or skipped.
    EXPECT_EQ(shelf.asked.size(), parts.size() - 1);
    if (parts.size() > 1) {
      EXPECT_EQ(reader.last_part_name(), parts.back().name);
    }
  }
}

// An even split gives as many parts as asked for, whatever the members' sizes, as long as there
// is more than a member header's worth of data for each part.
TEST(ArchiveTest, EvenPartSizeSplitsIntoTheAskedNumberOfParts) {
  // Layouts range from one large member to many members just over a member header's size (170
  // against 168 bytes).
  const std::vector<std::vector<size_t>> layouts = {{5000}, {1, 1, 1, 4000}, {2000, 10, 2000, 10, 2000}, {170, 170, 170, 170, 170, 170}};
  for (const std::vector<size_t>& sizes : layouts) {
    std::vector<rktool::ArchiveMemberInput> inputs;
    for (size_t size : sizes) inputs.push_back({"M" + std::to_string(inputs.size()), std::vector<uint8_t>(size, 7), 0, 0});
    for (size_t count : {2u, 3u, 4u}) {
      SCOPED_TRACE(std::to_string(sizes.size()) + " members in " + std::to_string(count) + " parts");
      const auto parts = rktool::WriteArchive(inputs, rktool::EvenPartSize(inputs, count), [](size_t i) { return "P" + std::to_string(i); });
      EXPECT_EQ(parts.size(), count);
    }
  }
  // With no members the even size comes out as 0.
  EXPECT_EQ(rktool::EvenPartSize({}, 1), 0u);
}

TEST(ArchiveTest, SkippingMembersCrossesPartsToo) {
  std::vector<rktool::ArchiveMemberInput> inputs(3);
  for (size_t i = 0; i < inputs.size(); ++i) {
    inputs[i].path = "M" + std::to_string(i);
    // Members of 500, 501 and 502 bytes of 'a', 'b' and 'c', packed with the default settings.
    inputs[i].packed = rktool::Implode(Text(std::string(500 + i, static_cast<char>('a' + i))));
  }
  // 240-byte parts force the three members over more than two parts, which the next assertion
  // requires.
  auto parts = rktool::WriteArchive(inputs, 240, [](size_t i) { return "P" + std::to_string(i); });
  ASSERT_GT(parts.size(), 2u);
  PartShelf shelf;
  for (size_t i = 1; i < parts.size(); ++i) shelf.parts[parts[i].name] = parts[i].bytes;
  ArchiveReader reader(MemoryPart(parts[0].bytes, "P0"), shelf.Request());
  ASSERT_TRUE(reader.Open());
  ASSERT_TRUE(reader.NextMember());
  // Moving to the second member without extracting the first must pass over the first member's
  // data, which may cross into later parts.
  ASSERT_TRUE(reader.NextMember());  // the first member's data is passed over on the way
  // Skip passes over the second member's data, so the next member read is the third, of 502 'c'
  // bytes.
  ASSERT_TRUE(reader.Skip());
  const auto last = reader.NextMember();
  ASSERT_TRUE(last);
  std::string content;
  ASSERT_TRUE(reader.Extract([&](std::span<const uint8_t> bytes) {
    content.append(bytes.begin(), bytes.end());
    return true;
  }));
  EXPECT_EQ(content, std::string(502, 'c'));
  // Running out of members ends the walk without marking the reader as failed.
  EXPECT_FALSE(reader.NextMember());
  EXPECT_FALSE(reader.failed());
}

TEST(ArchiveTest, RefusesMemberPathsThatLeaveTheDestination) {
  // Each path is refused for leaving the destination by going up, being absolute, naming a drive,
  // or holding an empty, "." or ".." component, including the empty path itself.
  const char* hostile[] = {"..\\EVIL.TXT", "SUB\\..\\..\\EVIL.TXT", "\\WINDOWS\\WIN.INI", "/etc/passwd",
                           "C:\\AUTOEXEC.BAT", "C:EVIL", "SUB/../../EVIL", "..", ".", "SUB\\", "A\\\\B",
                           "SUB\\.\\X", ""};
  for (const char* path : hostile) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(IsSafeMemberPath(path));
    const auto part = Concat({PartHeaderBytes("", 1, 116), MemberHeaderBytes(path, 8), kAiaiStream});
    ArchiveReader reader(MemoryPart(part, "DATA.ARC"), nullptr);
    // Open only reads the part header, so it succeeds; the path is judged when NextMember reads
    // the member header.
    ASSERT_TRUE(reader.Open());
    EXPECT_FALSE(reader.NextMember());
    EXPECT_TRUE(reader.failed());
    // The refusal message repeats the member path as written in the archive.
    EXPECT_EQ(reader.error(), std::string("Invalid compressed file ") + path);
    EXPECT_FALSE(MemberHostPath("/dest", path));
  }
  // Dots inside a name are allowed, as are mixed backslash and slash separators.
  for (const char* path : {"A.TXT", "SUB\\A.TXT", "SUB/DEEP\\A.TXT", "..A", "A..B\\C"}) {
    EXPECT_TRUE(IsSafeMemberPath(path)) << path;
  }
  // Both separators become host path separators under the destination.
  EXPECT_EQ(*MemberHostPath("/dest", "SUB\\DEEP/A.TXT"), fs::path("/dest/SUB/DEEP/A.TXT"));
}

TEST(ArchiveTest, NotAnArchiveIsLeftToThePlainCopy) {
  auto cut_header = PartHeaderBytes("", 1, 116);
  cut_header.pop_back();
  // None of these opens as an archive: no bytes, no archive mark, a part header one byte short,
  // and a continuation header with no first part.
  const std::vector<std::vector<uint8_t>> not_archives = {
      {},
      Text("plain text that is long enough to fill a part header but has no archive mark at all."),
      cut_header,
      PartHeaderBytes("", 1, 117),  // a continuation part on its own
  };
  for (const auto& bytes : not_archives) {
    ArchiveReader reader(MemoryPart(bytes, "X"), nullptr);
    EXPECT_FALSE(reader.Open());
    // Open returns false with an empty error for these, so a caller can tell "not an archive"
    // apart from a damaged one.
    EXPECT_EQ(reader.error(), "");
  }
  // A negative member count still opens, but yields no members and no failure.
  ArchiveReader negative(MemoryPart(PartHeaderBytes("", -3, 116), "X"), nullptr);
  ASSERT_TRUE(negative.Open());
  EXPECT_FALSE(negative.NextMember());
  EXPECT_FALSE(negative.failed());
}

TEST(ArchiveTest, DamagedArchivesGiveTheirMessages) {
  const auto header = PartHeaderBytes("", 1, 116);
  auto damaged_stream = kAiaiStream;
  damaged_stream[0] = 7;
  struct Case {
    const char* name;
    std::vector<uint8_t> first;
    std::map<std::string, std::vector<uint8_t>> others;
    std::string error;
  };
  // Each case is a first part, any parts reachable by name, and the message expected once
  // unpacking stops.
  const Case cases[] = {
      {"member header cut, no next part", Concat({header, std::vector<uint8_t>(100, 0)}), {},
       "Reading file error: A:\\DATA.ARC"},
      {"member header missing", header, {}, "Reading file error: A:\\DATA.ARC"},
      {"damaged stream", Concat({header, MemberHeaderBytes("A", 8), damaged_stream}), {}, "Reading disk error."},
      {"packed data cut short", Concat({header, MemberHeaderBytes("A", 8), std::vector<uint8_t>(kAiaiStream.begin(), kAiaiStream.begin() + 5)}),
       {}, "Reading disk error."},
      {"stream longer than its packed size", Concat({header, MemberHeaderBytes("A", 6), kAiaiStream}), {},
       "Reading disk error."},
      {"next part is not a continuation",
       Concat({PartHeaderBytes("DATA.2", 1, 116), MemberHeaderBytes("A", 8), std::vector<uint8_t>(kAiaiStream.begin(), kAiaiStream.begin() + 3)}),
       {{"DATA.2", Concat({PartHeaderBytes("", 1, 116), std::vector<uint8_t>(kAiaiStream.begin() + 3, kAiaiStream.end())})}},
       "Invalid compressed file A:\\DATA.2"},
      {"next part name with a path", Concat({PartHeaderBytes("..\\DATA.2", 1, 116), MemberHeaderBytes("A", 8)}), {},
       "Invalid compressed file ..\\DATA.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PartShelf shelf;
    shelf.parts = c.others;
    ArchiveReader reader(MemoryPart(c.first, "A:\\DATA.ARC"), shelf.Request());
    ASSERT_TRUE(reader.Open());
    UnpackAll(reader);
    EXPECT_TRUE(reader.failed());
    EXPECT_EQ(reader.error(), c.error);
  }
}

// Here the shelf is empty, so the request for DATA.2 finds nothing.
TEST(ArchiveTest, AMissingNextPartStopsWithoutAMessageAndWriteErrorsAreReported) {
  const auto first = Concat({PartHeaderBytes("DATA.2", 1, 116), MemberHeaderBytes("A", 8),
                             std::vector<uint8_t>(kAiaiStream.begin(), kAiaiStream.begin() + 4)});
  PartShelf shelf;
  ArchiveReader reader(MemoryPart(first, "A:\\DATA.ARC"), shelf.Request());
  ASSERT_TRUE(reader.Open());
  ASSERT_TRUE(reader.NextMember());
  EXPECT_FALSE(reader.Extract([](std::span<const uint8_t>) { return true; }));
  // A missing part is reported through stopped() and failed() with an empty error, unlike the
  // damaged cases above.
  EXPECT_TRUE(reader.stopped());
  EXPECT_TRUE(reader.failed());
  EXPECT_EQ(reader.error(), "");
  EXPECT_FALSE(reader.NextMember());
  EXPECT_EQ(shelf.asked, std::vector<std::string>{"DATA.2"});
  // The name of the last part asked for is kept even though that part was never found.
  EXPECT_EQ(reader.last_part_name(), "DATA.2");

  const auto whole = Concat({PartHeaderBytes("", 1, 116), MemberHeaderBytes("A", 8), kAiaiStream});
  ArchiveReader refused(MemoryPart(whole, "A:\\DATA.ARC"), nullptr);
  ASSERT_TRUE(refused.Open());
  ASSERT_TRUE(refused.NextMember());
  // A sink that returns false makes Extract fail with a write error.
  EXPECT_FALSE(refused.Extract([](std::span<const uint8_t>) { return false; }));
  EXPECT_EQ(refused.error(), "Writing disk error.");
}

TEST(ArchiveTest, ExtractsToHostFilesWithTheMemberTime) {
  test_support::TempDir temp;
  const uint16_t date = (16 << 9) | (7 << 5) | 4;
  const uint16_t time = (13 << 11) | (37 << 5) | 21;
  const auto part = Concat({PartHeaderBytes("", 2, 116), MemberHeaderBytes("GOOD.TXT", 8, date, time), kAiaiStream,
                            MemberHeaderBytes("BAD.TXT", 6), kAiaiStream});
  // The archive is written to a real file so OpenHostPart reads it from disk.
  const fs::path archive = temp.Write("DATA.ARC", std::string(part.begin(), part.end()));
  auto opened = OpenHostPart(archive, "A:\\DATA.ARC");
  ASSERT_TRUE(opened);
  ArchiveReader reader(std::move(*opened), nullptr);
  ASSERT_TRUE(reader.Open());

  auto member = reader.NextMember();
  ASSERT_TRUE(member);
  size_t progress = 0;
  std::string error;
  ASSERT_TRUE(ExtractMemberToFile(reader, *member, temp.path() / "GOOD.TXT", "C:\\GOOD.TXT",
                                  [&](size_t bytes) { progress += bytes; }, error))
      << error;
  EXPECT_EQ(temp.Read("GOOD.TXT"), "AIAIAIAIAIAIA");
  // The progress callback is called with byte counts adding up to the 13 unpacked bytes.
  EXPECT_EQ(progress, 13u);
  struct stat status{};
  ASSERT_EQ(stat((temp.path() / "GOOD.TXT").c_str(), &status), 0);
  // The file time is set from the member's DOS date and time; the local-time checks that follow
  // show the conversion treats them as local time, year 1996 being tm_year 96.
  EXPECT_EQ(status.st_mtime, DosDateTimeToTime(date, time));
  std::tm local{};
  localtime_r(&status.st_mtime, &local);
  EXPECT_EQ(local.tm_year, 96);
  EXPECT_EQ(local.tm_min, 37);
  EXPECT_EQ(local.tm_sec, 42);

  member = reader.NextMember();
  ASSERT_TRUE(member);
  // BAD.TXT declares 6 packed bytes for an 8-byte stream, so unpacking fails.
  EXPECT_FALSE(ExtractMemberToFile(reader, *member, temp.path() / "BAD.TXT", "C:\\BAD.TXT", nullptr, error));
  EXPECT_EQ(error, "Reading disk error.");
  EXPECT_FALSE(fs::exists(temp.path() / "BAD.TXT"));
  // Only DATA.ARC and GOOD.TXT remain, so the partly written BAD.TXT was removed.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 2);

  ArchiveReader again(*OpenHostPart(archive, "A:\\DATA.ARC"), nullptr);
  ASSERT_TRUE(again.Open());
  member = again.NextMember();
  // The folder NO does not exist and is not created, so the file cannot be opened for writing.
  EXPECT_FALSE(ExtractMemberToFile(again, *member, temp.path() / "NO" / "GOOD.TXT", "C:\\NO\\GOOD.TXT", nullptr, error));
  // The message gives the shown DOS path, not the host path.
  EXPECT_EQ(error, "Cannot create file C:\\NO\\GOOD.TXT");
}

TEST(ArchiveTest, FindsPartsWithoutRegardToCase) {
  test_support::TempDir temp;
  temp.Write("data.a02", "x");
  // The match is returned under the name actually on disk, here in lower case.
  EXPECT_EQ(FindFileNoCase(temp.path(), "DATA.A02"), temp.path() / "data.a02");
  EXPECT_FALSE(FindFileNoCase(temp.path(), "DATA.A03"));
}

}  // namespace
}  // namespace setup
