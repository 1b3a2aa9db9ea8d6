// The dialogs' widget set without a display: keyboard and mouse handling of the message box and
// the problem dialog, their layout, text wrapping, and drawing inside the dialog's frame only.
#include "zorbo/platform/widgets/dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "zorbo/platform/widgets/bitmap_font.h"

namespace zorbo {
namespace {

// Key inputs carry no character and no position.
DialogInput KeyInput(DialogKey key) { return {DialogInput::Kind::Key, key, 0, 0, 0}; }
// Mouse inputs put Enter in the key slot and 0 as the character. Only the kind and the position
// change between them.
DialogInput Mouse(DialogInput::Kind kind, int x, int y) { return {kind, DialogKey::Enter, 0, x, y}; }
// The integer midpoint of the half-open rect: left 10, right 81 gives x = 45, which lies inside.
DialogInput Centre(DialogInput::Kind kind, const Rect& rect) {
  return Mouse(kind, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// Feeds inputs until one closes the dialog; -1 when none does.
int Feed(Dialog& dialog, const std::vector<DialogInput>& inputs) {
  // Stops at the first input that closes the dialog, so later inputs are never handled. The dialog
  // is passed by reference, so its state carries over between Feed calls.
  for (const DialogInput& input : inputs) {
    if (const auto result = dialog.Handle(input)) return *result;
  }
  return -1;
}

// Answers are compared as ints, because Handle yields an int and ButtonRect is indexed by the same
// values.
constexpr int kOk = static_cast<int>(MessageBoxAnswer::Ok);
constexpr int kCancel = static_cast<int>(MessageBoxAnswer::Cancel);
constexpr int kYes = static_cast<int>(MessageBoxAnswer::Yes);
constexpr int kNo = static_cast<int>(MessageBoxAnswer::No);

TEST(Dialog, MessageBoxKeyboard) {
  const struct {
    MessageBoxButtons buttons;
    MessageBoxAnswer default_answer;
    std::vector<DialogInput> inputs;
    int expected;
  } cases[] = {
      {MessageBoxButtons::Ok, MessageBoxAnswer::Ok, {KeyInput(DialogKey::Enter)}, kOk},
      {MessageBoxButtons::Ok, MessageBoxAnswer::Ok, {KeyInput(DialogKey::Escape)}, kOk},
      {MessageBoxButtons::OkCancel, MessageBoxAnswer::Ok, {KeyInput(DialogKey::Escape)}, kCancel},
      {MessageBoxButtons::OkCancel, MessageBoxAnswer::Cancel, {KeyInput(DialogKey::Enter)}, kCancel},
      {MessageBoxButtons::YesNo, MessageBoxAnswer::Yes, {KeyInput(DialogKey::Enter)}, kYes},
      {MessageBoxButtons::YesNo, MessageBoxAnswer::No, {KeyInput(DialogKey::Enter)}, kNo},
      {MessageBoxButtons::YesNo, MessageBoxAnswer::Yes, {KeyInput(DialogKey::Tab), KeyInput(DialogKey::Enter)}, kNo},
      {MessageBoxButtons::YesNo, MessageBoxAnswer::Yes,
       {KeyInput(DialogKey::Tab), KeyInput(DialogKey::Tab), KeyInput(DialogKey::Space)}, kYes},
      {MessageBoxButtons::YesNo, MessageBoxAnswer::Yes, {KeyInput(DialogKey::BackTab), KeyInput(DialogKey::Space)}, kNo},
      {MessageBoxButtons::YesNo, MessageBoxAnswer::Yes, {KeyInput(DialogKey::Right), KeyInput(DialogKey::Enter)}, kNo},
      // Yes/No has no cancelling button: Escape and a close request do nothing.
      {MessageBoxButtons::YesNo, MessageBoxAnswer::Yes,
       {KeyInput(DialogKey::Escape), {DialogInput::Kind::Close, DialogKey::Enter, 0, 0, 0}}, -1},
  };
  // Each case builds a fresh dialog, so focus from one case does not leak into the next.
  for (size_t i = 0; i < std::size(cases); ++i) {
    // In the cases above, Escape answers Ok when OK is the only button and Cancel with OK/Cancel.
    // With Yes/No, Tab, BackTab or Right moves focus from Yes to No, and a second Tab wraps back
    // to Yes.
    Dialog dialog = Dialog::ForMessageBox({"Caption", "Text", cases[i].buttons, cases[i].default_answer});
    EXPECT_EQ(Feed(dialog, cases[i].inputs), cases[i].expected) << "case " << i;
  }
}

TEST(Dialog, ButtonsActOnReleaseOverThePressedButton) {
  Dialog dialog = Dialog::ForMessageBox({"Caption", "Text", MessageBoxButtons::OkCancel, MessageBoxAnswer::Ok});
  const Rect cancel = dialog.ButtonRect(kCancel);
  const Rect ok = dialog.ButtonRect(kOk);
  // ASSERT stops the test before a centre is taken from an empty rect.
  ASSERT_FALSE(cancel.Empty());
  // Pressed on Cancel, released elsewhere: nothing. Pressed outside, released on OK: nothing.
  EXPECT_EQ(Feed(dialog, {Centre(DialogInput::Kind::MouseDown, cancel), Mouse(DialogInput::Kind::MouseUp, 1, 1),
                         Mouse(DialogInput::Kind::MouseDown, 1, 1), Centre(DialogInput::Kind::MouseUp, ok)}),
            -1);
  // The same dialog is used after the unanswered sequence above, so a press and release on Cancel
  // must still count.
  EXPECT_EQ(Feed(dialog, {Centre(DialogInput::Kind::MouseDown, cancel), Centre(DialogInput::Kind::MouseUp, cancel)}),
            kCancel);
}

TEST(Dialog, ProblemDialogCheckBoxAndHelp) {
  ProblemDialogSpec spec{ProblemKind::Sound, "Sound device problem", "No sound card was detected.", true};
  {
    Dialog dialog = Dialog::ForProblem(spec);
    // Tab past OK and Help to the check box, tick it with Space; Enter then presses OK.
    EXPECT_EQ(Feed(dialog, {KeyInput(DialogKey::Tab), KeyInput(DialogKey::Tab), KeyInput(DialogKey::Space),
                           KeyInput(DialogKey::Enter)}),
              kProblemOk);
    // checked() still reports the tick after the dialog has closed.
    EXPECT_TRUE(dialog.checked());
  }
  {
    Dialog dialog = Dialog::ForProblem(spec);
    const Rect box = dialog.check_rect();
    // The check box's letter toggles it in either case. Escape then closes the dialog with
    // kProblemOk.
    EXPECT_EQ(Feed(dialog, {Centre(DialogInput::Kind::MouseDown, box), Centre(DialogInput::Kind::MouseUp, box),
                           {DialogInput::Kind::Character, DialogKey::Enter, 'P', 0, 0},
                           {DialogInput::Kind::Character, DialogKey::Enter, 'p', 0, 0},
                           KeyInput(DialogKey::Escape)}),
              kProblemOk);
    EXPECT_TRUE(dialog.checked());  // ticked by the mouse, then twice by its letter
  }
  {
    Dialog dialog = Dialog::ForProblem(spec);
    // Help closes the dialog with its own result and leaves the box unticked.
    EXPECT_EQ(Feed(dialog, {Centre(DialogInput::Kind::MouseDown, dialog.ButtonRect(kProblemHelp)),
                           Centre(DialogInput::Kind::MouseUp, dialog.ButtonRect(kProblemHelp))}),
              kProblemHelp);
    EXPECT_FALSE(dialog.checked());
  }
  {
    // Without a check box, 'p' ticks nothing, and two Tabs go from OK to Help and back to OK, so
    // Enter presses OK.
    spec.with_check_box = false;
    Dialog dialog = Dialog::ForProblem(spec);
    EXPECT_EQ(Feed(dialog, {{DialogInput::Kind::Character, DialogKey::Enter, 'p', 0, 0},
                           KeyInput(DialogKey::Tab), KeyInput(DialogKey::Tab), KeyInput(DialogKey::Enter)}),
              kProblemOk);
    EXPECT_FALSE(dialog.checked());
  }
}

TEST(Dialog, LongTextStaysInsideThePicture) {
  // 5000 characters is more text than the dialog can show.
  const std::string long_text(5000, 'x');
  for (const Dialog& dialog :
       {Dialog::ForMessageBox({"A caption far too long to fit the title bar of any dialog at all, surely not",
                               long_text, MessageBoxButtons::Ok, MessageBoxAnswer::Ok, MessageBoxIcon::Error}),
        Dialog::ForProblem({ProblemKind::Memory, "Memory problem", long_text, true})}) {
    const Rect frame = dialog.frame();
    EXPECT_GE(frame.left, 0);
    EXPECT_GE(frame.top, 0);
    // Right and bottom are exclusive, so they may equal the picture's size.
    EXPECT_LE(frame.right, kPictureWidth);
    EXPECT_LE(frame.bottom, kPictureHeight);
    EXPECT_LE(dialog.ButtonRect(0).bottom, frame.bottom);
    // Text cut short by the frame ends with a final "..." line.
    EXPECT_EQ(dialog.lines().back(), "...");

    // Drawing touches nothing outside the frame.
    std::vector<ScreenPixel> pixels(static_cast<size_t>(kPictureWidth) * kPictureHeight, 0x123456);
    Canvas canvas(pixels);
    dialog.Draw(canvas);
    for (int y = 0; y < kPictureHeight; ++y) {
      for (int x = 0; x < kPictureWidth; ++x) {
        // The frame is half-open, matching the bounds checked above.
        const bool inside = x >= frame.left && x < frame.right && y >= frame.top && y < frame.bottom;
        if (!inside) {
          ASSERT_EQ(pixels[static_cast<size_t>(y * kPictureWidth + x)], 0x123456u) << x << "," << y;
        }
      }
    }
  }
}

TEST(WrapText, BreaksAtSpacesLineBreaksAndInsideLongWords) {
  const struct {
    const char* text;
    int columns;
    std::vector<std::string> lines;
  } cases[] = {
      {"", 10, {""}},
      {"one two three", 7, {"one two", "three"}},
      {"one  two", 20, {"one two"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"first\nsecond\r\n\nthird\n", 20, {"first", "second", "", "third"}},
      {"a verylongword b", 5, {"a", "veryl", "ongwo", "rd b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(WrapText(c.text, c.columns), c.lines) << c.text;
}

TEST(BitmapFont, PrintableCharactersHaveInkAndOthersShareTheBox) {
  // Codes 33 to 126 are the printable characters other than space, and each must have at least one
  // non-zero row.
  for (int code = 33; code < 127; ++code) {
    const GlyphRows& glyph = Glyph(static_cast<uint8_t>(code));
    int ink = 0;
    for (const uint8_t row : glyph) ink += row != 0;
    EXPECT_GT(ink, 0) << "character " << code;
  }
  // Codes outside that range return the same glyph object, compared by address.
  EXPECT_EQ(&Glyph(0), &Glyph(200));
  EXPECT_EQ(&Glyph(127), &Glyph(31));
  EXPECT_NE(&Glyph('A'), &Glyph(200));
}

}  // namespace
}  // namespace zorbo
