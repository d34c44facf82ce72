#pragma once
// A range coder in integer arithmetic only, so that every machine draws the
// same words from the same bits. The range is held in 64 bits but never
// exceeds 2^32; frequencies total less than 2^16, so a step always has room.
//
// Writing a text is decoding: the payload is read as if it were a coded
// stream and each step picks the word its bits fall on. Reading a text back
// is encoding the words seen, which gives back the payload's bytes. A step's
// last symbol also takes what is left of the range after the others' equal
// shares, so every value of the bits falls on some symbol.

#include <cstdint>
#include <string>

namespace texto {

inline constexpr std::uint64_t kRangeTop = std::uint64_t{1} << 32;
inline constexpr std::uint64_t kRangeBottom = std::uint64_t{1} << 24;

class RangeEncoder {
public:
  void Encode(std::uint32_t cum, std::uint32_t freq, std::uint32_t total) {
    const std::uint64_t r = range_ / total;
    low_ += r * cum;
    range_ = cum + freq == total ? range_ - r * cum : r * freq;
    if (low_ >= kRangeTop) {
      low_ -= kRangeTop;
      Carry();
    }
    while (range_ < kRangeBottom) {
      out_.push_back(static_cast<char>(low_ >> 24));
      low_ = (low_ << 8) & (kRangeTop - 1);
      range_ <<= 8;
    }
  }

  // How many of the bytes written so far no later step can change: all of
  // them unless a carry may still come, which would ripple through the
  // trailing 0xFF bytes into the byte before them.
  std::size_t Stable() const {
    if (low_ + range_ <= kRangeTop) return out_.size();
    std::size_t i = out_.size();
    while (i > 0 && static_cast<unsigned char>(out_[i - 1]) == 0xFF) --i;
    return i == 0 ? 0 : i - 1;
  }

  // Moves the bytes no later step can change to the end of `into`, so that
  // a long text is coded in bounded memory; Bytes() keeps only the rest.
  void TakeStable(std::string& into) {
    const std::size_t n = Stable();
    into.append(out_, 0, n);
    out_.erase(0, n);
    taken_ += n;
  }
  // Bytes written so far, those taken away included.
  std::uint64_t Written() const { return taken_ + out_.size(); }
  std::uint64_t Taken() const { return taken_; }

  void Reserve(std::size_t bytes) { out_.reserve(bytes); }
  const std::string& Bytes() const { return out_; }
  std::uint64_t Low() const { return low_; }
  std::uint64_t Range() const { return range_; }

private:
  void Carry() {
    for (std::size_t i = out_.size(); i > 0; --i) {
      auto& byte = reinterpret_cast<unsigned char&>(out_[i - 1]);
      if (++byte != 0) return;
    }
  }

  std::uint64_t low_ = 0;
  std::uint64_t range_ = kRangeTop;
  std::string out_;
  std::uint64_t taken_ = 0;
};

// Reads its bits from `Source`, a callable giving the next byte.
template <typename Source>
class RangeDecoder {
public:
  explicit RangeDecoder(Source& source) : source_(source) {
    for (int k = 0; k < 4; ++k) code_ = code_ << 8 | source_();
  }

  // The value the bits give in [0, total).
  std::uint32_t Target(std::uint32_t total) {
    share_ = range_ / total;
    const std::uint64_t value = code_ / share_;
    return static_cast<std::uint32_t>(value < total ? value : total - 1);
  }

  // Takes the step whose symbol was found from Target(total).
  void Consume(std::uint32_t cum, std::uint32_t freq, std::uint32_t total) {
    code_ -= share_ * cum;
    range_ = cum + freq == total ? range_ - share_ * cum : share_ * freq;
    while (range_ < kRangeBottom) {
      code_ = code_ << 8 | source_();
      range_ <<= 8;
    }
  }

private:
  Source& source_;
  std::uint64_t code_ = 0;
  std::uint64_t range_ = kRangeTop;
  std::uint64_t share_ = 1;
};

}  // namespace texto
