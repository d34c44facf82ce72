#pragma once
// How both formats find a disguised text in what the user pasted: a mail may
// hold lines around it (a greeting, a signature, quoted lines), so a reading
// is tried from every line start. Only a start that is certainly disguised
// text may be blamed for a failure; any other start that fails was ordinary
// text that happened to read as one.
//
// A format's reader derives from LineStartReader<Reader, Seen> and gives:
//   bool Attempt(std::size_t start, std::string& data)  reads the text that
//       starts at word `start`: false when none starts there; throws
//       RevealError when one does but cannot be read. It sets certain_ once
//       the start is certain, failedAt_ to the word it stopped at, and on
//       success lastLine_ and endWord_ to the text's last line and the word
//       after it; while probing_ it stops as soon as the start is certain.
//   StartProbe ProbeAt(std::size_t start, std::uint32_t cap)  how far a
//       reading from `start` gets, for the false-start benchmark.
//   [[noreturn]] void NothingFound()  (optional) what to say when no start
//       held a text; by default "does not hold disguised text".
// Seen is the format's word as read from the text, with a `line` field.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "texto.h"
#include "texto_start_probe.h"
#include "texto_tokens.h"

namespace texto {

// The words of `text` as a reader takes them: `make` turns a word's token
// into the format's Seen; the line it stands on, and whether a full stop,
// question or exclamation mark follows it, are filled in here.
template <typename Seen, typename Make>
std::vector<Seen> ReadWords(std::string_view text, Make make, std::size_t expected = 0) {
  constexpr std::uint32_t kLastLine = 0x7FFFFFFFu;  // the most a Seen's 31-bit line holds
  std::vector<Seen> words;
  words.reserve(expected);
  TokenScanner scanner(text);
  Token token;
  while (scanner.Next(token)) {
    if (token.kind == Token::Kind::Mark) {
      if (!words.empty() && (token.mark == '.' || token.mark == '?' || token.mark == '!')) words.back().stop = 1;
      continue;
    }
    if (token.kind != Token::Kind::Word) continue;
    Seen seen = make(token);
    seen.line = static_cast<std::uint32_t>(std::min<std::size_t>(token.line, kLastLine)) & kLastLine;
    seen.stop = 0;
    words.push_back(seen);
  }
  return words;
}

template <typename Reader, typename Seen>
class LineStartReader {
public:
  // The data of the first disguised text in the words; notes, when given,
  // hear of a second one after it.
  std::string Reveal(RevealNotes* notes) {
    std::optional<RevealError> firstError;
    std::size_t skipTo = 0;
    for (std::size_t start = 0; start < words_.size(); ++start) {
      if (start < skipTo || !LineStart(start)) continue;
      try {
        std::string data;
        if (Self().Attempt(start, data)) {
          if (notes) NoteWhatFollows(*notes);
          return data;
        }
      } catch (const TooLargeError&) {
        throw;
      } catch (const RevealError& e) {
        if (!certain_) continue;  // ordinary text that read as a start
        if (!firstError) firstError = e;
        skipTo = failedAt_ + 1;
      }
    }
    if (firstError) throw *firstError;
    Self().NothingFound();
  }

  // How far a reading gets from every line start.
  std::vector<StartProbe> Probe(std::uint32_t cap) {
    std::vector<StartProbe> probes;
    for (std::size_t start = 0; start < words_.size(); ++start)
      if (LineStart(start)) probes.push_back(Self().ProbeAt(start, cap));
    return probes;
  }

  [[noreturn]] void NothingFound() {
    throw RevealError(RevealError::Kind::NotDisguised, 0, "does not hold disguised text");
  }

protected:
  explicit LineStartReader(std::vector<Seen> words) : words_(std::move(words)) {}

  bool LineStart(std::size_t i) const { return i == 0 || words_[i].line != words_[i - 1].line; }

  // A text whose last word is `last` read through to a matching checksum and
  // padding: it is certainly one the disguise wrote. True when only probing
  // for a start (the caller stops there). Throws where it gives back more
  // than the caller allows, or goes on after its end on its last line (what
  // follows on later lines, a signature or a quoted mail, is not the text's).
  bool CertainEnd(std::size_t last, bool tooLarge, std::uint64_t length, std::uint64_t limit) {
    certain_ = true;
    if (probing_) return true;
    if (tooLarge) throw TooLargeError(length, limit);
    if (last + 1 < words_.size() && words_[last + 1].line == words_[last].line) {
      failedAt_ = last + 1;
      throw RevealError(RevealError::Kind::Damaged, words_[last + 1].line,
                        "line " + std::to_string(words_[last + 1].line) +
                            ": the text is damaged: it goes on after the end of the data it carries");
    }
    return false;
  }

  std::vector<Seen> words_;
  std::size_t failedAt_ = 0;
  bool certain_ = false;
  bool probing_ = false;
  std::size_t lastLine_ = 0;
  std::size_t endWord_ = 0;

private:
  Reader& Self() { return static_cast<Reader&>(*this); }

  // After a text was revealed: whether another begins on a later line, which
  // the user should hear of rather than lose without a word.
  void NoteWhatFollows(RevealNotes& notes) {
    const std::size_t lastLine = lastLine_;
    probing_ = true;
    for (std::size_t start = endWord_; start < words_.size(); ++start) {
      if (!LineStart(start)) continue;
      std::string ignored;
      try {
        Self().Attempt(start, ignored);
      } catch (const RevealError&) {
      }
      if (certain_) {
        notes.moreAfterLine = lastLine;
        break;
      }
    }
    probing_ = false;
  }
};

}  // namespace texto
