/*
 * Turns bytes into sentences of vocabulary words and reads them back. When writing, the framed
 * payload is cut into bits: each sentence spends some on its shape and the rest on the word in
 * each slot, and padding bits fill up the last sentence. When reading, the text is split into
 * words first, then Attempt or ProbeAt follows the trie of shapes from a given word and puts a
 * sentence's bits into a BitSink once it ends. Both sides must agree on bit order, on shape before
 * words and on the padding seed, or existing texts no longer reveal.
 */
#include "texto_format1.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "texto_frame.h"
#include "texto_layout.h"
#include "texto_line_starts.h"
#include "texto_tokens.h"
#include "texto_vocabulary.h"

namespace texto::format1 {

namespace {

using frame::Crc32;
using frame::CrcAtStart;
using frame::kCrcSize;
using frame::kFlagCompressed;
using frame::kMagic;
using frame::kPaddingSeed;
using frame::Mask;
using frame::Stream;

constexpr unsigned kVersion = 1;
constexpr std::size_t kLineWidth = 72;

// ---- writing ----------------------------------------------------------------

// Hands out the payload's bits, most significant first, then padding bits.
class BitSource {
public:
  explicit BitSource(std::string_view bytes) : bytes_(bytes) {}

  // Counts bits handed out, padding included, so it turns false as soon as the last payload bit
  // has gone, even if that happened in mid-sentence.
  bool PayloadLeft() const { return taken_ < bytes_.size() * 8; }

  // Pulls in whole bytes until enough bits are held, then cuts the wanted ones off the top; fewer
  // than eight stay behind for the next call. With bytes 0xA7 0x3C, Take(4) gives 0xA and keeps
  // 0111; Take(6) then loads 0x3C and gives 011100, which is 28. Bits already used remain in acc_
  // above held_, which is why the result is masked.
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
  // The value must fit in the given number of bits, or it would spill into bits put earlier. Fewer
  // than eight bits are held between calls, so acc_ has ample room for a word's at most sixteen.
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
    // Bits of bytes already pushed still sit above the held ones and are masked off here. With 101
    // held, the shift is five and the result 10100000; with nothing held it is zero.
    return static_cast<unsigned char>((acc_ << (8 - held_)) & 0xFF);
  }
  unsigned PartialBits() const { return held_; }

private:
  std::string bytes_;
  std::uint64_t acc_ = 0;
  unsigned held_ = 0;
  std::uint64_t total_ = 0;
};

struct Seen {
  const WordEntry* entry;  // null: not a word of the vocabulary
  std::uint32_t line : 31;
  std::uint32_t stop : 1;  // a full stop, question or exclamation mark follows it
  std::size_t begin;       // where the word stands in the text
};

// The lambda supplies just the vocabulary entry and the position; line and stop start out as zero.
// Entries point into the vocabulary's own table, which lives as long as the program, so copying a
// Seen is cheap.
std::vector<Seen> WordsOf(std::string_view text, const Vocabulary& vocabulary, std::size_t linesBefore) {
  // More than a disguised text holds: no copy on growing.
  return ReadWords<Seen>(text, [&](const Token& token) {
    return Seen{token.plain ? vocabulary.Find(token.word) : nullptr, 0, 0, token.begin};
  }, text.size() / 4, linesBefore);
}


[[noreturn]] void Fail(RevealError::Kind kind, std::size_t line, const std::string& what) {
  throw RevealError(kind, line, line ? "line " + std::to_string(line) + ": " + what : what);
}

[[noreturn]] void Damaged(const std::string& why) {
  Fail(RevealError::Kind::Damaged, 0, "the text is damaged: " + why);
}

// Reads texts of this format from a text that may hold other lines around
// them (a mail).
class Reader : public LineStartReader<Reader, Seen> {
public:
  // The base class is built before the members, so the word list is made with Vocabulary::Get()
  // and not with vocabulary_. The text is held as a view and must outlive the reader.
  Reader(std::string_view text, std::uint64_t maxSize, TextWindow window = {})
      : LineStartReader(WordsOf(text, Vocabulary::Get(), window.linesBefore), text.size(), window), text_(text),
        maxSize_(maxSize), vocabulary_(Vocabulary::Get()) {}

private:
  friend class LineStartReader<Reader, Seen>;

  // How far a reading from `start` gets, for measuring false starts: it goes
  // on past a header that does not hold, up to `cap` words.
  StartProbe ProbeAt(std::size_t start, std::uint32_t cap) const {
    const auto& trie = vocabulary_.Trie();
    StartProbe probe;
    probe.line = words_[start].line;
    probe.afterStop = start == 0 || words_[start - 1].stop;
    BitSink sink;
    std::size_t node = 0;
    // Holds the word values of one sentence until its shape is known. The trie is no deeper than
    // the longest shape, fifteen slots, so slot stays within the array.
    std::array<std::uint16_t, 32> values{};
    std::size_t slot = 0;
    frame::Header header;
    bool agrees = true;
    for (std::size_t i = start; i < words_.size() && probe.fitting < cap; ++i) {
      const Seen& seen = words_[i];
      if (!seen.entry) break;
      const std::int16_t next = trie[node].next[static_cast<std::size_t>(seen.entry->wordClass)];
      if (next < 0) break;
      values[slot++] = seen.entry->value;
      node = static_cast<std::size_t>(next);
      const bool ends = trie[node].templateIndex >= 0;
      ++probe.fitting;
      // Once one stop disagrees, this stays false, so agreeing counts the words before the first
      // disagreement while fitting goes on.
      agrees = agrees && ends == (seen.stop != 0);
      if (agrees) ++probe.agreeing;
      if (!ends) continue;
      EmitSentence(sink, static_cast<unsigned>(trie[node].templateIndex), values.data(), slot);
      node = 0;
      slot = 0;
      // Bits arrive a sentence at a time, so the header is tried at sentence ends, until it is
      // first accepted or refused; headerWords then keeps the number of words that took.
      if (probe.header == frame::HeaderState::NeedMore) {
        probe.header = frame::ReadHeader(sink.Bytes(), header);
        probe.version = header.version;
        probe.headerWords = probe.fitting;
      }
    }
    return probe;
  }

  // Scans the word again from its start to get it as spelled in the text, for use in messages.
  std::string_view WordAt(std::size_t i) const {
    TokenScanner scanner(text_.substr(words_[i].begin));
    Token token;
    scanner.Next(token);
    return text_.substr(words_[i].begin, token.end);
  }

  // Repeats the order in which Disguise takes bits: shape first, then slots from left to right. A
  // reader learns the shape at the last word, which is why the values have to wait in an array
  // until then.
  void EmitSentence(BitSink& sink, unsigned templateIndex, const std::uint16_t* values, std::size_t count) const {
    sink.Put(templateIndex, vocabulary_.TemplateBits());
    const Template& shape = vocabulary_.Templates()[templateIndex];
    for (std::size_t k = 0; k < count; ++k) sink.Put(values[k], vocabulary_.Words(shape.slots[k]).bits);
  }

  // Reads a text that starts at word `start`. False when none starts there;
  // throws when one does but cannot be read. certain_ tells whether the
  // start was certainly disguised text.
  bool Attempt(std::size_t start, OlderText& found) {
    certain_ = false;
    const auto& trie = vocabulary_.Trie();
    BitSink sink;
    std::size_t node = 0;
    std::array<std::uint16_t, 32> values{};
    std::size_t slot = 0;
    frame::Header header;
    bool ours = false;
    bool tooLarge = false;
    bool agrees = true;
    std::size_t i = start;
    for (;; ++i) {
      if (RanOut(i)) return false;
      // Running out of words is an error only after a valid header; before that the start is
      // simply not a text. At least one sentence has been read once ours is set, so i - 1 is a
      // valid index.
      if (i == words_.size()) {
        if (!ours) return false;
        failedAt_ = i;
        Fail(RevealError::Kind::Incomplete, words_[i - 1].line,
             node != 0 ? "the text ends in the middle of a sentence: it is incomplete or damaged"
                       : "the text ends before all it carries: it is incomplete or damaged");
      }
      const Seen& seen = words_[i];
      // Set before the checks below, so that a throw leaves behind the word at which reading
      // stopped.
      failedAt_ = i;
      if (!seen.entry) {
        if (!ours) return false;
        Fail(RevealError::Kind::UnknownWord, seen.line, QuotedWord(WordAt(i)) + " is not a word of the disguise vocabulary");
      }
      const std::int16_t next = trie[node].next[static_cast<std::size_t>(seen.entry->wordClass)];
      if (next < 0) {
        if (!ours) return false;
        Fail(RevealError::Kind::Damaged, seen.line, QuotedWord(WordAt(i)) + " does not fit where it stands: the text is damaged");
      }
      values[slot++] = seen.entry->value;
      node = static_cast<std::size_t>(next);
      const bool ends = trie[node].templateIndex >= 0;
      const std::size_t read = i + 1 - start;
      // Stops are compared in the first kCertainWords words alone. Later ones may be changed
      // without effect, because the sentence ends come from the trie.
      if (read <= kCertainWords) agrees = agrees && ends == (seen.stop != 0);
      if (ends) {
        EmitSentence(sink, static_cast<unsigned>(trie[node].templateIndex), values.data(), slot);
        node = 0;
        slot = 0;
        if (!ours) {
          // The sink's bytes are still masked here. NeedMore waits for another sentence; a refused
          // header or another version ends the attempt quietly, as ordinary prose can fit a few
          // shapes by chance.
          switch (frame::ReadHeader(sink.Bytes(), header)) {
            case frame::HeaderState::NeedMore: break;
            case frame::HeaderState::NotMagic:
            case frame::HeaderState::Malformed: return false;
            case frame::HeaderState::Ready:
              if (header.version != kVersion) return false;
              ours = true;
              // Only noted for now: the size error is held back until the start is certain, so
              // that a chance header cannot raise it.
              tooLarge = header.length > maxSize_;
              break;
          }
        }
      }
      if (!certain_ && ours && agrees && read >= kCertainWords) {
        certain_ = true;
        // Under probing_ the wanted answer is certain_ itself, so the rest need not be read.
        if (probing_) return false;
        if (tooLarge) throw TooLargeError(header.length, maxSize_);
      }
      // The writer stops at the first sentence end at or past the last payload bit, and this test
      // finds the same place. Words after it belong to the surrounding text.
      if (ends && ours && sink.TotalBits() >= header.payloadEnd * 8) break;
    }
    const std::string where = " (lines " + std::to_string(words_[start].line) + " to " + std::to_string(words_[i].line) + ")";
    const unsigned partialBits = sink.PartialBits();
    const unsigned char partialByte = sink.PartialByte();
    std::string bytes = sink.TakeBytes();
    const auto payloadEnd = static_cast<std::size_t>(header.payloadEnd);
    // The checksum at the front is the key for the mask and is itself left unmasked. It covers the
    // unmasked bytes, so unmasking has to come before the comparison.
    Mask(bytes.data() + kCrcSize, payloadEnd - kCrcSize, CrcAtStart(bytes));
    const std::string_view payload = std::string_view(bytes).substr(0, payloadEnd);
    if (CrcAtStart(payload) != Crc32(payload.substr(kCrcSize))) Damaged("its checksum does not match" + where);
    // Replays the writer's padding from its seed. If the payload ends at byte 50 and 413 bits were
    // read, byte 50 must equal the first padding byte, and the five bits left over must equal the
    // top five of the second, under mask 0xF8.
    Stream padding(kPaddingSeed);
    for (std::size_t k = payloadEnd; k < bytes.size(); ++k)
      if (static_cast<unsigned char>(bytes[k]) != padding.Next()) Damaged("its last sentence was changed" + where);
    if (partialBits) {
      const unsigned mask = (0xFFu << (8 - partialBits)) & 0xFFu;
      if ((partialByte & mask) != (padding.Next() & mask)) Damaged("its last sentence was changed" + where);
    }
    // A start whose early stops disagree, or a text under kCertainWords words, gets here without
    // having been found certain, so an oversized length may still be unreported and is passed on.
    // On true, found stays unfilled.
    if (CertainEnd(i, tooLarge, header.length, maxSize_)) return true;
    found.compressed = header.flags & kFlagCompressed;
    found.length = header.length;
    // Copied, because payload is a view into the local bytes.
    found.body = std::string(payload.substr(header.bodyStart));
    if (found.compressed && !Unpacks(found.body, found.length))
      Damaged("its compressed data does not unpack to the stated length" + where);
    lastLine_ = words_[i].line;
    endWord_ = i + 1;
    return true;
  }

  std::string_view text_;
  std::uint64_t maxSize_;
  const Vocabulary& vocabulary_;
};

}  // namespace

std::string Disguise(std::string_view data) {
  const Vocabulary& vocabulary = Vocabulary::Get();
  std::string payload = frame::Payload(data, kVersion);
  BitSource bits(payload);
  Layout writer(kLineWidth, payload.size() * 7 + 64);
  std::size_t sentencesInParagraph = 0;
  std::size_t paragraphLength = 4;
  // Tested between sentences, so a sentence once begun is completed, with padding bits if the
  // payload runs out inside it.
  while (bits.PayloadLeft()) {
    const Template& shape = vocabulary.Templates()[bits.Take(vocabulary.TemplateBits())];
    unsigned value = 0;
    for (std::size_t k = 0; k < shape.slots.size(); ++k) {
      const ClassWords& words = vocabulary.Words(shape.slots[k]);
      value = bits.Take(words.bits);
      // The first word of a sentence is flagged for the layout. The punctuation view points into
      // the vocabulary's template, so it stays valid after the call.
      writer.Word(words.words[value], k == 0, shape.after[k] ? std::string_view(&shape.after[k], 1) : std::string_view());
    }
    // Paragraphs of three to five sentences, their length drawn from the
    // text itself so that it varies without carrying anything.
    if (++sentencesInParagraph == paragraphLength && bits.PayloadLeft()) {
      writer.EndParagraph();
      sentencesInParagraph = 0;
      // value still holds the number of the sentence's last word: 10 gives 3 + 1, a paragraph of
      // four. Reading ignores paragraphs, so this can change without breaking old texts.
      paragraphLength = 3 + value % 3;
    }
  }
  return writer.Finish();
}

std::string Reveal(std::string_view text, std::uint64_t maxSize, RevealNotes* notes) {
  return Reader(text, maxSize).Reveal(notes);
}

// The window's linesBefore goes into the word list, so that line numbers count from the start of
// the longer text.
void Search(std::string_view text, TextWindow window, std::uint64_t maxSize, OlderSearch& search) {
  Reader(text, maxSize, window).Search(search);
}

std::vector<StartProbe> ProbeStarts(std::string_view text, std::uint32_t cap) {
  // The size limit is a mere placeholder, as ProbeAt does not look at it.
  return Reader(text, kDefaultMaxSize).Probe(cap);
}

}  // namespace texto::format1
