#pragma once
// Inputs and text surgery shared by the disguise tests.

#include <cctype>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "texto_seal.h"

namespace texto_test {

// Fixes the seal's random source (salt, stream header, seed) to the same
// bytes every run, for a sealed text that can be made again byte for byte;
// UnfixRandomSource puts the system's back.
inline void FixRandomSource() {
  texto::seal::SetRandomSourceForTesting([counter = std::uint32_t{0}](unsigned char* out, std::size_t size) mutable {
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<unsigned char>((counter++ * 2654435761u) >> 24);
  });
}
inline void UnfixRandomSource() { texto::seal::SetRandomSourceForTesting({}); }

inline std::string RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// A text written by an earlier version of the tool, or the data it holds.
inline std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(TEXTO_FIXTURES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

inline const std::string& Letter() {
  static const std::string letter =
      "BEGIN\r\n"
      "Dear Margaret,\r\n"
      "\r\n"
      "Thank you so much for your kind letter and for the photographs of the\r\n"
      "garden. The roses look wonderful this year, and I was glad to hear that\r\n"
      "your brother has finally found a house near the river. We are all well\r\n"
      "here, although the weather has been cold and wet for most of the month.\r\n"
      "\r\n"
      "I will be in town on the twelfth and would love to meet for lunch if you\r\n"
      "are free. Let me know which day suits you best.\r\n"
      "\r\n"
      "With love,\r\n"
      "Helen\r\n";
  return letter;
}

// One word of a text with where it stands.
struct Word {
  std::size_t begin;
  std::size_t end;
  std::string text;
};

// The words as the reader sees them: runs of letters, with apostrophes
// inside them.
inline std::vector<Word> WordsOf(const std::string& text) {
  auto letter = [&](std::size_t i) { return i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])); };
  std::vector<Word> words;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!letter(i)) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (letter(i) || (text[i] == '\'' && letter(i + 1))) ++i;
    words.push_back({start, i, text.substr(start, i - start)});
  }
  return words;
}

// The text's sentences, each with the punctuation that ends it.
inline std::vector<std::string> SentencesOf(const std::string& text) {
  std::vector<std::string> sentences;
  std::string current;
  for (char ch : text) {
    current += ch;
    // "Mr." and the like end no sentence, after an opening quote too.
    const std::size_t wordStart = current.find_last_of(" \n\"-") + 1;  // npos + 1 is 0
    const std::string last = current.substr(wordStart);
    const bool title = last == "Mr." || last == "Mrs." || last == "Dr." || last == "St." || last == "Messrs.";
    if ((ch == '.' && !title) || ch == '?') {
      std::size_t start = current.find_first_not_of(" \n");
      sentences.push_back(current.substr(start));
      current.clear();
    }
  }
  return sentences;
}

}  // namespace texto_test
