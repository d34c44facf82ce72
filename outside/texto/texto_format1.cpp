/*
 * Turns a framed payload into sentences by spending its bits on choices of template and word, and
 * back by reading the choices off. Disguise draws them from BitSource until the payload is spent;
 * padding bits finish the last sentence. Reveal runs the text through SentenceReader into a
 * BitSink, then reads the header through Unmasker and GetVarint. The bytes after the CRC are
 * masked by a stream seeded with that CRC, so they are unmasked front to back. Length limit,
 * checksum and padding are checked before a body is unpacked or returned.
 */
#include "texto_format1.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#include "texto_frame.h"
#include "texto_layout.h"
#include "texto_vocabulary.h"

namespace texto::format1 {

namespace {

using frame::Crc32;
using frame::CrcAtStart;
using frame::kCrcSize;
using frame::kFlagCompressed;
using frame::kMagic;
using frame::kMaxLength;
using frame::kPaddingSeed;
using frame::Mask;
using frame::Stream;

// Written to the high four bits of the byte after the magic; the flags share its low four.
constexpr unsigned kVersion = 1;
// Hides texto::kLineWidth, which is 64, inside this namespace.
constexpr std::size_t kLineWidth = 72;

// ---- writing ----------------------------------------------------------------

// Hands out the payload's bits, most significant first, then padding bits.
class BitSource {
public:
  explicit BitSource(std::string_view bytes) : bytes_(bytes) {}

  // Counts bits handed out, padding included, so it turns false once the payload's last bit is
  // taken, even in mid-sentence.
  bool PayloadLeft() const { return taken_ < bytes_.size() * 8; }

  // Bytes enter acc_ at the bottom and leave from the top of the held bits. With bytes A5 C0,
  // Take(3) gives 101, which is 5; Take(6) then joins the left 00101 to the next 1 and gives 11.
  // Bits already taken stay above held_ until the final mask cuts them off.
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

// ---- reading ----------------------------------------------------------------

// Collects bits, most significant first, into bytes.
class BitSink {
public:
  // The value has to fit in `bits`, or it would overwrite bits put before it. Fewer than 8 bits
  // are held between calls.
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
    // Three held bits 101 become 1010 0000, or A0; with none held the result is 0.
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
  // Bytes from 0x80 up are parts of UTF-8 characters, so such a character is looked up with the
  // word it touches, not skipped as punctuation.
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

[[noreturn]] void TooLarge(std::uint64_t length, std::uint64_t maxSize) { throw TooLargeError(length, maxSize); }

[[noreturn]] void NotDisguised() {
  Fail(RevealError::Kind::NotDisguised, 0, "does not hold disguised text");
}

// Walks the words of a text and turns each complete sentence into its bits.
class SentenceReader {
public:
  explicit SentenceReader(std::string_view text) : text_(text), vocabulary_(Vocabulary::Get()) {}

  // Follows word classes down the trie from node 0 until a template ends there. Sentence ends come
  // from the trie alone, so punctuation and case play no part.
  void ReadAll(BitSink& sink) {
    const auto& trie = vocabulary_.Trie();
    std::size_t node = 0;
    // Holds one sentence's word values, so no path in the trie may be longer than 32 words.
    std::array<std::uint16_t, 32> values{};
    std::size_t slot = 0;
    std::size_t line = 1;
    std::size_t i = 0;
    const std::size_t n = text_.size();
    while (i < n) {
      unsigned char c = static_cast<unsigned char>(text_[i]);
      if (!IsWordByte(c)) {
        // A word may hold an apostrophe ("don't"); it is still one word,
        // named whole when it is refused. LF, CR, CR LF and LF CR each end
        // one line.
        if (c == '\n' || c == '\r') {
          ++line;
          const char other = c == '\n' ? '\r' : '\n';
          if (i + 1 < n && text_[i + 1] == other) ++i;
        }
        ++i;
        continue;
      }
      std::size_t start = i;
      // An apostrophe counts only with a word byte after it, so a closing quote ends the word.
      while (i < n && (IsWordByte(static_cast<unsigned char>(text_[i])) ||
                       (text_[i] == '\'' && i + 1 < n && IsWordByte(static_cast<unsigned char>(text_[i + 1])))))
        ++i;
      std::string_view word = text_.substr(start, i - start);
      const WordEntry* entry = Lookup(word);
      if (!entry) {
        // An unknown word this early means plain prose; after four fitting words it is worth
        // naming, with its line.
        if (!magicChecked_ && wordsRead_ < 4) NotDisguised();
        Fail(RevealError::Kind::UnknownWord, line, Quoted(word) + " is not a word of the disguise vocabulary");
      }
      std::int16_t next = trie[node].next[static_cast<std::size_t>(entry->wordClass)];
      if (next < 0) {
        // Until the magic has matched, a misfit says only that this is some other text, not a
        // damaged one.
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
    // A text too short to bring the magic's bytes ends here, as not disguised rather than
    // incomplete.
    if (!magicChecked_) NotDisguised();
    if (node != 0)
      Fail(RevealError::Kind::Incomplete, lastLine_,
           "the text ends in the middle of a sentence: it is incomplete or damaged");
  }

  std::uint64_t LastSentenceStart() const { return lastSentenceStart_; }

private:
  // Folds ASCII capitals only. A word longer than 16 bytes counts as unknown, so a longer
  // vocabulary entry could never be found.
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
    // Taken before the sentence's bits go in; Reveal needs the start to tell a last sentence from
    // one too many.
    lastSentenceStart_ = sink.TotalBits();
    sink.Put(templateIndex, vocabulary_.TemplateBits());
    const Template& shape = vocabulary_.Templates()[templateIndex];
    for (std::size_t k = 0; k < count; ++k) sink.Put(values[k], vocabulary_.Words(shape.slots[k]).bits);
    // Runs once, as soon as the magic and version bytes are whole. It unmasks a copy, because the
    // sink's bytes must stay masked for Unmasker.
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
  // bytes_ must stay declared before mask_: members are initialised in that order, and mask_ takes
  // its seed from the CRC in bytes_. The bytes must hold a whole CRC, which ReadAll ensures by
  // returning only after the magic matched.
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
    // done_ keeps a byte from being XORed twice, which would mask it again, and keeps the stream
    // in step with the bytes.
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
  // Seven bits a byte, lowest first, the top bit saying that more follow: AC 02 is 44 + 2 * 128 =
  // 300.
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

}  // namespace

std::string Disguise(std::string_view data) {
  const Vocabulary& vocabulary = Vocabulary::Get();
  std::string payload = frame::Payload(data, kVersion);
  BitSource bits(payload);
  Layout writer(kLineWidth, payload.size() * 7 + 64);
  std::size_t sentencesInParagraph = 0;
  std::size_t paragraphLength = 4;
  while (bits.PayloadLeft()) {
    const Template& shape = vocabulary.Templates()[bits.Take(vocabulary.TemplateBits())];
    // Outlives the slot loop, since the last word's value sets the next paragraph's length.
    unsigned value = 0;
    for (std::size_t k = 0; k < shape.slots.size(); ++k) {
      const ClassWords& words = vocabulary.Words(shape.slots[k]);
      value = bits.Take(words.bits);
      writer.Word(words.words[value], k == 0, shape.after[k] ? std::string_view(&shape.after[k], 1) : std::string_view());
    }
    // Paragraphs of three to five sentences, their length drawn from the
    // text itself so that it varies without carrying anything.
    if (++sentencesInParagraph == paragraphLength && bits.PayloadLeft()) {
      writer.EndParagraph();
      sentencesInParagraph = 0;
      // A last value of 7 gives 3 + 1 = 4 sentences. The reader ignores paragraphs, so this choice
      // need not be recovered.
      paragraphLength = 3 + value % 3;
    }
  }
  return writer.Finish();
}

std::string Reveal(std::string_view text, std::uint64_t maxSize, RevealNotes* /*notes*/) {
  BitSink sink;
  SentenceReader reader(text);
  reader.ReadAll(sink);
  // The payload is whole bytes, so bits short of a byte can only be padding.
  const unsigned partialBits = sink.PartialBits();
  const unsigned char partialByte = sink.PartialByte();
  Unmasker bytes(sink.TakeBytes());

  std::size_t at = kCrcSize + 1;  // the magic was checked while reading
  unsigned flags = bytes.At(at++) & 0x0Fu;
  // An unknown flag is refused, as the body could not be read rightly without knowing it.
  if (flags & ~kFlagCompressed) Damaged("its header is malformed");
  std::uint64_t stored = GetVarint(bytes, at);
  std::uint64_t length = stored;
  if (flags & kFlagCompressed) length = GetVarint(bytes, at);
  // Each byte read so far was within the bytes, so `at` is at most Size() and the subtraction
  // cannot wrap.
  if (stored > bytes.Size() - at) Incomplete();
  std::size_t bodyStart = at;
  std::size_t payloadEnd = bodyStart + static_cast<std::size_t>(stored);
  // Disguise starts a sentence only while payload bits are left. With a 10-byte payload the last
  // one starts at bit 79 or before; a start at 80 means words were added.
  if (reader.LastSentenceStart() >= std::uint64_t{payloadEnd} * 8)
    Damaged("it goes on after the end of the data it carries");

  // Checked on the stated length, before anything is unpacked to that size.
  if (length > maxSize) TooLarge(length, maxSize);
  std::string_view payload = bytes.UnmaskTo(payloadEnd);
  if (CrcAtStart(payload) != Crc32(payload.substr(kCrcSize))) Damaged("its checksum does not match");

  // The checksum does not cover the padding, so it is compared with the same stream Disguise drew
  // from, begun anew at the payload's end.
  Stream padding(kPaddingSeed);
  for (std::size_t k = payloadEnd; k < bytes.Size(); ++k)
    if (static_cast<unsigned char>(bytes.Raw()[k]) != padding.Next()) Damaged("its last sentence was changed");
  if (partialBits) {
    // With 3 bits left over the mask is E0: only the top three bits of that padding byte reached
    // the text.
    unsigned mask = (0xFFu << (8 - partialBits)) & 0xFFu;
    if ((partialByte & mask) != (padding.Next() & mask)) Damaged("its last sentence was changed");
  }

  std::string_view body = payload.substr(bodyStart);
  if (flags & kFlagCompressed) {
    std::string out;
    if (!frame::Decompress(body, length, out)) Damaged("its compressed data does not unpack to the stated length");
    return out;
  }
  return std::string(body);
}

}  // namespace texto::format1
