#pragma once
// Inputs that every uu round trip goes through: the line-length edges, NUL
// and every other byte value, both line-end conventions, broken UTF-8, bulk.

#include <random>
#include <string>
#include <vector>

struct UuSample {
  const char* label;
  std::string data;
};

inline std::vector<UuSample> UuSamples() {
  using namespace std::string_literals;
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  std::mt19937 random(7);
  std::string bulk(3 << 20, '\0');
  for (char& c : bulk) c = static_cast<char>(random());
  return {
      {"empty", ""},
      {"one byte", "x"},
      {"44 bytes", std::string(44, 'a')},
      {"45 bytes", std::string(45, 'b')},
      {"46 bytes", std::string(46, 'c')},
      {"NUL bytes", "\0\0\0a\0"s},
      {"all byte values", all},
      {"CR LF text", "BEGIN\r\nline one\r\nline two\r\n"},
      {"LF text", "BEGIN\nline one\nline two\n"},
      {"invalid UTF-8", "\xff\xfe\xc3(\xe2\x82 \xf0\x90"},
      {"random 3 MB", bulk},
  };
}
