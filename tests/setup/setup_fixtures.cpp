// Building installation media for tests.
#include "tests/setup/setup_fixtures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace setup_test {

namespace {

// Writes the low byte first, so the value is little-endian.
void Put16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xff));
  out.push_back(static_cast<char>((value >> 8) & 0xff));
}
// The low half goes first, so the whole 32-bit value is little-endian.
void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xffff);
  Put16(out, value >> 16);
}
// Writes a fixed-size field: the text is cut to size-1 characters and padded with zero bytes. A
// 14-byte field therefore holds at most 13 characters and always ends in a zero.
void PutText(std::string& out, const std::string& text, size_t size) {
  std::string field = text.substr(0, size - 1);
  field.resize(size, '\0');
  out += field;
}

std::string PartHeader(const std::string& next, int16_t members, bool first) {
  std::string out;
  PutText(out, next, 14);
  Put16(out, 116);
  Put16(out, static_cast<uint16_t>(members));
  Put16(out, first ? 116 : 117);
  // Pads every part header to 58 bytes.
  out.resize(58, '\0');
  return out;
}

}  // namespace

// Each member becomes a 168-byte header followed by its packed bytes. With fewer than two names
// there is one part. Otherwise the body is split at byte split_at: the first part names the second
// and holds the member count, and the second has a count of 0. Names after the second are unused.
// substr throws if split_at exceeds the body size.
std::vector<std::string> ArchiveParts(const std::vector<std::string>& names,
                                      const std::vector<ArchiveMember>& members, size_t split_at) {
  std::string body;
  for (const ArchiveMember& member : members) {
    std::string header;
    PutText(header, member.path, 136);
    Put32(header, static_cast<uint32_t>(member.packed.size()));
    Put32(header, member.dos_date);
    Put32(header, member.dos_time);
    header.resize(168, '\0');
    body += header + member.packed;
  }
  std::vector<std::string> parts;
  if (names.size() < 2) {
    parts.push_back(PartHeader("", static_cast<int16_t>(members.size()), true) + body);
    return parts;
  }
  parts.push_back(PartHeader(names[1], static_cast<int16_t>(members.size()), true) + body.substr(0, split_at));
  parts.push_back(PartHeader("", 0, false) + body.substr(split_at));
  return parts;
}

std::string LhaArchive(const std::vector<std::pair<std::string, std::string>>& members) {
  // A bitwise CRC-16 over the member's data, least significant bit first, with polynomial 0xA001
  // and a starting value of 0.
  auto crc16 = [](const std::string& data) {
    uint32_t crc = 0;
    for (unsigned char byte : data) {
      crc ^= byte;
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
  };
  std::string out;
  for (const auto& [name, data] : members) {
    std::string body = "-lh0-";
    // The packed and original sizes are both data.size(), so the data follows the header
    // unchanged.
    Put32(body, static_cast<uint32_t>(data.size()));
    Put32(body, static_cast<uint32_t>(data.size()));
    Put16(body, 0x6000);
    Put16(body, 0x2a21);
    // The name length is one byte, so a name over 255 characters would not fit.
    body += std::string{'\x20', '\0', static_cast<char>(name.size())} + name;
    Put16(body, crc16(data));
    unsigned sum = 0;
    for (unsigned char byte : body) sum += byte;
    // Each header is preceded by its length and by the low byte of the sum of its bytes.
    out += std::string{static_cast<char>(body.size()), static_cast<char>(sum & 0xff)} + body + data;
  }
  // A single zero byte follows the last member.
  return out + std::string(1, '\0');
}

// The explicit length keeps all eight bytes, because the literal starts with a zero that would
// otherwise end it.
std::string ImplodedAiai() { return std::string("\x00\x04\x82\x24\x25\x8f\x80\x7f", 8); }

// Starts the program with the path as its first argument. Standard output is truncated into
// output_file, standard input reads /dev/null, and the child changes folder if one is given.
// Returns the exit status, or -1 when the child did not exit normally, and throws if the spawn
// fails.
int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& output_file, const std::filesystem::path& working_folder) {
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into words, so words must outlive the spawn call.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!working_folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + program.string());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Lists regular files with their sizes and symbolic links without following them, leaving folders
// out. Sorting makes the text independent of the order the folder walk yields.
std::string TreeListing(const std::filesystem::path& folder) {
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    auto status = entry.symlink_status();
    std::string relative = std::filesystem::relative(entry.path(), folder).generic_string();
    if (std::filesystem::is_symlink(status)) {
      lines.push_back(relative + " -> link");
    } else if (std::filesystem::is_regular_file(status)) {
      lines.push_back(relative + " " + std::to_string(entry.file_size()));
    }
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

}  // namespace setup_test
