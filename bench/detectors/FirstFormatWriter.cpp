// Writes the disguise's first format (sentence shapes over fixed word lists)
// of the bytes on standard input to standard output. texto.exe writes only
// the current format; the prose report measures the first one beside it
// through this: bench/detectors/prose_report.py --writer bench-bin/first_format_writer

#include <cstdio>
#include <exception>
#include <iostream>
#include <iterator>
#include <string>

#include "texto_format1.h"

int main() {
  try {
    const std::string data{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const std::string text = texto::format1::Disguise(data);
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
      std::fprintf(stderr, "first_format_writer: cannot write the text\n");
      return 1;
    }
    return 0;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "first_format_writer: %s\n", failure.what());
    return 1;
  }
}
