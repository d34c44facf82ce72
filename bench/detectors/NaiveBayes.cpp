#include "NaiveBayes.h"

#include <cmath>

namespace detectors {

void NaiveBayes::Train(const std::vector<std::string>& features, Kind kind) {
  const auto k = static_cast<std::size_t>(kind);
  ++documents_[k];
  for (const std::string& feature : features) {
    auto [entry, added] = counts_.try_emplace(feature);
    if (added) entry->second.fill(0);
    ++entry->second[k];
    ++featureTotals_[k];
  }
}

Kind NaiveBayes::Classify(const std::vector<std::string>& features) const {
  const double vocabulary = static_cast<double>(counts_.size());
  const double allDocuments = static_cast<double>(documents_[0] + documents_[1]);
  std::array<double, kKinds> score{};
  for (std::size_t k = 0; k < kKinds; ++k)
    score[k] = std::log((static_cast<double>(documents_[k]) + 1.0) / (allDocuments + kKinds));
  for (const std::string& feature : features) {
    const auto found = counts_.find(feature);
    if (found == counts_.end()) continue;
    for (std::size_t k = 0; k < kKinds; ++k)
      score[k] += std::log((static_cast<double>(found->second[k]) + 1.0) /
                           (static_cast<double>(featureTotals_[k]) + vocabulary));
  }
  return score[1] > score[0] ? Kind::Disguised : Kind::Prose;
}

}  // namespace detectors
