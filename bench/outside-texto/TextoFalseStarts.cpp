// How often ordinary prose passes for the start of a disguised text: every
// line start of every book in a folder (and of the books run together to
// 10 MB) is read as if a text began there, and counted by how far it gets.
//
//   bench_texto_false_starts [CORPUS_FOLDER]
//
// A start that gets through the header (magic, a version this reader knows
// or the next, flags, lengths) but not through the certainty check is no
// start; one that gets through both is a false start, which would call a
// plain text damaged or newer. The estimate multiplies the two rates, which
// depend on different things (the header on the coded bytes, the check on
// the words' fit and the text's full stops).

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "texto_format1.h"
#include "texto_format2.h"

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::uint32_t, 8> kDepths = {10, 20, 30, 40, 50, 60, 80, 100};
constexpr std::uint32_t kCap = 100;

struct Counts {
  // The versions the format's reader takes a header for.
  unsigned firstVersion = 2, lastVersion = 3;
  std::uint64_t starts = 0;
  std::uint64_t headerDecided = 0;  // the words fit as far as the header
  std::uint64_t magic = 0;          // ... and it opens with the magic, flags and lengths right
  std::uint64_t versionKnown = 0;   // ... and names this format or the next
  std::uint64_t newer = 0;          // ... the next
  std::array<std::uint64_t, kDepths.size()> agreeing{};
  std::array<std::uint64_t, kDepths.size()> falseStarts{};
  std::uint64_t fittingTotal = 0;
  std::uint32_t longestFit = 0;
  // The same for the starts that open a sentence of the book's.
  std::uint64_t sentenceStarts = 0;
  std::array<std::uint64_t, kDepths.size()> sentenceAgreeing{};

  void Add(const texto::StartProbe& p) {
    ++starts;
    fittingTotal += p.fitting;
    longestFit = std::max(longestFit, p.fitting);
    if (p.header != texto::frame::HeaderState::NeedMore) ++headerDecided;
    const bool headerOk = p.header == texto::frame::HeaderState::Ready;
    if (headerOk) ++magic;
    const bool known = headerOk && p.version >= firstVersion && p.version <= lastVersion;
    if (known) ++versionKnown;
    if (known && p.version > firstVersion) ++newer;
    if (p.afterStop) ++sentenceStarts;
    for (std::size_t k = 0; k < kDepths.size(); ++k) {
      if (p.agreeing >= kDepths[k]) {
        ++agreeing[k];
        if (p.afterStop) ++sentenceAgreeing[k];
        if (known) ++falseStarts[k];
      }
    }
  }
  void Add(const Counts& o) {
    starts += o.starts;
    headerDecided += o.headerDecided;
    magic += o.magic;
    versionKnown += o.versionKnown;
    newer += o.newer;
    fittingTotal += o.fittingTotal;
    longestFit = std::max(longestFit, o.longestFit);
    sentenceStarts += o.sentenceStarts;
    for (std::size_t k = 0; k < kDepths.size(); ++k) {
      agreeing[k] += o.agreeing[k];
      sentenceAgreeing[k] += o.sentenceAgreeing[k];
      falseStarts[k] += o.falseStarts[k];
    }
  }
};

struct Measured {
  Counts second;  // today's format
  Counts first{1, 1};  // the word-list format
  void Add(const Measured& o) {
    second.Add(o.second);
    first.Add(o.first);
  }
};

Measured Measure(const std::string& text) {
  Measured m;
  for (const auto& probe : texto::format2::ProbeStarts(text, kCap)) m.second.Add(probe);
  for (const auto& probe : texto::format1::ProbeStarts(text, kCap)) m.first.Add(probe);
  return m;
}

void PrintRow(const std::string& name, const Counts& c) {
  std::printf("%-36s %8llu %8llu %6llu %6llu %5llu %5.1f", name.c_str(), (unsigned long long)c.starts,
              (unsigned long long)c.headerDecided, (unsigned long long)c.magic,
              (unsigned long long)c.versionKnown, (unsigned long long)c.newer,
              c.starts ? double(c.fittingTotal) / double(c.starts) : 0.0);
  for (std::size_t k = 0; k < kDepths.size(); ++k) std::printf(" %7llu", (unsigned long long)c.agreeing[k]);
  std::printf("\n");
}

void PrintEstimate(const Counts& c) {
  std::printf("\nthe most words that fit from any start: %u\n", c.longestFit);
  if (c.headerDecided == 0) {
    std::printf("no start's words fit as far as the header\n");
    return;
  }
  const double header = double(c.versionKnown) / double(c.headerDecided);
  std::printf("header passes (a version the reader takes), of starts whose words reach it: %llu / %llu = %.2e\n",
              (unsigned long long)c.versionKnown, (unsigned long long)c.headerDecided, header);
  std::printf("%-8s %10s %12s %14s %12s   %s\n", "words", "agreeing", "of starts", "est. false", "seen false",
              "starts opening a sentence: agreeing, of them, est. false");
  for (std::size_t k = 0; k < kDepths.size(); ++k) {
    const double agree = double(c.agreeing[k]) / double(c.starts);
    const double sentence = double(c.sentenceAgreeing[k]) / double(c.sentenceStarts);
    std::printf("%-8u %10llu %12.2e %14.2e %12llu   %8llu %10.2e %10.2e\n", kDepths[k],
                (unsigned long long)c.agreeing[k], agree, agree * header, (unsigned long long)c.falseStarts[k],
                (unsigned long long)c.sentenceAgreeing[k], sentence, sentence * header);
  }
  std::printf("(%llu starts open a sentence)\n", (unsigned long long)c.sentenceStarts);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path(VEXTREL_CORPUS_DIR);
  if (!fs::is_directory(folder)) {
    std::fprintf(stderr, "no corpus folder at %s\n", folder.c_str());
    return 2;
  }
  std::vector<fs::path> books;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".txt") books.push_back(entry.path());
  std::sort(books.begin(), books.end());

  auto header = [] {
    std::printf("%-36s %8s %8s %6s %6s %5s %5s", "book", "starts", "header", "magic", "known", "next", "fit");
    for (auto d : kDepths) std::printf("   >=%-3u", d);
    std::printf("\n");
  };
  Measured all;
  std::string tenMB;
  std::vector<std::pair<std::string, Measured>> rows;
  for (const auto& book : books) {
    std::ifstream in(book, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    if (tenMB.size() < (std::size_t{10} << 20)) tenMB += text;
    rows.emplace_back(book.filename().string(), Measure(text));
    all.Add(rows.back().second);
  }
  tenMB.resize(std::min(tenMB.size(), std::size_t{10} << 20));
  const Measured ten = Measure(tenMB);
  for (int format : {2, 1}) {
    std::printf("\n=== %s ===\n", format == 2 ? "Today's format (language model): known = version 2 or 3"
                                                : "The first format (word lists): known = version 1");
    header();
    auto pick = [format](const Measured& m) -> const Counts& { return format == 2 ? m.second : m.first; };
    for (const auto& [name, m] : rows) PrintRow(name, pick(m));
    PrintRow("all books", pick(all));
    PrintRow("the books run together, 10 MB", pick(ten));
    std::printf("\nAll books:");
    PrintEstimate(pick(all));
    std::printf("\nThe 10 MB:");
    PrintEstimate(pick(ten));
    std::printf("\nThe reader's certainty check: %u words.\n",
                format == 2 ? texto::format2::kCertainWords : unsigned(texto::format1::kCertainWords));
  }
  std::printf("\n(starts: line starts; header: the words fit as far as the header; magic: and it\n"
              "holds with its flags and lengths; known: and names a version the reader takes; next: of\n"
              "those, a later one; fit: mean words that fit, of %u; >=N: starts whose first N words fit\n"
              "and end sentences where the text's stops do)\n",
              kCap);
  return 0;
}
