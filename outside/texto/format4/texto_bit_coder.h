#pragma once
// A binary arithmetic coder of 32-bit registers with carries deferred as
// pending bits, run both ways over the same intervals. The writer DECODES:
// the carried bits are read as if they were a coded stream, and each step
// picks the token whose share of the interval holds them. The reader
// ENCODES the tokens it sees and gets the same bits back: a bit is given
// out only once every point of the interval agrees on it, and the writer's
// bits are such a point.
//
// Shares are of a total of at most 2^16, far below a quarter of the
// smallest interval after renormalising (2^30), so every share keeps at
// least one value.

#include <cstdint>
#include <functional>
#include <span>

namespace texto::format4 {

class BitCoder {
public:
  static constexpr std::uint64_t kTop = 0xFFFFFFFFu;
  static constexpr std::uint64_t kHalf = std::uint64_t{1} << 31;
  static constexpr std::uint64_t kQuarter = std::uint64_t{1} << 30;
  static constexpr std::uint32_t kMostTotal = 1u << 16;

  // Bit i of the stream the writer carries.
  using Source = std::function<unsigned(std::uint64_t i)>;
  // Each bit the tokens so far have settled, in order.
  using Sink = std::function<void(unsigned bit)>;

  // A decoder when `source` is given (it reads the first 32 bits here), else
  // an encoder.
  explicit BitCoder(Source source = {}) : source_(std::move(source)) {
    if (source_)
      for (int i = 0; i < 32; ++i) value_ = value_ << 1 | source_(read_++);
  }

  // The decoder's pick: the index i with cumulative[i] <= point <
  // cumulative[i + 1], cumulative[0] = 0 and cumulative.back() the total.
  std::size_t Pick(std::span<const std::uint32_t> cumulative) const {
    const std::uint64_t range = high_ - low_ + 1;
    const std::uint64_t total = cumulative.back();
    const std::uint64_t point = ((value_ - low_ + 1) * total - 1) / range;
    std::size_t lo = 0, hi = cumulative.size() - 1;  // cumulative[lo] <= point < cumulative[hi]
    while (hi - lo > 1) {
      const std::size_t mid = (lo + hi) / 2;
      (cumulative[mid] <= point ? lo : hi) = mid;
    }
    return lo;
  }

  // Narrows to the share [from, to) of `total`, handing each settled bit to
  // `sink`.
  void Narrow(std::uint32_t from, std::uint32_t to, std::uint32_t total, const Sink& sink) {
    const std::uint64_t range = high_ - low_ + 1;
    high_ = low_ + range * to / total - 1;
    low_ = low_ + range * from / total;
    for (;;) {
      if (high_ < kHalf) {
        Settle(0, sink);
      } else if (low_ >= kHalf) {
        Settle(1, sink);
        low_ -= kHalf, high_ -= kHalf, value_ -= kHalf;
      } else if (low_ >= kQuarter && high_ < kHalf + kQuarter) {
        ++pending_;
        low_ -= kQuarter, high_ -= kQuarter, value_ -= kQuarter;
      } else {
        break;
      }
      low_ <<= 1;
      high_ = high_ << 1 | 1;
      if (source_) value_ = (value_ << 1 | source_(read_++)) & kTop;
    }
  }

  // Bits settled so far.
  std::uint64_t settled() const { return settled_; }

  // Whether the stream `bit` (from the first bit on) lies in the interval
  // the tokens so far leave, given that its first settled() bits are the
  // ones settled: then a decoder of it picks exactly those tokens.
  bool Holds(const Source& bit) const {
    const std::uint64_t at = settled_;
    const unsigned first = bit(at);
    for (std::uint64_t i = 1; i <= pending_; ++i)
      if (bit(at + i) == first) return false;
    std::uint64_t value = first;
    for (std::uint64_t i = 1; i < 32; ++i) value = value << 1 | bit(at + pending_ + i);
    return value >= low_ && value <= high_;
  }

private:
  void Settle(unsigned bit, const Sink& sink) {
    settled_ += 1 + pending_;
    sink(bit);
    for (; pending_ > 0; --pending_) sink(bit ^ 1);
  }

  Source source_;
  std::uint64_t low_ = 0, high_ = kTop, value_ = 0;
  std::uint64_t pending_ = 0;
  std::uint64_t read_ = 0;
  std::uint64_t settled_ = 0;
};

}  // namespace texto::format4
