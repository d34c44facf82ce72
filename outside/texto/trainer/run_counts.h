#pragma once
// Counting n-grams for the trainers: each run of a key in a sorted list.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace texto_trainer {

struct Counted {
  std::uint64_t key;
  std::uint64_t count;
};

// The keys sorted and counted, each once with its count, ascending; the
// list given is emptied to give its memory back.
inline std::vector<Counted> CountRuns(std::vector<std::uint64_t>& keys) {
  std::sort(keys.begin(), keys.end());
  std::vector<Counted> out;
  for (std::size_t i = 0; i < keys.size();) {
    std::size_t j = i;
    while (j < keys.size() && keys[j] == keys[i]) ++j;
    out.push_back({keys[i], j - i});
    i = j;
  }
  keys.clear();
  keys.shrink_to_fit();
  return out;
}

}  // namespace texto_trainer
