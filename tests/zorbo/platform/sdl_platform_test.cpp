// The SDL platform on SDL's dummy video driver, so it runs without a display: SDL's events
// become ours, the modal dialogs answer the keys they are given, and the window shows the
// picture magnified and centred.
#include "zorbo/platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "zorbo/platform/platform_error.h"

namespace zorbo {
namespace {

class SdlPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    try {
      platform_ = MakeSdlPlatform("test");
    } catch (const PlatformError& error) {
      GTEST_SKIP() << "no dummy video: " << error.what();
    }
    layout_ = {WindowMode::Windowed, {1280, 960}, 2, 2};
    platform_->ApplyWindowLayout(layout_);
    while (platform_->PollEvent()) {
    }
  }

  static void PushKey(SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
  }
  static void PushText(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    SDL_PushEvent(&event);
  }
  static void PushButton(uint32_t type, uint8_t button, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
  }
  std::vector<Event> Drain() {
    std::vector<Event> events;
    while (auto event = platform_->PollEvent()) events.push_back(*event);
    return events;
  }

  std::unique_ptr<Platform> platform_;
  WindowLayout layout_;
};

TEST_F(SdlPlatformTest, KeysAndTextBecomeTheCharactersScriptsExpect) {
  PushText("a\xC3\xA9\xE2\x82\xAC");  // a, e acute, and the euro sign beyond Latin-1
  PushKey(SDLK_RETURN);
  PushKey(SDLK_ESCAPE);
  PushKey(SDLK_BACKSPACE);
  PushKey(SDLK_TAB);
  PushKey(SDLK_c, KMOD_LCTRL);
  PushKey(SDLK_x);  // its character comes as text, not from the key
  PushKey(SDLK_F7, KMOD_LSHIFT);
  const std::vector<Event> events = Drain();
  std::vector<int32_t> characters;
  for (const Event& event : events) {
    if (event.type == EventType::Character) characters.push_back(event.character);
  }
  EXPECT_EQ(characters, (std::vector<int32_t>{'a', 0xE9, 13, 27, 8, 9, 3}));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().type, EventType::KeyDown);
  EXPECT_EQ(events.back().key, Key::F7);
  EXPECT_TRUE(events.back().shift);
  EXPECT_FALSE(events.back().control);
}

TEST_F(SdlPlatformTest, MouseButtonsAndClose) {
  PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 300, 200);
  PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 301, 202);
  PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 1);  // not a button of ours
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  const std::vector<Event> events = Drain();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].type, EventType::ButtonDown);
  EXPECT_EQ(events[0].button, MouseButton::Right);
  EXPECT_EQ(events[0].x, 300);
  EXPECT_EQ(events[0].y, 200);
  EXPECT_EQ(events[1].type, EventType::ButtonUp);
  EXPECT_EQ(events[1].x, 301);
  EXPECT_EQ(events[2].type, EventType::CloseRequested);
}

TEST_F(SdlPlatformTest, DialogsRunModallyOnTheirOwnInput) {
  PushKey(SDLK_TAB);
  PushKey(SDLK_RETURN);
  EXPECT_EQ(platform_->ShowMessageBox({"Confirm quit operation", "Are you sure you want to leave the game?",
                                       MessageBoxButtons::YesNo, MessageBoxAnswer::Yes}),
            MessageBoxAnswer::No);

  PushText("p");
  PushKey(SDLK_RETURN);
  const ProblemDialogResult ticked =
      platform_->ShowProblemDialog({ProblemKind::Sound, "Sound device problem", "No sound card.", true});
  EXPECT_TRUE(ticked.check_box_ticked);
  EXPECT_FALSE(ticked.help_requested);

  PushKey(SDLK_TAB);
  PushKey(SDLK_SPACE);
  EXPECT_TRUE(platform_->ShowProblemDialog({ProblemKind::Disk, "Disk problem", "x", false}).help_requested);

  // A text typed in UTF-8 arrives in Latin-1; the dialog hands back the field as edited.
  widgets::DialogSpec input;
  input.id = "input";
  input.size = {200, 60};
  input.controls = {widgets::MakeTextField("text", "", 20, {10, 10, 190, 26}),
                    widgets::MakeButton("ok", "OK", 7, {10, 32, 80, 54})};
  input.default_button = "ok";
  input.focus = "text";
  PushText("hi \xC3\xA9!");
  PushKey(SDLK_BACKSPACE);
  PushKey(SDLK_SPACE);  // the key that comes with the text: no second blank
  PushKey(SDLK_RETURN);
  EXPECT_EQ(platform_->ShowDialog(input), 7);
  EXPECT_EQ(input.Find("text")->text, "hi \xE9");
  EXPECT_TRUE(Drain().empty());  // the dialogs took their input; none reaches the game
}

TEST_F(SdlPlatformTest, PresentShowsThePictureMagnifiedAndCentred) {
  auto picture = std::make_unique<Picture>();
  picture->palette[1] = {0x11, 0x22, 0x33};
  picture->palette[2] = {0xFF, 0x80, 0x00};
  picture->pixels.fill(1);
  picture->Row(10)[20] = 2;
  const WindowLayout full{WindowMode::FullScreen, {1400, 1000}, 2, 2};
  platform_->ApplyWindowLayout(full);
  platform_->Present(*picture, {});
  EXPECT_EQ(platform_->LastPicture().Row(10)[20], 2);

  SDL_Renderer* renderer = nullptr;
  for (uint32_t id = 1; id < 256 && renderer == nullptr; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id)) renderer = SDL_GetRenderer(window);
  }
  ASSERT_NE(renderer, nullptr);
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer, &width, &height);
  ASSERT_EQ(width, 1400);
  ASSERT_EQ(height, 1000);
  // The image (1280 x 960) starts at (60, 20); picture pixel (20, 10) covers 2 x 2 window pixels.
  auto read = [&](int x, int y) {
    uint32_t pixel = 0;
    const SDL_Rect area{x, y, 1, 1};
    SDL_RenderReadPixels(renderer, &area, SDL_PIXELFORMAT_RGB888, &pixel, 4);
    return pixel & 0xFFFFFF;
  };
  EXPECT_EQ(read(60 + 40, 20 + 20), 0xFF8000u);
  EXPECT_EQ(read(60 + 41, 20 + 21), 0xFF8000u);
  EXPECT_EQ(read(60 + 42, 20 + 20), 0x112233u);
  EXPECT_EQ(read(60, 20), 0x112233u);
  EXPECT_EQ(read(59, 20), 0u);  // the border around the image stays black

  // A palette change recolours the whole window even with one small dirty rectangle.
  picture->palette[1] = {0, 0, 0xFF};
  const Rect dirty[] = {{0, 0, 1, 1}};
  platform_->Present(*picture, dirty);
  EXPECT_EQ(read(60 + 600, 20 + 600), 0x0000FFu);
}

TEST(DisplayAvailable, FalseWithoutDisplayVariables) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const std::string saved_display = display != nullptr ? display : "";
  const std::string saved_wayland = wayland != nullptr ? wayland : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_FALSE(DisplayAvailable());
  if (display != nullptr) setenv("DISPLAY", saved_display.c_str(), 1);
  if (wayland != nullptr) setenv("WAYLAND_DISPLAY", saved_wayland.c_str(), 1);
}

}  // namespace
}  // namespace zorbo
