#pragma once
// The third format's language model (see novel_model_format.h), read in
// place from its bytes (compiled into the program): opening it checks its
// sections' bounds and parses nothing.

#include <cstdint>
#include <optional>
#include <string_view>

#include "novel_model_format.h"

namespace texto {

class NovelModel {
public:
  // The model built from the books, compiled in.
  static const NovelModel& Novels();

  // A model over `bytes`, which must outlive it and stay 8-byte aligned.
  // Throws std::runtime_error when the bytes are no such model.
  explicit NovelModel(std::string_view bytes);

  std::uint32_t Tokens() const { return h_->tokens; }
  std::uint32_t FirstSlot() const { return h_->firstSlot; }
  std::uint32_t FirstMark() const { return h_->firstMark; }
  std::uint32_t Mark(novel_format::Mark mark) const { return h_->firstMark + mark; }
  std::uint32_t Casts() const { return h_->casts; }
  std::uint8_t Flags(std::uint32_t token) const { return At<std::uint8_t>(h_->tokenFlags)[token]; }
  // How a word or name slot is written, the slot as cast `cast` names it.
  std::string_view Spelling(std::uint32_t token, std::uint32_t cast) const;
  // The token a lower-case word reads as: a word, or the slot of a name of
  // any cast.
  std::optional<std::uint32_t> Find(std::string_view word) const;

  // One context's list: tokens ascending, words and slots before marks.
  struct List {
    const std::uint16_t* token = nullptr;
    const std::uint16_t* cum = nullptr;
    const std::uint16_t* below = nullptr;  // lists above the first: index one level below
    std::uint32_t size = 0;
    std::uint32_t wordEntries = 0;  // entries that are words or slots
    novel_format::ListInfo info{};
    std::uint32_t Freq(std::uint32_t i) const {
      return (i + 1 < size ? cum[i + 1] : std::uint32_t{info.words} + info.marks) - cum[i];
    }
    // Index of `token` among the word entries, or wordEntries.
    std::uint32_t IndexOfWord(std::uint32_t token) const;
  };
  List Single(std::uint32_t v) const;
  std::optional<List> Pair(std::uint32_t u, std::uint32_t v) const;
  std::optional<List> Triple(std::uint32_t t, std::uint32_t u, std::uint32_t v) const;

private:
  template <typename T>
  const T* At(std::uint32_t offset) const {
    return reinterpret_cast<const T*>(bytes_.data() + offset);
  }
  std::string_view SpellingAt(std::uint32_t index) const;
  List MakeList(std::uint32_t startsAt, std::uint32_t index, std::uint32_t infoAt, bool above) const;
  std::optional<List> Lookup(std::uint64_t key, std::uint32_t keysAt, std::uint32_t tableAt, std::uint32_t bits,
                             std::uint32_t startsAt, std::uint32_t infoAt) const;

  std::string_view bytes_;
  const novel_format::Header* h_;
};

}  // namespace texto
