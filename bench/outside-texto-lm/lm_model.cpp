// Finds a model's files, or fetches them from the model hub with a
// progress line, and prints the folder that holds them:
//   lm_model [--fetch] NAME_OR_FOLDER FILE...
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "hub.h"

int main(int argc, char** argv) {
  int first = 1;
  const bool fetch = argc > 1 && std::strcmp(argv[1], "--fetch") == 0;
  if (fetch) ++first;
  if (argc < first + 2) {
    std::fprintf(stderr, "usage: lm_model [--fetch] NAME_OR_FOLDER FILE...\n");
    return 2;
  }
  const std::vector<std::string_view> files(argv + first + 1, argv + argc);
  std::string error;
  // One line, redrawn at each whole megabyte.
  std::uint64_t shown = ~std::uint64_t{0};
  const auto progress = [&shown](std::uint64_t done, std::uint64_t total) {
    if (done >> 20 == shown && done != total) return;
    shown = done >> 20;
    std::fprintf(stderr, "\r%llu of %llu MB", static_cast<unsigned long long>(done >> 20),
                 static_cast<unsigned long long>(total >> 20));
    if (done == total) std::fputc('\n', stderr);
  };
  const auto folder = fetch ? texto::lm::FetchModel(argv[first], files, progress, &error)
                            : texto::lm::FindModel(argv[first], files, &error);
  if (!folder) {
    std::fprintf(stderr, "lm_model: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", folder->string().c_str());
  return 0;
}
