// Writes its arguments, one a line, to the file "args.out" in its current
// working directory.
#include <cstdio>

int main(int argc, char** argv) {
  std::FILE* out = std::fopen("args.out", "w");
  if (out == nullptr) return 1;
  for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
  return std::fclose(out) == 0 ? 0 : 1;
}
