#include "texto_format4.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "lm_session.h"
#include "texto_bit_coder.h"
#include "texto_chunks.h"

namespace texto::format4 {

namespace {

// Bits of padding settled before the writer may end, so that the last
// token's choice is checked by more than the final interval alone.
constexpr std::uint64_t kPaddingBits = 16;
// Tokens after the data is settled before only sentence ends are kept.
constexpr std::uint64_t kMostAfter = 48;
// The paragraph starts a reader tries in a mail.
constexpr std::size_t kMostStarts = 64;

// The text the model is conditioned on before the disguised text's first
// word, which sets the register: a letter to a friend. It is part of the
// format: another passage gives other frequencies.
constexpr std::string_view kOpening =
    "Dear Margaret,\n\nThank you for your kind letter, which reached me on Tuesday. The house is quiet now "
    "that the children have gone back to school, and I have more time to write than I have had for months. "
    "I will tell you everything that has happened since the summer.\n\n";

const lm::CoderRule kRule{};

[[noreturn]] void Fail(RevealError::Kind kind, const std::string& what) { throw RevealError(kind, 0, what); }

// The fixed public keystream that whitens what the text carries: anyone
// can take it off, it only makes the bits look uniform.
class Keystream {
public:
  Keystream() {
    if (sodium_init() < 0) throw std::runtime_error("the cryptography library cannot start");
  }
  unsigned char Byte(std::uint64_t i) {
    const std::uint64_t block = i / 64;
    if (block != block_) {
      static constexpr unsigned char kKey[crypto_stream_chacha20_ietf_KEYBYTES] = {
          't', 'e', 'x', 't', 'o', ' ', 'f', 'o', 'u', 'r', 't', 'h', ' ', 'f', 'o', 'r',
          'm', 'a', 't', ' ', 'w', 'h', 'i', 't', 'e', 'n', 'i', 'n', 'g', ' ', 'v', '1'};
      static constexpr unsigned char kNonce[crypto_stream_chacha20_ietf_NONCEBYTES] = {};
      static constexpr unsigned char kZeros[64] = {};
      if (block > UINT32_MAX) throw std::length_error("too much for the fourth format");
      crypto_stream_chacha20_ietf_xor_ic(bytes_, kZeros, sizeof bytes_, kNonce, static_cast<std::uint32_t>(block),
                                         kKey);
      block_ = block;
    }
    return bytes_[i % 64];
  }
  unsigned Bit(std::uint64_t i) { return Byte(i / 8) >> (7 - i % 8) & 1; }

private:
  std::uint64_t block_ = UINT64_MAX;
  unsigned char bytes_[64] = {};
};

bool EndsSentence(std::string_view bytes) {
  return !bytes.empty() && (bytes.back() == '.' || bytes.back() == '!' || bytes.back() == '?');
}

bool MailCharacter(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view(" .,;:!?'\"-()").find(c) != std::string_view::npos;
}

// One text's context and candidates, the same for the writer and the reader.
class Steps {
public:
  Steps(const Model& model, unsigned threads) : model_(model), session_(model.file, threads) {
    const std::uint32_t window = model.file.dims().n_positions;
    window_ = window;
    // GPT-2 opens a text with <|endoftext|>, its last token, where the
    // vocabulary has it; then the passage.
    const std::size_t last = model.tokenizer.Size() - 1;
    if (model.tokenizer.TokenBytes(static_cast<std::uint32_t>(last)) == "<|endoftext|>" &&
        last < model.file.dims().vocab_size)
      opening_.push_back(static_cast<std::uint32_t>(last));
    for (const std::uint32_t t : model.tokenizer.Encode(kOpening)) opening_.push_back(t);
    opening_.resize(std::min<std::size_t>(opening_.size(), std::max<std::uint32_t>(1, window / 4)));
    keep_ = std::max<std::uint32_t>(1, window / 8);
    Start(0);
  }

  // The candidates for the next token, in the engine's rank order; only
  // sentence ends with `endOnly`.
  const std::vector<lm::Candidate>& Candidates(bool endOnly) {
    if (session_.Position() >= window_) Start(keep_);
    session_.Frequencies(kRule, ranked_);
    kept_.clear();
    for (const lm::Candidate& c : ranked_)
      if (Keeps(c.token, endOnly)) kept_.push_back(c);
    // The model may rank nothing that fits in its top tokens (a small one
    // can): the first token of the vocabulary that fits carries no data,
    // and the text goes on.
    for (int pass = 0; kept_.empty() && pass < 2; ++pass)
      for (std::uint32_t t = 0; t < model_.file.dims().vocab_size && kept_.empty(); ++t)
        if (Keeps(t, endOnly && pass == 0)) kept_.push_back({t, 1});
    if (kept_.empty()) throw std::logic_error("no token can follow the text");
    return kept_;
  }

  void Take(std::uint32_t token) {
    std::string error;
    if (!session_.Append(token, &error)) throw std::logic_error(error);
    recent_.push_back(token);
    if (recent_.size() > 4 * kRecent) recent_.erase(recent_.begin(), recent_.end() - kRecent);
    const std::string_view bytes = model_.tokenizer.TokenBytes(token);
    for (const char c : bytes) {
      newlines_ = c == '\n' ? newlines_ + 1 : 0;
      word_ = c == ' ' || c == '\n' ? 0 : word_ + 1;
      last_ = c;
    }
    empty_ = false;
  }

private:
  static constexpr std::size_t kRecent = 64;

  void Start(std::size_t keep) {
    session_.Reset();
    std::string error;
    for (const std::uint32_t t : opening_)
      if (!session_.Append(t, &error)) throw std::logic_error(error);
    const std::size_t from = recent_.size() - std::min(recent_.size(), keep);
    for (std::size_t i = from; i < recent_.size(); ++i)
      if (!session_.Append(recent_[i], &error)) throw std::logic_error(error);
  }

  // What survives mail, and stays what the tokenizer makes of the text.
  bool Keeps(std::uint32_t token, bool endOnly) const {
    const std::string_view bytes = model_.tokenizer.TokenBytes(token);
    if (bytes.empty() || (endOnly && !EndsSentence(bytes))) return false;
    if (bytes.find('\n') != std::string_view::npos) {
      // Only a paragraph break, two line ends after a word, and as the
      // tokenizer makes it before a word: two tokens of one line end.
      if (bytes != "\n" || empty_ || last_ == ' ' || newlines_ >= 2) return false;
      // Alone, a text ending in two line ends is one token of both; the
      // next word makes the pair what the tokenizer gives.
      if (newlines_ == 1) return true;
    } else {
      if (newlines_ == 1) return false;
      const bool wordStart = empty_ || newlines_ > 0 || last_ == ' ';
      if (wordStart && bytes.front() == ' ') return false;
      if (!std::all_of(bytes.begin(), bytes.end(), MailCharacter)) return false;
      if (bytes.find("  ") != std::string_view::npos) return false;
      const std::size_t space = bytes.rfind(' ');
      const std::size_t word = space == std::string_view::npos ? word_ + bytes.size() : bytes.size() - space - 1;
      if (word > kLongestWord) return false;
    }
    // The text's first word, and a paragraph's, start a piece of their own.
    if (empty_ || newlines_ == 2) {
      const auto alone = model_.tokenizer.Encode(bytes);
      return alone.size() == 1 && alone[0] == token;
    }
    return model_.tokenizer.StaysCanonical(recent_, token);
  }

  const Model& model_;
  lm::Session session_;
  std::uint32_t window_ = 0;
  std::size_t keep_ = 0;
  std::vector<std::uint32_t> opening_;
  std::vector<std::uint32_t> recent_;
  std::vector<lm::Candidate> ranked_, kept_;
  bool empty_ = true;
  std::size_t newlines_ = 0;  // line ends at the text's end
  std::size_t word_ = 0;      // the last word's length so far
  char last_ = 0;
};

void Cumulate(const std::vector<lm::Candidate>& kept, std::vector<std::uint32_t>& cumulative) {
  cumulative.assign(1, 0);
  for (const lm::Candidate& c : kept) cumulative.push_back(cumulative.back() + c.frequency);
}

std::string Wrap(std::string_view raw) {
  std::string out;
  std::size_t start = 0;
  while (start <= raw.size()) {
    std::size_t end = raw.find("\n\n", start);
    if (end == std::string_view::npos) end = raw.size();
    std::string_view paragraph = raw.substr(start, end - start);
    while (paragraph.size() > kLineWidth) {
      std::size_t cut = paragraph.rfind(' ', kLineWidth);
      if (cut == std::string_view::npos || cut == 0) cut = paragraph.find(' ');
      if (cut == std::string_view::npos) break;
      out.append(paragraph.substr(0, cut)).push_back('\n');
      paragraph.remove_prefix(cut + 1);
    }
    out.append(paragraph).push_back('\n');
    if (end == raw.size()) break;
    out.push_back('\n');
    start = end + 2;
  }
  return out;
}

std::string ShortNameOf(const unsigned char* bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 4; ++i) (out += kHex[bytes[i] >> 4]) += kHex[bytes[i] & 15];
  return out;
}

// A reading of the text from one start: nothing when no text of this format
// starts there, the data when one does; throws once a header was read.
class Attempt {
public:
  Attempt(const Model& model, std::uint64_t maxSize, const Passphrase* passphrase)
      : model_(model), maxSize_(maxSize), chunks_(maxSize, passphrase) {}

  std::optional<std::string> Read(const std::vector<std::uint32_t>& tokens, unsigned threads) {
    Steps steps(model_, threads);
    BitCoder coder;
    std::vector<std::uint32_t> cumulative;
    const BitCoder::Sink sink = [&](unsigned bit) { Take(bit); };
    std::uint64_t after = 0;
    std::size_t end = 0;
    bool ended = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const auto& kept = steps.Candidates(after >= kMostAfter);
      const auto found = std::find_if(kept.begin(), kept.end(), [&](const lm::Candidate& c) { return c.token == tokens[i]; });
      if (found == kept.end()) {
        if (!certain_) return std::nullopt;
        Fail(RevealError::Kind::Damaged,
             "the text is damaged: \"" + std::string(model_.tokenizer.TokenBytes(tokens[i])) +
                 "\" cannot stand where it does");
      }
      Cumulate(kept, cumulative);
      const auto k = static_cast<std::size_t>(found - kept.begin());
      coder.Narrow(cumulative[k], cumulative[k + 1], cumulative.back(), sink);
      if (notOurs_) return std::nullopt;
      steps.Take(tokens[i]);
      if (needed_ && coder.settled() >= *needed_) {
        ++after;
        if (EndsSentence(model_.tokenizer.TokenBytes(tokens[i]))) {
          end = i + 1;
          ended = true;
          break;
        }
      }
    }
    if (!ended) {
      if (!certain_) return std::nullopt;
      Fail(RevealError::Kind::Incomplete, "the text stops before all it carries was read: it was cut short");
    }
    if (end < tokens.size() && model_.tokenizer.TokenBytes(tokens[end]).front() != '\n')
      Fail(RevealError::Kind::Damaged, "the text is damaged: words were added after its last sentence");
    if (chunks_.state() != chunks::Reader::State::Done)
      Fail(RevealError::Kind::Damaged, "the text is damaged: what it carries does not end where its header says");
    if (!coder.Holds([&](std::uint64_t i) { return keystream_.Bit(i); }))
      Fail(RevealError::Kind::Damaged, "the text is damaged: its last sentence was changed");
    return std::move(data_);
  }

private:
  void Take(unsigned bit) {
    byte_ = static_cast<unsigned char>(static_cast<unsigned>(byte_) << 1 | bit);
    if (++bits_ % 8 != 0) return;
    const std::uint64_t at = bits_ / 8 - 1;
    const unsigned char u = byte_ ^ keystream_.Byte(at);
    if (at < kHeaderSize) {
      header_[at] = u;
      if (at < 3 && u != kMagic[at]) notOurs_ = true;
      if (at == 3) {
        if (u != kVersion) notOurs_ = true;
        certain_ = !notOurs_;
      }
      if (at == 7 && std::memcmp(header_ + 4, model_.file.hash().data(), 4) != 0)
        Fail(RevealError::Kind::Damaged, "the text was made with another language model (" +
                                             ShortNameOf(header_ + 4) + "), not this one (" +
                                             ShortName(model_.file) + ")");
      if (at == kHeaderSize - 1) {
        length_ = std::uint64_t{header_[8]} << 24 | std::uint64_t{header_[9]} << 16 | std::uint64_t{header_[10]} << 8 |
                  header_[11];
        if (length_ < chunks::kOpeningSize) Fail(RevealError::Kind::Damaged, "the text is damaged: its header is wrong");
        needed_ = 8 * (kHeaderSize + length_) + kPaddingBits;
      }
      return;
    }
    if (at < kHeaderSize + length_) {
      if (chunks_.state() != chunks::Reader::State::NeedMore)
        Fail(RevealError::Kind::Damaged, "the text is damaged: what it carries ends before its header says");
      const char c = static_cast<char>(u);
      switch (chunks_.Put({&c, 1}, data_)) {
        case chunks::Reader::State::NeedMore:
        case chunks::Reader::State::Done: break;
        case chunks::Reader::State::Sealed: Fail(RevealError::Kind::Sealed, kSealedMessage);
        case chunks::Reader::State::WrongPassphrase: Fail(RevealError::Kind::WrongPassphrase, kWrongPassphraseMessage);
        case chunks::Reader::State::TooLarge: throw TooLargeError(maxSize_);
        case chunks::Reader::State::Newer:
          Fail(RevealError::Kind::NewerFormat, "made by a newer texto.exe: its carried data is of a newer version");
        case chunks::Reader::State::NotOurs:
        case chunks::Reader::State::Damaged: Fail(RevealError::Kind::Damaged, "the text is damaged: " + chunks_.why());
      }
      return;
    }
    if (u != 0) Fail(RevealError::Kind::Damaged, "the text is damaged: its last sentences were changed");
  }

  const Model& model_;
  std::uint64_t maxSize_;
  chunks::Reader chunks_;
  Keystream keystream_;
  std::string data_;
  unsigned char header_[kHeaderSize] = {};
  unsigned char byte_ = 0;
  std::uint64_t bits_ = 0;
  std::uint64_t length_ = 0;
  std::optional<std::uint64_t> needed_;
  bool notOurs_ = false;
  bool certain_ = false;
};

// Whether a text may start with `token`: the model's distribution at a
// text's start is one for all starts, so it is worked out once, and the
// bits the first token settles must be the magic's. Most starts that are
// not texts of this format fail here, without a session of their own.
class FirstWord {
public:
  FirstWord(const Model& model, unsigned threads) {
    Steps steps(model, threads);
    kept_ = steps.Candidates(false);
    Cumulate(kept_, cumulative_);
  }
  bool Fits(std::uint32_t token) {
    const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const lm::Candidate& c) { return c.token == token; });
    if (found == kept_.end()) return false;
    const auto k = static_cast<std::size_t>(found - kept_.begin());
    std::vector<unsigned> bits;
    BitCoder coder;
    coder.Narrow(cumulative_[k], cumulative_[k + 1], cumulative_.back(), [&](unsigned bit) { bits.push_back(bit); });
    for (std::size_t i = 0; i < bits.size() && i < 8 * sizeof kMagic; ++i)
      if (bits[i] != static_cast<unsigned>((kMagic[i / 8] ^ keystream_.Byte(i / 8)) >> (7 - i % 8) & 1)) return false;
    return true;
  }

private:
  std::vector<lm::Candidate> kept_;
  std::vector<std::uint32_t> cumulative_;
  Keystream keystream_;
};

// "\u2018" and the like, as the bytes they are in UTF-8, and what they stand for.
struct Replacement {
  std::string_view from;
  char to;
};
constexpr Replacement kReplacements[] = {
    {"\xE2\x80\x98", '\''}, {"\xE2\x80\x99", '\''}, {"\xE2\x80\x9C", '"'}, {"\xE2\x80\x9D", '"'},
    {"\xC2\xA0", ' '},      {"\t", ' '},
};

}  // namespace

std::string ShortName(const lm::ModelFile& file) { return ShortNameOf(file.hash().data()); }

std::string Disguise(std::string_view data, const Model& model, const Passphrase* passphrase, unsigned threads,
                     seal::KeyCost cost) {
  std::string carried(kHeaderSize, '\0');
  chunks::Writer chunkWriter(0, passphrase, cost);
  chunkWriter.Put(data, true, carried);
  const std::uint64_t length = carried.size() - kHeaderSize;
  if (length > UINT32_MAX) throw std::length_error("too much data for the fourth format");
  std::memcpy(carried.data(), kMagic, 3);
  carried[3] = static_cast<char>(kVersion);
  std::memcpy(carried.data() + 4, model.file.hash().data(), 4);
  for (std::size_t i = 0; i < 4; ++i) carried[8 + i] = static_cast<char>(length >> (24 - 8 * i) & 0xFF);

  Keystream keystream;
  BitCoder coder([&](std::uint64_t i) {
    const std::uint64_t byte = i / 8;
    const unsigned char plain = byte < carried.size() ? static_cast<unsigned char>(carried[byte]) : 0;
    return static_cast<unsigned>((plain ^ keystream.Byte(byte)) >> (7 - i % 8) & 1);
  });
  const std::uint64_t needed = 8 * carried.size() + kPaddingBits;
  Steps steps(model, threads);
  std::vector<std::uint32_t> tokens, cumulative;
  std::string raw;
  const BitCoder::Sink ignore = [](unsigned) {};
  for (std::uint64_t after = 0;;) {
    const auto& kept = steps.Candidates(after >= kMostAfter);
    Cumulate(kept, cumulative);
    const std::size_t k = coder.Pick(cumulative);
    coder.Narrow(cumulative[k], cumulative[k + 1], cumulative.back(), ignore);
    const std::uint32_t token = kept[k].token;
    steps.Take(token);
    tokens.push_back(token);
    raw += model.tokenizer.TokenBytes(token);
    if (coder.settled() >= needed) {
      ++after;
      if (EndsSentence(model.tokenizer.TokenBytes(token))) break;
    }
  }
  // Every step kept the text canonical, so this holds; a tokenizer that
  // broke that promise must not give a text that does not come back.
  if (model.tokenizer.Encode(raw) != tokens)
    throw std::logic_error("the language model's text does not tokenize back to its tokens");
  return Wrap(raw);
}

std::vector<std::string> MailParagraphs(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const Replacement& r : kReplacements)
      if (text.substr(i, r.from.size()) == r.from) {
        plain += r.to;
        i += r.from.size();
        replaced = true;
        break;
      }
    if (!replaced) plain += text[i++];
  }
  std::vector<std::string> paragraphs;
  std::string paragraph;
  const auto close = [&] {
    if (!paragraph.empty()) paragraphs.push_back(std::move(paragraph));
    paragraph.clear();
  };
  for (std::size_t start = 0; start <= plain.size();) {
    std::size_t end = plain.find_first_of("\r\n", start);
    if (end == std::string::npos) end = plain.size();
    std::string_view line(plain.data() + start, end - start);
    // "> " quoting, any depth, and blanks at either end.
    for (;;) {
      const std::size_t lead = line.find_first_not_of(' ');
      line.remove_prefix(lead == std::string_view::npos ? line.size() : lead);
      if (line.empty() || line.front() != '>') break;
      line.remove_prefix(1);
    }
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    if (line.empty()) {
      close();
    } else {
      for (const char c : line)
        if (c != ' ' || (!paragraph.empty() && paragraph.back() != ' ')) paragraph += c;
      paragraph += ' ';
    }
    if (end == plain.size()) break;
    start = end + (plain.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  close();
  for (std::string& p : paragraphs) p.pop_back();
  return paragraphs;
}

std::string Reveal(std::string_view text, const Model& model, std::uint64_t maxSize, const Passphrase* passphrase,
                   unsigned threads) {
  const std::vector<std::string> paragraphs = MailParagraphs(text);
  std::optional<FirstWord> first;
  std::size_t tried = 0;
  for (std::size_t p = 0; p < paragraphs.size() && tried < kMostStarts; ++p) {
    // The text starts a paragraph, or the line after a greeting when no
    // blank line parts them: each word start of the paragraph's first
    // sentence-sized stretch is too many, so only those two.
    std::vector<std::size_t> offsets{0};
    if (const std::size_t comma = paragraphs[p].find(", "); comma != std::string::npos && comma < 40)
      offsets.push_back(comma + 2);
    for (const std::size_t offset : offsets) {
      ++tried;
      // The writer's words are short, so the first token is the first of
      // a few words.
      const auto opening = model.tokenizer.Encode(std::string_view(paragraphs[p]).substr(offset, 80));
      if (!first) first.emplace(model, threads);
      if (opening.empty() || !first->Fits(opening[0])) continue;
      std::string raw = paragraphs[p].substr(offset);
      for (std::size_t q = p + 1; q < paragraphs.size(); ++q) (raw += "\n\n") += paragraphs[q];
      Attempt attempt(model, maxSize, passphrase);
      if (std::optional<std::string> data = attempt.Read(model.tokenizer.Encode(raw), threads)) return *data;
    }
  }
  Fail(RevealError::Kind::NotDisguised, "does not hold a text of the language model's disguise made with model " +
                                            ShortName(model.file));
}

}  // namespace texto::format4
