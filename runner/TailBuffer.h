#pragma once
// Keeps the last `capacity` bytes of a stream of unknown length, so that a
// child that writes without end costs us a bounded amount of memory.

#include <cstddef>
#include <string>

namespace runner {

class TailBuffer {
public:
  explicit TailBuffer(std::size_t capacity) : capacity_(capacity) {}

  void Append(const char* data, std::size_t size) {
    if (size >= capacity_) {
      text_.assign(data + (size - capacity_), capacity_);
      return;
    }
    text_.append(data, size);
    if (text_.size() > capacity_) text_.erase(0, text_.size() - capacity_);
  }

  const std::string& Text() const { return text_; }

private:
  std::size_t capacity_;
  std::string text_;
};

}  // namespace runner
