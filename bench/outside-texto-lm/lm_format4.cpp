// The language model's disguise, measured. Run by hand:
//   lm_format4 letter [MODEL] [THREADS]   a 1 KB letter both ways with the
//       real model (default distilbert/distilgpt2, fetched where missing):
//       seconds, tokens/s, and the text's bytes per byte of the letter
//   lm_format4 round-trips [N] [JOBS] [MODEL]   N (10000) round trips of
//       random data, 0 to 256 bytes, with the tests' tiny model (or MODEL):
//       failures counted
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BenchLetters.h"
#include "LmFixtures.h"
#include "TinyLm.h"
#include "texto_format4.h"
#include "texto_lm_files.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int Letter(const std::string& name, unsigned threads) {
  std::string error;
  const auto model = texto::format4::FetchModel(name, {}, &error);
  if (!model) {
    std::fprintf(stderr, "lm_format4: %s\n", error.c_str());
    return 1;
  }
  const std::string letter = ReadLetter("letter-1k.txt");
  const auto m = model->View();
  auto start = std::chrono::steady_clock::now();
  const std::string text = texto::format4::Disguise(letter, m, nullptr, threads);
  const double write = Seconds(start);
  start = std::chrono::steady_clock::now();
  const std::string back = texto::format4::Reveal(text, m, texto::kDefaultMaxSize, nullptr, threads);
  const double read = Seconds(start);
  std::string raw;
  for (const std::string& p : texto::format4::MailParagraphs(text)) raw += (raw.empty() ? "" : "\n\n") + p;
  const auto tokens = static_cast<double>(m.tokenizer.Encode(raw).size());
  const auto words = std::count(text.begin(), text.end(), ' ') + std::count(text.begin(), text.end(), '\n');
  std::printf("%s, %u thread(s): letter %zu bytes -> text %zu bytes (%.2f x), about %td words, %.0f tokens\n",
              name.c_str(), threads, letter.size(), text.size(),
              static_cast<double>(text.size()) / static_cast<double>(letter.size()), words, tokens);
  std::printf("disguise %.2f s (%.1f tokens/s), reveal %.2f s (%.1f tokens/s), %s\n", write, tokens / write, read,
              tokens / read, back == letter ? "came back" : "DID NOT COME BACK");
  return back == letter ? 0 : 1;
}

int RoundTrips(unsigned count, unsigned jobs, const std::string& name) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "lm_format4_tiny";
  std::optional<lm_test::TinyLm> tiny;
  std::unique_ptr<texto::format4::LoadedModel> real;
  std::string error;
  if (name.empty()) tiny.emplace(lm_test::MakeTinyLm(folder));
  else if (!(real = texto::format4::FetchModel(name, {}, &error))) {
    std::fprintf(stderr, "lm_format4: %s\n", error.c_str());
    return 1;
  }
  const texto::lm::ModelFile& file = tiny ? tiny->file : real->file;
  // A tokenizer serves one thread at a time: each job has its own.
  std::vector<std::string_view> files{"vocab.json", "merges.txt"};
  const auto vocabulary = tiny ? std::optional<std::filesystem::path>(folder) : texto::lm::FindModel(name, files, &error);
  std::atomic<unsigned> next{0}, failures{0};
  std::atomic<std::uint64_t> bytes{0}, textBytes{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (unsigned j = 0; j < jobs; ++j)
    workers.emplace_back([&] {
      std::string why;
      const std::optional<texto::lm::Tokenizer> tokenizer = texto::lm::Tokenizer::Load(*vocabulary, &why);
      if (!tokenizer) throw std::runtime_error(why);
      const texto::format4::Model m{file, *tokenizer};
      for (unsigned i; (i = next++) < count;) {
        if (i % 1000 == 0) std::fprintf(stderr, "%u round trips begun, %u failures, %.0f s\n", i, failures.load(), Seconds(start));
        std::mt19937 random(i);
        const std::string data = lm_test::RandomBytes(random() % 257, static_cast<std::uint32_t>(random()));
        try {
          const std::string text = texto::format4::Disguise(data, m);
          textBytes += text.size();
          bytes += data.size();
          if (texto::format4::Reveal(text, m) != data) {
            ++failures;
            std::fprintf(stderr, "round trip %u: different data\n", i);
          }
        } catch (const std::exception& e) {
          ++failures;
          std::fprintf(stderr, "round trip %u: %s\n", i, e.what());
        }
      }
    });
  for (auto& w : workers) w.join();
  std::printf("%s: %u round trips of 0..256 random bytes, %u jobs: %u failures; %.1f s; text %.2f x the data\n",
              name.empty() ? "tiny model" : name.c_str(), count, jobs, failures.load(), Seconds(start),
              static_cast<double>(textBytes.load()) / static_cast<double>(std::max<std::uint64_t>(1, bytes.load())));
  if (tiny) std::filesystem::remove_all(folder);
  return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "letter")
    return Letter(argc > 2 ? argv[2] : std::string(texto::format4::kDefaultModel),
                  argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1);
  if (what == "round-trips")
    return RoundTrips(argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 10000,
                      argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1, argc > 4 ? argv[4] : "");
  std::fprintf(stderr, "usage: lm_format4 letter [MODEL] [THREADS] | round-trips [N] [JOBS] [MODEL]\n");
  return 2;
}
