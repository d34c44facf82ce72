#pragma once
// A rule of thumb on one number per window: "disguised when the number is
// below a threshold", the threshold chosen where it is right most often on
// the training windows.

#include <vector>

#include "Kind.h"

namespace detectors {

struct ThresholdRule {
  double below = 0;  // windows scoring less than this are called disguised

  Kind Classify(double score) const { return score < below ? Kind::Disguised : Kind::Prose; }
};

// The threshold that classifies most of the given windows rightly; among
// equally good ones, the lowest. Scores may be infinite.
ThresholdRule FitThreshold(const std::vector<double>& scores, const std::vector<Kind>& kinds);

}  // namespace detectors
