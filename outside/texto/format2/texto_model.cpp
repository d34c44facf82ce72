/*
 * Checks a language model's bytes once, then answers lookups straight from them through the
 * offsets in its header. Find turns a word into an id and Word turns it back. Ids lead to lists of
 * next words: Pair hashes two ids to an index, Single uses one id as its index, and both end in
 * MakeList. The lists point into the caller's bytes and are valid only as long as those.
 */
#include "texto_model.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace texto {

namespace mf = model_format;

Model::Model(std::string_view bytes) : bytes_(bytes), header_(reinterpret_cast<const mf::Header*>(bytes.data())) {
  // The sum is taken in 64 bits, so an offset near the top of its range cannot wrap round and
  // pass.
  auto fits = [&](std::uint32_t offset, std::uint64_t size) { return std::uint64_t{offset} + size <= bytes_.size(); };
  // The size is tested first: the header's fields may be read only once the bytes are known to
  // hold a whole header.
  if (bytes_.size() < sizeof(mf::Header) || reinterpret_cast<std::uintptr_t>(bytes_.data()) % 4 != 0 ||
      std::memcmp(header_->magic, mf::kMagic, sizeof mf::kMagic) != 0 || header_->fileBytes != bytes_.size())
    throw std::runtime_error("not a texto language model");
  const std::uint64_t words = header_->words, pairs = header_->pairs, entries = header_->entries;
  // Fewer than 65535 words keeps every id, and the sentence start after them, within 16 bits and
  // apart from kNotInSingle. The sentence start has a one-word list too, hence words + 1 lists and
  // words + 2 starts.
  if (words == 0 || words >= 65535 || !fits(header_->wordStart, (words + 1) * 4) ||
      !fits(header_->wordText, header_->textBytes) || !fits(header_->wordFlags, words) ||
      !fits(header_->singleStart, (words + 2) * 4) || !fits(header_->singleInfo, (words + 1) * sizeof(mf::ContextInfo)) ||
      !fits(header_->pairKey, pairs * 4) || !fits(header_->pairStart, (pairs + 1) * 4) ||
      !fits(header_->pairInfo, pairs * sizeof(mf::ContextInfo)) || !fits(header_->entryWord, entries * 2) ||
      !fits(header_->entryCum, entries * 2) || !fits(header_->entrySingle, entries * 2) ||
      header_->hashBits > 30 ||
      !fits(header_->wordHash, (std::uint64_t{1} << header_->hashBits) * 4) ||
      !fits(header_->pairHash, (std::uint64_t{1} << header_->hashBits) * 4))
    throw std::runtime_error("a texto language model cut short");
}

std::string_view Model::Word(std::uint32_t id) const {
  const std::uint32_t* start = At<std::uint32_t>(header_->wordStart);
  return std::string_view(At<char>(header_->wordText) + start[id], start[id + 1] - start[id]);
}

std::optional<std::uint32_t> Model::Find(std::string_view word) const {
  const std::uint32_t mask = (1u << header_->hashBits) - 1;
  const std::uint32_t* table = At<std::uint32_t>(header_->wordHash);
  // A slot holds id + 1, so 0 can mean empty and end the search; the table must keep an empty slot
  // for an unknown word to stop at.
  for (std::uint32_t slot = mf::HashWord(word.data(), word.size()) & mask; table[slot]; slot = (slot + 1) & mask)
    if (Word(table[slot] - 1) == word) return table[slot] - 1;
  return std::nullopt;
}

std::uint32_t Model::List::IndexOf(std::uint32_t id) const {
  const std::uint16_t* found = std::lower_bound(word, word + size, id);
  return found != word + size && *found == id ? static_cast<std::uint32_t>(found - word) : size;
}

// The list runs from starts[index] up to starts[index + 1]: starts of 10 and 14 give four entries,
// equal starts an empty list.
Model::List Model::MakeList(std::uint32_t startsAt, std::uint32_t index, std::uint32_t infoAt) const {
  const std::uint32_t* starts = At<std::uint32_t>(startsAt);
  List list;
  list.word = At<std::uint16_t>(header_->entryWord) + starts[index];
  list.cum = At<std::uint16_t>(header_->entryCum) + starts[index];
  list.single = At<std::uint16_t>(header_->entrySingle) + starts[index];
  list.size = starts[index + 1] - starts[index];
  std::memcpy(&list.info, At<char>(infoAt) + std::size_t{index} * sizeof(mf::ContextInfo), sizeof list.info);
  return list;
}

Model::List Model::Single(std::uint32_t v) const { return MakeList(header_->singleStart, v, header_->singleInfo); }

Model::List Model::PairAt(std::uint32_t index) const { return MakeList(header_->pairStart, index, header_->pairInfo); }

std::optional<Model::List> Model::Pair(std::uint32_t u, std::uint32_t v) const {
  // Both ids fit in 16 bits, so each pair has its own key: u = 2 and v = 5 give 131077.
  const std::uint32_t key = u << 16 | v;
  const std::uint32_t mask = (1u << header_->hashBits) - 1;
  const std::uint32_t* table = At<std::uint32_t>(header_->pairHash);
  const std::uint32_t* keys = At<std::uint32_t>(header_->pairKey);
  for (std::uint32_t slot = mf::HashPair(key) & mask; table[slot]; slot = (slot + 1) & mask)
    if (keys[table[slot] - 1] == key) return PairAt(table[slot] - 1);
  return std::nullopt;
}

}  // namespace texto
