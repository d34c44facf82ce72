#pragma once
// The language model's file, as the trainer writes it and texto reads it in
// place: a header of section offsets, then flat arrays, little-endian, each
// section aligned to 4 bytes. Nothing in it needs parsing before use.
//
// Words have ids in alphabetical order, so a word is found by binary search.
// The id `words` stands for the start of a sentence.
//
// A context is what the next word is drawn from. The one-word context of
// word v (and of the sentence start) lists every word seen after v in
// training, cut to the common ones. The two-word context (u, v), kept only
// where training saw it often enough, lists the words seen after u v plus an
// escape to v's one-word context, in which the words of the two-word list
// then no longer count. Each list is sorted by word id and holds cumulative
// integer frequencies, so writer and reader build the very same ranges.

#include <cstddef>
#include <cstdint>

namespace texto::model_format {

inline constexpr char kMagic[8] = {'V', 'X', 'T', 'L', 'M', 0, 0, 1};

// Per-word flags.
inline constexpr std::uint8_t kCapitalised = 1;   // written with a capital, as a name
inline constexpr std::uint8_t kAbbreviation = 2;  // written with a full stop after it ("Mr.")
inline constexpr std::uint8_t kAsks = 4;          // a sentence opening with it is a question

inline constexpr std::uint16_t kNotInSingle = 0xFFFF;

// The odds that are no coded word, out of 65536.
struct ContextInfo {
  std::uint16_t total;     // sum of the list's frequencies and its escape
  std::uint16_t escape;    // frequency of the escape (0: none; always 0 in one-word contexts)
  std::uint16_t excluded;  // frequency the listed words hold in the one-word context
  std::uint16_t sentenceEnd;
  std::uint16_t comma;
  std::uint16_t reserved;
};

struct Header {
  char magic[8];
  std::uint32_t words;
  std::uint32_t pairs;    // two-word contexts
  std::uint32_t entries;  // list entries over all contexts
  std::uint32_t textBytes;
  // Byte offsets of the sections from the start of the file.
  std::uint32_t wordStart;    // uint32[words + 1] into wordText
  std::uint32_t wordText;     // char[textBytes]
  std::uint32_t wordFlags;    // uint8[words]
  std::uint32_t singleStart;  // uint32[words + 2] into the entries
  std::uint32_t singleInfo;   // ContextInfo[words + 1]
  std::uint32_t pairKey;      // uint32[pairs], u << 16 | v, ascending
  std::uint32_t pairStart;    // uint32[pairs + 1] into the entries
  std::uint32_t pairInfo;     // ContextInfo[pairs]
  std::uint32_t entryWord;    // uint16[entries]
  std::uint32_t entryCum;     // uint16[entries]: frequency of the entries before it in its list
  std::uint32_t entrySingle;  // uint16[entries]: for an entry of a two-word context (u, v), its
                              // index in v's one-word list, or kNotInSingle
  std::uint32_t hashBits;     // the hash tables below hold 1 << hashBits slots
  std::uint32_t wordHash;     // uint32[1 << hashBits]: id + 1 of a word, 0 for none
  std::uint32_t pairHash;     // uint32[1 << hashBits]: index + 1 of a pair, 0 for none
  std::uint32_t fileBytes;
};

// Where the hash tables look first; on a taken slot they look at the next.
inline std::uint32_t HashWord(const char* text, std::size_t size) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 16777619u;
  return h ^ (h >> 15);
}
inline std::uint32_t HashPair(std::uint32_t key) {
  key ^= key >> 16;
  key *= 0x7FEB352Du;
  key ^= key >> 15;
  key *= 0x846CA68Bu;
  return key ^ (key >> 16);
}

}  // namespace texto::model_format
