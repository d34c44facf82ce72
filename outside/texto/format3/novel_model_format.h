#pragma once
// The third format's language model, as the trainer writes it and texto reads
// it in place: a header of section offsets, then flat arrays, little-endian,
// each section aligned to 8 bytes. Nothing in it needs parsing before use.
//
// Tokens are the words, the name slots and the marks, in that order of ids:
// words alphabetically in [0, firstSlot), the name slots in
// [firstSlot, firstMark), the marks (, ; : ! ? . -- " and the paragraph end)
// in [firstMark, tokens). A text is a stream of tokens; only words and name
// slots carry bits, the marks are chosen from the model's odds without any.
//
// A name slot stands for "the book's k-th most named person": the writer
// prints it as the name that a cast (one book's people) gives slot k, and the
// reader takes any cast's name back to its slot.
//
// Contexts come in three levels: after one token (every token has its list,
// indexed by id), after two, after three (kept only where training saw them
// often enough, found through a hash table). Each list is sorted by token id
// and holds cumulative integer frequencies: the words and slots first, then
// the marks, then an escape to the level below, in which the tokens of the
// list above no longer count. Every list above the first holds only tokens of
// the list one level below it, and each of its entries knows its index there.

#include <cstddef>
#include <cstdint>

namespace texto::novel_format {

inline constexpr char kMagic[8] = {'V', 'X', 'T', 'L', 'M', 0, 0, 3};

// How many name slots a cast fills.
inline constexpr std::uint32_t kSlots = 12;

// The marks, in id order from firstMark.
enum Mark : std::uint32_t { kComma, kSemicolon, kColon, kExclamation, kQuestion, kStop, kDash, kQuote, kParagraph, kMarks };

// Whether a mark ends a sentence.
inline bool EndsSentence(std::uint32_t mark) { return mark == kStop || mark == kQuestion || mark == kExclamation; }

// Per-token flags.
inline constexpr std::uint8_t kCapitalised = 1;   // written with a capital, as a name
inline constexpr std::uint8_t kAbbreviation = 2;  // written with a full stop after it ("Mr.")

// A list's frequencies: its words', its marks', and the escape's.
struct ListInfo {
  std::uint16_t words;
  std::uint16_t marks;
  std::uint16_t escape;
  std::uint16_t wordEntries;  // how many of the list's entries are words or slots
};

struct Header {
  char magic[8];
  std::uint32_t tokens;
  std::uint32_t firstSlot;
  std::uint32_t firstMark;
  std::uint32_t spellings;  // the words and every cast's names, as the reader knows them
  std::uint32_t casts;
  std::uint32_t pairs;    // contexts of two tokens
  std::uint32_t triples;  // contexts of three tokens
  std::uint32_t entries;  // list entries of all levels
  std::uint32_t singleEntries;  // of which the first level's, which come first
  std::uint32_t textBytes;
  std::uint32_t pairHashBits;    // the pairs' hash table holds 1 << pairHashBits slots
  std::uint32_t tripleHashBits;  // the triples' likewise
  std::uint32_t spellingHashBits;
  // Byte offsets of the sections from the start of the file.
  std::uint32_t spellingStart;  // uint32[spellings + 1] into spellingText
  std::uint32_t spellingText;   // char[textBytes]
  std::uint32_t spellingToken;  // uint16[spellings]: the token a spelling reads as
  std::uint32_t spellingHash;   // uint32[1 << spellingHashBits]: spelling + 1, 0 for none
  std::uint32_t wordSpelling;   // uint32[firstSlot]: a word's spelling
  std::uint32_t castSpelling;   // uint32[casts * kSlots]: the names a cast gives the slots
  std::uint32_t tokenFlags;     // uint8[tokens]
  std::uint32_t pairKey;        // uint64[pairs]: u << 16 | v
  std::uint32_t tripleKey;      // uint64[triples]: t << 32 | u << 16 | v
  std::uint32_t singleStart;    // uint32[tokens + 1] into the entries
  std::uint32_t pairStart;      // uint32[pairs + 1]
  std::uint32_t tripleStart;    // uint32[triples + 1]
  std::uint32_t singleInfo;     // ListInfo[tokens]
  std::uint32_t pairInfo;       // ListInfo[pairs]
  std::uint32_t tripleInfo;     // ListInfo[triples]
  std::uint32_t pairHash;       // uint64[1 << pairHashBits]: the key's hash << 32 | index + 1 of a pair,
                                // 0 for none
  std::uint32_t tripleHash;     // uint64[1 << tripleHashBits], likewise
  std::uint32_t entryToken;     // uint16[entries]
  std::uint32_t entryCum;       // uint16[entries]: frequency of the entries before it in its list
  std::uint32_t entryBelow;     // uint16[entries - singleEntries]: for the entries of the lists above the
                                // first, the index in the list one level below
  std::uint32_t fileBytes;
};

// Where the hash tables look first; on a taken slot they look at the next.
inline std::uint32_t HashSpelling(const char* text, std::size_t size) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 16777619u;
  return h ^ (h >> 15);
}
inline std::uint32_t HashContext(std::uint64_t key) {
  key ^= key >> 31;
  key *= 0x7FB5D329728EA185ull;
  key ^= key >> 27;
  key *= 0x81DADEF4BC2DD44Dull;
  return static_cast<std::uint32_t>(key ^ (key >> 33));
}

}  // namespace texto::novel_format
