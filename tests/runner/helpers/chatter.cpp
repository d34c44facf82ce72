// chatter N: writes N bytes to its standard error, byte k being 'a' + k % 26,
// in writes of 1000 bytes, far more than a pipe holds; then ends.
#include <unistd.h>

#include <cstdlib>

int main(int argc, char** argv) {
  const long total = argc > 1 ? std::atol(argv[1]) : 1 << 20;
  char block[1000];
  for (long written = 0; written < total;) {
    long n = 0;
    for (; n < static_cast<long>(sizeof block) && written + n < total; ++n) {
      block[n] = static_cast<char>('a' + (written + n) % 26);
    }
    if (write(2, block, static_cast<size_t>(n)) != n) return 1;
    written += n;
  }
  return 0;
}
