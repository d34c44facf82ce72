#pragma once
// The language model the disguise draws its words from, read in place from
// its bytes (compiled into the program): opening it parses nothing.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "texto_model_format.h"

namespace texto {

class Model {
public:
  // The model built from the books, compiled in.
  static const Model& English();

  // A model over `bytes`, which must outlive it and stay 4-byte aligned.
  // Throws std::runtime_error when the bytes are no model.
  explicit Model(std::string_view bytes);

  std::uint32_t Words() const { return header_->words; }
  // The id that stands for the start of a sentence.
  std::uint32_t SentenceStart() const { return header_->words; }
  std::string_view Word(std::uint32_t id) const;
  std::uint8_t Flags(std::uint32_t id) const { return At<std::uint8_t>(header_->wordFlags)[id]; }
  // The id of a lower-case word, if the model knows it.
  std::optional<std::uint32_t> Find(std::string_view word) const;

  // One context's list of next words.
  struct List {
    const std::uint16_t* word = nullptr;  // ascending ids
    const std::uint16_t* cum = nullptr;   // frequency before each entry
    const std::uint16_t* single = nullptr;  // two-word contexts: index in the one-word list
    std::uint32_t size = 0;
    model_format::ContextInfo info{};
    // Frequency of entry i.
    std::uint32_t Freq(std::uint32_t i) const {
      return (i + 1 < size ? cum[i + 1] : std::uint32_t{info.total} - info.escape) - cum[i];
    }
    // Index of `id`, or size when it is not listed.
    std::uint32_t IndexOf(std::uint32_t id) const;
  };
  // After word v (or the sentence start).
  List Single(std::uint32_t v) const;
  // After the words u v, where training saw them often enough.
  std::optional<List> Pair(std::uint32_t u, std::uint32_t v) const;

  std::uint32_t PairCount() const { return header_->pairs; }
  List PairAt(std::uint32_t index) const;
  std::pair<std::uint32_t, std::uint32_t> PairWordsAt(std::uint32_t index) const {
    const std::uint32_t key = At<std::uint32_t>(header_->pairKey)[index];
    return {key >> 16, key & 0xFFFF};
  }

private:
  template <typename T>
  const T* At(std::uint32_t offset) const {
    return reinterpret_cast<const T*>(bytes_.data() + offset);
  }
  List MakeList(std::uint32_t startsAt, std::uint32_t index, std::uint32_t infoAt) const;

  std::string_view bytes_;
  const model_format::Header* header_;
};

}  // namespace texto
