// The integer GPT-2's speed and what it gives, driven by run-bench.sh:
//   bench_texto_lm quantize HUB_FOLDER OUT.tlm
//   bench_texto_lm speed MODEL.tlm TOKENS THREADS [scalar]
//     tokens a second over a fixed stream of ids, with the coder's frequencies each step
//   bench_texto_lm nll MODEL.tlm IDS_FILE THREADS
//     the natural-log loss of each id after the ones before it, from the integer logits
//   bench_texto_lm digest MODEL.tlm TOKENS THREADS [scalar]
//     the SHA-256 of every logit and frequency over a fixed walk of tokens: the
//     same on every machine, build and thread count, or the coder would fail
// Floating point appears only here, to report: never in the engine.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "lm_model_file.h"
#include "lm_session.h"
#include "lm_sha256.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: bench_texto_lm quantize HUB_FOLDER OUT | speed MODEL TOKENS THREADS [scalar] | "
                       "digest MODEL TOKENS THREADS [scalar] | nll MODEL IDS THREADS\n");
  return 2;
}

std::optional<texto::lm::ModelFile> OpenModel(const char* path) {
  std::string error;
  auto model = texto::lm::ModelFile::Open(path, &error);
  if (!model) std::fprintf(stderr, "bench_texto_lm: %s\n", error.c_str());
  return model;
}

int Speed(const texto::lm::ModelFile& model, unsigned tokens, unsigned threads, bool scalar) {
  texto::lm::Session session(model, threads, scalar ? texto::lm::ScalarKernels() : texto::lm::BestKernels());
  std::vector<texto::lm::Candidate> candidates;
  const texto::lm::CoderRule rule;
  std::string error;
  std::uint32_t token = 464;  // any fixed start
  const auto start = std::chrono::steady_clock::now();
  for (unsigned i = 0; i < tokens; ++i) {
    if (!session.Append(token, &error)) return std::fprintf(stderr, "bench_texto_lm: %s\n", error.c_str()), 1;
    session.Frequencies(rule, candidates);
    token = candidates[i % 7 % candidates.size()].token;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s threads=%u path=%s tokens=%u seconds=%.3f tokens_per_second=%.1f\n", model.Name().substr(0, 16).c_str(),
              threads, scalar ? "scalar" : std::string(texto::lm::BestKernels().name).c_str(), tokens, seconds,
              tokens / seconds);
  return 0;
}

int Digest(const texto::lm::ModelFile& model, unsigned tokens, unsigned threads, bool scalar) {
  texto::lm::Session session(model, threads, scalar ? texto::lm::ScalarKernels() : texto::lm::BestKernels());
  std::vector<texto::lm::Candidate> candidates;
  texto::lm::Sha256 sha;
  std::string error;
  std::uint32_t token = 464;
  for (unsigned i = 0; i < tokens; ++i) {
    if (!session.Append(token, &error)) return std::fprintf(stderr, "bench_texto_lm: %s\n", error.c_str()), 1;
    const auto& logits = session.Logits();
    sha.Add(logits.data(), logits.size() * sizeof logits[0]);
    session.Frequencies(texto::lm::CoderRule(), candidates);
    sha.Add(candidates.data(), candidates.size() * sizeof candidates[0]);
    token = candidates[i % 5 % candidates.size()].token;
  }
  std::printf("model %s tokens %u digest %s\n", model.Name().c_str(), tokens, texto::lm::Hex(sha.Finish()).c_str());
  return 0;
}

int Nll(const texto::lm::ModelFile& model, const char* ids_path, unsigned threads) {
  std::ifstream in(ids_path);
  std::vector<std::uint32_t> ids;
  for (std::uint32_t id; in >> id;) ids.push_back(id);
  texto::lm::Session session(model, threads);
  std::string error;
  double total = 0;
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < ids.size() && i < model.dims().n_positions; ++i) {
    if (!session.Append(ids[i], &error)) return std::fprintf(stderr, "bench_texto_lm: %s\n", error.c_str()), 1;
    const auto& logits = session.Logits();
    double top = -1e300;
    for (const auto l : logits) top = std::max(top, static_cast<double>(l) / 65536.0);
    double sum = 0;
    for (const auto l : logits) sum += std::exp(static_cast<double>(l) / 65536.0 - top);
    const double nll = top + std::log(sum) - static_cast<double>(logits[ids[i + 1]]) / 65536.0;
    std::printf("%.6f\n", nll);
    total += nll;
    ++count;
  }
  std::fprintf(stderr, "tokens=%zu mean_nll=%.5f perplexity=%.4f\n", count, total / static_cast<double>(count),
               std::exp(total / static_cast<double>(count)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "quantize" && argc == 4) {
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    const auto model = texto::lm::QuantizeFromHub(argv[2], argv[3], &error);
    if (!model) return std::fprintf(stderr, "bench_texto_lm: %s\n", error.c_str()), 1;
    std::printf("%s %.1f s\n", model->Name().c_str(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return 0;
  }
  if (((command == "speed" || command == "digest") && (argc == 5 || argc == 6)) || (command == "nll" && argc == 5)) {
    const auto model = OpenModel(argv[2]);
    if (!model) return 1;
    const auto threads = static_cast<unsigned>(std::atoi(argv[4]));
    if (command == "digest")
      return Digest(*model, static_cast<unsigned>(std::atoi(argv[3])), threads, argc == 6 && std::string(argv[5]) == "scalar");
    if (command == "speed")
      return Speed(*model, static_cast<unsigned>(std::atoi(argv[3])), threads, argc == 6 && std::string(argv[5]) == "scalar");
    return Nll(*model, argv[3], threads);
  }
  return Usage();
}
