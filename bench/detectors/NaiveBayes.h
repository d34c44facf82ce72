#pragma once
// Multinomial naive Bayes over string features with add-one (Laplace)
// smoothing: the classic text classifier, the first thing a suspicious reader
// with a corpus would try.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Kind.h"

namespace detectors {

class NaiveBayes {
public:
  void Train(const std::vector<std::string>& features, Kind kind);

  // The kind with the higher posterior; a tie goes to prose. Features never
  // seen in training carry no evidence and are skipped.
  Kind Classify(const std::vector<std::string>& features) const;

private:
  static constexpr std::size_t kKinds = 2;
  std::unordered_map<std::string, std::array<std::uint64_t, kKinds>> counts_;
  std::array<std::uint64_t, kKinds> featureTotals_{};
  std::array<std::uint64_t, kKinds> documents_{};
};

}  // namespace detectors
