#include "texto_format3.h"

#include <algorithm>
#include <optional>

#include "texto_chunks.h"
#include "texto_frame.h"
#include "texto_novel_step.h"
#include "texto_range_coder.h"
#include "texto_tokens.h"

namespace texto::format3 {

namespace {

namespace nf = novel_format;

// Cannot clash with a token, as the model's lists store token ids in 16 bits.
constexpr std::uint32_t kUnknown = 0xFFFFFFFFu;
// Carried bytes kept ready before a word is drawn: a word never needs more.
constexpr std::size_t kLookahead = 16;
// The widest line this format writes: a little narrower than the editor's
// 64 columns, as its capitals, dashes and quotation marks are wider than
// the letters they stand beside.
constexpr std::size_t kWidth = kLineWidth - 4;
// A line longer than this is read in pieces, cut at a blank.
constexpr std::size_t kLongestPiece = std::size_t{1} << 20;

[[noreturn]] void Fail(RevealError::Kind kind, std::size_t line, const std::string& what) {
  throw RevealError(kind, line, line ? "line " + std::to_string(line) + ": " + what : what);
}

}  // namespace

// ---- writing ---------------------------------------------------------------

struct Writer::State {
  // If the model lacks "to" or "morrow", its id here is kUnknown. No drawn token equals that, so
  // the joining in Word simply never happens.
  State(const NovelModel& m, Punctuation punctuation, const Passphrase* passphrase, seal::KeyCost cost)
      : model(m),
        step(m, punctuation),
        to(m.Find("to").value_or(kUnknown)),
        morrow(m.Find("morrow").value_or(kUnknown)),
        chunks(punctuation == Punctuation::kDialogue ? chunks::kDialogue : 0, passphrase, cost) {}

  // The carried bytes, then the padding stream for as long as asked.
  struct Source {
    State* s;
    // Moves on to the padding as soon as the carried bytes run out, even if more data is to come.
    // Put must therefore keep enough of them ready until the last piece is in.
    std::uint64_t operator()() {
      if (s->readAt < s->carried.size()) return static_cast<unsigned char>(s->carried[s->readAt++]);
      return s->padding.Next();
    }
  };

  // Held by reference: the model must outlive the writer.
  const NovelModel& model;
  NovelStep step;
  // "to-morrow" is written as the books write it.
  std::uint32_t to, morrow;
  chunks::Writer chunks;
  std::string carried;
  std::size_t readAt = 0;
  std::uint64_t carriedBefore = 0;  // carried bytes dropped from the front
  bool last = false;
  bool finished = false;
  // Starts from a fixed seed, so that the reader can work out the same bytes and check the end of
  // the text against them.
  frame::Stream padding{frame::kPaddingSeed};
  // Points back at this State, which must therefore stay at one address; the Writer holds it
  // through a unique_ptr.
  Source source{this};
  // Empty until Put has the seed bytes and has chosen the cast.
  std::optional<RangeDecoder<Source>> decoder;
  // Encodes the drawn words again, as the reader will, to tell how many carried bytes the text
  // written so far already fixes.
  RangeEncoder mirror;
  std::string scratch;
  NovelPlace place;
  std::uint32_t cast = 0;
  // The text being laid out.
  std::string unit;  // the word being written, with what clings to it
  // Counts what is placed on the current line; the waiting unit is not in it.
  std::size_t column = 0;
  bool capitalNext = true, attachNext = false, quoteOpen = false;

  // Breaks the line where the blank and the unit would pass kWidth. At a width of 60 and column
  // 55, a unit of 4 fits (55 + 1 + 4 = 60) and one of 5 starts a new line. A unit wider than a
  // whole line is not split.
  void PlaceUnit(std::string& text) {
    if (unit.empty()) return;
    if (column > 0 && column + 1 + unit.size() > kWidth) {
      text.push_back('\n');
      column = 0;
    } else if (column > 0) {
      text.push_back(' ');
      ++column;
    }
    text += unit;
    column += unit.size();
    unit.clear();
  }

  // Places the previous unit only now, when the next word arrives, because marks that cling to it
  // could still come until then.
  void Word(std::uint32_t token, std::uint32_t before, std::string& text) {
    const std::uint8_t flags = model.Flags(token);
    std::string word(model.Spelling(token, cast));
    // The unit still holds "to", as nothing places it before the next word, so the hyphen and
    // "morrow" can join it.
    if (token == morrow && before == to) {
      unit += '-';
      unit += word;
      capitalNext = attachNext = false;
      return;
    }
    if ((capitalNext || (flags & nf::kCapitalised)) && !word.empty() && word[0] >= 'a' && word[0] <= 'z')
      word[0] = static_cast<char>(word[0] - 'a' + 'A');
    if (flags & nf::kAbbreviation) word.push_back('.');
    // After a dash or an opening quotation mark the word joins the unit, unless the two pass half
    // a line. At a width of 60, a unit of 20 and a word of 11 make 31, so the unit is placed first
    // and the line may break between them.
    if (!attachNext || unit.size() + word.size() > kWidth / 2) PlaceUnit(text);
    unit += word;
    capitalNext = attachNext = false;
  }

  void Mark(std::uint32_t mark, std::uint32_t before, std::string& text) {
    switch (mark) {
      case nf::kComma: unit += ','; break;
      case nf::kSemicolon: unit += ';'; break;
      case nf::kColon: unit += ':'; break;
      case nf::kExclamation: unit += '!'; capitalNext = true; break;
      case nf::kQuestion: unit += '?'; capitalNext = true; break;
      case nf::kStop:
        // An abbreviation already wrote its own full stop, so "Mr." at a sentence's end does not
        // become "Mr..".
        if (!(before < model.FirstMark() && (model.Flags(before) & nf::kAbbreviation))) unit += '.';
        capitalNext = true;
        break;
      case nf::kDash:
        unit += "--";
        attachNext = true;
        break;
      case nf::kQuote:
        // Step calls After only once the mark is written, so place.quoteOpen still tells the state
        // before this mark: open means that this one closes.
        if (place.quoteOpen) {
          unit += '"';
          quoteOpen = false;
          // "Stop!" he cried.
          if (before == model.Mark(nf::kExclamation) || before == model.Mark(nf::kQuestion)) capitalNext = false;
        } else if (attachNext) {  // after a dash: with--"Well
          unit += '"';
          capitalNext = quoteOpen = true;
        } else {
          // The word before is placed first, so that the opening mark clings to the word after it.
          PlaceUnit(text);
          unit = "\"";
          attachNext = capitalNext = quoteOpen = true;
        }
        break;
      case nf::kParagraph:
        // Under the first rules a paragraph may end inside a quotation. The closing mark is then
        // written although no token stands for it.
        if (quoteOpen) unit += '"';
        quoteOpen = false;
        PlaceUnit(text);
        text += "\n\n";
        column = 0;
        capitalNext = true;
        attachNext = false;
        break;
      default: break;
    }
  }

  // Everything carried has been given and no later word can change it.
  bool AllCarried() const {
    // Having read every byte is not enough, as the decoder reads ahead of what the words fix. With
    // 70000 bytes dropped and 500 still held, the mirror must have settled 70500 before the text
    // may end.
    return last && readAt >= carried.size() && mirror.Taken() + mirror.Stable() >= carriedBefore + carried.size();
  }

  // Handles one mark or one word a call. The text can end only on a mark that ends a sentence, so
  // after the data has run out, words go on being drawn from the padding until such a mark comes.
  void Step(std::string& text) {
    if (auto mark = step.MarkNext(place)) {
      const std::uint32_t m = *mark - model.FirstMark();
      Mark(m, place.v, text);
      place = step.After(place, *mark);
      if (nf::EndsSentence(m) && AllCarried()) {
        if (quoteOpen) unit += '"';
        PlaceUnit(text);
        text.push_back('\n');
        finished = true;
      }
      return;
    }
    const std::uint32_t word = step.DrawWord(place, *decoder, mirror);
    Word(word, place.v, text);
    place = step.After(place, word);
    // The settled bytes themselves are thrown away; taking them keeps the mirror's buffer short,
    // and Taken() still counts them.
    scratch.clear();
    mirror.TakeStable(scratch);
  }
};

Writer::Writer(const NovelModel& model, Punctuation punctuation, const Passphrase* passphrase, seal::KeyCost cost)
    : s_(std::make_unique<State>(model, punctuation, passphrase, cost)) {
  s_->place = s_->step.Start();
}
Writer::Writer(const Passphrase* passphrase) : Writer(NovelModel::Novels(), Punctuation::kDialogue, passphrase) {}
Writer::~Writer() = default;

// Before the last piece, steps are taken only while kLookahead unread bytes remain, so no padding
// slips in between data. With `last` it runs until Step sets finished, and later calls do nothing.
void Writer::Put(std::string_view data, bool last, std::string& text) {
  State& s = *s_;
  if (s.finished) return;
  s.chunks.Put(data, last, s.carried);
  s.last = s.last || last;
  if (!s.decoder) {
    if (s.carried.size() < chunks::kSeedSize && !s.last) return;
    std::uint32_t seed = 0;
    for (std::size_t k = 0; k < chunks::kSeedSize; ++k) seed = seed << 8 | static_cast<unsigned char>(s.carried[k]);
    // With 20 casts, a seed of 258 picks cast 18. The seed bytes are not used up here: readAt is
    // still 0, so the words carry them too.
    s.cast = seed % s.model.Casts();
    s.decoder.emplace(s.source);
  }
  while (!s.finished && (s.last || s.carried.size() - s.readAt >= kLookahead)) s.Step(text);
  // Dropping the read bytes in large blocks avoids moving the rest at every word. carriedBefore
  // grows by the same amount, which keeps AllCarried's sum right.
  if (s.readAt > (std::size_t{1} << 16)) {
    s.carried.erase(0, s.readAt);
    s.carriedBefore += s.readAt;
    s.readAt = 0;
  }
}

std::string Disguise(std::string_view data, const Passphrase* passphrase) {
  return Disguise(data, NovelModel::Novels(), Punctuation::kDialogue, passphrase);
}

std::string Disguise(std::string_view data, const NovelModel& model, Punctuation punctuation,
                     const Passphrase* passphrase) {
  Writer writer(model, punctuation, passphrase);
  std::string text;
  text.reserve(data.size() * 10 + 64);
  writer.Put(data, true, text);
  return text;
}

// ---- reading ---------------------------------------------------------------

namespace {

struct Seen {
  std::uint32_t token;  // kUnknown: not a word of the model
  std::size_t line;
  bool lineStart;
  bool stop;            // a full stop, question or exclamation mark follows it
  std::string written;  // as written, cut just past what a message shows
};

// Failed means that no text starts here under these rules and the search may go on; once a reading
// is certain, damage is thrown instead.
enum class Outcome { NeedMore, Failed, Finished };

}  // namespace

struct Reader::State {
  State(std::uint64_t max, const NovelModel& m, const Passphrase* key)
      : maxSize(max), model(m), step(m, Punctuation::kDialogue), passphrase(key) {}

  std::uint64_t maxSize;
  const NovelModel& model;
  NovelStep step;
  const Passphrase* passphrase;
  // The text as read so far.
  std::string pending;     // the start of a line not yet whole
  std::size_t linesBefore = 0;
  // Word i stands at window[i - base]: with base 100, word 103 is window[3].
  std::deque<Seen> window;  // words not yet done with
  std::uint64_t base = 0;   // index of window[0] among all words
  std::size_t lastLine = 0;
  // The reading under way.
  bool trying = false;
  // Word indexes: where the search goes on, where the reading under way began, and the next word
  // it will encode.
  std::uint64_t searchFrom = 0, start = 0, at = 0;
  // `certain` is set by a header that fits the rules in use, and from then on misfits throw.
  // `carriedDone` means that only padding is left up to the sentence's end.
  bool certain = false, marksDue = false, carriedDone = false;
  Punctuation punctuation = Punctuation::kDialogue;
  NovelPlace place;
  RangeEncoder encoder;
  std::optional<chunks::Reader> chunkReader;
  // The bytes of the latest Feed, and those that came after the end of the carried data, which
  // Finish checks as padding.
  std::string fresh, after;
  const Reader::Drain* drain = nullptr;
  // What was found.
  bool found = false, probing = false, done = false;
  std::size_t endLine = 0;
  bool checkTrailing = false;
  unsigned newer = 0;
  RevealNotes notes;

  Seen& WordAt(std::uint64_t i) { return window[static_cast<std::size_t>(i - base)]; }
  std::uint64_t WordsEnd() const { return base + window.size(); }

  void Drop(std::uint64_t upTo) {
    while (base < upTo && !window.empty()) {
      window.pop_front();
      ++base;
    }
  }

  void Scan(std::string_view lines) {
    TokenScanner scanner(lines);
    Token token;
    std::size_t ends = 0;
    while (scanner.Next(token)) {
      if (token.kind == Token::Kind::LineEnd) {
        ++ends;
        continue;
      }
      if (token.kind == Token::Kind::Mark) {
        if (!window.empty() && (token.mark == '.' || token.mark == '?' || token.mark == '!')) window.back().stop = true;
        continue;
      }
      Seen seen{kUnknown, linesBefore + token.line, false, false, {}};
      if (token.plain) {
        if (auto known = model.Find(token.word)) seen.token = *known;
      }
      // lastLine outlives the call, so a long line scanned in pieces still has only one word that
      // counts as its start.
      seen.lineStart = seen.line != lastLine;
      lastLine = seen.line;
      // Must be a copy: `lines` views the pending text, which Put erases after the scan.
      seen.written = lines.substr(token.begin, std::min(token.end - token.begin, kShownBytes + 1));
      window.push_back(std::move(seen));
    }
    // Added only after the loop, as the scanner's own line numbers already count the line ends
    // within this piece.
    linesBefore += ends;
  }

  // Tries the text from word `i` on, with `rules` for its marks.
  void Begin(std::uint64_t i, Punctuation rules) {
    trying = true;
    punctuation = rules;
    step.SetPunctuation(rules);
    start = at = i;
    certain = carriedDone = false;
    marksDue = true;
    place = step.Start();
    // A second try from the same word must start the coder and the chunk reader afresh, or bytes
    // of the failed try would mix in.
    encoder = RangeEncoder();
    chunkReader.emplace(maxSize, passphrase);
    after.clear();
  }

  std::string Lines() const {
    return " (lines " + std::to_string(window.empty() ? 0 : window.front().line) + " to " +
           std::to_string(at > base && at <= WordsEnd() ? window[static_cast<std::size_t>(at - 1 - base)].line : 0) + ")";
  }

  // Gives the coder's settled bytes to the chunk reader.
  Outcome Feed(std::string& data) {
    fresh.clear();
    encoder.TakeStable(fresh);
    if (carriedDone) {
      after += fresh;
      return Outcome::NeedMore;
    }
    const std::uint64_t before = chunkReader->consumed();
    const std::uint64_t revealed = chunkReader->revealed();
    const auto state = chunkReader->Put(fresh, data);
    if (drain && !probing && chunkReader->revealed() != revealed) (*drain)(data);
    if (!certain && chunkReader->HeaderRead()) {
      if (chunkReader->version() != kVersion || state == chunks::Reader::State::Newer) {
        if (!newer) newer = chunkReader->version();
        return Outcome::Failed;
      }
      if (((chunkReader->flags() & chunks::kDialogue) != 0) != (punctuation == Punctuation::kDialogue))
        return Outcome::Failed;
      certain = true;
      if (!probing) notes.sealed = (chunkReader->flags() & chunks::kSealed) != 0;
      if (probing) {
        notes.moreAfterLine = endLine;
        done = true;
        return Outcome::Failed;
      }
      Drop(start);
    }
    switch (state) {
      case chunks::Reader::State::NeedMore: break;
      case chunks::Reader::State::NotOurs:
      case chunks::Reader::State::Newer: return Outcome::Failed;
      case chunks::Reader::State::TooLarge: throw TooLargeError(maxSize);
      case chunks::Reader::State::Sealed: Fail(RevealError::Kind::Sealed, 0, kSealedMessage);
      case chunks::Reader::State::WrongPassphrase: Fail(RevealError::Kind::WrongPassphrase, 0, kWrongPassphraseMessage);
      case chunks::Reader::State::Damaged:
        Fail(RevealError::Kind::Damaged, 0, "the text is damaged: " + chunkReader->why() + Lines());
      case chunks::Reader::State::Done:
        carriedDone = true;
        after = fresh.substr(static_cast<std::size_t>(chunkReader->consumed() - before));
        break;
    }
    return Outcome::NeedMore;
  }

  Outcome Run(bool final, std::string& data) {
    for (;;) {
      // Takes all marks due before the next word, as the writer's steps do, and stops by the same
      // test: the first sentence end after the carried data is complete.
      while (marksDue) {
        auto mark = step.MarkNext(place);
        if (!mark) {
          marksDue = false;
          break;
        }
        place = step.After(place, *mark);
        if (carriedDone && nf::EndsSentence(*mark - model.FirstMark())) return Finish();
      }
      // Without more words the state stays as it is, and the next piece goes on from this word
      // with its marks already taken.
      if (at == WordsEnd()) {
        if (!final) return Outcome::NeedMore;
        if (!certain) return Outcome::Failed;
        Fail(RevealError::Kind::Incomplete, window.empty() ? 0 : window.back().line,
             "the text ends before all it carries: it is incomplete or damaged");
      }
      const Seen& seen = WordAt(at);
      if (seen.token == kUnknown) {
        if (!certain) return Outcome::Failed;
        Fail(RevealError::Kind::UnknownWord, seen.line, QuotedWord(seen.written) + " is not a word of the disguise vocabulary");
      }
      if (!step.EncodeWord(place, seen.token, encoder)) {
        if (!certain) return Outcome::Failed;
        Fail(RevealError::Kind::Damaged, seen.line, QuotedWord(seen.written) + " does not fit where it stands: the text is damaged");
      }
      place = step.After(place, seen.token);
      ++at;
      marksDue = true;
      const Outcome fed = Feed(data);
      if (fed != Outcome::NeedMore) return fed;
      // Keeps the last encoded word, whose line Finish and Lines() need. Until the reading is
      // certain nothing is dropped, as a second try may need the words from `start` on.
      if (certain) Drop(at - 1);
    }
  }

  // The coder's unsettled rest is added to the bytes after the data, and together they must agree
  // with the padding stream. This catches a changed word behind the data, which the chunks do not
  // cover.
  Outcome Finish() {
    after += encoder.Bytes();
    if (!frame::HoldsPadding(after, encoder.Low(), encoder.Range()))
      Fail(RevealError::Kind::Damaged, 0, "the text is damaged: its last sentence was changed" + Lines());
    endLine = WordAt(at - 1).line;
    Drop(at);
    return Outcome::Finished;
  }

  void Advance(bool final, std::string& data) {
    while (!done) {
      if (checkTrailing) {
        // Whether the text goes on cannot be told before another word or the end of the input has
        // come.
        if (window.empty() && !final) return;
        // The writer ends its text with a line break, so a further word on the same line does not
        // belong there.
        if (!window.empty() && window.front().line == endLine)
          Fail(RevealError::Kind::Damaged, endLine,
               "the text is damaged: it goes on after the end of the data it carries");
        checkTrailing = false;
      }
      if (!trying) {
        Drop(searchFrom);
        std::uint64_t i = std::max(searchFrom, base);
        while (i < WordsEnd() && !WordAt(i).lineStart) ++i;
        if (i == WordsEnd()) {
          searchFrom = i;
          Drop(searchFrom);
          if (final) done = true;
          return;
        }
        Begin(i, Punctuation::kDialogue);
      }
      Outcome outcome;
      if (probing) {
        std::string ignored;
        try {
          outcome = Run(final, ignored);
        } catch (const RevealError&) {
          if (certain) notes.moreAfterLine = endLine;
          done = true;
          return;
        }
      } else {
        outcome = Run(final, data);
      }
      if (outcome == Outcome::NeedMore) return;
      trying = false;
      // Each start is tried under the dialogue rules, then under the first; only then does the
      // search move on to the next line start.
      if (outcome == Outcome::Failed) {
        // Texts written before the dialogue rules place their marks by the first.
        if (punctuation == Punctuation::kDialogue && !done) Begin(start, Punctuation::kFirst);
        else searchFrom = start + 1;
        continue;
      }
      // The search goes on behind the text just read, now only to note whether another one
      // follows.
      found = probing = checkTrailing = true;
      searchFrom = at;
    }
  }
};

Reader::Reader(std::uint64_t maxSize, const NovelModel& model, const Passphrase* passphrase)
    : s_(std::make_unique<State>(maxSize, model, passphrase)) {}
Reader::Reader(std::uint64_t maxSize, const Passphrase* passphrase)
    : Reader(maxSize, NovelModel::Novels(), passphrase) {}
Reader::~Reader() = default;

void Reader::Put(std::string_view piece, bool last, std::string& data, const Drain& drain) {
  s_->drain = &drain;
  try {
    Put(piece, last, data);
  } catch (...) {
    // The drain is the caller's and is lent for this call alone, so the pointer is cleared on a
    // throw as well.
    s_->drain = nullptr;
    throw;
  }
  s_->drain = nullptr;
}

void Reader::Put(std::string_view piece, bool last, std::string& data) {
  State& s = *s_;
  if (s.done) return;
  s.pending += piece;
  // Only whole lines are scanned before the last piece, since a word may be cut in two: of
  // "ab\ncd" the first 3 bytes go on and "cd" waits.
  std::size_t cut = last ? s.pending.size() : s.pending.rfind('\n');
  cut = cut == std::string::npos ? 0 : (last ? cut : cut + 1);
  if (cut == 0 && s.pending.size() > kLongestPiece) {
    // One very long line: read it at a blank, or whole.
    const std::size_t blank = s.pending.rfind(' ');
    cut = blank == std::string::npos ? s.pending.size() : blank + 1;
  }
  if (cut > 0) {
    s.Scan(std::string_view(s.pending).substr(0, cut));
    s.pending.erase(0, cut);
  }
  // Runs even when nothing was scanned, because `last` alone can settle a reading or end the
  // search.
  s.Advance(last, data);
}

bool Reader::Found() const { return s_->found; }
bool Reader::Certain() const { return s_->found || (s_->trying && s_->certain && !s_->probing); }
const RevealNotes& Reader::notes() const { return s_->notes; }

// A newer version met in any header tried is reported first, as it says more than that nothing was
// found.
void Reader::NothingFound() const {
  if (s_->newer)
    Fail(RevealError::Kind::NewerFormat, 0,
         "was disguised in format " + std::to_string(s_->newer) + ", newer than this texto.exe reads");
  Fail(RevealError::Kind::NotDisguised, 0, "does not hold disguised text");
}

std::string Reveal(std::string_view text, std::uint64_t maxSize, const NovelModel& model, RevealNotes* notes,
                   const Passphrase* passphrase) {
  Reader reader(maxSize, model, passphrase);
  std::string data;
  reader.Put(text, true, data);
  if (!reader.Found()) reader.NothingFound();
  if (notes) *notes = reader.notes();
  return data;
}

}  // namespace texto::format3
