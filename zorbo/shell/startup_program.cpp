// Handing the game over to the start-up program.
#include "zorbo/shell/startup_program.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "zorbo/engine.h"
#include "zorbo/shell/problems.h"
#include "zorbo/shell/single_instance.h"

namespace zorbo {
namespace {

// Each command travels as eight bytes: the command and the value, little-endian.
void EncodeCommand(const StartupCommand& command, uint8_t* out) {
  // Byte i of each value is shifted down by 8*i, least significant first: command 10100 (0x2774)
  // becomes 74 27 00 00 and value 'A' (65) becomes 41 00 00 00; negative values go out as their
  // two's-complement bits.
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<uint8_t>(static_cast<uint32_t>(command.command) >> (8 * i));
    out[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(command.value) >> (8 * i));
  }
}

bool SendCommands(const std::filesystem::path& socket_path, const std::vector<StartupCommand>& commands) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = socket_path.string();
  // A path too long for sun_path counts as a failed send, so the caller reports that the game
  // could not restart.
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // connect on a datagram socket fails when nothing is bound at the path, which is how a missing
  // start-up program is noticed before any command goes out.
  bool sent = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  for (const StartupCommand& command : commands) {
    if (!sent) break;
    uint8_t bytes[8];
    EncodeCommand(command, bytes);
    // Stops at the first failed or short send; the rest are not sent, and false is returned even
    // if earlier commands went out.
    sent = send(fd, bytes, sizeof bytes, 0) == static_cast<ssize_t>(sizeof bytes);
  }
  close(fd);
  return sent;
}

}  // namespace

std::vector<StartupCommand> StartupCommands(std::string_view program_name) {
  std::vector<StartupCommand> commands;
  int32_t last = kStartupFirstCharacter;
  for (size_t i = 0; i < program_name.size(); ++i) {
    // For "ab" this yields {10100,'a'}, {10200,'b'}, then {10200,0}; for an empty name, last keeps
    // its initial value and only {10100,0} is sent.
    last = i == 0 ? kStartupFirstCharacter : kStartupNextCharacter;
    // The cast to uint8_t sends bytes above 127 as 128 to 255 rather than as negative values.
    commands.push_back({last, static_cast<uint8_t>(program_name[i])});
  }
  commands.push_back({last, 0});
  return commands;
}

std::filesystem::path StartupProgramSocket(const std::filesystem::path& runtime_folder) {
  return runtime_folder / "ZorboStartup.sock";
}

void ChainToStartupProgram(Engine& engine, std::string_view program_name) {
  if (!SendCommands(StartupProgramSocket(RuntimeFolder()), StartupCommands(program_name))) {
    ShowProblem(engine, ProblemKind::General, kMsgUnableToRestart, std::nullopt, 0, false);
    return;
  }
  // Reached only when every command was sent.
  bail_out(engine, std::nullopt, 0);
}

}  // namespace zorbo
