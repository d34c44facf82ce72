#pragma once
// How both formats find a disguised text in what the user pasted: a mail may
// hold lines around it (a greeting, a signature, quoted lines), so a reading
// is tried from every line start. Only a start that is certainly disguised
// text may be blamed for a failure; any other start that fails was ordinary
// text that happened to read as one.
//
// A long text is read in windows of at most kOlderFormatWindow bytes, each
// cut at a line end, so that memory stays bounded whatever the input: a
// reading that runs off the end of a window that is not the text's last is
// taken up again in a window that starts at its start. A text of these
// formats is only ever checked whole, so one that runs past a whole window
// is refused, saying so.
//
// A format's reader derives from LineStartReader<Reader, Seen> and gives:
//   bool Attempt(std::size_t start, OlderText& found)  reads the text that
//       starts at word `start`: false when none starts there; throws
//       RevealError when one does but cannot be read. It sets certain_ once
//       the start is certain, failedAt_ to the word it stopped at, and on
//       success lastLine_ and endWord_ to the text's last line and the word
//       after it; while probing_ it stops as soon as the start is certain.
//       Where it needs a word past the end of a window that is not the
//       last, it returns false with cutOff_ set (RanOut(i) tells, and sets
//       it).
//   StartProbe ProbeAt(std::size_t start, std::uint32_t cap)  how far a
//       reading from `start` gets, for the false-start benchmark.
//   [[noreturn]] void NothingFound()  (optional) what to say when no start
//       held a text; by default "does not hold disguised text".
// Seen is the format's word as read from the text, with the `line` it
// stands on and the byte it `begin`s at in the window.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "texto.h"
#include "texto_frame.h"
#include "texto_start_probe.h"
#include "texto_tokens.h"

namespace texto {

// The words of `text` as a reader takes them: `make` turns a word's token
// into the format's Seen; the line it stands on, and whether a full stop,
// question or exclamation mark follows it, are filled in here.
// Lines before `text` in a longer text shift the lines its words stand on.
template <typename Seen, typename Make>
std::vector<Seen> ReadWords(std::string_view text, Make make, std::size_t expected = 0, std::size_t linesBefore = 0) {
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
    seen.line = static_cast<std::uint32_t>(std::min<std::size_t>(token.line + linesBefore, kLastLine)) & kLastLine;
    seen.stop = 0;
    words.push_back(seen);
  }
  return words;
}

// Where a window stands in the whole text.
struct TextWindow {
  std::uint64_t offset = 0;     // its first byte's place in the whole text
  std::size_t linesBefore = 0;  // lines of the whole text before it
  bool atLineStart = true;      // its first word starts a line
  bool last = true;             // it runs to the end of the whole text
};

// What a text of an older format holds: its body as carried, checked
// whole (checksum, padding, and a compressed body unpacking to its length).
struct OlderText {
  std::string body;
  bool compressed = false;
  std::uint64_t length = 0;  // the data's length
  std::size_t lastLine = 0;
};

// Hands the data of a checked text to `take` a piece at a time.
inline void PutOlderData(const OlderText& text, const std::function<void(std::string_view)>& take) {
  if (!text.compressed) {
    for (std::size_t at = 0; at < text.body.size(); at += frame::kUnpackPiece)
      take(std::string_view(text.body).substr(at, frame::kUnpackPiece));
    return;
  }
  if (!frame::Decompress(text.body, text.length, take))
    throw RevealError(RevealError::Kind::Damaged, 0, "the text is damaged: its compressed data does not unpack");
}

// Whether a compressed body unpacks to exactly `length` bytes, keeping
// none of them.
inline bool Unpacks(std::string_view body, std::uint64_t length) {
  return frame::Decompress(body, length, [](std::string_view) {});
}

// A search for one format's text, carried from window to window.
struct OlderSearch {
  std::uint64_t from = 0;  // no start before this byte of the whole text is tried
  bool cut = false;        // the last window ended before the start at `from` was decided
  bool found = false;      // `text` holds the first text; then it looks for a second
  OlderText text;
  bool moreAfter = false;  // a second text certainly starts after the first
  bool done = false;       // nothing more to look for
  std::optional<RevealError> firstError;
  std::exception_ptr refused;  // a refusal that ends the search (too large, too long)
  unsigned newer = 0;          // a newer format certainly seen
};

template <typename Reader, typename Seen>
class LineStartReader {
public:
  // The data of the first disguised text in the words, all of which are
  // the text's; notes, when given, hear of a second one after it.
  std::string Reveal(RevealNotes* notes) {
    OlderSearch search;
    Search(search);
    if (search.refused) std::rethrow_exception(search.refused);
    if (search.found) {
      if (notes && search.moreAfter) notes->moreAfterLine = search.text.lastLine;
      std::string data;
      PutOlderData(search.text, [&](std::string_view piece) { data += piece; });
      return data;
    }
    if (search.firstError) throw *search.firstError;
    Self().NothingFound();
  }

  // Goes on with `search` through the words of this window: tries every
  // line start from search.from on, and once a text is found, looks for a
  // second after it. Stops where a reading runs off the window's end
  // (search.cut, search.from at its start) or where the search is done.
  void Search(OlderSearch& search) {
    search.cut = false;
    for (std::size_t start = 0; start < words_.size() && !search.done; ++start) {
      if (At(start) < search.from || !LineStart(start)) continue;
      cutOff_ = false;
      if (search.found) {
        probing_ = true;
        OlderText ignored;
        try {
          Self().Attempt(start, ignored);
        } catch (const RevealError&) {
        }
        probing_ = false;
        if (cutOff_) return Cut(search, start);
        if (certain_) search.moreAfter = search.done = true;
        continue;
      }
      try {
        OlderText text;
        const bool read = Self().Attempt(start, text);
        if (cutOff_) return Cut(search, start);
        if (read) {
          text.lastLine = lastLine_;
          search.text = std::move(text);
          search.found = true;
          search.from = At(endWord_);
          start = endWord_ - 1;
        }
      } catch (const TooLargeError&) {
        search.refused = std::current_exception();
        search.done = true;
      } catch (const RevealError& e) {
        if (!certain_) continue;  // ordinary text that read as a start
        if (!search.firstError) search.firstError = e;
        search.from = At(failedAt_ + 1);
        start = failedAt_;
      }
    }
    if (!search.done) search.from = std::max(search.from, At(words_.size()));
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
  LineStartReader(std::vector<Seen> words, std::size_t size, TextWindow window)
      : words_(std::move(words)), size_(size), window_(window) {}

  bool LineStart(std::size_t i) const {
    return i == 0 ? window_.atLineStart : words_[i].line != words_[i - 1].line;
  }

  // Where word `i` (or, past the last, the window's end) stands in the
  // whole text.
  std::uint64_t At(std::size_t i) const {
    return window_.offset + (i < words_.size() ? static_cast<std::uint64_t>(words_[i].begin) : size_);
  }

  // Whether a reading that wants word `i` ran off the end of a window that
  // is not the text's last: then it is taken up again in the next.
  bool RanOut(std::size_t i) {
    if (i < words_.size() || window_.last) return false;
    cutOff_ = true;
    return true;
  }

  // A text whose last word is `last` read through to a matching checksum and
  // padding: it is certainly one the disguise wrote. True when only probing
  // for a start (the caller stops there), or when whether it goes on past
  // its end is in the next window (cutOff_). Throws where it gives back
  // more than the caller allows, or goes on after its end on its last line
  // (what follows on later lines, a signature or a quoted mail, is not the
  // text's).
  bool CertainEnd(std::size_t last, bool tooLarge, std::uint64_t length, std::uint64_t limit) {
    certain_ = true;
    if (probing_) return true;
    if (RanOut(last + 1)) return true;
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
  std::size_t size_;  // the window's bytes
  TextWindow window_;
  std::size_t failedAt_ = 0;
  bool certain_ = false;
  bool probing_ = false;
  bool cutOff_ = false;
  std::size_t lastLine_ = 0;
  std::size_t endWord_ = 0;

private:
  Reader& Self() { return static_cast<Reader&>(*this); }

  void Cut(OlderSearch& search, std::size_t start) {
    search.from = At(start);
    search.cut = true;
  }
};

}  // namespace texto
