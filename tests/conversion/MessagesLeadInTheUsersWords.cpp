// Each known failure and warning, as the tools and the program word it, gets
// its one sentence in the user's words; anything else the generic one.

#include <gtest/gtest.h>

#include <string>

#include "base/UserSentences.h"

namespace {

TEST(UserSentences, EachKnownLineGetsItsSentence) {
  const struct {
    const char* detail;
    const char* sentence;
  } cases[] = {
      {"texto.exe: cannot reveal: Z.txt: does not hold disguised text", "This text holds no disguised message."},
      {"texto.exe: cannot reveal: Z.txt: line 12: \"garden\" does not fit where it stands: the text is damaged",
       "This text was changed or cut short on its way, so it cannot be turned back."},
      {"texto.exe: cannot reveal: Z.txt: line 10: \"bananna\" is not a word of the disguise vocabulary",
       "This text was changed or cut short on its way, so it cannot be turned back."},
      {"texto.exe: cannot reveal: Z.txt: wrong passphrase, or the text was changed",
       "The passphrase does not open this text, or the text was changed on its way."},
      {"texto.exe: Z.txt: sealed with a passphrase; give it with -p or --passphrase-file",
       "This text is sealed: only its passphrase turns it back."},
      {"texto.exe: cannot reveal: Z.txt: was disguised in format 4, newer than this texto.exe reads",
       "This text was disguised by a newer vextrel, which this one cannot read."},
      {"uudecode.com: Z1.UUE: line 3: line length does not match its length character",
       "The turned-back text is damaged, so it cannot be given back."},
      // The system's condition before the tool that met it.
      {"uudecode.com: cannot write: TEXTO.OUT: No space left on device",
       "The disk is full: there is no room for the files vextrel works with."},
      {"Stream write error: the disk is full: /home/ann/Z.txt could not be written whole.",
       "The disk is full: there is no room for the files vextrel works with."},
      {"Cannot create file Z.txt: the folder /home/ann cannot be written: no permission.",
       "vextrel cannot write its work files in this folder."},
      // The reason on its own line is the start's, not the folder's.
      {"Could not start the RunTime Module: \"texto.exe\" Z.UUE>Z1.txt\nPermission denied",
       "vextrel could not start one of its tools, so nothing was done: it may not be installed whole."},
      {"Text exceeds memo capacity: the disguised text is 40.0 MB (40000000 bytes), and the editor holds at most "
       "33.6 MB (33554432 bytes).",
       "The text is too large for the editor."},
      {"Another conversion is running in this folder.",
       "Another vextrel window is working in this folder: try again once it is done."},
      {"texto.exe: out of words", "Something went wrong: the lines below say what."},
      {"", "Something went wrong: the lines below say what."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail);
    EXPECT_EQ(std::string(base::UserSentence(c.detail)), c.sentence);
  }
}

// A reveal's warnings, one a line, get one sentence each, in their order;
// the lines that frame them get none.
TEST(UserSentences, EachWarningLineGetsItsOwn) {
  EXPECT_EQ(base::UserSentencesOfEachLine(
                "The text was turned back.\n\n"
                "texto.exe: warning: Z.txt: not sealed, although a passphrase was given: anyone could have written it\n"
                "texto.exe: warning: Z.txt: more disguised text follows after line 11 and was not read"),
            "This text was not sealed: anyone could have written it. Only the first disguised message in this text "
            "was turned back: another follows it.");
  EXPECT_EQ(base::UserSentencesOfEachLine("texto.exe: warning: something new"),
            "It worked, and the lines below tell more.");
}

}  // namespace
