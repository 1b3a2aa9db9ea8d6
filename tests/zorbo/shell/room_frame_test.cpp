// Engine frames in a room: the room a boot script entered is drawn, shown with its palette and
// scrolled by the camera, redrawing one strip for a one-strip move and all strips for a larger one.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/support/engine_fixture.h"
#include "tests/zorbo/display/room_blocks.h"
#include "tests/zorbo/text/text_fixture.h"
#include "tools/charset_writer.h"
#include "zorbo/display/camera.h"
#include "zorbo/script/messages.h"
#include "zorbo/text/charsets.h"
#include "zorbo/shell/main_loop.h"
#include "zorbo/store/store.h"

namespace {

using test_support::EngineFixture;
using test_support::EngineFixtureOptions;

constexpr int32_t kRoomWidth = 1280;
constexpr uint8_t kPoison = 0xEE;

void WriteFile(const std::filesystem::path& path, const rktool::Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A fixture whose game is one wide room and a boot script that enters it, then runs the script.
class RoomFrameTest : public testing::Test {
 protected:
  explicit RoomFrameTest(const std::string& boot = "push-byte 1\n enter-room\n end-script\n")
      : fixture_(Options()) {
    rktool::GameSource game = room_test::RoomGame({{.number = 1, .width = kRoomWidth, .height = 480}}, {{1, boot}});
    game.rooms.front().resources.push_back({rktool::Directory::Charsets, 1, rktool::BuildCharset(text_test::TestCharset())});
    game.maxima[zorbo::kMaxCharsets] = 4;
    const rktool::GameFiles files = rktool::BuildGameFiles(game);
    const std::filesystem::path prefix = fixture_.game_folder() / "PARK1";
    WriteFile(prefix.string() + ".RK0", files.index);
    WriteFile(prefix.string() + ".RK1", files.data);
    WriteFile(prefix.string() + ".RK2", rktool::Bytes(4096, 0));
  }

  static EngineFixtureOptions Options() {
    EngineFixtureOptions options;
    options.write_game = false;
    return options;
  }

  zorbo::Engine& engine() { return fixture_.engine(); }

  // Start-up and the restart that runs the boot script, without the main loop around frames.
  void StartEngine() {
    ASSERT_TRUE(zorbo::EngineStartup(engine()));
    zorbo::ReadIndexFile(engine());
    ASSERT_TRUE(zorbo::CreateResourceHeap(engine()));
    zorbo::EngineRestart(engine());
  }

  // Room strips of the view whose pixels in the back buffer were drawn since it was poisoned.
  int DrawnStrips() {
    const zorbo::VirtualScreen& screen = engine().screens.screens[zorbo::kMainScreen];
    int drawn = 0;
    for (int column = 0; column < 80; ++column) {
      const size_t at = static_cast<size_t>(screen.x_start + column * 8);
      drawn += std::any_of(screen.back.begin() + static_cast<std::ptrdiff_t>(at),
                           screen.back.begin() + static_cast<std::ptrdiff_t>(at + 8),
                           [](uint8_t pixel) { return pixel != kPoison; });
    }
    return drawn;
  }

  // Pixels of the shown picture that differ from the room seen from the camera.
  int PictureMismatches() {
    const rktool::IndexedPicture room = room_test::RoomPicture(kRoomWidth, 480);
    const zorbo::Picture& picture = fixture_.platform().LastPicture();
    const int left = engine().camera.x - 320;
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        wrong += picture.pixels[static_cast<size_t>(y * 640 + x)] != room.pixels[static_cast<size_t>(y * kRoomWidth + left + x)];
      }
    }
    return wrong;
  }

  EngineFixture fixture_;
};

TEST_F(RoomFrameTest, OneStripMoveDrawsOneStripALargerMoveDrawsAll) {
  StartEngine();
  ASSERT_EQ(engine().room.number, 1);
  zorbo::EngineFrame(engine());
  EXPECT_EQ(PictureMismatches(), 0);
  EXPECT_TRUE(engine().palette.room_shown);
  EXPECT_FALSE(engine().room.room_entered);

  struct Step {
    const char* what;
    void (*move)(zorbo::Engine&);
    int camera_x;
    int drawn;
  };
  const Step steps[] = {
      {"pan starts: one strip right", [](zorbo::Engine& e) { zorbo::PanCameraTo(e, 960); }, 328, 1},
      {"pan goes on", [](zorbo::Engine&) {}, 336, 1},
      {"placed far away", [](zorbo::Engine& e) { zorbo::SetCameraAt(e, 800); }, 800, 80},
      {"placed one strip left", [](zorbo::Engine& e) { zorbo::SetCameraAt(e, 792); }, 792, 1},
      {"still", [](zorbo::Engine&) {}, 792, 0},
  };
  for (const Step& step : steps) {
    zorbo::VirtualScreen& screen = engine().screens.screens[zorbo::kMainScreen];
    std::fill(screen.back.begin(), screen.back.end(), kPoison);
    step.move(engine());
    zorbo::EngineFrame(engine());
    EXPECT_EQ(engine().camera.x, step.camera_x) << step.what;
    EXPECT_EQ(DrawnStrips(), step.drawn) << step.what;
    EXPECT_EQ(PictureMismatches(), 0) << step.what;
  }
}

// A talk that a camera jump stops leaves nothing on the screen, also when it was drawn while the
// view started elsewhere (as a talk begun in the frame that enters a room is).
TEST_F(RoomFrameTest, ATalkStoppedByACameraJumpIsErasedWhereItWasDrawn) {
  StartEngine();
  zorbo::EngineFrame(engine());
  zorbo::SetCameraAt(engine(), 960);
  zorbo::EngineFrame(engine());
  ASSERT_EQ(engine().screens.screens[zorbo::kMainScreen].x_start, 640);
  zorbo::SelectCharset(engine(), 1);
  zorbo::StartMessage(engine(), "abc abc", zorbo::kNoTalkingActor);
  ASSERT_TRUE(engine().screens.room_text_shown);
  zorbo::SetCameraAt(engine(), 320);
  zorbo::EngineFrame(engine());
  EXPECT_EQ(engine().messages.state, zorbo::kPrinterIdle);
  EXPECT_FALSE(engine().screens.room_text_shown);
  EXPECT_EQ(PictureMismatches(), 0);
}

class BootPanTest : public RoomFrameTest {
 protected:
  BootPanTest() : RoomFrameTest("push-byte 1\n enter-room\n push-word 1000\n camera-pan\n end-script\n") {}
};

TEST_F(BootPanTest, HeadlessRunShowsTheRoomWithItsPaletteScrolling) {
  engine().config.frame_limit = 5;
  EXPECT_EQ(zorbo::RunGame(engine()), 0) << fixture_.dialog_log();
  EXPECT_EQ(engine().camera.x, 320 + 5 * 8);
  EXPECT_EQ(engine().script.TarskVariables[zorbo::kCameraX], engine().camera.x);
  EXPECT_EQ(PictureMismatches(), 0);
  EXPECT_EQ(fixture_.platform().LastPicture().palette[10], (zorbo::Rgb{10, 245, 5}));
}

}  // namespace
