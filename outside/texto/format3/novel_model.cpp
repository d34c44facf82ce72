/*
 * Opens the third format's model in place and answers two kinds of question from it. Find turns a
 * written word into a token, and Spelling turns a token back into text, a name slot by way of a
 * cast. Single, Pair and Triple give the list of what may follow one, two or three tokens; the
 * longer two share the hash search in Lookup, and all three build their result in MakeList.
 * Spellings and lists point into the bytes given to the constructor.
 */
#include "novel_model.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace texto {

namespace nf = novel_format;

NovelModel::NovelModel(std::string_view bytes) : bytes_(bytes), h_(reinterpret_cast<const nf::Header*>(bytes.data())) {
  // Sections are read through cast pointers, some as 64-bit values, so an offset must be a
  // multiple of 8 as well as in bounds.
  auto fits = [&](std::uint32_t offset, std::uint64_t size) {
    return offset % 8 == 0 && std::uint64_t{offset} + size <= bytes_.size();
  };
  if (bytes_.size() < sizeof(nf::Header) || reinterpret_cast<std::uintptr_t>(bytes_.data()) % 8 != 0 ||
      std::memcmp(h_->magic, nf::kMagic, sizeof nf::kMagic) != 0 || h_->fileBytes != bytes_.size())
    throw std::runtime_error("not a texto language model of the third format");
  const std::uint64_t tokens = h_->tokens, spellings = h_->spellings, pairs = h_->pairs, triples = h_->triples,
                      entries = h_->entries;
  // Tokens are numbered words first, then kSlots name slots, then kMarks marks, with nothing left
  // over. singleEntries is held to entries here because the last bounds check subtracts it and
  // would otherwise wrap.
  if (tokens >= 65535 || h_->firstSlot == 0 || h_->firstMark != h_->firstSlot + nf::kSlots ||
      tokens != h_->firstMark + nf::kMarks || h_->casts == 0 || h_->singleEntries > entries ||
      h_->pairHashBits > 30 || h_->tripleHashBits > 30 || h_->spellingHashBits > 30 ||
      !fits(h_->spellingStart, (spellings + 1) * 4) || !fits(h_->spellingText, h_->textBytes) ||
      !fits(h_->spellingToken, spellings * 2) || !fits(h_->spellingHash, (std::uint64_t{1} << h_->spellingHashBits) * 4) ||
      !fits(h_->wordSpelling, std::uint64_t{h_->firstSlot} * 4) ||
      !fits(h_->castSpelling, std::uint64_t{h_->casts} * nf::kSlots * 4) || !fits(h_->tokenFlags, tokens) ||
      !fits(h_->pairKey, pairs * 8) || !fits(h_->tripleKey, triples * 8) || !fits(h_->singleStart, (tokens + 1) * 4) ||
      !fits(h_->pairStart, (pairs + 1) * 4) || !fits(h_->tripleStart, (triples + 1) * 4) ||
      !fits(h_->singleInfo, tokens * sizeof(nf::ListInfo)) || !fits(h_->pairInfo, pairs * sizeof(nf::ListInfo)) ||
      !fits(h_->tripleInfo, triples * sizeof(nf::ListInfo)) ||
      !fits(h_->pairHash, (std::uint64_t{1} << h_->pairHashBits) * 8) ||
      !fits(h_->tripleHash, (std::uint64_t{1} << h_->tripleHashBits) * 8) || !fits(h_->entryToken, entries * 2) ||
      !fits(h_->entryCum, entries * 2) || !fits(h_->entryBelow, (entries - h_->singleEntries) * 2))
    throw std::runtime_error("a texto language model of the third format cut short");
}

std::string_view NovelModel::SpellingAt(std::uint32_t index) const {
  const std::uint32_t* start = At<std::uint32_t>(h_->spellingStart);
  return std::string_view(At<char>(h_->spellingText) + start[index], start[index + 1] - start[index]);
}

// A word is spelt the same in each cast; slot s of cast c stands at c * kSlots + s. The token must
// lie below FirstMark, or it would land in another cast's row, and the cast below Casts().
std::string_view NovelModel::Spelling(std::uint32_t token, std::uint32_t cast) const {
  if (token < h_->firstSlot) return SpellingAt(At<std::uint32_t>(h_->wordSpelling)[token]);
  return SpellingAt(At<std::uint32_t>(h_->castSpelling)[cast * nf::kSlots + (token - h_->firstSlot)]);
}

std::optional<std::uint32_t> NovelModel::Find(std::string_view word) const {
  const std::uint32_t mask = (1u << h_->spellingHashBits) - 1;
  const std::uint32_t* table = At<std::uint32_t>(h_->spellingHash);
  // The table leads to a spelling, not a token: names from several casts can share one slot, so
  // the token takes a second step.
  for (std::uint32_t slot = nf::HashSpelling(word.data(), word.size()) & mask; table[slot]; slot = (slot + 1) & mask)
    if (SpellingAt(table[slot] - 1) == word) return At<std::uint16_t>(h_->spellingToken)[table[slot] - 1];
  return std::nullopt;
}

// Searches the words and slots only, so a mark gives wordEntries just as an unlisted token does.
std::uint32_t NovelModel::List::IndexOfWord(std::uint32_t t) const {
  const std::uint16_t* found = std::lower_bound(token, token + wordEntries, t);
  return found != token + wordEntries && *found == t ? static_cast<std::uint32_t>(found - token) : wordEntries;
}

NovelModel::List NovelModel::MakeList(std::uint32_t startsAt, std::uint32_t index, std::uint32_t infoAt,
                                      bool above) const {
  const std::uint32_t* starts = At<std::uint32_t>(startsAt);
  List list;
  list.token = At<std::uint16_t>(h_->entryToken) + starts[index];
  list.cum = At<std::uint16_t>(h_->entryCum) + starts[index];
  // Entries of one-token lists come first and have no level below, so entryBelow starts after
  // them: with singleEntries at 1000, a list starting at entry 1200 finds its numbers from 200.
  if (above) list.below = At<std::uint16_t>(h_->entryBelow) + (starts[index] - h_->singleEntries);
  list.size = starts[index + 1] - starts[index];
  std::memcpy(&list.info, At<char>(infoAt) + std::size_t{index} * sizeof(nf::ListInfo), sizeof list.info);
  // The cap keeps IndexOfWord inside the list.
  list.wordEntries = std::min<std::uint32_t>(list.info.wordEntries, list.size);
  return list;
}

// Each token has a list here, marks included, though it may be empty; hence no optional.
NovelModel::List NovelModel::Single(std::uint32_t v) const {
  return MakeList(h_->singleStart, v, h_->singleInfo, false);
}

std::optional<NovelModel::List> NovelModel::Lookup(std::uint64_t key, std::uint32_t keysAt, std::uint32_t tableAt,
                                                   std::uint32_t bits, std::uint32_t startsAt,
                                                   std::uint32_t infoAt) const {
  const std::uint32_t mask = (1u << bits) - 1;
  const std::uint64_t* table = At<std::uint64_t>(tableAt);
  const std::uint64_t* keys = At<std::uint64_t>(keysAt);
  const std::uint32_t hash = nf::HashContext(key);
  // The hash beside each index spares a look at the keys for every other
  // context in the way.
  for (std::uint32_t slot = hash & mask; table[slot]; slot = (slot + 1) & mask) {
    // The low half holds index + 1, so a taken slot is never 0; the cast drops the hash in the
    // upper half.
    const auto index = static_cast<std::uint32_t>(table[slot]) - 1;
    // Different keys can share a hash, so the key itself has the last word.
    if (table[slot] >> 32 == hash && keys[index] == key) return MakeList(startsAt, index, infoAt, true);
  }
  return std::nullopt;
}

std::optional<NovelModel::List> NovelModel::Pair(std::uint32_t u, std::uint32_t v) const {
  // Pair (2, 3) and triple (0, 2, 3) make the same key, 131075, so each kind needs its own table.
  return Lookup(std::uint64_t{u} << 16 | v, h_->pairKey, h_->pairHash, h_->pairHashBits, h_->pairStart, h_->pairInfo);
}

std::optional<NovelModel::List> NovelModel::Triple(std::uint32_t t, std::uint32_t u, std::uint32_t v) const {
  // The tokens are widened before the shift, as a 32-bit value cannot be shifted by 32; tokens 1,
  // 2, 3 give 4295098371.
  return Lookup(std::uint64_t{t} << 32 | std::uint64_t{u} << 16 | v, h_->tripleKey, h_->tripleHash, h_->tripleHashBits,
                h_->tripleStart, h_->tripleInfo);
}

}  // namespace texto
