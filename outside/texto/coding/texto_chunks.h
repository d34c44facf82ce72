#pragma once
// The bytes the third format of the disguise carries, made and read a piece
// at a time so that neither direction ever holds more than one chunk of data.
//
//   seed     4 bytes, big-endian, as they are: the CRC-32 of the first
//            chunk's data (of the empty string when there is no data), so
//            that different data open their texts differently.
// All that follows is XORed with one mask stream, frame::Stream(seed), drawn
// a byte at a time from the header through the end record:
//   header   magic (3 bytes), version (3), flags (kDialogue or none), and a
//            check: the low 24 bits, big-endian, of the CRC-32 over the seed
//            (big-endian), the magic, the version and the flags. A start
//            that is not ours passes the magic and the check about once in
//            2^48.
//   chunks   the data cut at every kChunkData bytes from its start (the last
//            shorter, never empty; no chunk at all for empty data), each:
//              kind (kRaw or kBrotli), stored length S (LEB128),
//              for kBrotli the data length L (LEB128), the S bytes stored,
//              and a CRC-32 (big-endian) over the chunk's index (from 0, as
//              8 bytes little-endian), the kind, the lengths as written and
//              the stored bytes. The index makes a moved chunk fail.
//   end      kind kEnd, the data's length and the number of chunks
//            (LEB128), and a CRC-32 (big-endian) over the CRC-32s of all
//            chunks in order (big-endian, as carried) followed by the end
//            record's bytes before its own CRC.
// Where the chunks fall depends only on the data, never on how it was fed,
// so the same data always gives the same bytes. A chunk is stored as Brotli
// only where that is shorter than the data itself.
//
// Lengths are written in their shortest LEB128 form; a reader takes a raw
// chunk's S in 1..kChunkData, a Brotli chunk's L in 1..kChunkData and its S
// in 1..kMaxStored, and every chunk but the last holds exactly kChunkData.
//
// A sealed text (flag kSealed, written with a passphrase) carries the same
// chunks encrypted, and nothing of the data can be read without the
// passphrase:
//   seed     4 random bytes, so that the same data and passphrase give a
//            different text each time (and the mask, and the cast of names,
//            tell nothing of the data).
//   header   as above, with kSealed among the flags.
// Masked as above from here on:
//   sealing  the key derivation's cost: Argon2id's passes (1 byte) and its
//            memory as a power of two of KiB (1 byte); the 16-byte salt;
//            the 24-byte header of the XChaCha20-Poly1305 secret stream
//            (see seal/texto_seal.h). The key is Argon2id's 32 bytes from
//            the passphrase and the salt.
//   messages each a length M (LEB128) and M bytes: one message of the
//            secret stream, its additional data the opening as it stands
//            unmasked (seed, header and sealing, 54 bytes). Within it, a
//            chunk: kind (kRaw or kBrotli), for kBrotli the data length L
//            (LEB128), then the stored bytes (M less the kind, L and the
//            stream's 17 bytes). The data is compressed before it is
//            sealed, never after. Every message but the last is tagged
//            MESSAGE and holds exactly kChunkData of data; the last is
//            tagged FINAL and holds the rest, 1..kChunkData (empty data: one
//            raw chunk of nothing).
// No CRC and no end record: the stream authenticates each message, its
// place in the stream (a moved, cut or repeated one fails) and its end (one
// after FINAL fails, a text cut before FINAL stays incomplete), and the
// additional data ties them to the opening. A message is given out only
// once it authenticated. What shows without the passphrase: that the text is
// sealed, the key derivation's cost and the lengths of the messages.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "texto_frame.h"
#include "texto_seal.h"

namespace texto {
class Passphrase;
}  // namespace texto

namespace texto::chunks {

inline constexpr std::size_t kChunkData = std::size_t{1} << 20;
// Our writer never stores more than the data itself; a reader leaves room
// for Brotli's worst case on a full chunk (a few bytes per 64 KiB) and no
// more, so that one damaged length cannot make it hold much beyond a chunk.
inline constexpr std::size_t kMaxStored = kChunkData + kChunkData / 16 + 64;

inline constexpr std::size_t kSeedSize = 4;
inline constexpr unsigned char kMagic[3] = {0x56, 0xB4, 0x33};
inline constexpr unsigned kVersion = 3;
inline constexpr std::size_t kCheckSize = 3;
inline constexpr std::size_t kHeaderSize = sizeof kMagic + 2 + kCheckSize;
inline constexpr std::size_t kOpeningSize = kSeedSize + kHeaderSize;
// The flag of texts whose marks follow the dialogue rules (see
// texto_novel_step.h); texts without it follow the first rules.
inline constexpr unsigned kDialogue = 1;
// The flag of sealed texts (see above).
inline constexpr unsigned kSealed = 2;
inline constexpr unsigned kKnownFlags = kDialogue | kSealed;
// A sealed text's key derivation cost, salt and stream header.
inline constexpr std::size_t kSealingSize = 2 + 16 + 24;
// The longest sealed message a reader takes: the stream's 17 bytes, the
// kind, L and the stored bytes of a Brotli chunk.
inline constexpr std::size_t kMostSealed = 17 + 1 + 3 + kMaxStored;
inline constexpr std::size_t kCrcSize = 4;
inline constexpr unsigned char kEnd = 0;
inline constexpr unsigned char kRaw = 1;
inline constexpr unsigned char kBrotli = 2;

// The check a header carries for its seed, version and flags.
std::uint32_t HeaderCheck(std::uint32_t seed, unsigned version, unsigned flags);

// Data in, carried bytes out. Holds at most one chunk of data and its
// compressed form.
class Writer {
public:
  // `flags`: what the header says of the text, of kKnownFlags.
  // With `passphrase`, sealed (kSealed added to `flags`); the key is
  // derived here, at `cost`, slow by design.
  explicit Writer(unsigned flags = 0, const Passphrase* passphrase = nullptr, seal::KeyCost cost = seal::kWriteCost);
  ~Writer();

  // Feeds data; `last` marks the end of the data (empty data with last is
  // fine). Appends the carried bytes that are ready to `out`, which the
  // caller drains as it likes. Nothing may be fed after the last piece
  // (std::logic_error).
  void Put(std::string_view data, bool last, std::string& out);

private:
  void PutChunk(std::string_view data, std::string& out, bool last = false);
  void PutOpening(std::uint32_t seed, std::string& out);
  void PutEnd(std::string& out);
  void AppendMasked(std::string& out, std::size_t from);

  unsigned flags_;
  seal::KeyCost cost_;
  std::unique_ptr<seal::Sealer> sealer_;
  std::string context_;  // a sealed text's opening, unmasked
  frame::Stream mask_{0};
  std::string pending_;  // data of the chunk being filled
  std::uint64_t total_ = 0;
  std::uint64_t chunks_ = 0;
  std::uint32_t chunkCrcs_ = 0;  // running CRC over the chunks' CRC-32s
  bool opened_ = false;
  bool ended_ = false;
};

// Carried bytes in, data out. Holds at most one chunk's stored bytes and its
// data.
class Reader {
public:
  // `passphrase` opens sealed texts; it must outlive the reader.
  explicit Reader(std::uint64_t maxSize, const Passphrase* passphrase = nullptr);
  ~Reader();
  Reader(Reader&&) noexcept;
  Reader& operator=(Reader&&) noexcept;

  // NotOurs: the magic or the header's check does not match. Newer: the
  // check matches but the version or flags are not this reader's. Damaged:
  // anything wrong after a good header (why() says what). TooLarge: the data
  // would pass maxSize (nothing past it is ever made). Done: the end
  // record's CRC matched.
  // Sealed: a sealed text and no passphrase. WrongPassphrase: a sealed
  // message does not authenticate (the passphrase or the text is wrong).
  enum class State { NeedMore, NotOurs, Newer, Damaged, TooLarge, Sealed, WrongPassphrase, Done };

  // Feeds carried bytes; appends the data revealed by them to `out`, a
  // chunk's data only once its CRC has matched. Returns the state after
  // them. Once the state is other than NeedMore it reads nothing more.
  State Put(std::string_view carried, std::string& out);

  State state() const { return state_; }
  // The seed and header have been read and their check matched.
  bool HeaderRead() const { return headerRead_; }
  // The version the header names; valid once HeaderRead().
  unsigned version() const { return version_; }
  // The flags the header names; valid once HeaderRead().
  unsigned flags() const { return flags_; }
  // The carried bytes read so far; once Done, the bytes the text used (what
  // follows them is padding, for the caller to check).
  std::uint64_t consumed() const { return consumed_; }
  // Data bytes given out so far.
  std::uint64_t revealed() const { return revealed_; }
  // What was wrong, in plain words, for any state but NeedMore and Done.
  const std::string& why() const { return why_; }

private:
  enum class Step { Opening, Kind, Length, Body, Crc, EndCrc, Sealing, SealedLength, Sealed };
  State Fail(State state, std::string why);
  State TakeOpening(unsigned char byte);
  State TakeLength(unsigned char byte);
  State LengthsRead();
  State ChunkRead(std::string& out);
  State EndRead();
  State SealingRead();
  State SealedRead(std::string& out);
  State GiveOut(std::string_view data, std::string& out);

  std::uint64_t maxSize_;
  State state_ = State::NeedMore;
  Step step_ = Step::Opening;
  std::string why_;
  std::uint64_t consumed_ = 0;
  std::uint64_t revealed_ = 0;

  unsigned char opening_[kOpeningSize] = {};
  std::size_t openingRead_ = 0;
  std::uint32_t seed_ = 0;
  bool headerRead_ = false;
  unsigned version_ = 0;
  unsigned flags_ = 0;
  frame::Stream mask_{0};

  // The record being read, unmasked: kind, lengths, stored bytes, CRC.
  std::string record_;
  unsigned char kind_ = 0;
  std::uint64_t lengths_[2] = {};
  std::size_t lengthsWanted_ = 0;
  std::size_t lengthsRead_ = 0;
  std::uint64_t value_ = 0;
  unsigned shift_ = 0;
  std::size_t bodyStart_ = 0;
  std::size_t crcRead_ = 0;

  std::uint64_t chunks_ = 0;
  bool lastChunkShort_ = false;
  std::uint32_t chunkCrcs_ = 0;
  std::string chunkData_;

  // A sealed text's: the passphrase, the opening unmasked, the stream.
  const Passphrase* passphrase_ = nullptr;
  std::string context_;
  std::unique_ptr<seal::Opener> opener_;
  std::string plain_;
};

}  // namespace texto::chunks
