/*
 * Writes bytes as prose by running a range coder backwards: Disguise decodes the payload as if it
 * were compressed text, with the model's word chances deciding how many bits each word takes. The
 * reader encodes the found words with the same chances and so gets the payload bytes back. Both
 * sides carry a Place, the last two words and two counters, and must update it in the same way
 * after each word, since it decides the chances and the sentence ends. Both also stop by the same
 * rule, at the first sentence end where the encoder's stable bytes cover the payload.
 */
#include "texto_format2.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "texto_frame.h"
#include "texto_layout.h"
#include "texto_line_starts.h"
#include "texto_next_word.h"
#include "texto_range_coder.h"
#include "texto_tokens.h"

namespace texto::format2 {

namespace {

namespace mf = model_format;

constexpr unsigned kVersion = 2;
// Marks a word the model does not have; it must not reach the model's or the coder's functions as
// an id.
constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;

// The payload's bytes, then the padding stream for as long as asked.
class PayloadSource {
public:
  // Keeps a view, so the payload must outlive the source. The cast in the call operator keeps
  // bytes above 127 from turning into huge 64-bit values.
  explicit PayloadSource(std::string_view payload) : payload_(payload) {}
  std::uint64_t operator()() {
    if (at_ < payload_.size()) return static_cast<unsigned char>(payload_[at_++]);
    return padding_.Next();
  }

private:
  std::string_view payload_;
  std::size_t at_ = 0;
  frame::Stream padding_{frame::kPaddingSeed};
};

// Sentences per paragraph, drawn from the words so far.
std::uint32_t ParagraphLength(const Place& place) { return 2 + NextWord::Chance(place, 3) % 5; }

// ---- reading ----------------------------------------------------------------

struct Seen {
  std::uint64_t begin;  // where the word stands in the text
  std::uint32_t id;     // kUnknown: not a word of the model
  std::uint32_t line : 31;
  std::uint32_t stop : 1;  // a full stop, question or exclamation mark follows it
};

// A token that is not plain is not looked up and stays unknown, which ends a reading just as a
// foreign word does.
std::vector<Seen> WordsOf(std::string_view text, const Model& model, std::size_t linesBefore) {
  // More than a disguised text holds: no copy on growing.
  return ReadWords<Seen>(text, [&](const Token& token) {
    std::uint32_t id = kUnknown;
    if (token.plain) {
      if (auto found = model.Find(token.word)) id = *found;
    }
    return Seen{token.begin, id, 0, 0};
  }, text.size() / 4, linesBefore);
}

// Scans the word again at its place, so that a message shows it as spelled in the text.
std::string Quoted(std::string_view text, std::uint64_t begin) {
  TokenScanner scanner(text.substr(static_cast<std::size_t>(begin)));
  Token token;
  scanner.Next(token);
  return QuotedWord(text.substr(static_cast<std::size_t>(begin) + token.begin, token.end - token.begin));
}

[[noreturn]] void Fail(RevealError::Kind kind, std::size_t line, const std::string& what) {
  throw RevealError(kind, line, line ? "line " + std::to_string(line) + ": " + what : what);
}

// What a reading from one start has found of its header.
enum class HeaderSeen { Reading, Ours, Next };

// Reading as the answer for a finished header means that the version is not accepted; Attempt then
// gives the start up.
HeaderSeen VersionSeen(unsigned version) {
  if (version == kVersion) return HeaderSeen::Ours;
  // A later format is recognised only as the next one, read as this one's
  // words: any other number is as likely to be chance.
  if (version == kVersion + 1) return HeaderSeen::Next;
  return HeaderSeen::Reading;
}

// Reads texts of this format from a text that may hold other lines around
// them (a mail).
class Reader : public LineStartReader<Reader, Seen> {
public:
  Reader(std::string_view text, std::uint64_t maxSize, const Model& model, TextWindow window = {})
      : LineStartReader(WordsOf(text, model, window.linesBefore), text.size(), window), text_(text),
        maxSize_(maxSize), model_(model), next_(model) {}

  // No start held a text: a newer format, where one was certainly seen.
  [[noreturn]] void NothingFound() { NothingFound(newerVersion_); }
  // Static, so that the outcome of a search over several windows can be reported from its stored
  // version without a reader. Zero means that no newer format was seen.
  [[noreturn]] static void NothingFound(unsigned newer) {
    if (newer)
      Fail(RevealError::Kind::NewerFormat, 0,
           "was disguised in format " + std::to_string(newer) + ", newer than this texto.exe reads");
    throw RevealError(RevealError::Kind::NotDisguised, 0, "does not hold disguised text");
  }

  // Carries a newer version found in one window on to the next. The first one found is kept, as
  // both assignments to newerVersion_ happen only while it is zero.
  void Search(OlderSearch& search) {
    if (!newerVersion_) newerVersion_ = search.newer;
    LineStartReader::Search(search);
    search.newer = newerVersion_;
  }

private:
  friend class LineStartReader<Reader, Seen>;

  // Whether the text's own stops agree with the format's sentence end after
  // a word. A word written with a full stop after it ("Mr.") tells nothing.
  bool Agrees(const Seen& seen, bool ends) const {
    // The id must be a known word; both callers test for kUnknown first.
    return (model_.Flags(seen.id) & mf::kAbbreviation) || ends == (seen.stop != 0);
  }

  // Reads a message that starts at word `start`. False when none starts
  // there; throws when one does but cannot be read. certain_ tells whether
  // the start was certainly disguised text.
  bool Attempt(std::size_t start, OlderText& found) {
    certain_ = false;
    const std::uint32_t sentenceStart = model_.SentenceStart();
    RangeEncoder encoder;
    // The sentence-start mark stands in for the two words before the first. This must equal the
    // start in Disguise, or the chances differ from the first word on.
    Place place{sentenceStart, sentenceStart, 0, 0};
    frame::Header header;
    HeaderSeen seenHeader = HeaderSeen::Reading;
    bool tooLarge = false;
    bool agrees = true;
    std::size_t i = start;
    for (;; ++i) {
      if (RanOut(i)) return false;
      if (i == words_.size()) {
        // Before a header is accepted, a failure just means that no text starts here; after that,
        // the same failure is an error in the text. The two checks that follow draw the same line.
        if (seenHeader == HeaderSeen::Reading) return false;
        failedAt_ = i;
        Fail(RevealError::Kind::Incomplete, words_[i - 1].line,
             "the text ends before all it carries: it is incomplete or damaged");
      }
      const Seen& seen = words_[i];
      failedAt_ = i;
      if (seen.id == kUnknown) {
        if (seenHeader == HeaderSeen::Reading) return false;
        Fail(RevealError::Kind::UnknownWord, seen.line,
             Quoted(text_, seen.begin) + " is not a word of the disguise vocabulary");
      }
      // Narrows the coder's range by the chance of this word at this place, and fails when the
      // word cannot stand here. It has to see the place as it was before the word, so place moves
      // on afterwards.
      if (!next_.Encode(place, seen.id, encoder)) {
        if (seenHeader == HeaderSeen::Reading) return false;
        Fail(RevealError::Kind::Damaged, seen.line,
             Quoted(text_, seen.begin) + " does not fit where it stands: the text is damaged");
      }
      place = {place.v, seen.id, place.index + 1, place.inSentence + 1};
      const bool ends = next_.SentenceEnds(place);
      if (seenHeader == HeaderSeen::Reading) {
        // Tried after each word rather than each sentence, since bytes come out steadily. Bytes
        // beyond Stable() are held back because later words may still change them.
        switch (frame::ReadHeader(std::string_view(encoder.Bytes()).substr(0, encoder.Stable()), header)) {
          case frame::HeaderState::NeedMore: break;
          case frame::HeaderState::NotMagic:
          case frame::HeaderState::Malformed: return false;
          case frame::HeaderState::Ready:
            seenHeader = VersionSeen(header.version);
            if (seenHeader == HeaderSeen::Reading) return false;
            // The limit applies to this format alone; a text in the next one cannot be read
            // whatever its length.
            tooLarge = seenHeader == HeaderSeen::Ours && header.length > maxSize_;
            // The length comes from an unverified header, so the reservation is capped by the size
            // of the text: a chance header claiming gigabytes asks for no more than the text's own
            // length plus 16.
            if (seenHeader == HeaderSeen::Ours && !tooLarge)
              encoder.Reserve(static_cast<std::size_t>(std::min<std::uint64_t>(header.payloadEnd, text_.size())) + 16);
            break;
        }
      }
      const std::size_t read = i + 1 - start;
      if (read <= kCertainWords) agrees = agrees && Agrees(seen, ends);
      // Certainty takes an accepted header, enough words, and stops that agree in the first
      // kCertainWords of them. If the header completes later than that, the test succeeds on the
      // word that completes it.
      if (!certain_ && seenHeader != HeaderSeen::Reading && agrees && read >= kCertainWords) {
        certain_ = true;
        if (probing_) return false;
        if (seenHeader == HeaderSeen::Next) {
          // The version is remembered but the start is turned down, so the search goes on and a
          // readable text further down can still be found.
          if (!newerVersion_) newerVersion_ = header.version;
          return false;
        }
        if (tooLarge) throw TooLargeError(header.length, maxSize_);
      }
      if (ends) {
        // The two previous words are forgotten at a sentence end while the running index is kept,
        // exactly as in Disguise.
        place = {sentenceStart, sentenceStart, place.index, 0};
        // A text of the next format does not pass this test, so the code after the loop deals with
        // this version alone.
        if (seenHeader == HeaderSeen::Ours && encoder.Stable() >= header.payloadEnd) break;
      }
    }
    const std::string where = " (lines " + std::to_string(words_[start].line) + " to " + std::to_string(words_[i].line) + ")";
    const auto payloadEnd = static_cast<std::size_t>(header.payloadEnd);
    std::string payload = encoder.Bytes().substr(0, payloadEnd);
    // Read before unmasking, as it is the key for the mask; the checksum is then computed over the
    // unmasked rest.
    const std::uint32_t crc = frame::CrcAtStart(payload);
    frame::Mask(payload.data() + frame::kCrcSize, payload.size() - frame::kCrcSize, crc);
    if (frame::Crc32(std::string_view(payload).substr(frame::kCrcSize)) != crc)
      Fail(RevealError::Kind::Damaged, 0, "the text is damaged: its checksum does not match" + where);
    // The last sentence usually carries more than the payload needs. Words do not end on byte
    // borders, so besides the surplus bytes the coder's remaining interval is handed over to be
    // checked against the padding.
    if (!frame::HoldsPadding(std::string_view(encoder.Bytes()).substr(payloadEnd), encoder.Low(), encoder.Range()))
      Fail(RevealError::Kind::Damaged, 0, "the text is damaged: its last sentence was changed" + where);
    // An oversized text that never became certain in the loop has not been reported yet, so
    // tooLarge is passed on. When this returns true, found is left as it was.
    if (CertainEnd(i, tooLarge, header.length, maxSize_)) return true;
    found.compressed = header.flags & frame::kFlagCompressed;
    found.length = header.length;
    found.body = payload.substr(header.bodyStart);
    if (found.compressed && !Unpacks(found.body, found.length))
      Fail(RevealError::Kind::Damaged, 0, "the text is damaged: its compressed data does not unpack" + where);
    lastLine_ = words_[i].line;
    // One past the last word, so whatever follows the text begins here.
    endWord_ = i + 1;
    return true;
  }

  // How far a reading from `start` gets, for measuring false starts: it goes
  // on past a header that does not hold, up to `cap` words.
  StartProbe ProbeAt(std::size_t start, std::uint32_t cap) {
    StartProbe probe;
    probe.line = words_[start].line;
    probe.afterStop = start == 0 || words_[start - 1].stop;
    const std::uint32_t sentenceStart = model_.SentenceStart();
    RangeEncoder encoder;
    Place place{sentenceStart, sentenceStart, 0, 0};
    frame::Header header;
    bool agrees = true;
    for (std::size_t i = start; i < words_.size() && probe.fitting < cap; ++i) {
      const Seen& seen = words_[i];
      // The order matters: an unknown id must be caught before it reaches Encode.
      if (seen.id == kUnknown || !next_.Encode(place, seen.id, encoder)) break;
      place = {place.v, seen.id, place.index + 1, place.inSentence + 1};
      const bool ends = next_.SentenceEnds(place);
      ++probe.fitting;
      agrees = agrees && Agrees(seen, ends);
      if (agrees) ++probe.agreeing;
      // Stops asking once the header is accepted or refused, so version and headerWords keep their
      // values from that moment while the word counts go on.
      if (probe.header == frame::HeaderState::NeedMore) {
        probe.header = frame::ReadHeader(std::string_view(encoder.Bytes()).substr(0, encoder.Stable()), header);
        probe.version = header.version;
        probe.headerWords = probe.fitting;
      }
      if (ends) place = {sentenceStart, sentenceStart, place.index, 0};
    }
    return probe;
  }

  std::string_view text_;
  std::uint64_t maxSize_;
  const Model& model_;
  NextWord next_;
  // Zero until a certain start in the next format has been seen.
  unsigned newerVersion_ = 0;
};

}  // namespace

std::string Disguise(std::string_view data, const Model& model) {
  const std::string payload = frame::Payload(data, kVersion);
  PayloadSource source(payload);
  RangeDecoder<PayloadSource> decoder(source);
  // Encodes the drawn words again, just as a reader will, since the decoder alone does not show
  // how many payload bytes the words so far determine.
  RangeEncoder mirror;
  mirror.Reserve(payload.size() + 16);
  NextWord next(model);
  Layout layout(kLineWidth, payload.size() * 10 + 64);
  const std::uint32_t sentenceStart = model.SentenceStart();
  Place place{sentenceStart, sentenceStart, 0, 0};
  bool question = false;
  std::uint32_t sentences = 0;
  std::uint32_t paragraphLength = 3;
  for (;;) {
    // Picks the word that the payload's next bits select among those possible here, and feeds the
    // same choice to the mirror.
    const std::uint32_t word = next.Draw(place, decoder, mirror);
    const std::uint8_t flags = model.Flags(word);
    const bool opens = place.inSentence == 0;
    // The first word settles whether the sentence is a question; the answer is kept until its end
    // mark is written.
    if (opens) question = flags & mf::kAsks;
    place = {place.v, word, place.index + 1, place.inSentence + 1};
    const bool ends = next.SentenceEnds(place);
    // An abbreviation brings its own full stop. At the end of a statement that one stop serves for
    // both, a question gets ".?", and a comma makes it ".,". The reader ignores stops after such
    // words for this reason.
    std::string_view after = flags & mf::kAbbreviation ? "." : "";
    if (ends) after = question ? (flags & mf::kAbbreviation ? ".?" : "?") : ".";
    else if (next.Comma(place)) after = flags & mf::kAbbreviation ? ".," : ",";
    layout.Word(model.Word(word), opens || (flags & mf::kCapitalised), after);
    if (!ends) continue;
    place = {sentenceStart, sentenceStart, place.index, 0};
    // Has to match the reader's stopping rule. Stopping earlier would leave payload bytes
    // undetermined; another sentence would be taken for text that follows. Leaving before the
    // paragraph check also avoids a paragraph end after the last sentence.
    if (mirror.Stable() >= payload.size()) break;
    if (++sentences == paragraphLength) {
      layout.EndParagraph();
      sentences = 0;
      // Gives two to six sentences: a chance of 13 leaves 3 after the modulo and makes five. The
      // draw depends on the place alone, so the same data and model give the same layout.
      paragraphLength = ParagraphLength(place);
    }
  }
  return layout.Finish();
}

std::string Reveal(std::string_view text, std::uint64_t maxSize, const Model& model, RevealNotes* notes) {
  return Reader(text, maxSize, model).Reveal(notes);
}

void Search(std::string_view text, TextWindow window, std::uint64_t maxSize, OlderSearch& search, const Model& model) {
  Reader(text, maxSize, model, window).Search(search);
}

// To be called after the last window, when search.newer holds what all of them found.
[[noreturn]] void NothingFound(const OlderSearch& search) { Reader::NothingFound(search.newer); }

std::vector<StartProbe> ProbeStarts(std::string_view text, std::uint32_t cap, const Model& model) {
  // ProbeAt does not look at the size limit, so the default merely fills the parameter.
  return Reader(text, kDefaultMaxSize, model).Probe(cap);
}

}  // namespace texto::format2
