/*
 * Turns data into the chunked, masked byte form and back, a piece at a time. The writer gathers
 * input into chunks, writes the opening just before the first one, then emits checksummed records
 * and an end record, or sealed messages when it has a passphrase. The reader is a state machine:
 * each step collects bytes until a field or record is complete, checks it, and picks the next
 * step. Both sides keep a mask stream whose position advances with each byte after the seed, so
 * bytes must be masked and unmasked exactly once and in carried order.
 */
#include "texto_chunks.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <brotli/encode.h>

#include "texto_passphrase.h"
#include "texto_seal.h"

namespace texto::chunks {

namespace {

// Brotli at its best where the data is one letter or some other short text,
// where every byte saved is a word less; elsewhere a level that keeps to
// tens of MB/s. Packing one chunk at a time, the encoder takes its window
// no larger than the chunk whatever it is asked for (under 16 MB for a full
// chunk at either level); the default window gives the same bytes as a
// 2 MiB one, faster. Text mode costs nothing on other data.
constexpr std::size_t kBestQualityUpTo = std::size_t{256} << 10;
constexpr int kLargeQuality = 5;
constexpr int kWindowBits = BROTLI_DEFAULT_WINDOW;
// A Brotli window of w bits reaches back 2^w - 16 bytes. At the default 22 bits that is 4,194,288,
// so a full chunk of 1,048,576 bytes lies wholly within reach.
static_assert((std::size_t{1} << kWindowBits) - 16 >= kChunkData);
// Data this short never packs smaller.
constexpr std::size_t kTooShortToPack = 16;

// Writes only the low `bytes` bytes and drops anything above them: 0x00ABCDEF with 3 gives AB CD
// EF. `bytes` must not exceed 4, as a 32-bit value cannot be shifted by 32 or more.
void PutBigEndian(std::string& out, std::uint32_t value, std::size_t bytes) {
  for (std::size_t k = bytes; k-- > 0;) out.push_back(static_cast<char>(value >> (8 * k)));
}

// The cast keeps bytes of 0x80 and above from being sign-extended over the bits already gathered.
// More than four bytes would push the first ones out.
std::uint32_t BigEndian(std::string_view bytes) {
  std::uint32_t value = 0;
  for (char b : bytes) value = value << 8 | static_cast<unsigned char>(b);
  return value;
}

// Counts the 7-bit groups: 127 takes one byte, 128 takes two, and a full chunk's 1,048,576 takes
// three, which is the 3 used where room for L is reckoned.
std::size_t VarintSize(std::uint64_t value) {
  std::size_t size = 1;
  for (; value >= 0x80; value >>= 7) ++size;
  return size;
}

// The CRC-32 a chunk's checksum starts from: its index, 8 bytes little-endian.
std::uint32_t IndexCrc(std::uint64_t index) {
  char bytes[8];
  for (std::size_t k = 0; k < 8; ++k) bytes[k] = static_cast<char>(index >> (8 * k));
  return frame::Crc32(std::string_view(bytes, sizeof bytes));
}

// `data` packed with Brotli, or empty where that would be no shorter than
// `within` bytes.
std::string Pack(std::string_view data, int quality, std::size_t within) {
  std::string packed(within, '\0');
  std::size_t size = packed.size();
  // `size` goes in as the room available and comes out as the length written. The encoder fails
  // when its output does not fit, and the last test also refuses output that fills the buffer
  // exactly. An empty result cannot be mistaken for packed data, since a Brotli stream has at
  // least one byte.
  if (!BrotliEncoderCompress(quality, kWindowBits, BROTLI_MODE_TEXT, data.size(),
                             reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                             reinterpret_cast<std::uint8_t*>(packed.data())) ||
      size >= within)
    return {};
  packed.resize(size);
  return packed;
}

// A sealed text's seed: random, so that it tells nothing of the data.
std::uint32_t RandomSeed() {
  unsigned char bytes[kSeedSize];
  seal::RandomBytes(bytes, sizeof bytes);
  return BigEndian(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

// The header spells these sizes out as plain numbers; the asserts tie them to the seal's own
// constants, so a change on one side alone does not compile.
static_assert(kSealingSize == 2 + seal::kSaltSize + seal::kStreamHeaderSize);
static_assert(kMostSealed == seal::kMessageExtra + 1 + 3 + kMaxStored);

}  // namespace

// Writer and reader both compute the check here, so the byte order must stay as it is. Version and
// flags enter as one byte each, the same width the header carries, and the result is cut to the 24
// bits that fit in kCheckSize.
std::uint32_t HeaderCheck(std::uint32_t seed, unsigned version, unsigned flags) {
  std::string bytes;
  PutBigEndian(bytes, seed, kSeedSize);
  bytes.append(reinterpret_cast<const char*>(kMagic), sizeof kMagic);
  bytes.push_back(static_cast<char>(version));
  bytes.push_back(static_cast<char>(flags));
  return frame::Crc32(bytes) & 0xFFFFFFu;
}

// ---- Writer ----

Writer::Writer(unsigned flags, const Passphrase* passphrase, seal::KeyCost cost) : flags_(flags), cost_(cost) {
  if (!passphrase) return;
  sealer_ = std::make_unique<seal::Sealer>(*passphrase, cost_);
  flags_ |= kSealed;
}

Writer::~Writer() = default;

// Unsealed chunks go out as soon as they are full, sealed ones only when a further byte arrives.
// Given exactly 1,048,576 bytes with `last`, the unsealed path writes a chunk and then the end
// record, while the sealed path holds the chunk in pending_ and seals it as the final message.
void Writer::Put(std::string_view data, bool last, std::string& out) {
  if (ended_) throw std::logic_error("texto::chunks::Writer: data fed after the last piece");
  // A sealed chunk waits until more data shows it is not the last, which
  // the stream marks.
  const bool sealed = sealer_ != nullptr;
  while (!data.empty()) {
    // Whole chunks are cut straight from the input without a copy, but only while pending_ is
    // empty: otherwise these bytes would overtake the ones waiting there. The sealed case needs
    // strictly more than a chunk, so that something is left over for the final message.
    if (pending_.empty() && (sealed ? data.size() > kChunkData : data.size() >= kChunkData)) {
      PutChunk(data.substr(0, kChunkData), out);
      data.remove_prefix(kChunkData);
      continue;
    }
    // Data is still left here, so the waiting chunk is not the last. It has to go before the
    // append below, which would otherwise find no room, take 0 bytes and loop forever.
    if (sealed && pending_.size() == kChunkData) {
      PutChunk(pending_, out);
      pending_.clear();
    }
    if (pending_.capacity() < kChunkData) pending_.reserve(kChunkData);
    std::size_t take = std::min(kChunkData - pending_.size(), data.size());
    pending_.append(data.substr(0, take));
    data.remove_prefix(take);
    if (!sealed && pending_.size() == kChunkData) {
      PutChunk(pending_, out);
      pending_.clear();
    }
  }
  if (!last) return;
  if (sealed) {
    // For a sealed text pending_ is empty here only if no data was ever fed; that gives one raw
    // chunk of nothing, which still carries the final tag.
    PutChunk(pending_, out, true);
  } else {
    if (!pending_.empty()) PutChunk(pending_, out);
    // With no data PutChunk never ran, so the opening is still owed. EndRead() expects this same
    // CRC of the empty string as the seed when there are no chunks.
    if (!opened_) PutOpening(frame::Crc32(std::string_view()), out);
    PutEnd(out);
  }
  // Swapping with an empty string gives the buffer's memory back, which clear() need not do.
  std::string().swap(pending_);
  ended_ = true;
}

// The seed stays unmasked because the reader needs it to start its own mask stream; `from` marks
// the first byte after it.
void Writer::PutOpening(std::uint32_t seed, std::string& out) {
  PutBigEndian(out, seed, kSeedSize);
  std::size_t from = out.size();
  out.append(reinterpret_cast<const char*>(kMagic), sizeof kMagic);
  out.push_back(static_cast<char>(kVersion));
  out.push_back(static_cast<char>(flags_));
  PutBigEndian(out, HeaderCheck(seed, kVersion, flags_), kCheckSize);
  if (sealer_) {
    out.push_back(static_cast<char>(cost_.passes));
    out.push_back(static_cast<char>(cost_.memoryLog2KiB));
    out.append(reinterpret_cast<const char*>(sealer_->salt()), seal::kSaltSize);
    out.append(reinterpret_cast<const char*>(sealer_->header()), seal::kStreamHeaderSize);
    // The copy must be taken before AppendMasked() changes `out` in place: the reader rebuilds
    // this context from unmasked bytes, and the two must be equal for a message to open. It comes
    // to 4 + 8 + 42 = 54 bytes.
    context_.clear();
    PutBigEndian(context_, seed, kSeedSize);
    context_.append(out, from, std::string::npos);
  }
  mask_ = frame::Stream(seed);
  AppendMasked(out, from);
  opened_ = true;
}

void Writer::PutChunk(std::string_view data, std::string& out, bool last) {
  // An unsealed seed depends on the whole first chunk, so the opening cannot be written sooner.
  // Until that chunk is complete or the data ends, Put() appends nothing to `out`.
  if (!opened_) PutOpening(sealer_ ? RandomSeed() : frame::Crc32(data), out);
  // Packed only where the stored length and the packed bytes come to less
  // than the data itself (both kinds write the data's length once).
  std::string packed;
  if (data.size() > kTooShortToPack) {
    // A first chunk this short is less than a full one, so it is all the data there is. The short
    // tail of longer data has chunks_ above 0 and gets the faster level.
    const int quality = chunks_ == 0 && data.size() <= kBestQualityUpTo ? BROTLI_MAX_QUALITY : kLargeQuality;
    packed = Pack(data, quality, data.size());
    // Counts the extra length a Brotli record carries. For 100 bytes of data, 99 packed bytes plus
    // 1 for the length save nothing and the chunk stays raw; 98 plus 1 is kept.
    if (VarintSize(packed.size()) + packed.size() >= data.size()) packed.clear();
  }
  if (sealer_) {
    // kind, L for Brotli, the stored bytes: sealed as one message.
    std::string plain;
    plain.reserve(1 + 3 + (packed.empty() ? data.size() : packed.size()));
    plain.push_back(static_cast<char>(packed.empty() ? kRaw : kBrotli));
    if (!packed.empty()) frame::PutVarint(plain, data.size());
    plain.append(packed.empty() ? data : std::string_view(packed));
    const std::size_t from = out.size();
    // The reader collects exactly this many bytes before opening the message, so the length
    // includes what the stream adds. Empty data gives the smallest value, 1 + 17 = 18.
    frame::PutVarint(out, plain.size() + seal::kMessageExtra);
    sealer_->Seal(plain, context_, last, out);
    AppendMasked(out, from);
    total_ += data.size();
    ++chunks_;
    return;
  }
  const std::size_t from = out.size();
  if (packed.empty()) {
    out.push_back(static_cast<char>(kRaw));
    frame::PutVarint(out, data.size());
    out.append(data);
  } else {
    out.push_back(static_cast<char>(kBrotli));
    frame::PutVarint(out, packed.size());
    frame::PutVarint(out, data.size());
    out.append(packed);
  }
  // The checksum is taken over the plain record, so it must be computed before masking; the reader
  // unmasks first and then compares.
  const std::uint32_t crc = frame::Crc32(IndexCrc(chunks_), std::string_view(out).substr(from));
  PutBigEndian(out, crc, kCrcSize);
  // Folds in the four CRC bytes just written, also while they are still unmasked, so that the end
  // record's CRC depends on each chunk and on their order.
  chunkCrcs_ = frame::Crc32(chunkCrcs_, std::string_view(out).substr(out.size() - kCrcSize));
  AppendMasked(out, from);
  total_ += data.size();
  ++chunks_;
}

// For 1,500,000 bytes of data the record is the kind, three bytes of length, one byte for the
// count of 2 chunks and four of CRC: 9 bytes in all.
void Writer::PutEnd(std::string& out) {
  const std::size_t from = out.size();
  out.push_back(static_cast<char>(kEnd));
  frame::PutVarint(out, total_);
  frame::PutVarint(out, chunks_);
  PutBigEndian(out, frame::Crc32(chunkCrcs_, std::string_view(out).substr(from)), kCrcSize);
  AppendMasked(out, from);
}

// Masks in place from `from` to the end of `out`. Each caller passes the start of what it has just
// appended; a range that overlapped earlier output would be XORed twice and shift the mask for all
// that follows.
void Writer::AppendMasked(std::string& out, std::size_t from) {
  for (std::size_t i = from; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ mask_.Next());
}

// ---- Reader ----

Reader::Reader(std::uint64_t maxSize, const Passphrase* passphrase) : maxSize_(maxSize), passphrase_(passphrase) {}
Reader::~Reader() = default;
Reader::Reader(Reader&&) noexcept = default;
Reader& Reader::operator=(Reader&&) noexcept = default;

// Any state but NeedMore ends the loop in Put(), so a failure stops the reading at the byte that
// showed it.
Reader::State Reader::Fail(State state, std::string why) {
  state_ = state;
  why_ = std::move(why);
  return state_;
}

// Body and sealed bytes are taken in runs, everything else one byte at a time. Input may be split
// anywhere, since all progress lives in members, and the loop stops right at the end of the text,
// which keeps consumed_ exact.
Reader::State Reader::Put(std::string_view carried, std::string& out) {
  std::size_t at = 0;
  while (state_ == State::NeedMore && at < carried.size()) {
    if (step_ == Step::Sealed) {
      const std::size_t want = static_cast<std::size_t>(lengths_[0]) - record_.size();
      const std::size_t take = std::min(want, carried.size() - at);
      for (std::size_t k = 0; k < take; ++k)
        record_.push_back(static_cast<char>(carried[at + k] ^ mask_.Next()));
      at += take;
      consumed_ += take;
      if (take == want) SealedRead(out);
      continue;
    }
    if (step_ == Step::Body) {
      // record_ already holds the kind and lengths, bodyStart_ bytes of them, so the body is
      // complete at bodyStart_ plus the stored length.
      const std::size_t want = bodyStart_ + static_cast<std::size_t>(lengths_[0]) - record_.size();
      const std::size_t take = std::min(want, carried.size() - at);
      for (std::size_t k = 0; k < take; ++k)
        record_.push_back(static_cast<char>(carried[at + k] ^ mask_.Next()));
      at += take;
      consumed_ += take;
      if (take == want) {
        step_ = Step::Crc;
        crcRead_ = 0;
      }
      continue;
    }
    const auto raw = static_cast<unsigned char>(carried[at++]);
    ++consumed_;
    // The opening goes first and apart, because its first four bytes are not masked and must not
    // draw from the mask stream.
    if (step_ == Step::Opening) {
      TakeOpening(raw);
      continue;
    }
    const auto byte = static_cast<unsigned char>(raw ^ mask_.Next());
    // Kind and lengths are kept as read because the record's CRC covers them. In the sealed steps
    // this copy is not used; TakeLength() clears it before a message begins.
    record_.push_back(static_cast<char>(byte));
    switch (step_) {
      case Step::Kind:
        kind_ = byte;
        lengthsRead_ = 0;
        value_ = 0;
        shift_ = 0;
        step_ = Step::Length;
        // The end record carries the data length and the chunk count, a Brotli chunk its stored
        // length and data length; a raw chunk's one length serves as both.
        if (byte == kEnd || byte == kBrotli) {
          lengthsWanted_ = 2;
        } else if (byte == kRaw) {
          lengthsWanted_ = 1;
        } else {
          Fail(State::Damaged, "a chunk is of a kind this reader does not know");
          break;
        }
        // After a chunk shorter than kChunkData only the end record may follow.
        if (byte != kEnd && lastChunkShort_)
          Fail(State::Damaged, "a chunk other than the last holds less than a full chunk");
        break;
      case Step::Length:
        TakeLength(byte);
        break;
      case Step::Crc:
      case Step::EndCrc:
        if (++crcRead_ == kCrcSize) {
          if (step_ == Step::Crc) ChunkRead(out);
          else EndRead();
        }
        break;
      case Step::Sealing:
        context_.push_back(static_cast<char>(byte));
        if (context_.size() == kOpeningSize + kSealingSize) SealingRead();
        break;
      case Step::SealedLength:
        TakeLength(byte);
        break;
      // These steps leave the loop body by `continue` before the switch is reached.
      case Step::Opening:
      case Step::Body:
      case Step::Sealed:
        break;
    }
  }
  return state_;
}

Reader::State Reader::TakeOpening(unsigned char raw) {
  if (openingRead_ < kSeedSize) {
    opening_[openingRead_++] = raw;
    if (openingRead_ == kSeedSize) {
      seed_ = BigEndian(std::string_view(reinterpret_cast<const char*>(opening_), kSeedSize));
      mask_ = frame::Stream(seed_);
    }
    return state_;
  }
  const std::size_t at = openingRead_ - kSeedSize;
  const auto byte = static_cast<unsigned char>(raw ^ mask_.Next());
  opening_[openingRead_++] = byte;
  // Checked byte by byte, so input of another kind can be turned away at the fifth byte without
  // waiting for a whole opening.
  if (at < sizeof kMagic && byte != kMagic[at]) return Fail(State::NotOurs, "it does not open with this format's magic");
  if (openingRead_ < kOpeningSize) return state_;
  const unsigned version = opening_[kSeedSize + sizeof kMagic];
  const unsigned flags = opening_[kSeedSize + sizeof kMagic + 1];
  const std::uint32_t check =
      BigEndian(std::string_view(reinterpret_cast<const char*>(opening_) + kOpeningSize - kCheckSize, kCheckSize));
  if (check != HeaderCheck(seed_, version, flags)) return Fail(State::NotOurs, "its header's check does not match");
  // Set before the version and flags are judged, so that a caller told Newer can still ask what
  // they were. The check has matched by now, so Newer is not reported for a damaged header.
  headerRead_ = true;
  version_ = version;
  flags_ = flags;
  if (version != kVersion)
    return Fail(State::Newer, "it is of a newer format (version " + std::to_string(version) + ")");
  if (flags & ~kKnownFlags) return Fail(State::Newer, "it uses settings of a newer format");
  record_.clear();
  if (flags & kSealed) {
    if (!passphrase_) return Fail(State::Sealed, "it is sealed with a passphrase and none was given");
    context_.assign(reinterpret_cast<const char*>(opening_), kOpeningSize);
    step_ = Step::Sealing;
    return state_;
  }
  step_ = Step::Kind;
  return state_;
}

// Takes one LEB128 byte per call, low 7 bits first: AC 02 gives 44 + (2 << 7) = 300. A tenth byte
// has only bit 63 left to fill, so it may be 0 or 1 at most, and of those 0 is refused below as
// needless.
Reader::State Reader::TakeLength(unsigned char byte) {
  // Shortest LEB128 of at most 64 bits.
  if (shift_ > 63 || (shift_ == 63 && byte > 1)) return Fail(State::Damaged, "a length is out of range");
  value_ |= std::uint64_t{byte & 0x7Fu} << shift_;
  if (byte & 0x80u) {
    shift_ += 7;
    return state_;
  }
  // A closing zero byte adds nothing: 85 00 would be 5 again. Refusing it leaves each length a
  // single valid form.
  if (byte == 0 && shift_ > 0) return Fail(State::Damaged, "a length is written longer than it needs");
  lengths_[lengthsRead_++] = value_;
  value_ = 0;
  shift_ = 0;
  if (step_ == Step::SealedLength) {
    // A message must hold at least the kind byte besides the stream's 17. The upper limit is
    // checked before the reserve below, so a bad length cannot claim more memory than one chunk
    // needs.
    if (lengths_[0] <= seal::kMessageExtra || lengths_[0] > kMostSealed)
      return Fail(State::Damaged, "a sealed chunk's length is out of range");
    record_.clear();
    record_.reserve(static_cast<std::size_t>(lengths_[0]));
    step_ = Step::Sealed;
    return state_;
  }
  if (lengthsRead_ < lengthsWanted_) return state_;
  return LengthsRead();
}

Reader::State Reader::LengthsRead() {
  if (kind_ == kEnd) {
    step_ = Step::EndCrc;
    crcRead_ = 0;
    return state_;
  }
  const std::uint64_t stored = lengths_[0];
  const std::uint64_t data = kind_ == kRaw ? stored : lengths_[1];
  const std::uint64_t maxStored = kind_ == kRaw ? kChunkData : kMaxStored;
  if (stored == 0 || stored > maxStored || data == 0 || data > kChunkData)
    return Fail(State::Damaged, "a chunk's length is out of range");
  // revealed_ never passes maxSize_, so the subtraction cannot wrap. With 1,500,000 allowed and
  // 1,048,576 given out, a chunk stating 451,425 bytes fails here, before its body is read.
  if (data > maxSize_ - revealed_)
    return Fail(State::TooLarge, "it holds more than the " + std::to_string(maxSize_) + " bytes allowed");
  bodyStart_ = record_.size();
  record_.reserve(bodyStart_ + static_cast<std::size_t>(stored) + kCrcSize);
  step_ = Step::Body;
  return state_;
}

Reader::State Reader::ChunkRead(std::string& out) {
  const std::string_view record(record_);
  const std::string_view crcBytes = record.substr(record.size() - kCrcSize);
  // chunks_ is this chunk's index until GiveOut() raises it, so the comparison must come first.
  if (frame::Crc32(IndexCrc(chunks_), record.substr(0, record.size() - kCrcSize)) != BigEndian(crcBytes))
    return Fail(State::Damaged, "a chunk's checksum does not match");
  const std::string_view body = record.substr(bodyStart_, static_cast<std::size_t>(lengths_[0]));
  std::string_view data = body;
  if (kind_ == kBrotli) {
    if (!frame::Decompress(body, lengths_[1], chunkData_))
      return Fail(State::Damaged, "a chunk's compressed data does not unpack to its stated length");
    data = chunkData_;
  }
  // The chunk CRCs do not cover the seed; this comparison is what ties an unsealed text's opening
  // to its data.
  if (chunks_ == 0 && frame::Crc32(data) != seed_)
    return Fail(State::Damaged, "its first chunk does not match the text's opening");
  GiveOut(data, out);
  chunkCrcs_ = frame::Crc32(chunkCrcs_, crcBytes);
  record_.clear();
  step_ = Step::Kind;
  return state_;
}

Reader::State Reader::GiveOut(std::string_view data, std::string& out) {
  out.append(data);
  revealed_ += data.size();
  ++chunks_;
  lastChunkShort_ = data.size() < kChunkData;
  return state_;
}

Reader::State Reader::SealingRead() {
  const auto* sealing = reinterpret_cast<const unsigned char*>(context_.data()) + kOpeningSize;
  const seal::KeyCost cost{sealing[0], sealing[1]};
  // The cost is read from the text itself, so it is held to the limit before the opener gets it.
  if (!seal::Acceptable(cost))
    return Fail(State::Damaged, "its passphrase's key derivation asks for more than this reader allows");
  // After the two cost bytes come the salt and then the stream header, in the order PutOpening()
  // wrote them.
  opener_ = std::make_unique<seal::Opener>(*passphrase_, cost, sealing + 2, sealing + 2 + seal::kSaltSize);
  step_ = Step::SealedLength;
  lengthsWanted_ = 1;
  lengthsRead_ = 0;
  value_ = 0;
  shift_ = 0;
  return state_;
}

Reader::State Reader::SealedRead(std::string& out) {
  bool last = false;
  const bool opened = opener_->Open(record_, context_, plain_, last);
  record_.clear();
  if (!opened) return Fail(State::WrongPassphrase, "a sealed chunk does not authenticate");
  // Authenticated: made with the passphrase, in this place of this text. Its
  // lengths are checked all the same.
  const std::string_view plain(plain_);
  // An empty message gets kind 0, which matches neither branch and ends as Damaged.
  const auto kind = static_cast<unsigned char>(plain.empty() ? 0 : plain[0]);
  std::string_view data;
  if (kind == kRaw) {
    data = plain.substr(1);
    // Empty data is accepted only from a message that is both first and last, the form the writer
    // gives a text of no data.
    if (data.size() > kChunkData || (data.empty() && !(last && chunks_ == 0)))
      return Fail(State::Damaged, "a chunk's length is out of range");
    if (data.size() > maxSize_ - revealed_)
      return Fail(State::TooLarge, "it holds more than the " + std::to_string(maxSize_) + " bytes allowed");
  } else if (kind == kBrotli) {
    std::uint64_t length = 0;
    std::size_t at = 1;
    for (unsigned shift = 0;; shift += 7) {
      // Allows shifts 0, 7 and 14, that is three bytes, enough for any length up to kChunkData; a
      // fourth byte is refused.
      if (at == plain.size() || shift > 14) return Fail(State::Damaged, "a chunk's length is out of range");
      const auto byte = static_cast<unsigned char>(plain[at++]);
      length |= std::uint64_t{byte & 0x7Fu} << shift;
      if (!(byte & 0x80u)) {
        if (byte == 0 && shift > 0) return Fail(State::Damaged, "a length is written longer than it needs");
        break;
      }
    }
    const std::string_view stored = plain.substr(at);
    if (length == 0 || length > kChunkData || stored.empty() || stored.size() > kMaxStored)
      return Fail(State::Damaged, "a chunk's length is out of range");
    if (length > maxSize_ - revealed_)
      return Fail(State::TooLarge, "it holds more than the " + std::to_string(maxSize_) + " bytes allowed");
    if (!frame::Decompress(stored, length, chunkData_))
      return Fail(State::Damaged, "a chunk's compressed data does not unpack to its stated length");
    data = chunkData_;
  } else {
    return Fail(State::Damaged, "a chunk is of a kind this reader does not know");
  }
  // The final tag is known only now that the message is open, so the full-chunk rule is checked
  // here and not through lastChunkShort_.
  if (!last && data.size() != kChunkData)
    return Fail(State::Damaged, "a chunk other than the last holds less than a full chunk");
  GiveOut(data, out);
  if (last) {
    opener_.reset();
    std::string().swap(plain_);
    state_ = State::Done;
    return state_;
  }
  // TakeLength() stores at lengths_[lengthsRead_++]. Without this reset the next length would miss
  // slot 0, and the one after it would land past the two-element array.
  lengthsRead_ = 0;
  step_ = Step::SealedLength;
  return state_;
}

Reader::State Reader::EndRead() {
  const std::string_view record(record_);
  if (frame::Crc32(chunkCrcs_, record.substr(0, record.size() - kCrcSize)) !=
      BigEndian(record.substr(record.size() - kCrcSize)))
    return Fail(State::Damaged, "its end record's checksum does not match");
  // The totals must agree with what was actually given out: lengths_[0] is the data's length,
  // lengths_[1] the number of chunks.
  if (lengths_[0] != revealed_ || lengths_[1] != chunks_)
    return Fail(State::Damaged, "its end record's totals do not match its chunks");
  // With chunks present ChunkRead() has already compared the seed; with none, this is the only
  // place that does.
  if (chunks_ == 0 && seed_ != frame::Crc32(std::string_view()))
    return Fail(State::Damaged, "its opening does not match its empty data");
  state_ = State::Done;
  return state_;
}

}  // namespace texto::chunks
