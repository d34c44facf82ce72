#pragma once
// What the passphrase dialog says and how much it takes, the same on every
// system: both dialogs are made from these.

#include <cctype>
#include <string>

namespace passphrase_words {

// Characters (UTF-16 units), not bytes: at most three bytes each in UTF-8
// (four for a pair of surrogates, two units), so a passphrase always fits
// the pipe that hands it to the tool.
inline constexpr int kMaxCharacters = 1024;

inline constexpr const char* kSealTitle = "Set Passphrase";
inline constexpr const char* kRevealTitle = "Passphrase";
inline constexpr const char* kSealIntro =
    "Vextrel seals the text with this passphrase, until you forget it or close the program. "
    "Without it nobody can turn the text back.";
inline constexpr const char* kRevealIntro = "The text is sealed with a passphrase. Type it to turn the text back.";
inline constexpr const char* kTheTwoDiffer = "The two passphrases differ: type the same one twice.";

// A rule's word as the dialog shows it: a sentence, capital first, full
// stop last (the rules speak plain ASCII).
inline std::string Sentence(std::string said) {
  const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!said.empty() && space(said.back())) said.pop_back();
  std::size_t first = 0;
  while (first < said.size() && space(said[first])) ++first;
  said.erase(0, first);
  if (said.empty()) return said;
  said[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(said[0])));
  if (said.back() != '.') said += '.';
  return said;
}

}  // namespace passphrase_words
