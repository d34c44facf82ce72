#pragma once
// How a text falls into words: one rule for the model's trainer and for the
// reader of disguised text, so that every word the writer prints comes back
// as the very token the model knows.
//
// A word is a run of letters (digits and bytes of other scripts join it too,
// which keeps such a run one unknown word rather than a known word in
// pieces), with apostrophes inside it ("don't", "o'clock"); a hyphen splits.
// Words come out lower-cased. What mail programs and word processors put in
// place of plain characters is read as the plain form: curly quotes and
// apostrophes, en and em dashes, the ellipsis, the no-break space, and the
// byte-order mark, which is skipped.

#include <cstddef>
#include <string>
#include <string_view>

namespace texto {

struct Token {
  enum class Kind { Word, Mark, LineEnd };
  Kind kind = Kind::Word;
  std::string word;        // Word: lower-cased, apostrophes plain
  char mark = 0;           // Mark: the punctuation character, plain form
  bool capital = false;    // Word: its first letter is a capital
  bool plain = true;       // Word: letters and apostrophes only
  std::size_t line = 1;    // 1-based line the token stands on
  std::size_t begin = 0;   // its bytes in the text
  std::size_t end = 0;
};

// A word of the text as an error message shows it: in quotation marks, cut
// to its first kShownBytes bytes ("..." marking the cut).
inline constexpr std::size_t kShownBytes = 40;
inline std::string QuotedWord(std::string_view word) {
  std::string q = "\"";
  q += word.substr(0, kShownBytes);
  if (word.size() > kShownBytes) q += "...";
  q += '"';
  return q;
}

class TokenScanner {
public:
  explicit TokenScanner(std::string_view text) : text_(text) {}

  // The next token, or false at the end of the text.
  bool Next(Token& token) {
    for (;;) {
      if (at_ >= text_.size()) return false;
      const unsigned char c = Byte(at_);
      if (c == '\n' || c == '\r') {
        // LF, CR, CR LF and LF CR each end one line.
        token = Token{};
        token.kind = Token::Kind::LineEnd;
        token.line = line_++;
        token.begin = at_;
        const unsigned char other = c == '\n' ? '\r' : '\n';
        at_ += (at_ + 1 < text_.size() && Byte(at_ + 1) == other) ? std::size_t{2} : std::size_t{1};
        token.end = at_;
        return true;
      }
      std::size_t width = 0;
      const char plain = PlainForm(at_, width);
      if (plain == ' ' || plain == 0) {
        at_ += width;
        continue;
      }
      if (plain == 'w') return ScanWord(token);
      token = Token{};
      token.kind = Token::Kind::Mark;
      token.mark = plain;
      token.line = line_;
      token.begin = at_;
      at_ += width;
      token.end = at_;
      return true;
    }
  }

private:
  unsigned char Byte(std::size_t i) const { return static_cast<unsigned char>(text_[i]); }

  static bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

  // What the character at `i` stands for: 'w' a word character, '\'' an
  // apostrophe, ' ' a blank, 0 nothing at all, or a punctuation character;
  // `width` gets its length in bytes.
  char PlainForm(std::size_t i, std::size_t& width) const {
    const unsigned char c = Byte(i);
    width = 1;
    if (c < 0x80) {
      if (IsLetter(c) || (c >= '0' && c <= '9')) return 'w';
      if (c <= ' ' || c == 0x7F) return ' ';
      return static_cast<char>(c);
    }
    auto follows = [&](unsigned char b1, unsigned char b2) {
      return i + 2 < text_.size() && Byte(i + 1) == b1 && Byte(i + 2) == b2;
    };
    if (c == 0xC2 && i + 1 < text_.size() && Byte(i + 1) == 0xA0) {
      width = 2;
      return ' ';
    }
    if (c == 0xEF && follows(0xBB, 0xBF)) {
      width = 3;
      return 0;
    }
    if (c == 0xE2 && i + 2 < text_.size() && Byte(i + 1) == 0x80) {
      width = 3;
      switch (Byte(i + 2)) {
        case 0x98: case 0x99: return '\'';
        case 0x9C: case 0x9D: return '"';
        case 0x93: case 0x94: return '-';
        case 0xA6: return '.';
        default: break;
      }
      width = 1;
    }
    return 'w';
  }

  bool ScanWord(Token& token) {
    token = Token{};
    token.kind = Token::Kind::Word;
    token.line = line_;
    token.begin = at_;
    token.capital = Byte(at_) >= 'A' && Byte(at_) <= 'Z';
    std::size_t width = 0;
    while (at_ < text_.size()) {
      const char plain = PlainForm(at_, width);
      if (plain == 'w') {
        AppendWordBytes(token, at_, width);
        at_ += width;
        continue;
      }
      if (plain != '\'') break;
      std::size_t nextWidth = 0;
      if (at_ + width >= text_.size() || PlainForm(at_ + width, nextWidth) != 'w') break;
      token.word.push_back('\'');
      at_ += width;
    }
    token.end = at_;
    return true;
  }

  void AppendWordBytes(Token& token, std::size_t i, std::size_t width) {
    for (std::size_t k = i; k < i + width; ++k) {
      unsigned char c = Byte(k);
      if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
      else if (!IsLetter(c)) token.plain = false;
      token.word.push_back(static_cast<char>(c));
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
};

}  // namespace texto
