#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "TextoSamples.h"
#include "texto.h"

namespace {

// What mail programs and editors do to a text on its way.
std::string Rewrap(const std::string& text, std::size_t width) {
  std::istringstream in(text);
  std::string out, line;
  for (std::string token; in >> token;) {
    if (!line.empty() && line.size() + 1 + token.size() > width) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + token;
  }
  return out + line + "\n";
}

std::string Upper(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return text;
}

std::string Quote(const std::string& text, const std::string& mark) {
  std::string out = mark;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '\n' && i + 1 < text.size()) out += mark;
  }
  return out;
}

std::string CrLf(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch == '\n') out += '\r';
    out += ch;
  }
  return out;
}

std::string PunctuationChanged(std::string text) {
  for (char& ch : text) {
    if (ch == '.') ch = '!';
    else if (ch == ',') ch = ' ';
    else if (ch == ' ') ch = '\t';
  }
  return "\"" + text + "\" --";
}

TEST(TextoSturdiness, OnlyTheSequenceOfWordsCarriesTheData) {
  const std::string data = texto_test::Letter() + texto_test::RandomBytes(300, 11);
  const std::string text = texto::Disguise(data);
  const std::vector<std::pair<const char*, std::function<std::string(const std::string&)>>> changes = {
      {"rewrapped to 40 columns", [](const std::string& t) { return Rewrap(t, 40); }},
      {"all on one line", [](const std::string& t) { return Rewrap(t, 1u << 20); }},
      {"upper-cased", Upper},
      {"lower-cased", [](const std::string& t) {
         std::string out = t;
         for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
         return out;
       }},
      {"quoted", [](const std::string& t) { return Quote(t, "> "); }},
      {"quoted twice", [](const std::string& t) { return Quote(Quote(t, "> "), "> "); }},
      {"CR LF line ends", CrLf},
      {"CR line ends", [](const std::string& t) {
         std::string out = t;
         for (char& ch : out) if (ch == '\n') ch = '\r';
         return out;
       }},
      {"punctuation and spacing changed", PunctuationChanged},
      {"punctuation taken out", [](const std::string& t) {
         std::string out;
         for (char ch : t) if (ch != '.' && ch != ',' && ch != '?') out += ch;
         return out;
       }},
      {"everything at once", [](const std::string& t) { return CrLf(Quote(Upper(Rewrap(t, 40)), "> ")); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    std::string changed = change(text);
    ASSERT_NE(changed, text);
    EXPECT_EQ(texto::Reveal(changed), data);
  }
}

// What word processors and mail programs put in place of plain characters.
std::string Typographic(const std::string& text) {
  std::string out = "\xEF\xBB\xBF\xE2\x80\x9C";  // byte-order mark, opening quote
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\'') out += "\xE2\x80\x99";
    else if (text[i] == '.' && i + 1 < text.size() && text[i + 1] == ' ') out += ".\xE2\x80\x94";  // em dash
    else if (text[i] == ',') out += "\xE2\x80\xA6";  // ellipsis
    else if (text[i] == ' ' && i % 7 == 0) out += "\xC2\xA0";  // no-break space
    else if (text[i] == ' ' && i % 11 == 0) out += " \xE2\x80\x93 ";  // en dash
    else out += text[i];
  }
  return out + "\xE2\x80\x9D";
}

TEST(TextoSturdiness, TypographicCharactersReadAsTheirPlainForms) {
  const std::string data = texto_test::Letter() + texto_test::RandomBytes(600, 13);
  std::string text = texto::Disguise(data);
  // Make sure the text has an apostrophe inside a word to be curled.
  ASSERT_NE(text.find('\''), std::string::npos) << text;
  EXPECT_EQ(texto::Reveal(Typographic(text)), data);
}

// The older formats' reader as texto.exe -u drives it: the text a piece at
// a time, read through windows of a few megabytes.
std::string RevealOlderInPieces(const std::string& text, texto::RevealNotes& notes) {
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  texto::OlderReader reader(texto::kDefaultMaxSize);
  for (std::size_t at = 0; at < text.size(); at += kPiece) reader.Put(std::string_view(text).substr(at, kPiece), false);
  reader.Put({}, true);
  std::string data;
  reader.Finish([&](std::string_view piece) { data += piece; }, notes);
  return data;
}

// The disguised text pasted into a mail: what comes before and after it on
// lines of their own is passed over. Texts of the first format too.
TEST(TextoSturdiness, TheTextIsFoundInsideAPastedMail) {
  const std::string data = texto_test::RandomBytes(400, 12);
  const std::vector<std::tuple<const char*, std::string, std::string>> texts = {
      {"today's format", texto::Disguise(data), data},
      {"second format, a letter", texto_test::ReadFixture("format2/letter.txt"),
       texto_test::ReadFixture("format2/letter.data")},
      {"first format, a letter", texto_test::ReadFixture("format1/letter.txt"),
       texto_test::ReadFixture("format1/letter.data")},
      {"first format, binary data", texto_test::ReadFixture("format1/binary.txt"),
       texto_test::ReadFixture("format1/binary.data")},
  };
  const std::string before =
      "From: Helen <helen@example.org>\nSubject: the garden\n\nDear Margaret,\n\nHere it is, as I said I would:\n\n";
  const std::string after =
      "\nWith love,\nHelen\n-- \nSent from the garden\n\nOn Monday Margaret wrote:\n> The roses look wonderful this year.\n";
  for (const auto& [name, text, held] : texts) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(texto::Reveal(before + text), held);
    EXPECT_EQ(texto::Reveal(text + after), held);
    EXPECT_EQ(texto::Reveal(before + text + after), held);
    EXPECT_EQ(texto::Reveal(Quote(before + text + after, "> ")), held);
    EXPECT_EQ(texto::Reveal(CrLf(before + Rewrap(text, 60) + after)), held);
    // A mail around the text is no second text; the text pasted again is.
    texto::RevealNotes notes;
    EXPECT_EQ(texto::Reveal(before + text + after, texto::kDefaultMaxSize, notes), held);
    EXPECT_EQ(notes.moreAfterLine, 0u);
    EXPECT_EQ(notes.Warning(), "");
    const std::string twice = before + text + after + text + after;
    EXPECT_EQ(texto::Reveal(twice, texto::kDefaultMaxSize, notes), held);
    const auto lastLine = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n') +
                                                   std::count(text.begin(), text.end(), '\n'));
    EXPECT_EQ(notes.moreAfterLine, lastLine);
    EXPECT_EQ(notes.Warning(),
              "more disguised text follows after line " + std::to_string(lastLine) + " and was not read");
    if (name == std::string("today's format")) continue;
    // Read a piece at a time through windows, as texto.exe reads: the same,
    // also where a long mail before the text has it run over a window's
    // end, and its lines are counted across windows, CR LF ends included.
    EXPECT_EQ(RevealOlderInPieces(before + text + after, notes), held);
    EXPECT_EQ(notes.moreAfterLine, 0u);
    std::string longMail;
    while (longMail.size() + text.size() / 2 < texto::kOlderFormatWindow) longMail += before + after;
    const auto longLastLine = static_cast<std::size_t>(std::count(longMail.begin(), longMail.end(), '\n') +
                                                       std::count(text.begin(), text.end(), '\n'));
    EXPECT_EQ(RevealOlderInPieces(CrLf(longMail + text + after + text + after), notes), held);
    EXPECT_EQ(notes.moreAfterLine, longLastLine);
  }
}

}  // namespace
