#pragma once
// The disguise: any bytes become English-looking prose made of words from a
// built-in vocabulary, and back. Only the sequence of words carries the data,
// so line breaks, spacing, case, punctuation and "> " quoting may change in
// between. The text holds a format version and a CRC-32 of everything it
// carries; a reader that cannot give back exactly what was hidden fails.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace texto {

// The disguised text for `data`: sentences wrapped at 72 columns, paragraphs
// separated by a blank line, each line ending in LF. The same data always
// gives the same text.
std::string Disguise(std::string_view data);

class RevealError : public std::runtime_error {
public:
  enum class Kind {
    NotDisguised,  // no disguised text at all (empty, or plain prose)
    NewerFormat,   // a format version this reader does not know
    UnknownWord,   // a word outside the vocabulary; line() names its line
    Damaged,       // changed, reordered or misplaced words; a failed checksum
    Incomplete,    // the text stops before all it carries has been read
  };
  RevealError(Kind kind, std::size_t line, const std::string& what)
      : std::runtime_error(what), kind_(kind), line_(line) {}
  Kind kind() const { return kind_; }
  // 1-based line of the word at fault; 0 when no single word is to blame.
  std::size_t line() const { return line_; }

private:
  Kind kind_;
  std::size_t line_;
};

// The bytes hidden in `text`, exactly as given to Disguise. Lines may end in
// LF, CR LF or CR. Throws RevealError; its message starts "line N: " when a
// word is to blame.
std::string Reveal(std::string_view text);

}  // namespace texto
