// The front ends and the attached store.
#include <gtest/gtest.h>

#include <sstream>

#include "setup/attached_store.h"
#include "setup/ui/answers_front_end.h"
#include "setup/ui/terminal_front_end.h"
#include "tests/setup/setup_fixtures.h"
#include "tests/support/temp_dir.h"

namespace setup_test {
namespace {

using setup::Reply;

TEST(TerminalFrontEnd, ReadsAnswersAndTheEndOfInputCancels) {
  // The input lines are used in order. "maybe" is not a yes or no, so Overwrite is asked again and
  // the prompt with " [y/n] " appears twice. The empty line takes the default "Player", and "3, 1"
  // returns the groups in the typed order. After that the input has ended, so AskDisk gives
  // nothing and Ask gives Cancelled.
  std::istringstream in("maybe\ny\n\n3, 1\n");
  std::ostringstream out;
  setup::TerminalFrontEnd ui(in, out, false);
  EXPECT_EQ(ui.Ask(setup::Question::Overwrite, "Overwrite?"), Reply::Yes);  // asks again after "maybe"
  EXPECT_EQ(ui.AskAnswer(1, "Name?", "Player").value_or("cancelled"), "Player");
  setup::GroupDialog dialog;
  dialog.choices = {{1, true, "Base"}, {3, false, "Extra"}};
  EXPECT_EQ(ui.ChooseGroups(dialog).value_or(std::vector<int>{}), (std::vector<int>{3, 1}));
  EXPECT_FALSE(ui.AskDisk("Please insert disk 2").has_value());
  EXPECT_EQ(ui.Ask(setup::Question::Quit, "Quit?"), Reply::Cancelled);
  EXPECT_NE(out.str().find("Overwrite? [y/n] Overwrite? [y/n] "), std::string::npos);
}

TEST(AnswersFrontEnd, AnswersInOrderAndAMissingAnswerEndsTheRun) {
  std::ostringstream transcript;
  // Answers are keyed by question name and used in order: the two ask2 lines answer two questions,
  // and a third ask2 has none. A repeated yes/no question reuses the last answer. Quit is expected
  // to give Yes even though the file says "quit = no", once an answer has gone missing. Reboot has
  // no answer and gives Cancelled.
  setup::AnswersFrontEnd ui("# comment\nask2 = first\nask2 = second\noverwrite = yes\nquit = no\n", "/base", transcript);
  EXPECT_EQ(ui.AskAnswer(2, "Q", "d").value_or(""), "first");
  EXPECT_EQ(ui.AskAnswer(2, "Q", "d").value_or(""), "second");
  EXPECT_FALSE(ui.AskAnswer(2, "Q", "d").has_value());
  EXPECT_EQ(ui.Ask(setup::Question::Overwrite, "a?"), Reply::Yes);
  EXPECT_EQ(ui.Ask(setup::Question::Overwrite, "b?"), Reply::Yes);  // the last yes/no answer goes on
  EXPECT_EQ(ui.Ask(setup::Question::Quit, "Quit?"), Reply::Yes);   // after a missing answer
  EXPECT_EQ(ui.Ask(setup::Question::Reboot, "Reboot?"), Reply::Cancelled);
}

TEST(AttachedStore, FollowsTheChainAndStopsAtDamage) {
  test_support::TempDir temp;
  // The store is appended after the program bytes and its entries are read by following a chain,
  // with lookups that ignore case.
  std::string program = AppendStore("\x7f" "ELF program bytes", {{"A.TXT", "aaa"}, {"B.TXT", "bb"}});
  temp.Write("good", program);
  auto entries = setup::ReadStoreEntries(temp.path() / "good");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].name, "B.TXT");
  EXPECT_EQ(entries[1].size, 2u);
  auto lookup = setup::AttachedStoreLookup(temp.path() / "good");
  ASSERT_TRUE(lookup("b.txt").has_value());
  EXPECT_EQ(lookup("b.txt")->offset, entries[1].offset);
  EXPECT_FALSE(lookup("C.TXT").has_value());

  std::string too_big = program;
  // The position is counted back from the end of the file into B.TXT's size field; once that size
  // runs past the trailer, reading stops after A.TXT.
  too_big[program.size() - 16 - 2 - 256 - 4] = '\x7f';  // B.TXT's size runs past the trailer
  temp.Write("too_big", too_big);
  EXPECT_EQ(setup::ReadStoreEntries(temp.path() / "too_big").size(), 1u);
  std::string looped = program;
  size_t second = program.find("B.TXT") - 20;
  // B.TXT's link is overwritten with the bytes from the trailer that lead to A.TXT; the reader
  // must stop at two entries instead of going round the loop.
  looped.replace(second, 4, program.substr(program.size() - 8, 4));  // B points back to A
  temp.Write("looped", looped);
  EXPECT_EQ(setup::ReadStoreEntries(temp.path() / "looped").size(), 2u);
  temp.Write("plain", "no store here");
  // A file with no store gives no entries.
  EXPECT_TRUE(setup::ReadStoreEntries(temp.path() / "plain").empty());
}

}  // namespace
}  // namespace setup_test
