#pragma once
// The third format of the disguise: prose with the books' punctuation,
// dialogue and one novel's cast of names, from a model of words and marks
// (see novel_model_format.h and texto_novel_step.h). The bytes it carries
// are framed in checksummed chunks (texto_chunks.h), so that both ways
// stream: a text of any length is written and read in bounded memory.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "novel_model.h"
#include "texto.h"
#include "texto_novel_step.h"
#include "texto_seal.h"

namespace texto::format3 {

inline constexpr unsigned kVersion = 3;

// Data in, disguised text out, piece by piece, its marks placed by
// `punctuation` (the header says which; new texts take kDialogue).
class Writer {
public:
  // With `passphrase` the text is sealed (see texto_chunks.h); the key is
  // derived here, so the passphrase need not outlive the constructor.
  // `cost`: the key derivation's, for a caller that measures another.
  explicit Writer(const NovelModel& model = NovelModel::Novels(), Punctuation punctuation = Punctuation::kDialogue,
                  const Passphrase* passphrase = nullptr, seal::KeyCost cost = seal::kWriteCost);
  explicit Writer(const Passphrase* passphrase);
  ~Writer();
  // Feeds data (`last` marks its end); appends the text ready so far to
  // `text`, which the caller may empty between calls.
  void Put(std::string_view data, bool last, std::string& text);

private:
  struct State;
  std::unique_ptr<State> s_;
};

// Disguised text in, data out, piece by piece. A text may hold lines around
// the disguised part (a mail): each line start is tried in turn, with each
// of the rules for marks in turn, until a header read under the rules names
// them.
class Reader {
public:
  // `passphrase` opens a sealed text (nullptr: none; a sealed text throws
  // RevealError::Kind::Sealed); it must outlive the reader.
  explicit Reader(std::uint64_t maxSize, const NovelModel& model = NovelModel::Novels(),
                  const Passphrase* passphrase = nullptr);
  Reader(std::uint64_t maxSize, const Passphrase* passphrase);
  ~Reader();
  // Feeds the next piece of the text (`last` marks its end); appends the
  // data revealed so far to `data`, which the caller may empty between
  // calls. Throws RevealError where a text of this format certainly starts
  // but cannot be read whole. After the last piece, Found() tells whether
  // one was read; if not, NothingFound() throws what to tell the user.
  void Put(std::string_view piece, bool last, std::string& data);
  // Takes revealed data from the front of `data` as it comes.
  using Drain = std::function<void(std::string& data)>;
  // The same, with `drain` called each time a chunk's data was added, so
  // that a short text holding much data never holds more than a chunk of
  // it here.
  void Put(std::string_view piece, bool last, std::string& data, const Drain& drain);
  bool Found() const;
  // True once a text of this format certainly starts in what was read: from
  // then on the reading finds it or throws.
  bool Certain() const;
  [[noreturn]] void NothingFound() const;
  const RevealNotes& notes() const;

private:
  struct State;
  std::unique_ptr<State> s_;
};

std::string Disguise(std::string_view data, const NovelModel& model = NovelModel::Novels(),
                     Punctuation punctuation = Punctuation::kDialogue, const Passphrase* passphrase = nullptr);
std::string Disguise(std::string_view data, const Passphrase* passphrase);
// As texto::Reveal, for texts of the third format only.
std::string Reveal(std::string_view text, std::uint64_t maxSize, const NovelModel& model = NovelModel::Novels(),
                   RevealNotes* notes = nullptr, const Passphrase* passphrase = nullptr);

}  // namespace texto::format3
