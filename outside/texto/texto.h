#pragma once
// The disguise: any bytes become English prose, and back. The words are
// drawn from a language model of English, steered by the data; only the
// sequence of words carries the data, so line breaks, spacing, case,
// punctuation and "> " quoting may change in between, and text around the
// disguised part (a greeting, a signature) is passed over. The text holds a
// format version and a CRC-32 of everything it carries; a reader that cannot
// give back exactly what was hidden fails.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "texto_passphrase.h"

namespace texto {

// The widest line the disguise writes: it shows unbroken in the program's
// editor at the window's stored size.
inline constexpr std::size_t kLineWidth = 64;

// The most a text may give back unless the caller allows more.
inline constexpr std::uint64_t kDefaultMaxSize = std::uint64_t{64} << 20;

// The disguised text for `data`: sentences wrapped at kLineWidth columns,
// paragraphs separated by a blank line, each line ending in LF. The same data
// always gives the same text.
std::string Disguise(std::string_view data);
// The same, sealed with `passphrase` when it is given (nullptr: exactly the
// text above): the carried bytes are encrypted under a key from the
// passphrase, with a random salt, so the same data gives a different text
// each time and only the passphrase turns it back.
std::string Disguise(std::string_view data, const Passphrase* passphrase);

// What a reveal says of a sealed text it was given no passphrase for, and of
// one whose passphrase or text is not right.
inline constexpr const char* kSealedMessage = "sealed with a passphrase; give it with -p or --passphrase-file";
inline constexpr const char* kWrongPassphraseMessage = "wrong passphrase, or the text was changed";
// What a reveal warns of when it was given a passphrase and the text was not
// sealed (RevealNotes::sealed): the passphrase proves nothing of who wrote it.
inline constexpr const char* kNotSealedWarning =
    "not sealed, although a passphrase was given: anyone could have written it";

class RevealError : public std::runtime_error {
public:
  enum class Kind {
    NotDisguised,  // no disguised text at all (empty, or plain prose)
    NewerFormat,   // a format version this reader does not know
    UnknownWord,   // a word outside the vocabulary; line() names its line
    Damaged,       // changed, reordered or misplaced words; a failed checksum
    Incomplete,    // the text stops before all it carries has been read
    TooLarge,      // it would give back more than the caller allows
    Sealed,        // sealed with a passphrase, and none was given
    WrongPassphrase,  // sealed, and the passphrase or the text is not right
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

class TooLargeError : public RevealError {
public:
  TooLargeError(std::uint64_t length, std::uint64_t limit)
      : RevealError(Kind::TooLarge, 0,
                    "it holds " + std::to_string(length) + " bytes, more than the limit of " +
                        std::to_string(limit) + " bytes"),
        limit_(limit) {}
  // For a text whose length shows only as it is read.
  explicit TooLargeError(std::uint64_t limit)
      : RevealError(Kind::TooLarge, 0, "it holds more than the limit of " + std::to_string(limit) + " bytes"),
        limit_(limit) {}
  std::uint64_t limit() const { return limit_; }

private:
  std::uint64_t limit_;
};

// What a reveal that worked has to tell beyond the data.
struct RevealNotes {
  // More disguised text begins after this line of the text, and was not
  // read (0: none does).
  std::size_t moreAfterLine = 0;
  // The text read was sealed with a passphrase (texts of the formats before
  // the current one never are).
  bool sealed = false;
  // The warning for the user, empty when there is none.
  std::string Warning() const {
    if (moreAfterLine == 0) return {};
    return "more disguised text follows after line " + std::to_string(moreAfterLine) + " and was not read";
  }
};

// The bytes hidden in `text`, exactly as given to Disguise (in either
// format). Lines may end in LF, CR LF, LF CR or CR. A text that would give
// back more than `maxSize` bytes is refused before anything big is made.
// Throws RevealError; its message starts "line N: " when a word is to blame.
std::string Reveal(std::string_view text, std::uint64_t maxSize = kDefaultMaxSize);
// The same, and what the user should hear beyond the data in `notes`.
std::string Reveal(std::string_view text, std::uint64_t maxSize, RevealNotes& notes);
// The same, opening a sealed text with `passphrase` (nullptr: none given,
// and a sealed text throws Kind::Sealed). A text that is not sealed is
// revealed as ever, whatever the passphrase.
std::string Reveal(std::string_view text, std::uint64_t maxSize, RevealNotes& notes, const Passphrase* passphrase);
// The same for the formats before the current one only: for a caller that
// has read the text through format3::Reader, which found none of its own.
std::string RevealOlder(std::string_view text, std::uint64_t maxSize, RevealNotes& notes);

// The most of a text the older formats' reader below reads at once, unless
// told otherwise: a text of theirs longer than its window is refused. Their
// words take some four times the text's bytes while a window is read.
inline constexpr std::size_t kOlderFormatWindow = std::size_t{4} << 20;
// The smallest window the reader takes: a few long lines.
inline constexpr std::size_t kOlderFormatWindowLeast = std::size_t{64} << 10;

// The same search for the older formats' texts in a text given a piece at
// a time, beside format3::Reader: it reads through windows of a few
// megabytes, so memory stays bounded whatever the input's size, and a text
// of theirs longer than a window is refused, saying so.
class OlderReader {
public:
  // `window` is at least kOlderFormatWindowLeast.
  explicit OlderReader(std::uint64_t maxSize, std::size_t window = kOlderFormatWindow);
  ~OlderReader();
  // Feeds the next piece of the text (`last` marks its end). What it finds,
  // errors included, waits for Finish.
  void Put(std::string_view piece, bool last);
  // After the last piece: hands the data of the text found to `take` a
  // piece at a time, and sets `notes`; or throws RevealError as
  // RevealOlder would.
  void Finish(const std::function<void(std::string_view)>& take, RevealNotes& notes);

private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace texto
