#pragma once
// Lays words out as prose: sentences with their capitals and punctuation,
// lines wrapped at a width, paragraphs parted by a blank line.

#include <cstddef>
#include <string>
#include <string_view>

namespace texto {

class Layout {
public:
  Layout(std::size_t width, std::size_t expected) : width_(width) { out_.reserve(expected); }

  // A word with what follows it directly (a full stop, a comma, nothing).
  void Word(std::string_view word, bool capital, std::string_view after) {
    const std::size_t size = word.size() + after.size();
    if (column_ > 0 && column_ + 1 + size > width_) {
      out_.push_back('\n');
      column_ = 0;
    } else if (column_ > 0) {
      out_.push_back(' ');
      ++column_;
    }
    const std::size_t start = out_.size();
    out_ += word;
    if (capital && out_[start] >= 'a' && out_[start] <= 'z') out_[start] = static_cast<char>(out_[start] - 'a' + 'A');
    out_ += after;
    column_ += size;
  }

  void EndParagraph() {
    out_ += "\n\n";
    column_ = 0;
  }

  std::string Finish() {
    if (column_ > 0) out_.push_back('\n');
    return std::move(out_);
  }

private:
  std::size_t width_;
  std::string out_;
  std::size_t column_ = 0;
};

}  // namespace texto
