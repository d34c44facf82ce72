#include "tokenizer.h"

#include <algorithm>
#include <fstream>
#include <queue>
#include <sstream>

#include "byte_level.h"
#include "json_reader.h"
#include "pretokenize.h"

namespace texto::lm {

namespace {

// Words longer than this are cut up each time: prose has few, and a text of
// random bytes would fill the cache with words seen once.
constexpr std::size_t kCachedWordBytes = 256;
constexpr std::size_t kCacheWords = 1 << 16;
// The largest id a vocabulary may hold: past the models this is for, and it
// keeps a damaged file from asking for gigabytes.
constexpr std::int64_t kMaxId = (1 << 24) - 1;

std::uint64_t PairKey(std::uint32_t left, std::uint32_t right) {
  return (std::uint64_t{left} << 32) | right;
}

std::optional<std::string> ReadFile(const std::filesystem::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path.string();
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    *error = "cannot read " + path.string();
    return std::nullopt;
  }
  return std::move(text).str();
}

bool ReadVocab(JsonReader& json, std::vector<std::pair<std::string, std::int64_t>>* vocab) {
  return json.Object([&](const std::string& key) {
    std::int64_t id = 0;
    if (!json.Integer(&id)) return false;
    vocab->emplace_back(key, id);
    return true;
  });
}

// One merge: "A B" (merges.txt, and older tokenizer.json files) or ["A", "B"].
bool SplitMerge(const std::string& line, std::vector<std::pair<std::string, std::string>>* merges) {
  const std::size_t space = line.find(' ');
  if (space == std::string::npos || space == 0 || space + 1 == line.size() ||
      line.find(' ', space + 1) != std::string::npos)
    return false;
  merges->emplace_back(line.substr(0, space), line.substr(space + 1));
  return true;
}

}  // namespace

struct Tokenizer::WordCache {
  std::unordered_map<std::string, std::vector<std::uint32_t>> words;
  std::vector<std::uint8_t> leads_alone;  // made on first use
};

Tokenizer::Tokenizer() : cache_(std::make_unique<WordCache>()) {}
Tokenizer::Tokenizer(Tokenizer&&) noexcept = default;
Tokenizer& Tokenizer::operator=(Tokenizer&&) noexcept = default;
Tokenizer::~Tokenizer() = default;

std::optional<Tokenizer> Tokenizer::Load(const std::filesystem::path& folder, std::string* error) {
  std::error_code ec;
  const auto vocab_path = folder / "vocab.json";
  const auto merges_path = folder / "merges.txt";
  if (std::filesystem::exists(vocab_path, ec) && std::filesystem::exists(merges_path, ec)) {
    const auto vocab = ReadFile(vocab_path, error);
    if (!vocab) return std::nullopt;
    const auto merges = ReadFile(merges_path, error);
    if (!merges) return std::nullopt;
    auto tokenizer = FromVocabAndMerges(*vocab, *merges, error);
    if (!tokenizer) *error = folder.string() + ": " + *error;
    return tokenizer;
  }
  const auto json_path = folder / "tokenizer.json";
  if (!std::filesystem::exists(json_path, ec)) {
    *error = folder.string() + " holds no tokenizer (vocab.json and merges.txt, or tokenizer.json)";
    return std::nullopt;
  }
  const auto json = ReadFile(json_path, error);
  if (!json) return std::nullopt;
  auto tokenizer = FromTokenizerJson(*json, error);
  if (!tokenizer) *error = folder.string() + ": " + *error;
  return tokenizer;
}

std::optional<Tokenizer> Tokenizer::FromVocabAndMerges(std::string_view vocab_json, std::string_view merges_text,
                                                       std::string* error) {
  std::vector<std::pair<std::string, std::int64_t>> vocab;
  JsonReader json(vocab_json);
  if (!ReadVocab(json, &vocab) || !json.AtEnd()) {
    *error = "vocab.json: " + (json.Error().empty() ? std::string("text after the object") : json.Error());
    return std::nullopt;
  }
  std::vector<std::pair<std::string, std::string>> merges;
  std::size_t line_number = 0;
  for (std::size_t at = 0; at < merges_text.size();) {
    std::size_t end = merges_text.find('\n', at);
    if (end == std::string_view::npos) end = merges_text.size();
    std::string line(merges_text.substr(at, end - at));
    at = end + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || (line_number == 1 && line.starts_with("#version"))) continue;
    if (!SplitMerge(line, &merges)) {
      *error = "merges.txt: line " + std::to_string(line_number) + " is not two tokens with a space between";
      return std::nullopt;
    }
  }
  return Build(std::move(vocab), std::move(merges), error);
}

std::optional<Tokenizer> Tokenizer::FromTokenizerJson(std::string_view text, std::string* error) {
  std::vector<std::pair<std::string, std::int64_t>> vocab;
  std::vector<std::pair<std::string, std::string>> merges;
  std::string model_type;
  bool has_model = false;
  JsonReader json(text);
  const auto read_merges = [&] {
    return json.Array([&] {
      if (json.AtString()) {
        std::string line;
        if (!json.String(&line)) return false;
        return SplitMerge(line, &merges) || json.Fail("a merge that is not two tokens with a space between");
      }
      std::vector<std::string> pair;
      if (!json.Array([&] { return json.String(&pair.emplace_back()); })) return false;
      if (pair.size() != 2) return json.Fail("a merge that is not two tokens");
      merges.emplace_back(std::move(pair[0]), std::move(pair[1]));
      return true;
    });
  };
  const bool read = json.Object([&](const std::string& key) {
    if (key != "model") return json.Skip();
    has_model = true;
    return json.Object([&](const std::string& field) {
      if (field == "type") return json.String(&model_type);
      if (field == "vocab") return ReadVocab(json, &vocab);
      if (field == "merges") return read_merges();
      return json.Skip();
    });
  });
  if (!read || !json.AtEnd()) {
    *error = "tokenizer.json: " + (json.Error().empty() ? std::string("text after the object") : json.Error());
    return std::nullopt;
  }
  if (!has_model || (!model_type.empty() && model_type != "BPE")) {
    *error = "tokenizer.json: not a BPE model";
    return std::nullopt;
  }
  return Build(std::move(vocab), std::move(merges), error);
}

std::optional<Tokenizer> Tokenizer::Build(std::vector<std::pair<std::string, std::int64_t>> vocab,
                                          std::vector<std::pair<std::string, std::string>> merges,
                                          std::string* error) {
  Tokenizer t;
  std::int64_t largest = -1;
  for (const auto& [spelling, id] : vocab) {
    if (id < 0 || id > kMaxId) {
      *error = "vocab.json: token " + spelling + " has the id " + std::to_string(id) + ", out of range";
      return std::nullopt;
    }
    largest = std::max(largest, id);
  }
  const auto size = static_cast<std::size_t>(largest + 1);
  std::vector<std::string> bytes(size);
  std::vector<bool> seen(size);
  std::unordered_map<std::string, std::uint32_t> id_of;
  id_of.reserve(vocab.size());
  for (const auto& [spelling, id] : vocab) {
    const auto i = static_cast<std::size_t>(id);
    if (seen[i]) {
      *error = "vocab.json: the id " + std::to_string(id) + " is given twice";
      return std::nullopt;
    }
    seen[i] = true;
    auto decoded = FromByteLevel(spelling);
    if (!decoded) {
      *error = "vocab.json: token " + spelling + " is not written in byte-level characters";
      return std::nullopt;
    }
    bytes[i] = std::move(*decoded);
    if (!id_of.emplace(spelling, static_cast<std::uint32_t>(id)).second) {
      *error = "vocab.json: token " + spelling + " is given twice";
      return std::nullopt;
    }
  }
  bool has_byte[256] = {};
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i].size() != 1 || !seen[i]) continue;
    const auto b = static_cast<std::uint8_t>(bytes[i][0]);
    // The vocabulary's first token for a byte is the one BPE starts from
    // (there is one only, in the models this is for).
    if (!has_byte[b]) t.byte_ids_[b] = static_cast<std::uint32_t>(i);
    has_byte[b] = true;
  }
  for (int b = 0; b < 256; ++b) {
    if (!has_byte[b]) {
      *error = "vocab.json: no token for the byte " + std::to_string(b);
      return std::nullopt;
    }
  }
  t.merges_.reserve(merges.size());
  for (std::size_t rank = 0; rank < merges.size(); ++rank) {
    const auto& [left, right] = merges[rank];
    const auto l = id_of.find(left), r = id_of.find(right), m = id_of.find(left + right);
    if (l == id_of.end() || r == id_of.end() || m == id_of.end()) {
      *error = "merge " + std::to_string(rank + 1) + " (" + left + " " + right + ") names a token the vocabulary lacks";
      return std::nullopt;
    }
    // A pair listed twice keeps its first (lowest) rank.
    t.merges_.emplace(PairKey(l->second, r->second), Merge{static_cast<std::uint32_t>(rank), m->second});
  }
  t.offsets_.reserve(size + 1);
  t.offsets_.push_back(0);
  for (const auto& b : bytes) {
    t.bytes_ += b;
    t.offsets_.push_back(static_cast<std::uint32_t>(t.bytes_.size()));
  }
  return t;
}

std::string_view Tokenizer::TokenBytes(std::uint32_t id) const {
  if (id >= Size()) return {};
  return std::string_view(bytes_).substr(offsets_[id], offsets_[id + 1] - offsets_[id]);
}

std::string Tokenizer::Decode(std::span<const std::uint32_t> ids) const {
  std::string out;
  for (const auto id : ids) out += TokenBytes(id);
  return out;
}

void Tokenizer::EncodeWord(std::string_view word, std::vector<std::uint32_t>* out) const {
  const bool cacheable = word.size() <= kCachedWordBytes;
  if (cacheable) {
    const auto hit = cache_->words.find(std::string(word));
    if (hit != cache_->words.end()) {
      out->insert(out->end(), hit->second.begin(), hit->second.end());
      return;
    }
  }
  // The symbols as a linked list over an array; the heap holds each pair
  // that may merge by (rank, place), lowest rank and leftmost first, and
  // an entry made stale by an earlier merge is dropped when it comes up.
  struct Symbol {
    std::uint32_t id;
    std::int32_t prev;
    std::int32_t next;
  };
  const auto n = static_cast<std::int32_t>(word.size());
  std::vector<Symbol> symbols(word.size());
  for (std::int32_t i = 0; i < n; ++i)
    symbols[static_cast<std::size_t>(i)] = {byte_ids_[static_cast<std::uint8_t>(word[static_cast<std::size_t>(i)])],
                                            i - 1, i + 1 < n ? i + 1 : -1};
  using Entry = std::pair<std::uint32_t, std::int32_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
  const auto consider = [&](std::int32_t at) {
    const auto& s = symbols[static_cast<std::size_t>(at)];
    if (s.next < 0) return;
    const auto m = merges_.find(PairKey(s.id, symbols[static_cast<std::size_t>(s.next)].id));
    if (m != merges_.end()) heap.emplace(m->second.rank, at);
  };
  for (std::int32_t i = 0; i + 1 < n; ++i) consider(i);
  std::vector<bool> gone(word.size());
  while (!heap.empty()) {
    const auto [rank, at] = heap.top();
    heap.pop();
    auto& s = symbols[static_cast<std::size_t>(at)];
    if (gone[static_cast<std::size_t>(at)] || s.next < 0) continue;
    auto& right = symbols[static_cast<std::size_t>(s.next)];
    const auto m = merges_.find(PairKey(s.id, right.id));
    if (m == merges_.end() || m->second.rank != rank) continue;
    gone[static_cast<std::size_t>(s.next)] = true;
    s.id = m->second.id;
    s.next = right.next;
    if (s.next >= 0) symbols[static_cast<std::size_t>(s.next)].prev = at;
    if (s.prev >= 0) consider(s.prev);
    consider(at);
  }
  const std::size_t first = out->size();
  for (std::int32_t i = 0; i >= 0; i = symbols[static_cast<std::size_t>(i)].next)
    out->push_back(symbols[static_cast<std::size_t>(i)].id);
  if (cacheable) {
    if (cache_->words.size() >= kCacheWords) cache_->words.clear();
    cache_->words.emplace(std::string(word), std::vector<std::uint32_t>(out->begin() + static_cast<std::ptrdiff_t>(first), out->end()));
  }
}

std::vector<std::uint32_t> Tokenizer::Encode(std::string_view text) const {
  std::vector<std::uint32_t> ids;
  ids.reserve(text.size() / 3);
  std::size_t start = 0;
  for (const auto end : PieceEnds(text)) {
    EncodeWord(text.substr(start, end - start), &ids);
    start = end;
  }
  return ids;
}

bool Tokenizer::IsCanonical(std::span<const std::uint32_t> ids) const {
  for (const auto id : ids)
    if (id >= Size() || offsets_[id] == offsets_[id + 1]) return false;
  const auto again = Encode(Decode(ids));
  return std::equal(again.begin(), again.end(), ids.begin(), ids.end());
}

namespace {

// The last place in `bytes` where any text that starts with them has a
// piece start: a space before a character that is no white space, and that
// more bytes cannot change (a well-formed one, or an ill-formed one that
// ends before the bytes do).
std::optional<std::size_t> LastSureStart(std::string_view bytes) {
  for (std::size_t q = bytes.size() >= 2 ? bytes.size() - 1 : 0; q-- > 0;) {
    if (bytes[q] != ' ') continue;
    const TextUnit next = UnitAt(bytes, q + 1);
    if (next.kind != kSpace && (next.code != TextUnit::kIllFormed || next.start + next.length < bytes.size()))
      return q;
  }
  return std::nullopt;
}

}  // namespace

Tokenizer::Tail Tokenizer::TailOf(std::span<const std::uint32_t> canonical) const {
  // A piece start cuts the text in two that encode on their own, so only
  // the tokens after the last sure one need encoding again. Look back a few
  // tokens first, then further.
  for (std::size_t back = 8;; back *= 4) {
    const std::size_t from = canonical.size() > back ? canonical.size() - back : 0;
    const auto tail = canonical.subspan(from);
    std::string bytes = Decode(tail);
    if (const auto q = LastSureStart(bytes)) {
      // The cut is a token boundary when `canonical` is what it should be;
      // where it is not, the whole tail is encoded again.
      std::size_t at = 0;
      for (std::size_t i = 0; i < tail.size() && at <= *q; at += TokenBytes(tail[i]).size(), ++i)
        if (at == *q) return {bytes.substr(at), tail.subspan(i)};
    }
    if (from == 0) return {std::move(bytes), tail};
  }
}

bool Tokenizer::Follows(const Tail& tail, std::uint32_t next) const {
  const auto again = Encode(tail.bytes + std::string(TokenBytes(next)));
  return again.size() == tail.ids.size() + 1 && std::equal(tail.ids.begin(), tail.ids.end(), again.begin()) &&
         again.back() == next;
}

bool Tokenizer::StaysCanonical(std::span<const std::uint32_t> canonical, std::uint32_t next) const {
  if (next >= Size() || offsets_[next] == offsets_[next + 1]) return false;
  return Follows(TailOf(canonical), next);
}

const std::vector<std::uint8_t>& Tokenizer::LeadsAlone() const {
  auto& leads = cache_->leads_alone;
  if (leads.empty()) {
    leads.assign(Size(), 0);
    for (std::uint32_t id = 0; id < Size(); ++id) {
      const auto bytes = TokenBytes(id);
      if (bytes.size() < 2 || bytes[0] != ' ' || UnitAt(bytes, 1).kind == kSpace) continue;
      const auto alone = Encode(bytes);
      leads[id] = alone.size() == 1 && alone[0] == id ? kLeadsKept : kLeadsBroken;
    }
  }
  return leads;
}

void Tokenizer::CanonicalNext(std::span<const std::uint32_t> canonical, std::vector<std::uint8_t>* keeps) const {
  // A token that starts with a space before anything but white space
  // starts a piece of its own after any text: it keeps the tokens
  // canonical just where it is what its own bytes encode to.
  const auto& leads = LeadsAlone();
  const Tail tail = TailOf(canonical);
  keeps->assign(Size(), 0);
  for (std::uint32_t id = 0; id < Size(); ++id) {
    if (offsets_[id] == offsets_[id + 1]) continue;
    (*keeps)[id] = leads[id] == kLeadsKept || (leads[id] == 0 && Follows(tail, id));
  }
}

}  // namespace texto::lm
