// The widget set without a display: forms driven by keys and the mouse, every kind of control,
// the message dialogs' layout, drawing that stays inside the dialog, text wrapping and the font.
#include "widgets/form.h"

#include <gtest/gtest.h>

#include <vector>

#include "widgets/bitmap_font.h"
#include "widgets/message_dialog.h"

namespace widgets {
namespace {

// Every form in these tests is laid out on, and drawn into, a 640 by 480 canvas.
constexpr Size kCanvas{640, 480};

// Clicks at the rect's centre using integer halves, so {200, 250, 270, 272} gives (235, 261).
Input Down(const Rect& rect) { return Input::Mouse(Input::Kind::MouseDown, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2); }
Input Up(const Rect& rect) { return Input::Mouse(Input::Kind::MouseUp, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2); }
// A close request carrying no key or position.
Input Close() {
  Input input;
  input.kind = Input::Kind::Close;
  return input;
}

// Feeds inputs until one closes the form; -1 when none does.
int Feed(Form& form, const std::vector<Input>& inputs) {
  // Forms keep their state, so tests feed one form several times; inputs after the one that yields
  // a result are not handled.
  for (const Input& input : inputs) {
    if (const auto result = form.Handle(input)) return *result;
  }
  return -1;
}

// Each byte becomes one typed character; the cast keeps bytes above 127 from turning negative.
std::vector<Input> Typing(std::string_view text) {
  std::vector<Input> inputs;
  for (const char c : text) inputs.push_back(Input::Typed(static_cast<unsigned char>(c)));
  return inputs;
}

// Results start at 1, so none collides with Feed's -1.
enum Result { kOk = 1, kCancel = 2, kYes = 3, kNo = 4, kHelp = 5, kChanged = 6 };

// The default and cancel buttons are named by button id; an empty name leaves that role unset, as
// in the Yes/No cases.
MessageDialog Message(std::vector<MessageButton> buttons, std::string default_button, std::string cancel_button) {
  MessageDialog message;
  message.id = "message";
  message.title = "Caption";
  message.text = "Text";
  message.buttons = std::move(buttons);
  message.default_button = std::move(default_button);
  message.cancel_button = std::move(cancel_button);
  return message;
}

const std::vector<MessageButton> kYesNo = {{"yes", "Yes", kYes}, {"no", "No", kNo}};
const std::vector<MessageButton> kOkCancel = {{"ok", "OK", kOk}, {"cancel", "Cancel", kCancel}};

// Focus starts on the default button, and Enter presses the focused button, so after one Tab it
// presses No. Tab and Right move focus forward and BackTab back, wrapping between the two buttons.
// Escape and a close request press the cancel button.
TEST(Form, ButtonsFromTheKeyboard) {
  const struct {
    std::vector<MessageButton> buttons;
    const char* default_button;
    const char* cancel_button;
    std::vector<Input> inputs;
    int expected;
  } cases[] = {
      {kOkCancel, "ok", "cancel", {Input::Press(Key::Enter)}, kOk},
      {kOkCancel, "ok", "cancel", {Input::Press(Key::Escape)}, kCancel},
      {kOkCancel, "ok", "cancel", {Close()}, kCancel},
      {kOkCancel, "cancel", "cancel", {Input::Press(Key::Enter)}, kCancel},
      {kYesNo, "no", "", {Input::Press(Key::Enter)}, kNo},
      {kYesNo, "yes", "", {Input::Press(Key::Tab), Input::Press(Key::Enter)}, kNo},
      {kYesNo, "yes", "", {Input::Press(Key::Tab), Input::Press(Key::Tab), Input::Press(Key::Space)}, kYes},
      {kYesNo, "yes", "", {Input::Press(Key::BackTab), Input::Press(Key::Space)}, kNo},
      {kYesNo, "yes", "", {Input::Press(Key::Right), Input::Press(Key::Enter)}, kNo},
      // Without a cancel button, Escape and a close request do nothing.
      {kYesNo, "yes", "", {Input::Press(Key::Escape), Close()}, -1},
  };
  // Each case gets a fresh form.
  for (size_t i = 0; i < std::size(cases); ++i) {
    Form form(MakeMessageDialog(Message(cases[i].buttons, cases[i].default_button, cases[i].cancel_button), kCanvas),
              kCanvas);
    EXPECT_EQ(Feed(form, cases[i].inputs), cases[i].expected) << "case " << i;
  }
}

TEST(Form, ButtonsActOnReleaseOverThePressedButton) {
  Form form(MakeMessageDialog(Message(kOkCancel, "ok", "cancel"), kCanvas), kCanvas);
  const Rect cancel = form.ControlRect("cancel");
  const Rect ok = form.ControlRect("ok");
  // The cancel rect must be found, or the clicks below would land nowhere.
  ASSERT_FALSE(cancel.Empty());
  // Pressed on Cancel, released elsewhere: nothing. Pressed outside, released on OK: nothing.
  EXPECT_EQ(Feed(form, {Down(cancel), Input::Mouse(Input::Kind::MouseUp, 1, 1), Input::Mouse(Input::Kind::MouseDown, 1, 1),
                        Up(ok)}),
            -1);
  // After the failed clicks, the same form still acts on a full click.
  EXPECT_EQ(Feed(form, {Down(cancel), Up(cancel)}), kCancel);
}

TEST(Form, MessageCheckBoxByKeyMouseAndMnemonic) {
  // OK is both the default and the cancel button here, so Escape also yields kOk.
  MessageDialog message = Message({{"ok", "OK", kOk}, {"help", "Help", kHelp}}, "ok", "ok");
  message.check_box = "&Please don't show me this message again.";
  {
    Form form(MakeMessageDialog(message, kCanvas), kCanvas);
    // Tab past OK and Help to the check box, tick it with Space; Enter then presses OK.
    EXPECT_EQ(Feed(form, {Input::Press(Key::Tab), Input::Press(Key::Tab), Input::Press(Key::Space),
                          Input::Press(Key::Enter)}),
              kOk);
    // spec() keeps the controls' state after the form has given its result.
    EXPECT_TRUE(form.spec().Find("check")->checked);
  }
  {
    Form form(MakeMessageDialog(message, kCanvas), kCanvas);
    const Rect box = form.ControlRect("check");
    // The mnemonic matches either case.
    EXPECT_EQ(Feed(form, {Down(box), Up(box), Input::Typed('P'), Input::Typed('p'), Input::Press(Key::Escape)}), kOk);
    EXPECT_TRUE(form.spec().Find("check")->checked);  // ticked by the mouse, then twice by its letter
  }
  message.check_box.reset();
  Form form(MakeMessageDialog(message, kCanvas), kCanvas);
  // Without check box text no "check" control is made, and 'p' does nothing; two Tabs go from OK
  // past Help and back to OK.
  EXPECT_EQ(form.spec().Find("check"), nullptr);
  EXPECT_EQ(Feed(form, {Input::Typed('p'), Input::Press(Key::Tab), Input::Press(Key::Tab), Input::Press(Key::Enter)}), kOk);
}

// The fixed case sets a width of 360 and adds a check box, so both a computed and a given width
// are tried.
TEST(Form, LongTextStaysInsideTheCanvasAndDrawingInsideTheFrame) {
  const std::string long_text(5000, 'x');
  MessageDialog wide = Message(kOkCancel, "ok", "cancel");
  wide.title = "A caption far too long to fit the title bar of any dialog at all, surely not at all";
  wide.text = long_text;
  wide.icon = Icon::Error;
  MessageDialog fixed = wide;
  fixed.width = 360;
  fixed.check_box = "&Check";
  for (const MessageDialog& message : {wide, fixed}) {
    Form form(MakeMessageDialog(message, kCanvas), kCanvas);
    const Rect frame = form.frame();
    EXPECT_GE(frame.left, 0);
    EXPECT_GE(frame.top, 0);
    EXPECT_LE(frame.right, kCanvas.width);
    EXPECT_LE(frame.bottom, kCanvas.height);
    EXPECT_LE(form.ControlRect("ok").bottom, frame.bottom);
    // The second control carries the message text; with 5000 characters it ends in a line of three
    // dots.
    const std::string& text = form.spec().controls[1].text;
    EXPECT_EQ(text.substr(text.size() - 4), "\n...");

    // The canvas starts at 0x123456, so any pixel drawn outside the frame shows; ASSERT stops at
    // the first one.
    std::vector<Pixel> pixels(static_cast<size_t>(kCanvas.width * kCanvas.height), 0x123456);
    Canvas canvas(pixels, kCanvas);
    form.Draw(canvas);
    for (int y = 0; y < kCanvas.height; ++y) {
      for (int x = 0; x < kCanvas.width; ++x) {
        if (!frame.Contains(x, y)) {
          ASSERT_EQ(pixels[static_cast<size_t>(y * kCanvas.width + x)], 0x123456u) << x << "," << y;
        }
      }
    }
  }
}

// A dialog with one control of every kind that takes input.
DialogSpec EveryControl() {
  DialogSpec dialog;
  dialog.id = "every";
  dialog.title = "Every control";
  dialog.size = {400, 300};
  // Rects are left, top, right, bottom; the name field takes at most 8 characters and the folder
  // field 255.
  dialog.controls = {
      MakeLabel("&Name:", {10, 10, 60, 20}),
      MakeTextField("name", "", 8, {70, 6, 200, 22}),
      MakeCheckBox("sound", "&Sound", false, {10, 30, 120, 44}),
      MakeRadioGroup("speed", {"&Slow", "&Fast", "Fa&stest"}, 0, {10, 50, 120, 86}),
      MakeListBox("folders", {"a", "b", "c", "d", "e", "f", "g", "h"}, -1, {200, 40, 300, 92}),
      MakeTextField("folder", "", 255, {200, 100, 380, 116}),
      MakeProgressBar("progress", 40, {10, 200, 200, 216}),
      MakeButton("ok", "OK", kOk, {200, 250, 270, 272}),
      MakeButton("cancel", "Cancel", kCancel, {280, 250, 350, 272}),
  };
  // Choosing a folder writes its text into the folder field.
  dialog.Find("folders")->fills = "folder";
  // OK is not pressed until the name field is filled.
  dialog.Find("ok")->needs_filled = {"name"};
  dialog.default_button = "ok";
  dialog.cancel_button = "cancel";
  return dialog;
}

TEST(Form, TextFieldEditsWithinItsLengthAndGatesTheButtonThatNeedsIt) {
  Form form(EveryControl(), kCanvas);
  EXPECT_EQ(form.focused(), "name");  // the default button needs the name: it cannot take the focus
  EXPECT_EQ(Feed(form, {Input::Press(Key::Enter)}), -1);
  // A blank first, a mnemonic letter, and more than 8 characters.
  EXPECT_EQ(Feed(form, Typing(" abcdsfghij")), -1);
  // Eleven characters are typed and eight are kept.
  EXPECT_EQ(form.spec().Find("name")->text, " abcdsfg");
  EXPECT_EQ(Feed(form, {Input::Press(Key::Enter)}), -1);  // begins with a blank: not filled
  // Home and Delete drop the leading blank. End then Left puts the cursor before g, Backspace
  // drops f, and X and Y go in its place, giving abcdsXYg.
  EXPECT_EQ(Feed(form, {Input::Press(Key::Home), Input::Press(Key::Delete), Input::Press(Key::End),
                        Input::Press(Key::Left), Input::Press(Key::Backspace), Input::Typed('X'), Input::Typed('Y')}),
            -1);
  EXPECT_EQ(form.spec().Find("name")->text, "abcdsXYg");
  // Typing into the field does not act on mnemonics: 's' did not tick the check box.
  EXPECT_FALSE(form.spec().Find("sound")->checked);
  // Now that the name is filled, Enter presses OK.
  EXPECT_EQ(Feed(form, {Input::Press(Key::Enter)}), kOk);
}

TEST(Form, MnemonicsTogglesChoicesAndFocus) {
  DialogSpec spec = EveryControl();
  // The name is filled in advance, so OK may take the focus.
  spec.Find("name")->text = "me";
  spec.focus = "ok";
  Form form(spec, kCanvas);
  // Fa&stest also has s, but the earlier control wins.
  EXPECT_EQ(Feed(form, {Input::Typed('S')}), -1);  // the first control with that letter: the check box
  EXPECT_TRUE(form.spec().Find("sound")->checked);
  EXPECT_EQ(Feed(form, {Input::Typed('f')}), -1);  // a radio item's letter chooses it
  EXPECT_EQ(form.spec().Find("speed")->selected, 1);
  // Two Downs and one Up leave Fast chosen.
  EXPECT_EQ(Feed(form, {Input::Press(Key::Down), Input::Press(Key::Down), Input::Press(Key::Up)}), -1);
  EXPECT_EQ(form.spec().Find("speed")->selected, 1);
  EXPECT_EQ(Feed(form, {Input::Typed('n')}), -1);  // a label's letter focuses the field after it
  EXPECT_EQ(form.focused(), "name");
  const Rect second = form.ItemRect("speed", 2);
  // Clicking an item chooses it and moves the focus to its group.
  EXPECT_EQ(Feed(form, {Down(second)}), -1);
  EXPECT_EQ(form.spec().Find("speed")->selected, 2);
  EXPECT_EQ(form.focused(), "speed");
}

TEST(Form, ListChoosesScrollsAndFillsItsField) {
  Form form(EveryControl(), kCanvas);
  // Four rows show; the rest scroll into view.
  EXPECT_FALSE(form.ItemRect("folders", 3).Empty());
  EXPECT_TRUE(form.ItemRect("folders", 4).Empty());
  // Clicking a row chooses it, focuses the list and copies the row's text to the folder field.
  EXPECT_EQ(Feed(form, {Down(form.ItemRect("folders", 2))}), -1);
  EXPECT_EQ(form.spec().Find("folders")->selected, 2);
  EXPECT_EQ(form.spec().Find("folder")->text, "c");
  EXPECT_EQ(form.focused(), "folders");
  EXPECT_EQ(Feed(form, {Input::Press(Key::End)}), -1);
  // End chooses the last row and scrolls it into view, which takes row 0 out.
  EXPECT_EQ(form.spec().Find("folders")->selected, 7);
  EXPECT_FALSE(form.ItemRect("folders", 7).Empty());
  EXPECT_TRUE(form.ItemRect("folders", 0).Empty());
  EXPECT_EQ(form.spec().Find("folder")->text, "h");
  EXPECT_EQ(Feed(form, {Input::Press(Key::PageUp)}), -1);
  // PageUp moves the choice from 7 to 4 here.
  EXPECT_EQ(form.spec().Find("folders")->selected, 4);
  // The wheel and the scroll bar's arrow move the rows without choosing.
  const Rect list = form.ControlRect("folders");
  // Scrolling by 5 with the pointer over the list brings row 0 back while 4 stays chosen.
  EXPECT_EQ(Feed(form, {Input::Scroll(list.left + 5, list.top + 5, 5)}), -1);
  EXPECT_FALSE(form.ItemRect("folders", 0).Empty());
  // Near the list's bottom-right corner the click hits the scroll bar's arrow, which takes row 0
  // out of view again.
  EXPECT_EQ(Feed(form, {Input::Mouse(Input::Kind::MouseDown, list.right - 5, list.bottom - 5)}), -1);
  EXPECT_TRUE(form.ItemRect("folders", 0).Empty());
  EXPECT_EQ(form.spec().Find("folders")->selected, 4);
}

TEST(Form, NotifyingControlsCloseTheFormWhenChanged) {
  DialogSpec spec = EveryControl();
  spec.Find("sound")->notify = true;
  spec.Find("sound")->result = kChanged;
  spec.Find("folders")->notify = true;
  spec.Find("folders")->result = kChanged + 1;
  Form form(spec, kCanvas);
  const Rect sound = form.ControlRect("sound");
  // A notifying control closes the form with its own result when its value changes.
  EXPECT_EQ(Feed(form, {Down(sound), Up(sound)}), kChanged);
  EXPECT_TRUE(form.spec().Find("sound")->checked);
  // Clicking a row of a notifying list closes the form on the press alone.
  EXPECT_EQ(Feed(form, {Down(form.ItemRect("folders", 1))}), kChanged + 1);
  // Choosing the item already chosen changes nothing.
  EXPECT_EQ(Feed(form, {Down(form.ItemRect("folders", 1))}), -1);
}

TEST(Form, DisabledControlsTakeNoInputAndPasswordsDrawAsStars) {
  DialogSpec spec = EveryControl();
  spec.Find("sound")->enabled = false;
  spec.Find("name")->password = true;
  spec.Find("name")->text = "secret";
  Form form(spec, kCanvas);
  const Rect sound = form.ControlRect("sound");
  // The click neither ticks nor focuses the disabled box, and Tab skips it.
  EXPECT_EQ(Feed(form, {Down(sound), Up(sound), Input::Press(Key::Tab)}), -1);
  EXPECT_FALSE(form.spec().Find("sound")->checked);
  EXPECT_NE(form.focused(), "sound");

  // The field shows six stars, the same ink however the hidden text reads.
  auto draw = [](const DialogSpec& dialog) {
    std::vector<Pixel> pixels(static_cast<size_t>(kCanvas.width * kCanvas.height), 0);
    Canvas canvas(pixels, kCanvas);
    // Each spec is drawn by a fresh form; only the hidden text differs between the two.
    Form(dialog, kCanvas).Draw(canvas);
    return pixels;
  };
  DialogSpec other = spec;
  other.Find("name")->text = "zzzzzz";
  EXPECT_EQ(draw(spec), draw(other));
}

TEST(Form, PlacementAndOversizedDialogs) {
  DialogSpec spec;
  spec.size = {200, 100};
  // A 200 by 100 dialog gets a frame 14 taller. It is centred across, (640 - 200) / 2 = 220, and
  // placed a quarter of the spare height down, (480 - 114) / 4 = 91.
  EXPECT_EQ(Form(spec, kCanvas).frame(), (Rect{220, 91, 420, 205}));  // centred, a quarter down
  spec.position = Point{600, 470};
  // Asked for (600, 470), the frame is pushed back so its right and bottom meet the canvas edges:
  // 640 - 200 = 440 and 480 - 114 = 366.
  EXPECT_EQ(Form(spec, kCanvas).frame(), (Rect{440, 366, 640, 480}));  // kept on the canvas
  spec.size = {2000, 2000};
  spec.position.reset();
  // A dialog larger than the canvas is cut to the whole canvas.
  EXPECT_EQ(Form(spec, kCanvas).frame(), (Rect{0, 0, 640, 480}));
}

TEST(DialogSpec, UnattendedResultPrefersUsableDefaultThenCancel) {
  DialogSpec spec = EveryControl();
  EXPECT_EQ(UnattendedResult(spec), kCancel);  // OK needs the name
  spec.Find("name")->text = "x";
  EXPECT_EQ(UnattendedResult(spec), kOk);
  // A text is filled only when it is not empty and has no blank at its end; the text field test
  // shows a leading blank fails too.
  EXPECT_TRUE(IsFilled("a b"));
  EXPECT_FALSE(IsFilled("a "));
  EXPECT_FALSE(IsFilled(""));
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
  // Runs of spaces collapse, CR LF counts as one break, and an empty line stays. A trailing break
  // adds no line, and a word longer than the columns is cut at the column count.
  for (const auto& c : cases) EXPECT_EQ(WrapText(c.text, c.columns), c.lines) << c.text;
}

TEST(Canvas, MnemonicsAndTheirWidth) {
  // The letter after a single & is returned in lower case; && stands for a literal ampersand, and
  // a text with no mnemonic gives 0.
  EXPECT_EQ(MnemonicOf("Sa&ve"), 'v');
  EXPECT_EQ(MnemonicOf("Save && &Load"), 'l');
  EXPECT_EQ(MnemonicOf("A && B"), 0);
  // With true the markers are not counted, so "Save && Load" shows 11 characters and "&Play" 4;
  // without it each & counts.
  EXPECT_EQ(TextWidth("Save && Load", true), 11 * kGlyphWidth);
  EXPECT_EQ(TextWidth("&Play", true), 4 * kGlyphWidth);
  EXPECT_EQ(TextWidth("&Play"), 5 * kGlyphWidth);
}

TEST(BitmapFont, PrintableCharactersHaveInkAndOthersShareTheBox) {
  // Every printable character from 33 to 126 has at least one row with ink.
  for (int code = 33; code < 127; ++code) {
    const GlyphRows& glyph = Glyph(static_cast<uint8_t>(code));
    int ink = 0;
    for (const uint8_t row : glyph) ink += row != 0;
    EXPECT_GT(ink, 0) << "character " << code;
  }
  // Codes without a glyph of their own share one glyph object, so their addresses are equal.
  EXPECT_EQ(&Glyph(0), &Glyph(200));
  EXPECT_EQ(&Glyph(127), &Glyph(31));
  EXPECT_NE(&Glyph('A'), &Glyph(200));
}

}  // namespace
}  // namespace widgets
