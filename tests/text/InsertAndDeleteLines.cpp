// Line insertion and deletion on a plain byte-string text. Only CR LF ends a
// line; a lone CR or LF is an ordinary byte.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Printable.h"
#include "text/Strings.h"

using namespace std::string_literals;

namespace {

struct InsertCase {
  std::string text;
  int index;
  std::string line;
  std::string expected;
};

struct DeleteCase {
  std::string text;
  int index;
  std::string expected;
};

}  // namespace

TEST(InsertingALine, PutsTheLineAndCrLfInFrontOfTheIndexedLine) {
  const std::vector<InsertCase> cases = {
      {"", 0, "BEGIN", "BEGIN\r\n"},
      {"abc", 0, "BEGIN", "BEGIN\r\nabc"},
      {"BEGIN\r\nx", 0, "BEGIN", "BEGIN\r\nBEGIN\r\nx"},
      {"\r\nabc", 0, "BEGIN", "BEGIN\r\n\r\nabc"},
      {"a\nb\rc", 0, "S", "S\r\na\nb\rc"},
      {"\xE9t\xE9\xFF", 0, "\x80\x81", "\x80\x81\r\n\xE9t\xE9\xFF"},
      {"a\r\nb", 1, "X", "a\r\nX\r\nb"},
      {"a\r\n", 1, "X", "a\r\nX\r\n"},
      {"a\r\nb", 2, "X", "a\r\nb\r\nX"},
      {"a\r\nb", 7, "X", "a\r\nb\r\nX"},
      {"a", -3, "X", "X\r\na"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.text) + " at " + std::to_string(c.index));
    StringBuffer buffer(c.text);
    TStrings lines(buffer);
    lines.Insert(c.index, c.line);
    EXPECT_EQ(Printable(buffer.Text()), Printable(c.expected));
  }
}

TEST(DeletingALine, RemovesTheLineWithTheOneBreakThatEndsIt) {
  const std::vector<DeleteCase> cases = {
      {"BEGIN\r\nabc", 0, "abc"},
      {"BEGIN\r\n", 0, ""},
      {"BEGIN", 0, ""},
      {"\r\nabc", 0, "abc"},
      {"", 0, ""},
      {"BEGIN\r\n\r\nabc", 0, "\r\nabc"},
      {"a\nb\rc\r\nd", 0, "d"},
      {"a\n\rb", 0, ""},
      {"a\r\nb\r\nc", 1, "a\r\nc"},
      {"a\r\nb", 1, "a"},
      {"a\r\n", 1, "a"},
      {"a", 1, "a"},
      {"a\r\nb", -1, "a\r\nb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Printable(c.text) + " at " + std::to_string(c.index));
    StringBuffer buffer(c.text);
    TStrings lines(buffer);
    lines.Delete(c.index);
    EXPECT_EQ(Printable(buffer.Text()), Printable(c.expected));
  }
}

// Decoding deletes the line that encoding inserted; the pair must give back
// every text exactly, whatever its own first line looks like.
TEST(InsertingThenDeletingTheFirstLine, GivesBackTheText) {
  for (const std::string& text : {""s, "x"s, "\r\n"s, "BEGIN"s, "\n\r\r\n\n"s, "a\r\nb\r\n"s}) {
    SCOPED_TRACE(Printable(text));
    StringBuffer buffer(text);
    TStrings lines(buffer);
    lines.Insert(0, "BEGIN");
    lines.Delete(0);
    EXPECT_EQ(buffer.Text(), text);
  }
}
