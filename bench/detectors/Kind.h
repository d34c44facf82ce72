#pragma once
// The two kinds of text every detector tells apart.

namespace detectors {

enum class Kind { Prose = 0, Disguised = 1 };

}  // namespace detectors
