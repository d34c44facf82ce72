// sleep-ms N: sleeps N milliseconds, then writes the CLOCK_MONOTONIC time of
// its end, in nanoseconds, to its standard error and ends.
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const long ms = argc > 1 ? std::atol(argv[1]) : 0;
  const timespec pause{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::fprintf(stderr, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  return 0;
}
