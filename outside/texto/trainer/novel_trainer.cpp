// novel_trainer: builds the third format's language model from a folder of
// plain-text books.
//
//   novel_trainer OUT HELD_OUT NEVER_SAY FOLDER
//
// Reads every *.txt file of FOLDER in name order, leaves out the books named
// in the file HELD_OUT (one file name a line) and every word in NEVER_SAY
// (one word a line, '#' starts a comment), and writes the model to OUT. The
// same books always give the same model, byte for byte.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "novel_corpus.h"
#include "novel_model_builder.h"
#include "trainer_files.h"

int main(int argc, char** argv) {
  texto_trainer::NovelSettings settings;
  // Settings to try other models with: NAME=VALUE before the operands.
  while (argc > 1 && std::string(argv[1]).find('=') != std::string::npos) {
    const std::string arg = argv[1];
    const std::string name = arg.substr(0, arg.find('='));
    const std::uint64_t value = std::stoull(arg.substr(arg.find('=') + 1));
    if (name == "escape-percent") settings.escapePercent = value;
    else if (name == "keep-percent") settings.singleKeepPercent = value;
    else if (name == "min-pair") settings.minPairCount = value;
    else if (name == "min-triple") settings.minTripleCount = value;
    else if (name == "min-follower") settings.minFollowerCount = value;
    else {
      std::fprintf(stderr, "novel_trainer: unknown setting %s\n", name.c_str());
      return 2;
    }
    --argc;
    ++argv;
  }
  if (argc != 5) {
    std::fputs("usage: novel_trainer [SETTING=N]... OUT HELD_OUT NEVER_SAY FOLDER\n", stderr);
    return 2;
  }
  namespace fs = std::filesystem;
  try {
    const std::set<std::string> heldOut = texto_trainer::ReadList(argv[2]);
    const std::set<std::string> neverSay = texto_trainer::ReadList(argv[3]);
    const std::vector<fs::path> books = texto_trainer::Books(argv[4], heldOut);
    texto_trainer::NovelCorpus corpus;
    for (const auto& book : books) corpus.Add(book.filename().string(), texto_trainer::ReadFile(book));
    texto_trainer::NovelSummary summary;
    const std::string model = texto_trainer::BuildNovelModel(corpus, neverSay, settings, summary);
    texto_trainer::WriteFile(argv[1], model);
    std::cerr << "novel_trainer: " << books.size() << " books, " << summary.trainingTokens << " tokens; "
              << summary.words << " words, " << summary.names << " names in " << summary.casts << " casts, "
              << summary.pairs << " two-token and " << summary.triples << " three-token contexts, " << summary.entries
              << " entries (" << summary.singleEntries << " after one token), " << summary.bytes << " bytes\n";
  } catch (const std::exception& e) {
    std::cerr << "novel_trainer: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
