// Complains on its standard error and ends with status 3, like a tool that failed.
#include <cstdio>

int main() {
  std::fputs("exit-three: cannot open Z.txt\n", stderr);
  return 3;
}
