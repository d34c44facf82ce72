#include "texto.h"

#include "texto_format1.h"
#include "texto_format2.h"
#include "texto_format3.h"

namespace texto {

namespace {

std::string RevealBeforeCurrent(std::string_view text, std::uint64_t maxSize, RevealNotes* notes) {
  try {
    return format2::Reveal(text, maxSize, Model::English(), notes);
  } catch (const RevealError& e) {
    if (e.kind() != RevealError::Kind::NotDisguised) throw;
  }
  return format1::Reveal(text, maxSize, notes);
}

std::string RevealEither(std::string_view text, std::uint64_t maxSize, RevealNotes* notes,
                         const Passphrase* passphrase = nullptr) {
  try {
    return format3::Reveal(text, maxSize, NovelModel::Novels(), notes, passphrase);
  } catch (const RevealError& e) {
    if (e.kind() != RevealError::Kind::NotDisguised) throw;
  }
  return RevealBeforeCurrent(text, maxSize, notes);
}

}  // namespace

std::string Disguise(std::string_view data) { return format3::Disguise(data); }

std::string Disguise(std::string_view data, const Passphrase* passphrase) {
  return format3::Disguise(data, passphrase);
}

std::string Reveal(std::string_view text, std::uint64_t maxSize) { return RevealEither(text, maxSize, nullptr); }

std::string Reveal(std::string_view text, std::uint64_t maxSize, RevealNotes& notes) {
  notes = RevealNotes{};
  return RevealEither(text, maxSize, &notes);
}

std::string Reveal(std::string_view text, std::uint64_t maxSize, RevealNotes& notes, const Passphrase* passphrase) {
  notes = RevealNotes{};
  return RevealEither(text, maxSize, &notes, passphrase);
}

std::string RevealOlder(std::string_view text, std::uint64_t maxSize, RevealNotes& notes) {
  notes = RevealNotes{};
  return RevealBeforeCurrent(text, maxSize, &notes);
}

namespace {

bool LineEnd(char c) { return c == '\n' || c == '\r'; }

// Lines in `text`, which starts where a line does or inside one, and ends
// before a word: LF, CR, CR LF and LF CR each end one, as the readers count.
std::size_t LinesIn(std::string_view text) {
  std::size_t lines = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!LineEnd(text[i])) continue;
    ++lines;
    if (i + 1 < text.size() && LineEnd(text[i + 1]) && text[i + 1] != text[i]) ++i;
  }
  return lines;
}

// Where a window of the first `size` bytes of `text` (which holds more)
// ends: after its last line end that is followed by something else, or, in
// a line longer than a window, after its last blank (`midLine`).
std::size_t WindowEnd(std::string_view text, std::size_t size, bool& midLine) {
  midLine = false;
  for (std::size_t q = size - 1; q-- > 0;)
    if (LineEnd(text[q]) && !LineEnd(text[q + 1])) return q + 1;
  midLine = true;
  const std::size_t blank = text.substr(0, size).find_last_of(" \t");
  return blank == std::string_view::npos || blank == 0 ? size : blank + 1;
}

}  // namespace

struct OlderReader::State {
  State(std::uint64_t max, std::size_t most) : maxSize(max), windowSize(most) {}

  std::uint64_t maxSize;
  std::size_t windowSize;        // the most of the text read at once
  std::string held;              // the text from heldFrom on
  std::uint64_t heldFrom = 0;    // where it stands in the whole text
  std::size_t linesBefore = 0;   // lines of the whole text before it
  std::uint64_t midLine = UINT64_MAX;  // where a window ended inside a line
  // The second format's texts come first, wherever they stand; the first
  // format's only where the second finds nothing.
  OlderSearch second, first;

  void Drop(std::uint64_t to) {
    const auto bytes = static_cast<std::size_t>(std::min<std::uint64_t>(to - heldFrom, held.size()));
    linesBefore += LinesIn(std::string_view(held).substr(0, bytes));
    held.erase(0, bytes);
    heldFrom += bytes;
  }

  // Reads every window there is enough text for.
  void Windows(bool last) {
    for (;;) {
      if (second.found || second.done) first.done = true;
      if (second.done && first.done) {
        std::string().swap(held);
        return;
      }
      std::uint64_t from = UINT64_MAX;
      for (const OlderSearch* search : {&second, &first})
        if (!search->done) from = std::min(from, search->from);
      Drop(from);
      if (!last && held.size() < windowSize) return;
      std::size_t size = std::min(held.size(), windowSize);
      const bool toEnd = last && size == held.size();
      bool midLineEnd = false;
      if (!toEnd) size = WindowEnd(held, size, midLineEnd);
      const TextWindow window{heldFrom, linesBefore, heldFrom != midLine, toEnd};
      const std::string_view text(held.data(), size);
      for (OlderSearch* search : {&second, &first}) {
        if (search->done) continue;
        if (search == &second) format2::Search(text, window, maxSize, *search);
        else format1::Search(text, window, maxSize, *search);
        if (toEnd) search->done = true;
        if (!search->cut || search->from != heldFrom) continue;
        // A reading from the window's first word needs more than a window.
        if (!search->found)
          search->refused = std::make_exception_ptr(RevealError(
              RevealError::Kind::TooLarge, linesBefore + 1,
              "line " + std::to_string(linesBefore + 1) + ": a text of an older format starts here that runs on past " +
                  std::to_string(windowSize) + " bytes, more than is read of one"));
        search->done = true;
      }
      if (midLineEnd) midLine = heldFrom + size;
    }
  }
};

OlderReader::OlderReader(std::uint64_t maxSize, std::size_t window)
    : s_(std::make_unique<State>(maxSize, std::max(window, kOlderFormatWindowLeast))) {}
OlderReader::~OlderReader() = default;

void OlderReader::Put(std::string_view piece, bool last) {
  State& s = *s_;
  if (!(s.second.done && s.first.done)) s.held += piece;
  s.Windows(last);
}

void OlderReader::Finish(const std::function<void(std::string_view)>& take, RevealNotes& notes) {
  State& s = *s_;
  if (!(s.second.done && s.first.done)) s.Windows(true);
  notes = RevealNotes{};
  for (const OlderSearch* search : {&s.second, &s.first}) {
    if (search->found) {
      PutOlderData(search->text, take);
      if (search->moreAfter) notes.moreAfterLine = search->text.lastLine;
      return;
    }
    if (search->refused) std::rethrow_exception(search->refused);
    if (search->firstError) throw *search->firstError;
    if (search == &s.second && search->newer) format2::NothingFound(*search);
  }
  throw RevealError(RevealError::Kind::NotDisguised, 0, "does not hold disguised text");
}

}  // namespace texto
