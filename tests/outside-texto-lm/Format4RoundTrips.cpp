// The language model's disguise over a tiny model of the real architecture:
// every text comes back, the same bytes each time and on any number of
// threads, and what mail does to a text is read through.
#include <gtest/gtest.h>

#include "../common/TempFolder.h"
#include "LmFixtures.h"
#include "TinyLm.h"
#include "texto_format4.h"
#include "texto_passphrase.h"
#include "texto_seal.h"

#include <functional>
#include <random>
#include <sstream>
#include <vector>

namespace {

using texto::format4::Disguise;
using texto::format4::Reveal;

class Format4 : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    lm_ = new lm_test::TinyLm(lm_test::MakeTinyLm(std::filesystem::path(folder_->Path()) / "tiny"));
  }
  static void TearDownTestSuite() {
    delete lm_;
    delete folder_;
  }
  static texto::format4::Model Model() { return {lm_->file, lm_->tokenizer}; }
  static TempFolder* folder_;
  static lm_test::TinyLm* lm_;
};
TempFolder* Format4::folder_ = nullptr;
lm_test::TinyLm* Format4::lm_ = nullptr;

TEST_F(Format4, EveryLengthComesBack) {
  for (const std::size_t size : {0u, 1u, 2u, 17u, 100u, 1000u, 3000u}) {
    const std::string data = lm_test::RandomBytes(size, static_cast<std::uint32_t>(size));
    const std::string text = Disguise(data, Model());
    EXPECT_EQ(Reveal(text, Model()), data) << size << " bytes";
    for (const char c : text) ASSERT_TRUE(c == '\n' || (c >= ' ' && c <= '~')) << int(c);
  }
}
TEST_F(Format4, SealedComesBackOnlyWithItsPassphrase) {
  texto::Passphrase right, wrong;
  right.Append("correct horse battery staple");
  wrong.Append("correct horse battery stapler");
  const texto::seal::KeyCost cheap{1, 13};
  for (const std::size_t size : {0u, 5u, 700u}) {
    const std::string data = lm_test::RandomBytes(size, 7);
    const std::string text = Disguise(data, Model(), &right, 1, cheap);
    EXPECT_EQ(Reveal(text, Model(), texto::kDefaultMaxSize, &right), data);
    try {
      Reveal(text, Model(), texto::kDefaultMaxSize, &wrong);
      ADD_FAILURE() << "opened with the wrong passphrase";
    } catch (const texto::RevealError& e) {
      EXPECT_EQ(e.kind(), texto::RevealError::Kind::WrongPassphrase) << e.what();
    }
    try {
      Reveal(text, Model());
      ADD_FAILURE() << "opened with no passphrase";
    } catch (const texto::RevealError& e) {
      EXPECT_EQ(e.kind(), texto::RevealError::Kind::Sealed) << e.what();
    }
  }
}

// The frequencies are integers computed the same way whatever the threads.
TEST_F(Format4, TheSameTextTwiceAndOnAnyThreads) {
  const std::string data = lm_test::RandomBytes(400, 11);
  const std::string once = Disguise(data, Model(), nullptr, 1);
  for (const unsigned threads : {1u, 2u, 4u}) {
    EXPECT_EQ(Disguise(data, Model(), nullptr, threads), once) << threads << " threads";
    EXPECT_EQ(Reveal(once, Model(), texto::kDefaultMaxSize, nullptr, threads), data) << threads << " threads";
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
std::string Join(const std::vector<std::string>& lines, const std::string& end = "\n") {
  std::string out;
  for (const std::string& line : lines) out += line + end;
  return out;
}
// Replaces the `n`th word (from 0) of `text` by what `change` makes of it.
std::string ChangeWord(const std::string& text, std::size_t n, const std::function<std::string(std::string)>& change) {
  std::size_t start = 0, count = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ' || text[i] == '\n') {
      if (i > start) {
        if (count++ == n) return text.substr(0, start) + change(text.substr(start, i - start)) + text.substr(i);
      }
      start = i + 1;
    }
  }
  return text;
}
std::size_t WordCount(const std::string& text) {
  std::size_t count = 0;
  std::istringstream in(text);
  for (std::string w; in >> w;) ++count;
  return count;
}

// What the present format's reader refuses, this one refuses too: never a
// wrong result.
TEST_F(Format4, DamageIsRefused) {
  const std::string data = lm_test::RandomBytes(300, 21);
  const std::string text = Disguise(data, Model());
  const std::size_t words = WordCount(text);
  ASSERT_GT(words, 40u);
  struct Case {
    const char* name;
    std::function<std::string(const std::string&)> damage;
  };
  const std::vector<Case> cases = {
      {"a word changed", [&](const std::string& t) { return ChangeWord(t, words / 2, [](std::string) { return std::string("house"); }); }},
      {"the first word changed", [&](const std::string& t) { return ChangeWord(t, 0, [](std::string) { return std::string("Well"); }); }},
      {"the last word changed", [&](const std::string& t) { return ChangeWord(t, words - 1, [](std::string) { return std::string("then."); }); }},
      {"a word left out", [&](const std::string& t) { return ChangeWord(t, words / 3, [](std::string) { return std::string(); }); }},
      {"a letter's case", [&](const std::string& t) { return ChangeWord(t, words / 2, [](std::string w) { w[0] = static_cast<char>(w[0] ^ 0x20); return w; }); }},
      {"cut short", [&](const std::string& t) { auto l = Lines(t); l.resize(l.size() * 2 / 3); return Join(l); }},
      {"words appended", [&](const std::string& t) { return t.substr(0, t.size() - 1) + " And so on.\n"; }},
      {"lines reordered", [&](const std::string& t) { auto l = Lines(t); std::swap(l[1], l[3]); return Join(l); }},
      {"halves swapped", [&](const std::string& t) { auto l = Lines(t); std::rotate(l.begin(), l.begin() + static_cast<long>(l.size() / 2), l.end()); return Join(l); }},
  };
  for (const Case& c : cases) {
    const std::string damaged = c.damage(text);
    ASSERT_NE(damaged, text) << c.name;
    try {
      const std::string got = Reveal(damaged, Model());
      ADD_FAILURE() << c.name << ": revealed " << (got == data ? "the data" : "something else");
    } catch (const texto::RevealError& e) {
      SUCCEED() << e.what();
    }
  }
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// What mail does to a text, which the reader undoes.
TEST_F(Format4, MailIsReadThrough) {
  const std::string data = lm_test::RandomBytes(200, 31);
  const std::string text = Disguise(data, Model());
  const std::string words = Replace(text, "\n\n", "\x01");
  std::string rewrapped;  // at 40 columns
  {
    std::size_t column = 0;
    std::istringstream in(Replace(words, "\n", " "));
    for (std::string w; in >> w;) {
      for (std::size_t p; (p = w.find('\x01')) != std::string::npos;) w.replace(p, 1, "\n\n");
      if (column > 0 && column + 1 + w.size() > 40) { rewrapped += "\n"; column = 0; }
      else if (column > 0) { rewrapped += " "; ++column; }
      rewrapped += w;
      column += w.size();
    }
    rewrapped += "\n";
  }
  struct Case {
    const char* name;
    std::string mail;
  };
  std::string curly = text;
  for (std::size_t at = 0, n = 0; (at = curly.find('"', at)) != std::string::npos; ++n)
    curly.replace(at, 1, n % 2 ? "\xE2\x80\x9D" : "\xE2\x80\x9C");
  curly = Replace(curly, "'", "\xE2\x80\x99");
  const std::vector<Case> cases = {
      {"as written", text},
      {"rewrapped", rewrapped},
      {"quoted", "> " + Replace(text.substr(0, text.size() - 1), "\n", "\n> ") + "\n"},
      {"quoted twice and rewrapped", ">> " + Replace(rewrapped.substr(0, rewrapped.size() - 1), "\n", "\n>> ") + "\n"},
      {"CR LF", Replace(text, "\n", "\r\n")},
      {"curly quotes", curly},
      {"no-break spaces and trailing blanks", Replace(Replace(text, " t", "\xC2\xA0t"), "\n", "  \n")},
      {"after a greeting, before a signature", "Dear Anna,\n\n" + text + "\nYours,\nBob\n\n-- \nBob Smith\n"},
      {"a greeting on the line before", "Dear Anna,\n" + text + "\n-- \nBob\n"},
  };
  for (const Case& c : cases) {
    try {
      EXPECT_EQ(Reveal(c.mail, Model()), data) << c.name;
    } catch (const texto::RevealError& e) {
      ADD_FAILURE() << c.name << ": " << e.what();
    }
  }
}

TEST_F(Format4, WritesOnlyWhatMailKeeps) {
  const std::string text = Disguise(lm_test::RandomBytes(2000, 41), Model());
  for (const std::string& line : Lines(text)) {
    EXPECT_LE(line.size(), texto::kLineWidth) << line;
    EXPECT_EQ(line.find("  "), std::string::npos) << line;
    EXPECT_TRUE(line.empty() || (line.front() != ' ' && line.back() != ' ' && line.front() != '>')) << line;
  }
  EXPECT_EQ(text.find("\n\n\n"), std::string::npos);
}

// A text the tiny model of seed 4 wrote: every later reader, and every
// later engine and tokenizer, must still reveal it.
TEST_F(Format4, TheCommittedTextStillReveals) {
  const std::string text = ReadBytes(lm_test::Fixture("format4/tiny-seed4.txt").string());
  EXPECT_EQ(Reveal(text, Model()), "The fourth format's fixture: any later reader must still reveal these bytes.\n");
}

// Random data of random lengths: the round trips' failures are counted by
// bench/outside-texto-lm over many more.
TEST_F(Format4, RandomRoundTrips) {
  std::mt19937 random(5);
  for (int i = 0; i < 40; ++i) {
    const std::string data = lm_test::RandomBytes(random() % 64, static_cast<std::uint32_t>(random()));
    EXPECT_EQ(Reveal(Disguise(data, Model()), Model()), data) << i;
  }
}

}  // namespace
