// One game per machine, and the hand-over to the start-up program.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "tests/support/engine_fixture.h"
#include "zorbo/shell/main_loop.h"
#include "zorbo/shell/problems.h"
#include "zorbo/shell/single_instance.h"
#include "zorbo/shell/startup_program.h"
#include "zorbo/platform/scripted_input.h"

namespace zorbo {
namespace {

using test_support::EngineFixture;
using test_support::TempDir;

// Points the runtime folder at a fresh folder for the test's lifetime.
class RuntimeFolderTest : public testing::Test {
 protected:
  // SetUp saves XDG_RUNTIME_DIR and points it at a temporary folder. TearDown puts the saved value
  // back, or unsets the variable when saved_ is empty because it was unset to begin with.
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old != nullptr) saved_ = old;
    setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_) {
      setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }
  TempDir runtime_;
  std::optional<std::string> saved_;
};

TEST_F(RuntimeFolderTest, SecondStartOnTheSameMachineRaisesTheFirst) {
  TempDir machine;
  TempDir other_machine;
  // Acquire returns null while another holder owns the same machine folder. The refused attempt
  // leaves a raise request, which the first holder can take only once. Releasing the first holder
  // frees the folder again.
  auto first = SingleInstance::Acquire(machine.path());
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->TakeRaiseRequest());
  EXPECT_EQ(SingleInstance::Acquire(machine.path()), nullptr);
  EXPECT_TRUE(first->TakeRaiseRequest());
  EXPECT_FALSE(first->TakeRaiseRequest());
  // Another machine folder is another machine.
  EXPECT_NE(SingleInstance::Acquire(other_machine.path()), nullptr);
  first.reset();
  EXPECT_NE(SingleInstance::Acquire(machine.path()), nullptr);
}

// The first character goes with code 10100 and the rest with 10200. A closing 0 follows, with the
// code of the last character's command, which is why "P" ends with {10100, 0}.
TEST(StartupCommandsTest, OneCommandPerCharacterThenTheEnd) {
  const std::vector<StartupCommand> expected = {
      {10100, 'P'}, {10200, 'A'}, {10200, 'R'}, {10200, 'K'}, {10200, 0}};
  EXPECT_EQ(StartupCommands("PARK"), expected);
  EXPECT_EQ(StartupCommands("P"), (std::vector<StartupCommand>{{10100, 'P'}, {10100, 0}}));
}

TEST_F(RuntimeFolderTest, RestartWithAProgramHandsOverAndEndsWithStatusZero) {
  // The test binds a datagram socket where the start-up program would listen, so RequestRestart
  // finds a receiver there.
  const std::filesystem::path socket_path = StartupProgramSocket(RuntimeFolder());
  const int server = socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  EngineFixture fixture;
  try {
    // The hand-over ends the game by throwing BailOut with exit status 0 rather than by returning.
    RequestRestart(fixture.engine(), false, "GO");
    ADD_FAILURE() << "the hand-over did not end the game";
  } catch (const BailOut& bail) {
    EXPECT_EQ(bail.exit_status, 0);
  }
  std::vector<int32_t> received;
  uint8_t bytes[8];
  // Each datagram is 8 bytes: a little-endian 32-bit code in bytes 0 to 3 and a 16-bit character
  // in bytes 4 and 5. MSG_DONTWAIT ends the loop once the queue is empty instead of blocking.
  while (recv(server, bytes, sizeof bytes, MSG_DONTWAIT) == 8) {
    received.push_back(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24);
    received.push_back(bytes[4] | bytes[5] << 8);
  }
  close(server);
  EXPECT_EQ(received, (std::vector<int32_t>{10100, 'G', 10200, 'O', 10200, 0}));
}

// In a fresh runtime folder nothing listens, so the player is told and RestartRequested stays
// false without a BailOut.
TEST_F(RuntimeFolderTest, RestartWithoutStartupProgramTellsThePlayerAndGoesOn) {
  EngineFixture fixture;
  RequestRestart(fixture.engine(), false, "GO");
  EXPECT_NE(fixture.dialog_log().find("The game was unable to restart."), std::string::npos)
      << fixture.dialog_log();
  EXPECT_FALSE(fixture.engine().shell.RestartRequested);
}

// When asking first, only a yes sets RestartRequested; the no leaves it false.
TEST(RestartTest, AskingFirstRestartsOnlyOnYes) {
  test_support::EngineFixtureOptions options;
  options.headless.answers = ParseAnswers("messagebox no\nmessagebox yes\n", "answers");
  EngineFixture fixture(options);
  RequestRestart(fixture.engine(), true);
  EXPECT_FALSE(fixture.engine().shell.RestartRequested);
  RequestRestart(fixture.engine(), true);
  EXPECT_TRUE(fixture.engine().shell.RestartRequested);
  EXPECT_NE(fixture.dialog_log().find("Are you sure you want to restart the game?"), std::string::npos);
}

}  // namespace
}  // namespace zorbo
