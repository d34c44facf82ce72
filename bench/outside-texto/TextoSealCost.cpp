// What sealing costs: the key derivation's time and memory (each disguise
// and each reveal of a sealed text derives its key once), and what it adds
// to a letter: carried bytes and words of text.
//
// Each derivation's time is what one guess at the passphrase costs an
// attacker on one core of this machine (with the memory it needs, which is
// what keeps them from running many at once); the label says so.
//
// Counters: memory_MiB, the derivation's memory; added_bytes, the carried
// bytes sealing adds to the 1 KB sample letter; words and sealed_words, the
// letter's text without and with a passphrase (the mean of several sealed
// texts, which differ each time).

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "BenchLetters.h"
#include "texto.h"
#include "texto_chunks.h"
#include "texto_passphrase.h"
#include "texto_seal.h"

namespace {

const texto::Passphrase& Key() {
  static const texto::Passphrase key("a lamp in the orchard at dusk");
  return key;
}

std::size_t Words(const std::string& text) {
  std::istringstream in(text);
  std::size_t words = 0;
  for (std::string word; in >> word;) ++words;
  return words;
}

void Derive(benchmark::State& state, texto::seal::KeyCost cost) {
  for (auto _ : state) {
    texto::seal::Sealer sealer(Key(), cost);
    benchmark::DoNotOptimize(sealer.salt());
  }
  state.counters["memory_MiB"] = static_cast<double>(cost.MemoryBytes()) / (1 << 20);
  state.counters["passes"] = cost.passes;
  state.SetLabel("the time is one guess's cost");
}

// What new texts take.
void KeyDerivation(benchmark::State& state) { Derive(state, texto::seal::kWriteCost); }

// What texts made before took, and still reveal at.
void KeyDerivationOfEarlierTexts(benchmark::State& state) { Derive(state, texto::seal::kFirstWriteCost); }

// The most a reader accepts from a text: what a hostile text can ask of it.
void KeyDerivationAtTheReadersBound(benchmark::State& state) { Derive(state, texto::seal::kMostCost); }

void SealedLetter(benchmark::State& state) {
  const std::string letter = ReadLetter("letter-1k.txt");
  std::string plain, sealed;
  texto::chunks::Writer(texto::chunks::kDialogue).Put(letter, true, plain);
  texto::chunks::Writer(texto::chunks::kDialogue, &Key()).Put(letter, true, sealed);
  const std::size_t words = Words(texto::Disguise(letter));
  double sealedWords = 0;
  std::size_t runs = 0;
  for (auto _ : state) {
    sealedWords += static_cast<double>(Words(texto::Disguise(letter, &Key())));
    ++runs;
  }
  state.counters["letter_bytes"] = static_cast<double>(letter.size());
  state.counters["added_bytes"] = static_cast<double>(sealed.size()) - static_cast<double>(plain.size());
  state.counters["words"] = static_cast<double>(words);
  state.counters["sealed_words"] = sealedWords / static_cast<double>(runs);
}

}  // namespace

BENCHMARK(KeyDerivation)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(KeyDerivationOfEarlierTexts)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(KeyDerivationAtTheReadersBound)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(SealedLetter)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
