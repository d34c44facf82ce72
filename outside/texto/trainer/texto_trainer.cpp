// texto_trainer: builds the disguise's language model from a folder of
// plain-text books.
//
//   texto_trainer OUT HELD_OUT NEVER_SAY FOLDER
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
#include <sstream>
#include <string>
#include <vector>

#include "corpus_reader.h"
#include "model_builder.h"
#include "trainer_files.h"


int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: texto_trainer OUT HELD_OUT NEVER_SAY FOLDER\n", stderr);
    return 2;
  }
  try {
    const std::set<std::string> heldOut = texto_trainer::ReadList(argv[2]);
    const std::set<std::string> neverSay = texto_trainer::ReadList(argv[3]);
    const std::vector<std::filesystem::path> books = texto_trainer::Books(argv[4], heldOut);
    texto_trainer::Corpus corpus;
    for (const auto& book : books) corpus.Add(texto_trainer::ReadFile(book));
    texto_trainer::Summary summary;
    std::string model = texto_trainer::BuildModel(corpus, neverSay, texto_trainer::Settings{}, summary);
    texto_trainer::WriteFile(argv[1], model);
    std::cerr << "texto_trainer: " << books.size() << " books, " << corpus.sentences().size() << " sentences; "
              << summary.words << " words, " << summary.pairs << " two-word contexts, " << summary.entries
              << " entries, " << summary.bytes << " bytes\n";
  } catch (const std::exception& e) {
    std::cerr << "texto_trainer: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
