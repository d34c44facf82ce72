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

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The lines of a list file, blanks and comments left out.
std::set<std::string> ReadList(const fs::path& path) {
  std::istringstream in(ReadFile(path));
  std::set<std::string> items;
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
    if (!line.empty()) items.insert(line);
  }
  return items;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: texto_trainer OUT HELD_OUT NEVER_SAY FOLDER\n", stderr);
    return 2;
  }
  try {
    const std::set<std::string> heldOut = ReadList(argv[2]);
    const std::set<std::string> neverSay = ReadList(argv[3]);
    std::vector<fs::path> books;
    for (const auto& entry : fs::directory_iterator(argv[4]))
      if (entry.path().extension() == ".txt" && !heldOut.count(entry.path().filename().string()))
        books.push_back(entry.path());
    std::sort(books.begin(), books.end());
    if (books.empty()) throw std::runtime_error(std::string("no books in ") + argv[4]);
    texto_trainer::Corpus corpus;
    for (const auto& book : books) corpus.Add(ReadFile(book));
    texto_trainer::Summary summary;
    std::string model = texto_trainer::BuildModel(corpus, neverSay, texto_trainer::Settings{}, summary);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << model;
    out.close();
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[1]);
    std::cerr << "texto_trainer: " << books.size() << " books, " << corpus.sentences().size() << " sentences; "
              << summary.words << " words, " << summary.pairs << " two-word contexts, " << summary.entries
              << " entries, " << summary.bytes << " bytes\n";
  } catch (const std::exception& e) {
    std::cerr << "texto_trainer: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
