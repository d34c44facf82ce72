// The carried bytes of the third format, made and read a piece at a time:
// any data comes back whole whatever the pieces, the same data always gives
// the same bytes, and damage never gives a wrong result.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <initializer_list>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "TextoSamples.h"
#include "texto_chunks.h"
#include "texto_frame.h"

namespace {

using texto::chunks::kChunkData;
using texto::chunks::Reader;
using texto::chunks::Writer;
using State = Reader::State;

// All bits set, the largest 64-bit value, so no text made here can reach it.
constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

// Appends whole letters until there are at least `size` bytes, then cuts the surplus, so the
// result is exactly `size` bytes long and may end in the middle of a letter. Size 0 gives an empty
// string.
std::string RepeatedText(std::size_t size) {
  std::string text;
  while (text.size() < size) text += texto_test::Letter();
  text.resize(size);
  return text;
}

// Feeds the data to one Writer in pieces and marks only the last piece as the end: 10 bytes with a
// piece of 4 go in as 4, 4 and 2, and only the 2 carries true. The piece must not be 0, or the
// loop would never move on.
std::string Carry(std::string_view data, std::size_t piece) {
  Writer writer;
  std::string carried;
  // Empty data never enters the loop, so the end has to be announced here, or nothing would be
  // written at all.
  if (data.empty()) writer.Put({}, true, carried);
  for (std::size_t at = 0; at < data.size();) {
    std::string_view part = data.substr(at, piece);
    at += part.size();
    writer.Put(part, at == data.size(), carried);
  }
  return carried;
}

// What one run of a Reader came to: its last state, everything it gave out, how many carried bytes
// it used and its reason.
struct Reading {
  State state;
  std::string data;
  std::uint64_t consumed;
  std::string why;
};

// Hands the carried bytes over piece by piece and stops at the first state other than NeedMore. A
// text that was cut therefore ends as NeedMore, simply because the bytes ran out. The default
// piece is larger than any text, so everything goes in with one Put.
Reading Read(std::string_view carried, std::size_t piece = ~std::size_t{0}, std::uint64_t maxSize = kNoLimit) {
  Reader reader(maxSize);
  Reading r{State::NeedMore, {}, 0, {}};
  for (std::size_t at = 0; at < carried.size() && r.state == State::NeedMore;) {
    std::string_view part = carried.substr(at, piece);
    r.state = reader.Put(part, r.data);
    at += part.size();
  }
  // r.data starts empty and is filled by Put alone, so the reader's own count must agree with it
  // on every reading in these tests, damaged ones included.
  EXPECT_EQ(r.data.size(), reader.revealed());
  // The reader's count is taken rather than `at`, because the last piece may reach past the end
  // record.
  r.consumed = reader.consumed();
  r.why = reader.why();
  return r;
}

// ---- round trips ----

struct Sample {
  const char* name;
  // A function rather than a string, so that listing or naming the cases doesn't build megabytes
  // of data.
  std::function<std::string()> make;
};

// The sizes sit around the edges of a chunk: nothing, one byte, exactly one chunk, one byte more,
// and several chunks. The range in the instantiation below is a fixed 7, so it has to grow with
// this list.
const std::vector<Sample>& Samples() {
  static const std::vector<Sample> samples = {
      {"empty", [] { return std::string(); }},
      {"one byte", [] { return std::string(1, '\xA7'); }},
      {"a letter", [] { return texto_test::Letter(); }},
      {"exactly one chunk", [] { return texto_test::RandomBytes(kChunkData, 3); }},
      {"one chunk and a byte", [] { return RepeatedText(kChunkData + 1); }},
      {"3.5 MiB of random bytes", [] { return texto_test::RandomBytes(kChunkData * 7 / 2, 5); }},
      {"3 MiB of repeated text", [] { return RepeatedText(3 * kChunkData); }},
  };
  return samples;
}

class ChunksRoundTrip : public testing::TestWithParam<std::size_t> {};

TEST_P(ChunksRoundTrip, GiveTheSameBytesAndTheSameDataWhateverThePieces) {
  const Sample& sample = Samples()[GetParam()];
  const std::string data = sample.make();
  // A piece longer than the data means a single Put; the result is the reference for all the other
  // piece sizes.
  const std::string carried = Carry(data, data.size() + 1);
  // Pieces of 1 and 7 bytes split even the 12-byte opening over several calls, while 64 KiB pieces
  // split only the chunks.
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64} << 10}) {
    SCOPED_TRACE(piece);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a failure, and
    // these can be megabytes long.
    EXPECT_TRUE(Carry(data, piece) == carried);
    Reading r = Read(carried, piece);
    EXPECT_EQ(r.state, State::Done) << r.why;
    EXPECT_TRUE(r.data == data);
    EXPECT_EQ(r.consumed, carried.size());
  }
  // What follows the end record is left for the caller.
  Reading r = Read(carried + texto_test::RandomBytes(100, 9));
  EXPECT_EQ(r.state, State::Done) << r.why;
  EXPECT_TRUE(r.data == data);
  // The 100 bytes that follow came in the same Put, yet they must not be counted as used.
  EXPECT_EQ(r.consumed, carried.size());
}

INSTANTIATE_TEST_SUITE_P(Samples, ChunksRoundTrip, testing::Range<std::size_t>(0, 7),
                         [](const testing::TestParamInfo<std::size_t>& param) {
                           std::string name;
                           // GoogleTest takes no blanks or dots in a parameter's name, so "3 MiB
                           // of repeated text" becomes "3MiBofrepeatedtext". The names must still
                           // differ once stripped.
                           for (char ch : std::string(Samples()[param.param].name))
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           return name;
                         });

TEST(ChunksWriter, OpensDifferentDataDifferentlyAndRefusesDataAfterTheEnd) {
  std::string a = Carry("Dear Margaret, the roses are out.", 100);
  std::string b = Carry("Dear Margaret, the roses are in.", 100);
  // The first 11 bytes lie within the opening, before any chunk, so the difference can't come from
  // the packed words themselves. The two letters share their first 29 characters.
  EXPECT_NE(a.substr(0, 11), b.substr(0, 11));
  Writer writer;
  std::string out;
  writer.Put("data", true, out);
  // The Put before this one passed true and so ended the text.
  EXPECT_THROW(writer.Put("more", false, out), std::logic_error);
}

// A letter packs as tightly as in the second format's single frame: the
// opening, the chunk's and the end record's fixed bytes (19 for a letter)
// are all the difference.
TEST(ChunksWriter, PacksALetterAsTheSecondFormatDoes) {
  const std::string letter = texto_test::Letter();
  const std::size_t second = texto::frame::Payload(letter, 2).size();
  const std::size_t third = Carry(letter, 1000).size();
  EXPECT_LE(third, second + 20) << "format 2 carries " << second << ", this " << third;
  // A bound that doesn't depend on the second format, so the test also fails if both formats were
  // to pack badly.
  EXPECT_LT(third, letter.size() * 2 / 3);
}

// ---- what is not ours, or newer ----

TEST(ChunksReader, CallsRandomBytesAndProseNotOurs) {
  std::vector<std::string> starts = {texto_test::Letter(), "Dear Margaret,\n\nThank you so much."};
  // 64 bytes are more than a whole opening, so the reader has enough to decide and may not stay at
  // NeedMore.
  for (std::uint32_t seed = 0; seed < 200; ++seed) starts.push_back(texto_test::RandomBytes(64, seed));
  for (const std::string& start : starts) {
    // With pieces of 3 the opening is spread over four calls, and the verdict must still be
    // NotOurs.
    Reading r = Read(start, 3);
    EXPECT_EQ(r.state, State::NotOurs) << start.substr(0, 20);
    EXPECT_TRUE(r.data.empty());
  }
}

// Seed and header as a writer of `version` with `flags` would open a text.
std::string Opening(std::uint32_t seed, unsigned version, unsigned flags) {
  std::string bytes;
  // Highest byte first: 0x12345678 is written as 12 34 56 78. Plain::Toggle reads the seed back in
  // the same order.
  for (int k = 3; k >= 0; --k) bytes.push_back(static_cast<char>(seed >> (8 * k)));
  bytes.append(reinterpret_cast<const char*>(texto::chunks::kMagic), 3);
  bytes.push_back(static_cast<char>(version));
  bytes.push_back(static_cast<char>(flags));
  // The check covers the version and flags as given, so an unknown version still has a matching
  // check and is not taken for damage. Its low 24 bits are written.
  std::uint32_t check = texto::chunks::HeaderCheck(seed, version, flags);
  for (int k = 2; k >= 0; --k) bytes.push_back(static_cast<char>(check >> (8 * k)));
  texto::frame::Stream mask(seed);
  // The mask starts after the seed, which stays readable because the mask can't be made without
  // it.
  for (std::size_t i = 4; i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ mask.Next());
  return bytes;
}

TEST(ChunksReader, CallsAHeaderWithAMatchingCheckButAnotherVersionOrFlagsNewer) {
  for (auto [version, flags] : {std::pair{4u, 0u}, std::pair{3u, 4u}, std::pair{3u, 0x80u}}) {
    Reader reader(kNoLimit);
    std::string out;
    EXPECT_EQ(reader.Put(Opening(0x12345678, version, flags) + "more", out), State::Newer);
    EXPECT_TRUE(reader.HeaderRead());
    EXPECT_EQ(reader.version(), version);
    EXPECT_EQ(reader.consumed(), texto::chunks::kOpeningSize);
  }
  Reader reader(kNoLimit);
  std::string out;
  // Ten of the twelve bytes end inside the header check, so nothing can be said of the version
  // yet.
  EXPECT_EQ(reader.Put(Opening(0x12345678, 3, 0).substr(0, 10), out), State::NeedMore);
  EXPECT_FALSE(reader.HeaderRead());
  // A sealed text, and no passphrase to open it: said so at its header.
  Reader sealed(kNoLimit);
  EXPECT_EQ(sealed.Put(Opening(0x12345678, 3, texto::chunks::kSealed) + "more", out), State::Sealed);
  EXPECT_EQ(sealed.consumed(), texto::chunks::kOpeningSize);
}

// ---- damage ----

// The carried bytes of a text with the mask taken off, and the places of
// its records.
struct Plain {
  struct Chunk {
    // Offsets into the unmasked bytes: the kind byte, the first length, the stored body, its four
    // checksum bytes and the place just after them. A chunk at 12 with one length of 300, which
    // takes two bytes, has lengths 13, body 15, crc 315 and end 319.
    std::size_t begin, lengths, body, crc, end;
  };
  std::string bytes;
  std::vector<Chunk> chunks;
  std::size_t endRecord = 0;

  // XOR undoes itself, so the same call takes the mask off and puts it on again. It needs at least
  // the four seed bytes.
  static std::string Toggle(std::string bytes) {
    std::uint32_t seed = 0;
    for (std::size_t k = 0; k < 4; ++k) seed = seed << 8 | static_cast<unsigned char>(bytes[k]);
    texto::frame::Stream mask(seed);
    for (std::size_t i = 4; i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ mask.Next());
    return bytes;
  }
  // Seven bits a byte, lowest first, with the high bit set while more follow: AC 02 is 44 + (2 <<
  // 7) = 300. It leaves `at` just after the number, and some callers use it only for that.
  std::uint64_t Varint(std::size_t& at) const {
    std::uint64_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
      auto b = static_cast<unsigned char>(bytes[at++]);
      value |= std::uint64_t{b & 0x7Fu} << shift;
      if (!(b & 0x80)) return value;
    }
  }
  // Walks the records from the end of the opening to the zero kind byte that starts the end
  // record. It expects undamaged carried bytes, so damage is done to a Plain afterwards and never
  // parsed by it.
  explicit Plain(const std::string& carried) : bytes(Toggle(carried)) {
    std::size_t at = texto::chunks::kOpeningSize;
    while (bytes[at] != 0) {
      Chunk c{at, at + 1, 0, 0, 0};
      const char kind = bytes[at++];
      std::uint64_t stored = Varint(at);
      // Kind 2 has a second length before its body. It is read only to step over it, since the
      // first length is the one that gives the body's size in the carried bytes.
      if (kind == 2) Varint(at);
      c.body = at;
      c.crc = at + stored;
      c.end = c.crc + 4;
      chunks.push_back(c);
      at = c.end;
    }
    endRecord = at;
  }
  // Masks everything afresh, so bytes may be inserted or erased before this and those behind them
  // still get the right mask for their new places.
  std::string Carried() const { return Toggle(bytes); }
};

// Three full chunks (text, packed; random, raw; text) and a short one.
const std::string& DamageData() {
  // The third part starts 3000 bytes into the repeated text and is again exactly one chunk long.
  // With the 8 bytes of "The end." the whole is three chunks and 8 bytes.
  static const std::string data = RepeatedText(kChunkData) + texto_test::RandomBytes(kChunkData, 11) +
                                  RepeatedText(kChunkData + 3000).substr(3000) + "The end.";
  return data;
}

struct Damage {
  const char* name;
  // Takes its Plain by value, so a case can edit it freely while the one shared by all cases stays
  // as it was.
  std::function<std::string(Plain)> make;  // the carried bytes after the damage
  std::set<State> allowed;
};

// Flips one bit of the masked bytes. As the mask is an XOR, the same bit changes once it is taken
// off, so Plain's offsets fit. In the seed it does more: the whole mask changes.
std::string Flip(Plain p, std::size_t at, unsigned bit = 0) {
  std::string carried = p.Carried();
  carried[at] = static_cast<char>(static_cast<unsigned char>(carried[at]) ^ (1u << bit));
  return carried;
}

// Replaces only the first length and leaves the body alone. The new number may take fewer or more
// bytes, so the offsets behind it no longer fit afterwards.
std::string WithStoredLength(Plain p, std::size_t chunk, std::uint64_t stored) {
  const Plain::Chunk c = p.chunks[chunk];
  std::size_t at = c.lengths;
  p.Varint(at);
  std::string length;
  texto::frame::PutVarint(length, stored);
  p.bytes.replace(c.lengths, at - c.lengths, length);
  return p.Carried();
}

std::string ChunkBytes(const Plain& p, std::size_t k) {
  return p.bytes.substr(p.chunks[k].begin, p.chunks[k].end - p.chunks[k].begin);
}

const std::set<State> kDamaged = {State::Damaged};
const std::set<State> kNotOurs = {State::NotOurs};
// The reader can't tell a cut text from one whose rest is still to come, so it asks for more and
// leaves the judgement to its caller.
const std::set<State> kCut = {State::NeedMore};

// A changed opening is not ours, a changed record is damage, and a cut asks for more. A changed
// length has two allowed outcomes, as it may also make the reader wait for bytes that never come.
const std::vector<Damage>& Damages() {
  static const std::vector<Damage> damages = {
      {"seed", [](Plain p) { return Flip(p, 2); }, kNotOurs},
      {"magic", [](Plain p) { return Flip(p, 5, 3); }, kNotOurs},
      {"version", [](Plain p) { return Flip(p, 7); }, kNotOurs},
      {"flags", [](Plain p) { return Flip(p, 8, 7); }, kNotOurs},
      {"header check", [](Plain p) { return Flip(p, 11); }, kNotOurs},
      {"kind", [](Plain p) { return Flip(p, p.chunks[1].begin, 1); }, kDamaged},
      {"packed length", [](Plain p) { return Flip(p, p.chunks[0].lengths); }, {State::Damaged, State::NeedMore}},
      {"raw length", [](Plain p) { return Flip(p, p.chunks[1].lengths + 1, 2); }, {State::Damaged, State::NeedMore}},
      {"packed body", [](Plain p) { return Flip(p, p.chunks[0].body + 500, 4); }, kDamaged},
      {"raw body", [](Plain p) { return Flip(p, p.chunks[1].body + 70000, 5); }, kDamaged},
      {"last body", [](Plain p) { return Flip(p, p.chunks[3].body, 6); }, kDamaged},
      {"chunk checksum", [](Plain p) { return Flip(p, p.chunks[2].crc + 3); }, kDamaged},
      {"end kind", [](Plain p) { return Flip(p, p.endRecord, 2); }, kDamaged},
      {"end length", [](Plain p) { return Flip(p, p.endRecord + 1); }, kDamaged},
      {"end count",
       [](Plain p) {
         // Steps over the end record's kind and length to reach the first byte of its count.
         std::size_t at = p.endRecord + 1;
         p.Varint(at);
         return Flip(p, at);
       },
       kDamaged},
      {"end checksum", [](Plain p) { return Flip(p, p.bytes.size() - 1, 7); }, kDamaged},
      {"cut in the seed", [](Plain p) { return p.Carried().substr(0, 3); }, kCut},
      {"cut in the header", [](Plain p) { return p.Carried().substr(0, 9); }, kCut},
      {"cut after the header", [](Plain p) { return p.Carried().substr(0, texto::chunks::kOpeningSize); }, kCut},
      {"cut in a length", [](Plain p) { return p.Carried().substr(0, p.chunks[0].lengths + 1); }, kCut},
      {"cut in a body", [](Plain p) { return p.Carried().substr(0, p.chunks[1].body + 12345); }, kCut},
      {"cut in a checksum", [](Plain p) { return p.Carried().substr(0, p.chunks[2].crc + 2); }, kCut},
      {"cut between chunks", [](Plain p) { return p.Carried().substr(0, p.chunks[3].begin); }, kCut},
      {"cut before the end", [](Plain p) { return p.Carried().substr(0, p.endRecord); }, kCut},
      {"cut in the end", [](Plain p) { return p.Carried().substr(0, p.bytes.size() - 1); }, kCut},
      {"two chunks swapped",
       [](Plain p) {
         std::string one = ChunkBytes(p, 1), two = ChunkBytes(p, 2);
         // The two chunks lie side by side, so this one replacement covers both exactly and moves
         // nothing else. Each keeps its own valid checksum; only the order is wrong.
         p.bytes.replace(p.chunks[1].begin, one.size() + two.size(), two + one);
         return p.Carried();
       },
       kDamaged},
      {"a chunk twice",
       [](Plain p) {
         p.bytes.insert(p.chunks[2].begin, ChunkBytes(p, 1));
         return p.Carried();
       },
       kDamaged},
      {"a chunk left out",
       [](Plain p) {
         // Each chunk that remains is intact, so the gap shows only from the text as a whole.
         p.bytes.erase(p.chunks[2].begin, p.chunks[2].end - p.chunks[2].begin);
         return p.Carried();
       },
       kDamaged},
      {"a short chunk before the last",
       [](Plain p) {
         // Doubles the 8-byte last chunk, so that a short chunk is followed by another one.
         p.bytes.insert(p.chunks[3].end, ChunkBytes(p, 3));
         return p.Carried();
       },
       kDamaged},
      {"a huge raw length", [](Plain p) { return WithStoredLength(p, 1, std::uint64_t{1} << 40); }, kDamaged},
      {"a huge packed length", [](Plain p) { return WithStoredLength(p, 0, ~std::uint64_t{0} >> 1); }, kDamaged},
      {"an empty chunk", [](Plain p) { return WithStoredLength(p, 1, 0); }, kDamaged},
      {"a length in too many bytes",
       [](Plain p) {
         // A full chunk's length is 80 80 40. Setting the high bit and adding a zero byte makes it
         // 80 80 C0 00, the same number in one byte more than it needs.
         p.bytes[p.chunks[1].lengths + 2] = static_cast<char>(p.bytes[p.chunks[1].lengths + 2] | 0x80);
         p.bytes.insert(p.chunks[1].lengths + 3, 1, '\0');
         return p.Carried();
       },
       kDamaged},
  };
  return damages;
}

class ChunksDamage : public testing::TestWithParam<std::size_t> {};

TEST_P(ChunksDamage, NeverGivesAWrongResult) {
  const Damage& damage = Damages()[GetParam()];
  static const std::string carried = Carry(DamageData(), kChunkData);
  static const Plain plain(carried);
  // The damages name chunks 0 to 3 by index, so any other number of chunks would make them miss
  // their places.
  ASSERT_EQ(plain.chunks.size(), 4u);
  const std::string damaged = damage.make(plain);
  // Once in a single Put and once in pieces of 4093 bytes, whose borders don't line up with the
  // chunks.
  for (std::size_t piece : {~std::size_t{0}, std::size_t{4093}}) {
    Reading r = Read(damaged, piece);
    EXPECT_TRUE(damage.allowed.count(r.state)) << "state " << static_cast<int>(r.state) << ": " << r.why;
    if (r.state != State::NeedMore) {
      EXPECT_FALSE(r.why.empty());
    }
    // What was given out is whole good chunks of the data.
    EXPECT_TRUE(r.data.size() % kChunkData == 0 || r.data.size() == DamageData().size());
    // Whatever came out before the damage was noticed must be the beginning of the real data.
    EXPECT_TRUE(DamageData().compare(0, r.data.size(), r.data) == 0);
  }
}

// The range follows the list's size, so a new damage runs without a change here.
INSTANTIATE_TEST_SUITE_P(Regions, ChunksDamage, testing::Range<std::size_t>(0, Damages().size()),
                         [](const testing::TestParamInfo<std::size_t>& param) {
                           std::string name;
                           for (char ch : std::string(Damages()[param.param].name))
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           return name;
                         });

TEST(ChunksReader, SaysWhatWasWrong) {
  const Plain plain(Carry(DamageData(), kChunkData));
  // Chunk 1 is stored raw, so a changed body byte leaves the lengths readable and only the
  // checksum can tell.
  EXPECT_EQ(Read(Flip(plain, plain.chunks[1].body + 9)).why, "a chunk's checksum does not match");
  EXPECT_EQ(Read(plain.Carried() + "x").state, State::Done);
  Plain noEnd = plain;
  // All four chunks are whole here, but without the end record the text must not count as
  // finished.
  noEnd.bytes.resize(noEnd.endRecord);
  EXPECT_EQ(Read(noEnd.Carried()).state, State::NeedMore);
}

// ---- the size limit ----

TEST(ChunksReader, StopsAtTheLimitWithNothingBeyondIt) {
  const std::string& data = DamageData();
  const std::string carried = Carry(data, kChunkData);
  struct Case {
    std::uint64_t limit;
    State state;
    std::size_t revealed;
  };
  // Chunks come out whole or not at all: a limit of one chunk and 5 bytes gives one chunk, and one
  // byte short of the full size gives three, holding back the last 8 bytes. A limit equal to the
  // size is enough.
  for (Case c : {Case{0, State::TooLarge, 0}, Case{10, State::TooLarge, 0},
                 Case{kChunkData + 5, State::TooLarge, kChunkData},
                 Case{data.size() - 1, State::TooLarge, 3 * kChunkData}, Case{data.size(), State::Done, data.size()}}) {
    SCOPED_TRACE(c.limit);
    Reading r = Read(carried, 65536, c.limit);
    EXPECT_EQ(r.state, c.state);
    EXPECT_EQ(r.data.size(), c.revealed);
    EXPECT_LE(r.data.size(), c.limit);
    EXPECT_TRUE(data.compare(0, r.data.size(), r.data) == 0);
  }
  // A limit of 0 is no obstacle to an empty text, since nothing goes beyond it.
  Reading empty = Read(Carry("", 1), 5, 0);
  EXPECT_EQ(empty.state, State::Done);
}

}  // namespace
