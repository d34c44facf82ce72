#pragma once
// How far a reading gets from one line start of a text, whether or not a
// disguised text starts there: what the false-start benchmark counts.

#include <cstddef>
#include <cstdint>

#include "texto_frame.h"

namespace texto {

struct StartProbe {
  std::size_t line = 0;
  bool afterStop = false;      // the word before ends a sentence in the text (or there is none)
  std::uint32_t fitting = 0;   // words that fit where they stand, from the start on
  std::uint32_t agreeing = 0;  // of those, the words before the first sentence end that disagrees
  frame::HeaderState header = frame::HeaderState::NeedMore;  // what the fitting words' header says
  unsigned version = 0;
  std::uint32_t headerWords = 0;  // words read when the header was decided
};

}  // namespace texto
