#include "texto.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include <brotli/decode.h>
#include <brotli/encode.h>

#include "texto_vocabulary.h"

namespace texto {

namespace {

// What the words carry, byte for byte:
//   CRC-32 (big-endian) of all that follows it, before the mask;
//   masked: magic, version << 4 | flags, stored length (LEB128),
//           [original length (LEB128), when the body is compressed], body.
// The mask is a stream drawn from the CRC, so that texts do not all open
// with the same sentence for the same magic. After the payload come padding
// bits up to the end of the last sentence; the padding is a fixed sequence,
// so a reader checks every word, the last ones included.
constexpr unsigned char kMagic = 0xB4;
constexpr unsigned kVersion = 1;
constexpr unsigned kFlagCompressed = 1;
constexpr std::uint64_t kMaxLength = std::uint64_t{1} << 40;

constexpr std::size_t kLineWidth = 72;

// ---- checksum ---------------------------------------------------------------

const std::array<std::uint32_t, 256>& CrcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

std::uint32_t Crc32(std::string_view bytes) {
  const auto& table = CrcTable();
  std::uint32_t c = 0xFFFFFFFFu;
  for (char ch : bytes) c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFFu] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// ---- padding ----------------------------------------------------------------

// A fixed stream of bytes that look random: the mask, and the padding, which
// makes the last sentence read like the others instead of repeating the
// first word of every list.
class Stream {
public:
  explicit Stream(std::uint32_t seed) : state_(seed ^ 0x9E3779B9u) {
    if (state_ == 0) state_ = 1;
  }
  unsigned char Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<unsigned char>(state_ >> 24);
  }

private:
  std::uint32_t state_;
};

constexpr std::uint32_t kPaddingSeed = 0;
constexpr std::size_t kCrcSize = 4;

void Mask(char* bytes, std::size_t size, std::uint32_t crc) {
  Stream mask(crc);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(bytes[i] ^ mask.Next());
}

std::uint32_t CrcAtStart(std::string_view bytes) {
  std::uint32_t crc = 0;
  for (std::size_t k = 0; k < kCrcSize; ++k) crc = crc << 8 | static_cast<unsigned char>(bytes[k]);
  return crc;
}

// ---- the carried bytes ------------------------------------------------------

void PutVarint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

// Brotli at its best for letters and other short texts, where every byte
// saved is a word less; large inputs get a level that keeps to tens of MB/s.
std::string Compress(std::string_view data) {
  int quality = data.size() <= (std::size_t{256} << 10) ? BROTLI_MAX_QUALITY : 5;
  std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
  if (size == 0) return {};
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data())))
    return {};
  out.resize(size);
  return out;
}

std::string Payload(std::string_view data) {
  std::string compressed = data.size() > 16 ? Compress(data) : std::string();
  std::string lengths;
  PutVarint(lengths, compressed.size());
  PutVarint(lengths, data.size());
  std::string plainLength;
  PutVarint(plainLength, data.size());
  bool useCompressed =
      !compressed.empty() && compressed.size() + lengths.size() < data.size() + plainLength.size();
  std::string payload(kCrcSize, '\0');
  payload.reserve((useCompressed ? compressed.size() : data.size()) + 32);
  payload.push_back(static_cast<char>(kMagic));
  if (useCompressed) {
    payload.push_back(static_cast<char>(kVersion << 4 | kFlagCompressed));
    payload += lengths;
    payload += compressed;
  } else {
    payload.push_back(static_cast<char>(kVersion << 4));
    PutVarint(payload, data.size());
    payload += data;
  }
  std::uint32_t crc = Crc32(std::string_view(payload).substr(kCrcSize));
  for (std::size_t k = 0; k < kCrcSize; ++k) payload[k] = static_cast<char>(crc >> (24 - 8 * k));
  Mask(payload.data() + kCrcSize, payload.size() - kCrcSize, crc);
  return payload;
}

// ---- writing ----------------------------------------------------------------

// Hands out the payload's bits, most significant first, then padding bits.
class BitSource {
public:
  explicit BitSource(std::string_view bytes) : bytes_(bytes) {}

  bool PayloadLeft() const { return taken_ < bytes_.size() * 8; }

  unsigned Take(unsigned bits) {
    while (held_ < bits) {
      unsigned char next = at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_]) : padding_.Next();
      ++at_;
      acc_ = acc_ << 8 | next;
      held_ += 8;
    }
    held_ -= bits;
    taken_ += bits;
    return static_cast<unsigned>((acc_ >> held_) & ((std::uint64_t{1} << bits) - 1));
  }

private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  std::uint64_t taken_ = 0;
  std::uint64_t acc_ = 0;
  unsigned held_ = 0;
  Stream padding_{kPaddingSeed};
};

class TextWriter {
public:
  explicit TextWriter(std::size_t expected) { out_.reserve(expected); }

  void Word(std::string_view word, bool capital, char after) {
    std::size_t width = word.size() + (after ? 1 : 0);
    if (column_ > 0 && column_ + 1 + width > kLineWidth) {
      out_.push_back('\n');
      column_ = 0;
    } else if (column_ > 0) {
      out_.push_back(' ');
      ++column_;
    }
    std::size_t start = out_.size();
    out_ += word;
    if (capital) out_[start] = static_cast<char>(out_[start] - 'a' + 'A');
    if (after) out_.push_back(after);
    column_ += width;
  }

  void EndParagraph() {
    out_ += "\n\n";
    column_ = 0;
  }

  std::string Finish() {
    if (column_ > 0) out_.push_back('\n');
    return std::move(out_);
  }

private:
  std::string out_;
  std::size_t column_ = 0;
};

// ---- reading ----------------------------------------------------------------

// Collects bits, most significant first, into bytes.
class BitSink {
public:
  void Put(unsigned value, unsigned bits) {
    acc_ = acc_ << bits | value;
    held_ += bits;
    total_ += bits;
    while (held_ >= 8) {
      held_ -= 8;
      bytes_.push_back(static_cast<char>(acc_ >> held_));
    }
  }
  std::uint64_t TotalBits() const { return total_; }
  const std::string& Bytes() const { return bytes_; }
  std::string TakeBytes() { return std::move(bytes_); }
  // The bits not yet making a whole byte, left-aligned in a byte.
  unsigned char PartialByte() const {
    return static_cast<unsigned char>((acc_ << (8 - held_)) & 0xFF);
  }
  unsigned PartialBits() const { return held_; }

private:
  std::string bytes_;
  std::uint64_t acc_ = 0;
  unsigned held_ = 0;
  std::uint64_t total_ = 0;
};

bool IsWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
}

std::string Quoted(std::string_view word) {
  constexpr std::size_t kShown = 40;
  std::string q = "\"";
  q += word.substr(0, kShown);
  if (word.size() > kShown) q += "...";
  q += "\"";
  return q;
}

std::string LinePrefix(std::size_t line) { return "line " + std::to_string(line) + ": "; }

[[noreturn]] void Fail(RevealError::Kind kind, std::size_t line, const std::string& what) {
  throw RevealError(kind, line, line ? LinePrefix(line) + what : what);
}

[[noreturn]] void NotDisguised() {
  Fail(RevealError::Kind::NotDisguised, 0, "does not hold disguised text");
}

// Walks the words of a text and turns each complete sentence into its bits.
class SentenceReader {
public:
  explicit SentenceReader(std::string_view text) : text_(text), vocabulary_(Vocabulary::Get()) {}

  void ReadAll(BitSink& sink) {
    const auto& trie = vocabulary_.Trie();
    std::size_t node = 0;
    std::array<std::uint16_t, 32> values{};
    std::size_t slot = 0;
    std::size_t line = 1;
    std::size_t i = 0;
    const std::size_t n = text_.size();
    while (i < n) {
      unsigned char c = static_cast<unsigned char>(text_[i]);
      if (!IsWordByte(c)) {
        // A word may hold an apostrophe ("don't"); it is still one word,
        // named whole when it is refused.
        if (c == '\n' || (c == '\r' && (i + 1 == n || text_[i + 1] != '\n'))) ++line;
        ++i;
        continue;
      }
      std::size_t start = i;
      while (i < n && (IsWordByte(static_cast<unsigned char>(text_[i])) ||
                       (text_[i] == '\'' && i + 1 < n && IsWordByte(static_cast<unsigned char>(text_[i + 1])))))
        ++i;
      std::string_view word = text_.substr(start, i - start);
      const WordEntry* entry = Lookup(word);
      if (!entry) {
        if (!magicChecked_ && wordsRead_ < 4) NotDisguised();
        Fail(RevealError::Kind::UnknownWord, line, Quoted(word) + " is not a word of the disguise vocabulary");
      }
      std::int16_t next = trie[node].next[static_cast<std::size_t>(entry->wordClass)];
      if (next < 0) {
        if (!magicChecked_) NotDisguised();
        Fail(RevealError::Kind::Damaged, line,
             Quoted(word) + " does not fit where it stands: the text is damaged");
      }
      ++wordsRead_;
      lastLine_ = line;
      values[slot++] = entry->value;
      node = static_cast<std::size_t>(next);
      if (trie[node].templateIndex >= 0) {
        EmitSentence(sink, static_cast<unsigned>(trie[node].templateIndex), values.data(), slot);
        node = 0;
        slot = 0;
      }
    }
    if (wordsRead_ == 0) NotDisguised();
    if (!magicChecked_) NotDisguised();
    if (node != 0)
      Fail(RevealError::Kind::Incomplete, lastLine_,
           "the text ends in the middle of a sentence: it is incomplete or damaged");
  }

  std::uint64_t LastSentenceStart() const { return lastSentenceStart_; }

private:
  const WordEntry* Lookup(std::string_view word) const {
    char lower[16];
    if (word.size() > sizeof lower) return nullptr;
    for (std::size_t k = 0; k < word.size(); ++k) {
      char ch = word[k];
      lower[k] = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    }
    return vocabulary_.Find(std::string_view(lower, word.size()));
  }

  void EmitSentence(BitSink& sink, unsigned templateIndex, const std::uint16_t* values, std::size_t count) {
    lastSentenceStart_ = sink.TotalBits();
    sink.Put(templateIndex, vocabulary_.TemplateBits());
    const Template& shape = vocabulary_.Templates()[templateIndex];
    for (std::size_t k = 0; k < count; ++k) sink.Put(values[k], vocabulary_.Words(shape.slots[k]).bits);
    if (!magicChecked_ && sink.Bytes().size() >= kCrcSize + 2) {
      std::string head = sink.Bytes().substr(kCrcSize, 2);
      Mask(head.data(), head.size(), CrcAtStart(sink.Bytes()));
      if (static_cast<unsigned char>(head[0]) != kMagic) NotDisguised();
      unsigned version = static_cast<unsigned char>(head[1]) >> 4;
      if (version > kVersion)
        Fail(RevealError::Kind::NewerFormat, 0,
             "was disguised in format " + std::to_string(version) + ", newer than this texto.exe reads");
      if (version != kVersion) NotDisguised();
      magicChecked_ = true;
    }
  }

  std::string_view text_;
  const Vocabulary& vocabulary_;
  bool magicChecked_ = false;
  std::size_t wordsRead_ = 0;
  std::size_t lastLine_ = 0;
  std::uint64_t lastSentenceStart_ = 0;
};

[[noreturn]] void Damaged(const std::string& why) {
  Fail(RevealError::Kind::Damaged, 0, "the text is damaged: " + why);
}

[[noreturn]] void Incomplete() {
  Fail(RevealError::Kind::Incomplete, 0, "the text is incomplete: it ends before the data it carries");
}

// The carried bytes, unmasked as far as they have been read; the padding
// past the payload is never masked.
class Unmasker {
public:
  explicit Unmasker(std::string bytes)
      : bytes_(std::move(bytes)), mask_(CrcAtStart(bytes_)), done_(kCrcSize) {}

  std::size_t Size() const { return bytes_.size(); }
  const std::string& Raw() const { return bytes_; }

  unsigned char At(std::size_t i) {
    if (i >= bytes_.size()) Incomplete();
    UnmaskTo(i + 1);
    return static_cast<unsigned char>(bytes_[i]);
  }

  // The first `end` bytes, unmasked; `end` is within the bytes.
  std::string_view UnmaskTo(std::size_t end) {
    for (; done_ < end; ++done_) bytes_[done_] = static_cast<char>(bytes_[done_] ^ mask_.Next());
    return std::string_view(bytes_).substr(0, end);
  }

private:
  std::string bytes_;
  Stream mask_;
  std::size_t done_;
};

// Reads a LEB128 number at `at`.
std::uint64_t GetVarint(Unmasker& bytes, std::size_t& at) {
  std::uint64_t value = 0;
  for (unsigned shift = 0; shift < 64; shift += 7) {
    auto b = bytes.At(at++);
    value |= std::uint64_t{b & 0x7Fu} << shift;
    if (!(b & 0x80)) {
      if (value > kMaxLength) Damaged("it claims more data than any text can carry");
      return value;
    }
  }
  Damaged("a length is malformed");
}

std::string Decompress(std::string_view body, std::uint64_t length) {
  std::unique_ptr<BrotliDecoderState, void (*)(BrotliDecoderState*)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!state) throw std::bad_alloc();
  std::string out;
  // Grow with what actually comes out, not with the length the text claims.
  out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(length, std::uint64_t{1} << 20)));
  std::size_t inLeft = body.size();
  auto* in = reinterpret_cast<const std::uint8_t*>(body.data());
  std::size_t produced = 0;
  for (;;) {
    if (produced == out.size() && out.size() < length)
      out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(length, out.size() * 2 + 1)));
    std::size_t outLeft = out.size() - produced;
    auto* next = reinterpret_cast<std::uint8_t*>(out.data()) + produced;
    BrotliDecoderResult result = BrotliDecoderDecompressStream(state.get(), &inLeft, &in, &outLeft, &next, nullptr);
    produced = out.size() - outLeft;
    if (result == BROTLI_DECODER_RESULT_SUCCESS) break;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT && produced < length) continue;
    Damaged("its compressed data does not unpack");
  }
  if (inLeft != 0 || produced != length) Damaged("its compressed data does not unpack to the stated length");
  out.resize(produced);
  return out;
}

}  // namespace

std::string Disguise(std::string_view data) {
  const Vocabulary& vocabulary = Vocabulary::Get();
  std::string payload = Payload(data);
  BitSource bits(payload);
  TextWriter writer(payload.size() * 7 + 64);
  std::size_t sentencesInParagraph = 0;
  std::size_t paragraphLength = 4;
  while (bits.PayloadLeft()) {
    const Template& shape = vocabulary.Templates()[bits.Take(vocabulary.TemplateBits())];
    unsigned value = 0;
    for (std::size_t k = 0; k < shape.slots.size(); ++k) {
      const ClassWords& words = vocabulary.Words(shape.slots[k]);
      value = bits.Take(words.bits);
      writer.Word(words.words[value], k == 0, shape.after[k]);
    }
    // Paragraphs of three to five sentences, their length drawn from the
    // text itself so that it varies without carrying anything.
    if (++sentencesInParagraph == paragraphLength && bits.PayloadLeft()) {
      writer.EndParagraph();
      sentencesInParagraph = 0;
      paragraphLength = 3 + value % 3;
    }
  }
  return writer.Finish();
}

std::string Reveal(std::string_view text) {
  BitSink sink;
  SentenceReader reader(text);
  reader.ReadAll(sink);
  const unsigned partialBits = sink.PartialBits();
  const unsigned char partialByte = sink.PartialByte();
  Unmasker bytes(sink.TakeBytes());

  std::size_t at = kCrcSize + 1;  // the magic was checked while reading
  unsigned flags = bytes.At(at++) & 0x0Fu;
  if (flags & ~kFlagCompressed) Damaged("its header is malformed");
  std::uint64_t stored = GetVarint(bytes, at);
  std::uint64_t length = stored;
  if (flags & kFlagCompressed) length = GetVarint(bytes, at);
  if (stored > bytes.Size() - at) Incomplete();
  std::size_t bodyStart = at;
  std::size_t payloadEnd = bodyStart + static_cast<std::size_t>(stored);
  if (reader.LastSentenceStart() >= std::uint64_t{payloadEnd} * 8)
    Damaged("it goes on after the end of the data it carries");

  std::string_view payload = bytes.UnmaskTo(payloadEnd);
  if (CrcAtStart(payload) != Crc32(payload.substr(kCrcSize))) Damaged("its checksum does not match");

  Stream padding(kPaddingSeed);
  for (std::size_t k = payloadEnd; k < bytes.Size(); ++k)
    if (static_cast<unsigned char>(bytes.Raw()[k]) != padding.Next()) Damaged("its last sentence was changed");
  if (partialBits) {
    unsigned mask = (0xFFu << (8 - partialBits)) & 0xFFu;
    if ((partialByte & mask) != (padding.Next() & mask)) Damaged("its last sentence was changed");
  }

  std::string_view body = payload.substr(bodyStart);
  if (flags & kFlagCompressed) return Decompress(body, length);
  return std::string(body);
}

}  // namespace texto
