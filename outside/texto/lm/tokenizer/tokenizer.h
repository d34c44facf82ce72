#pragma once
// A GPT-2 family model's byte-level BPE tokenizer, read from the model's own
// files: vocab.json with merges.txt, or tokenizer.json. It gives the same
// tokens as the reference tokenizer for any text, and any bytes at all turn
// into tokens that decode back to them (see pretokenize.h for bytes that are
// not UTF-8). Special tokens (<|endoftext|>) are never matched in a text:
// their spelling there is plain text. One thread at a time: it keeps the
// words it has encoded.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace texto::lm {

class Tokenizer {
public:
  // The tokenizer of the model in `folder`: from vocab.json and merges.txt
  // where both are there, else from tokenizer.json. On failure, nothing,
  // and `error` names the file and what is wrong with it.
  static std::optional<Tokenizer> Load(const std::filesystem::path& folder, std::string* error);
  // The same from the files' contents (`merges` as merges.txt holds them).
  static std::optional<Tokenizer> FromVocabAndMerges(std::string_view vocab_json, std::string_view merges,
                                                     std::string* error);
  static std::optional<Tokenizer> FromTokenizerJson(std::string_view tokenizer_json, std::string* error);

  std::vector<std::uint32_t> Encode(std::string_view text) const;
  std::string Decode(std::span<const std::uint32_t> ids) const;
  // The bytes token `id` stands for (empty for an id the vocabulary skips
  // or beyond it).
  std::string_view TokenBytes(std::uint32_t id) const;
  // One more than the largest id.
  std::size_t Size() const { return offsets_.size() - 1; }

  // Whether `ids` are what Encode gives for their own bytes.
  bool IsCanonical(std::span<const std::uint32_t> ids) const;
  // Whether `canonical` (which must be what Encode gives for its bytes)
  // followed by `next` still is; it looks back only to the last place where
  // a piece of the text must start, usually a few tokens.
  bool StaysCanonical(std::span<const std::uint32_t> canonical, std::uint32_t next) const;
  // The same for every token of the vocabulary at once: (*keeps)[id] is 1
  // where `canonical` followed by `id` stays canonical, else 0. Most tokens
  // (those that start with a space before a word) are answered from a
  // table made once.
  void CanonicalNext(std::span<const std::uint32_t> canonical, std::vector<std::uint8_t>* keeps) const;

  Tokenizer(Tokenizer&&) noexcept;
  Tokenizer& operator=(Tokenizer&&) noexcept;
  ~Tokenizer();

private:
  struct Merge {
    std::uint32_t rank;
    std::uint32_t id;
  };
  struct WordCache;

  // The bytes after the last place in a canonical text where a piece must
  // start, and the tokens that spell them.
  struct Tail {
    std::string bytes;
    std::span<const std::uint32_t> ids;
  };
  // Of each token: 0, or whether it starts a piece after any text and is
  // then canonical (kLeadsKept) or not (kLeadsBroken).
  static constexpr std::uint8_t kLeadsKept = 1, kLeadsBroken = 2;

  Tokenizer();
  Tail TailOf(std::span<const std::uint32_t> canonical) const;
  bool Follows(const Tail& tail, std::uint32_t next) const;
  const std::vector<std::uint8_t>& LeadsAlone() const;
  static std::optional<Tokenizer> Build(std::vector<std::pair<std::string, std::int64_t>> vocab,
                                        std::vector<std::pair<std::string, std::string>> merges, std::string* error);
  void EncodeWord(std::string_view word, std::vector<std::uint32_t>* out) const;

  // The bytes of token i are bytes_[offsets_[i], offsets_[i + 1]).
  std::string bytes_;
  std::vector<std::uint32_t> offsets_;
  std::uint32_t byte_ids_[256] = {};
  std::unordered_map<std::uint64_t, Merge> merges_;
  std::unique_ptr<WordCache> cache_;
};

}  // namespace texto::lm
