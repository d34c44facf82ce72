#include "ThresholdRule.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <utility>

namespace detectors {

ThresholdRule FitThreshold(const std::vector<double>& scores, const std::vector<Kind>& kinds) {
  if (scores.size() != kinds.size()) throw std::invalid_argument("one kind per score is needed");
  std::vector<std::pair<double, Kind>> sorted;
  for (std::size_t i = 0; i < scores.size(); ++i) sorted.emplace_back(scores[i], kinds[i]);
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  // Sweep the candidate thresholds upwards: each distinct score, then one
  // above them all. Below the first, every window is called prose.
  std::size_t right = static_cast<std::size_t>(std::count(kinds.begin(), kinds.end(), Kind::Prose));
  ThresholdRule best{sorted.empty() ? 0.0 : sorted.front().first};
  std::size_t bestRight = right;
  for (std::size_t i = 0; i < sorted.size();) {
    // Move every window scoring sorted[i].first to the disguised side.
    const double score = sorted[i].first;
    for (; i < sorted.size() && sorted[i].first == score; ++i) {
      if (sorted[i].second == Kind::Disguised)
        ++right;
      else
        --right;
    }
    if (right > bestRight) {
      bestRight = right;
      best.below = i < sorted.size() ? sorted[i].first : std::numeric_limits<double>::infinity();
    }
  }
  return best;
}

}  // namespace detectors
