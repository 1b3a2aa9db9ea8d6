// The game's switches and the boot parameter.
#include <gtest/gtest.h>

#include "zorbo/shell/project.h"

namespace zorbo {
namespace {

struct CommandLineCase {
  std::vector<std::string> arguments;
  int32_t boot_parameter;
  bool use_general_project;
  std::optional<std::string> room_name;
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, ReadsSwitchesAndBootParameter) {
  const CommandLineCase& c = GetParam();
  const CommandLine line = ParseCommandLine(c.arguments);
  EXPECT_EQ(line.BootParameter, c.boot_parameter);
  EXPECT_EQ(line.UseGeneralProject, c.use_general_project);
  EXPECT_EQ(line.boot_room_name, c.room_name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    testing::Values(
        CommandLineCase{{}, 0, false, std::nullopt},
        CommandLineCase{{"12"}, 12, false, std::nullopt},
        // The last writer wins.
        CommandLineCase{{"-B5", "7"}, 7, false, std::nullopt},
        // The digits after B are then skipped as unknown letters, so d still counts.
        CommandLineCase{{"-B12d"}, 12, true, std::nullopt},
        CommandLineCase{{"-B"}, 0, false, std::nullopt},
        CommandLineCase{{"-B-3"}, -3, false, std::nullopt},
        CommandLineCase{{"-xyzd"}, 0, true, std::nullopt},
        // i takes the rest of its argument, or the next argument when nothing follows it.
        CommandLineCase{{"-iNAME", "5"}, 5, false, std::nullopt},
        CommandLineCase{{"-i", "NAME", "5"}, 5, false, std::nullopt},
        CommandLineCase{{"-id", "5"}, 5, false, std::nullopt},
        CommandLineCase{{"-di", "NAME"}, 0, true, std::nullopt},
        // A room name is read from its second character on.
        CommandLineCase{{"xPARK"}, 0, false, std::string("PARK")},
        CommandLineCase{{"-B3", "xPARK", "9"}, 3, false, std::string("PARK")},
        // The first argument that is not a switch ends the scan.
        CommandLineCase{{"5", "-B7", "-d"}, 5, false, std::nullopt},
        CommandLineCase{{"7abc"}, 7, false, std::nullopt}));

}  // namespace
}  // namespace zorbo
